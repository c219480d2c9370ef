// The RPM gauge of the play screen: a half dial from 0 on the left over the top to the rig's maximum on
// the right, its scale numbers, and the needle the stage turns.
#pragma once

#include <array>
#include <memory>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scene/SceneContext.h"

class MyCube;

namespace torvane {

/// Keeps the dial's numbers on the stage's current maximum (it changes with the rig and the tuning
/// slider): label k of n shows k / (n - 1) of it, rounded.
class UiGaugeScale : public tv::Component {
public:
    static constexpr int kLabels = 5;
    std::array<tv::Ref<tv::Text>, kLabels> myLabels;
    /// The maximum the labels show (0: not yet written).
    float myShownMaximum = 0;

protected:
    void lateUpdate() override;
};

namespace gauge {

/// Canvas size of the dial picture; the needle's pivot sits `kHubHeight` above its bottom middle.
constexpr float kWidth = 300, kHeight = 170, kHubHeight = 16;

/// Builds the gauge under `parent` (anchored at its bottom middle, `bottom` units up) and makes its
/// needle the stage's `myRPM_Needle`.
tv::GameObject& build(MyCube& cube, tv::GameObject& parent, float bottom, const SceneContext& ctx);

/// The dial picture (two pixels per canvas unit).
std::shared_ptr<tv::Texture2D> dialTexture();
/// The needle's blade and the hub's cap over it.
std::shared_ptr<tv::Texture2D> needleTexture();
std::shared_ptr<tv::Texture2D> hubTexture();

} // namespace gauge
} // namespace torvane
