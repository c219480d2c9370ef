// Small scene components of the main scene's user interface.
#include "scene/UiComponents.h"

#include <algorithm>
#include <cmath>

#include "game/MyGameManager.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/render.h"

namespace torvane {

void UiDirectionsOverlay::lateUpdate() {
    if (!myPanel) return;
    MyGameManager* manager = MyGameManager::Instance();
    // Without a manager this is false, so the panel is hidden rather than left in its last state.
    const bool show = manager && manager->myGameStatus == MyGameStatus::Directions;
    if (myPanel->activeSelf() != show) myPanel->setActive(show);
}

void UiMirrorOverrideSprite::lateUpdate() {
    tv::Image* image = gameObject().getComponent<tv::Image>();
    // Copied every frame, an empty override included, so clearing the source's picture clears this
    // one too.
    if (image && mySource) image->overrideSprite = mySource->overrideSprite;
}

void UiGameOverTitle::lateUpdate() {
    MyGameManager* manager = MyGameManager::Instance();
    if (!manager) return;
    const bool endless = manager->myGameMode == MyGameMode::Endless;
    // The challenge title's wanted state is !endless, so being equal to endless means it is wrong
    // and must be switched.
    if (myChallengeTitle && myChallengeTitle->activeSelf() == endless) myChallengeTitle->setActive(!endless);
    if (myEndlessTitle && myEndlessTitle->activeSelf() != endless) myEndlessTitle->setActive(endless);
}

float UiFitInCanvas::MyScaleFor(tv::Vec2 size, tv::Vec2 canvas, float margin) {
    if (size.x <= 0 || size.y <= 0) return 1;
    // A 700 x 1000 panel in a 1024 x 768 canvas with margin 16 gives 992 / 700 = 1.42 and 736 /
    // 1000 = 0.736, so 0.736 is used.
    const float sx = (canvas.x - 2 * margin) / size.x, sy = (canvas.y - 2 * margin) / size.y;
    // The floor keeps the scale positive when the margins exceed the canvas.
    return std::clamp(std::min(sx, sy), 0.1f, 1.0f);
}

void UiFitInCanvas::lateUpdate() {
    auto* rect = gameObject().getComponent<tv::RectTransform>();
    tv::Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (!rect || !canvas) return;
    const float s = MyScaleFor(rect->size(), canvas->size(), myMargin);
    // Comparing x is enough here, since x and y are set together.
    if (gameObject().transform().localScale().x != s) gameObject().transform().setLocalScale({s, s, 1});
}

} // namespace torvane
