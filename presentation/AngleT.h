// Draws a texture over a target object on screen at the size the target appears to have.
#pragma once

#include <memory>

#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"

class AngleT : public tv::Component {
public:
    /// The target object, whose transform is tracked (set in the scene).
    tv::Ref<tv::GameObject> target;
    /// The picture drawn over the target (set in the scene).
    std::shared_ptr<tv::Texture2D> texture;
    /// Camera to target, world units.
    float distance = 0;
    /// The target's size measure: the length of its collider box's extents.
    float diameter = 0;
    /// Degrees the target spans as seen from the main camera.
    float angularSize = 0;
    /// Pixels the target spans on screen.
    float pixelSize = 0;
    /// The target's screen position in pixels (origin bottom-left).
    tv::Vec3 scrPos{0, 0, 0};

    /// The drawing rectangle in GUI terms: left, top (from the top edge of the screen), width, height.
    tv::Vec4 MyGuiRect() const;

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<AngleT>(*this); }
    void remapReferences(const tv::CloneMap& m) override { m.apply(target); }

protected:
    void start() override;
    void update() override;
    // The immediate-mode GUI pass: texture drawing is collected after every frame step, so this draws
    // once per frame with the positions measured in update.
    void lateUpdate() override;
};
