// Procedural meshes and the spinner models of the stage: bodies extruded with bevelled edges from
// outlines traced on signed-distance shapes, turned parts (weights, caps, races), gears and gems,
// assembled into one model per shape with its rig.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"
#include "scene/Sdf.h"

namespace torvane::models {

/// The outline of the region where `field` < `level`, traced as `segments` points counter-clockwise
/// about the origin: along each direction, the first point where the field reaches the level. The
/// region must contain the origin and be star-shaped about it, and end within `maxRadius`.
std::vector<tv::Vec2> trace(const sdf::Field& field, float level, int segments, float maxRadius = 3.5f);

/// A prism of `thickness` along z (centred on z = 0) over the region `field` < 0, its rims bevelled by
/// `bevel` and smooth-shaded; the front face towards +z. Its `lowDetail` is the same prism over a
/// coarser outline.
std::shared_ptr<tv::Mesh> extrude(const sdf::Field& field, float thickness, float bevel, int segments,
                                  const std::string& name);
/// A thin band along the outline of `field` < 0, `width` wide inward (an outline drawing in 3D), with a
/// coarser `lowDetail`.
std::shared_ptr<tv::Mesh> outlineBand(const sdf::Field& field, float width, float thickness, int segments,
                                      const std::string& name);

/// A flat-faced cylinder of `radius` and `thickness` along z, its rims bevelled. Its `lowDetail` has a
/// third of the sides (at least 16) and a square back rim.
std::shared_ptr<tv::Mesh> disc(float radius, float thickness, int segments = 48, float bevel = 0);
/// A flat annulus of `thickness` along z, its rims bevelled. Its `lowDetail` has a third of the sides
/// (at least 16) and square back rims.
std::shared_ptr<tv::Mesh> ring(float inner, float outer, float thickness, int segments = 64, float bevel = 0);
/// A toothed wheel: `teeth` teeth on a pitch circle of `pitchRadius`, tooth height 2.25 modules, one
/// tooth centred on +x; `thickness` along z. Its `lowDetail` keeps every tooth.
std::shared_ptr<tv::Mesh> gear(int teeth, float pitchRadius, float thickness, const std::string& name);
/// A brilliant-cut gem along +y: a crown with its table above a girdle of `facets` corners, a pointed
/// pavilion below; flat-shaded facets.
std::shared_ptr<tv::Mesh> gem(float radius, float height, int facets = 8);

/// The signed distance of a shape's body (the part dressed in the main colour), in model units.
sdf::Field bodyShape(const std::string& shape);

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

/// Starts making the slow meshes of every model (the bodies and gears, whose outlines are traced on
/// their shapes) on a worker thread, so that buildSpinnerModel finds them made instead of making them
/// itself; call it well before the models are built, where the main thread has other work (the window
/// app: before the window system starts). Each mesh made ahead serves one model, and is the same mesh
/// buildSpinnerModel would make. Does nothing when called again.
void prepareModelMeshes();

/// Builds the model of `shape` under `parent`: an object named "Spinner " + shape carrying a MySpinner
/// rig whose part fields point at its parts. The model starts inactive.
tv::GameObject& buildSpinnerModel(const std::string& shape, tv::Transform* parent,
                                  const ModelMaterials& materials);

} // namespace torvane::models
