// One small block of a grid that bumps or pulsates along its own axis through its motion component.
#pragma once

#include <functional>
#include <memory>

#include "platform/math.h"
#include "platform/scene.h"
#include "presentation/MySmoothMove.h"

class MyMiniCube : public tv::Component {
public:
    /// The block's rest position in its grid (local).
    tv::Vec3 myLocation{0, 0, 0};
    /// Where a corner block returns to on a bump (local).
    tv::Vec3 myOriginalLocation{0, 0, 0};
    /// The block's axis of movement.
    tv::Vec3 myMoveDirection{0, 0, 0};
    /// The motion component on the block.
    tv::Ref<MySmoothMove> mySmoothMove;
    /// Corner blocks do not move.
    bool myIsCorner = false;

    MyMiniCube();

    /// A swing of 0.5 to 1.5 seconds by up to 2 units either way along the axis, then `onComplete`;
    /// a corner block jumps to myOriginalLocation and calls back at once.
    void MyBump(MySmoothMove::Callback onComplete);
    /// A slower, smaller swing (1 to 3 seconds, up to 1 unit); corner blocks stay.
    void MyPulsate();
    /// As MyBump, but a corner block only calls back.
    void MyQuickPulsate(MySmoothMove::Callback onComplete);
    /// Stops every motion of the block where it is.
    void MyStopPulsating();
    /// Puts the block at its rest position.
    void MyResetPosition();

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyMiniCube>(*this); }
    void remapReferences(const tv::CloneMap& m) override { m.apply(mySmoothMove); }

private:
    void swing(float minDuration, float maxDuration, float maxAmount, MySmoothMove::Callback onComplete);
};
