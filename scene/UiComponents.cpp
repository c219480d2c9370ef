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
    // With no manager this is false, so the panel is hidden rather than left as it was.
    const bool show = manager && manager->myGameStatus == MyGameStatus::Directions;
    if (myPanel->activeSelf() != show) myPanel->setActive(show);
}

void UiMirrorOverrideSprite::lateUpdate() {
    tv::Image* image = gameObject().getComponent<tv::Image>();
    // An empty override is copied too, so clearing the source's picture also clears this one.
    if (image && mySource) image->overrideSprite = mySource->overrideSprite;
}

void UiGameOverTitle::lateUpdate() {
    MyGameManager* manager = MyGameManager::Instance();
    if (!manager) return;
    const bool endless = manager->myGameMode == MyGameMode::Endless;
    // The challenge title must be the opposite of `endless`, so equality means it is wrong: active
    // with `endless` true, it is switched off.
    if (myChallengeTitle && myChallengeTitle->activeSelf() == endless) myChallengeTitle->setActive(!endless);
    if (myEndlessTitle && myEndlessTitle->activeSelf() != endless) myEndlessTitle->setActive(endless);
}

} // namespace torvane
