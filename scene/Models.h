// Procedural meshes and the spinner models of the stage: bodies extruded from lobed outlines, discs,
// rings, gears and gems, assembled into one model per shape with its rig.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"

namespace torvane::models {

/// A circle of the plane: centre and radius.
struct Circle {
    tv::Vec2 centre;
    float radius;
};

/// Outline (counter-clockwise, `segments` points) of the union of circles, as seen from the origin:
/// each point is the farthest boundary point along its direction. The origin must lie in a circle.
std::vector<tv::Vec2> circlesOutline(const std::vector<Circle>& circles, int segments);
/// A hub of radius `inner` with `points` pointed arms reaching `outer`; `sharpness` narrows the arms.
std::vector<tv::Vec2> starOutline(int points, float inner, float outer, float sharpness, int segments,
                                  float phaseDegrees = 90);
/// A toothed wheel of root radius `radius`.
std::vector<tv::Vec2> gearOutline(int teeth, float radius, float toothDepth, int segments);

/// A prism of `thickness` along z (centred on z = 0) over an outline that is star-shaped about the
/// origin; flat-shaded, the front face towards +z.
std::shared_ptr<tv::Mesh> extrude(const std::vector<tv::Vec2>& outline, float thickness,
                                  const std::string& name);
std::shared_ptr<tv::Mesh> disc(float radius, float thickness, int segments = 48);
/// A flat annulus of `thickness` along z.
std::shared_ptr<tv::Mesh> ring(float inner, float outer, float thickness, int segments = 64);
/// A cut gem: a crown above a girdle of `facets` corners and a pointed pavilion below, along +y.
std::shared_ptr<tv::Mesh> gem(float radius, float height, int facets = 8);

/// Materials a model's parts start with; the rig's dressing replaces them.
struct ModelMaterials {
    std::shared_ptr<tv::Material> body;
    std::shared_ptr<tv::Material> emptySlot;
    std::shared_ptr<tv::Material> blackCircle;
    std::shared_ptr<tv::Material> ledRed, ledWhite, ledBlue;
    std::shared_ptr<tv::Material> ledTrailRed, ledTrailWhite, ledTrailBlue;
};

/// The shape names of the models: "None" (the empty slot), then the ten shapes.
const std::vector<std::string>& modelNames();
/// Number of lobes of a model's rig.
float lobesOf(const std::string& shape);

/// Builds the model of `shape` under `parent`: an object named "Spinner " + shape carrying a MySpinner
/// rig whose part fields point at its parts. The model starts inactive.
tv::GameObject& buildSpinnerModel(const std::string& shape, tv::Transform* parent,
                                  const ModelMaterials& materials);

} // namespace torvane::models
