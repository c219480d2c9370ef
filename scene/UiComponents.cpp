// Small scene components of the main scene's user interface.
#include "scene/UiComponents.h"

#include "game/MyGameManager.h"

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

} // namespace torvane
