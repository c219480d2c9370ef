// Small scene components of the main scene's user interface.
#include "scene/UiComponents.h"

#include <cmath>

#include "game/MyGameManager.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/render.h"

namespace torvane {

void UiDirectionsOverlay::lateUpdate() {
    if (!myPanel) return;
    MyGameManager* manager = MyGameManager::Instance();
    const bool show = manager && manager->myGameStatus == MyGameStatus::Directions;
    if (myPanel->activeSelf() != show) myPanel->setActive(show);
}

void UiMirrorOverrideSprite::lateUpdate() {
    tv::Image* image = gameObject().getComponent<tv::Image>();
    if (image && mySource) image->overrideSprite = mySource->overrideSprite;
}

void UiGameOverTitle::lateUpdate() {
    MyGameManager* manager = MyGameManager::Instance();
    if (!manager) return;
    const bool endless = manager->myGameMode == MyGameMode::Endless;
    if (myChallengeTitle && myChallengeTitle->activeSelf() == endless) myChallengeTitle->setActive(!endless);
    if (myEndlessTitle && myEndlessTitle->activeSelf() != endless) myEndlessTitle->setActive(endless);
}

float UiCameraFit::MyFieldOfViewFor(float fieldOfView, tv::Vec2 reference, int width, int height) {
    if (width <= 0 || height <= 0 || reference.x <= 0 || reference.y <= 0) return fieldOfView;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float referenceAspect = reference.x / reference.y;
    if (aspect >= referenceAspect) return fieldOfView;
    // The spinner's height on the screen goes as height / tan(fov / 2) and the canvas's scale as
    // sqrt(width x height): equal ratios to the reference need tan(fov / 2) to grow as
    // sqrt(reference aspect / aspect).
    const float halfTan =
        std::tan(fieldOfView * 0.5f * tv::math::kDeg2Rad) * std::sqrt(referenceAspect / aspect);
    return 2.0f * std::atan(halfTan) / tv::math::kDeg2Rad;
}

void UiCameraFit::update() {
    if (auto* camera = gameObject().getComponent<tv::Camera>())
        camera->fieldOfView =
            MyFieldOfViewFor(myFieldOfView, myReference, tv::Screen::width(), tv::Screen::height());
}

} // namespace torvane
