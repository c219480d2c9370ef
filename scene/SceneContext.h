// What the main scene's builders share while they build: the objects one builder makes and another
// places things on or under.
#pragma once

#include "platform/scene.h"
#include "platform/ui.h"
#include "scene/Scenes.h"

namespace torvane {

class UiLayout;

struct SceneContext {
    SceneOptions options;
    tv::GameObject* managerObject =
        nullptr; ///< carries MyGameManager, MyInput, MySound, MyCommon, MyAppSpecific
    /// The UI root (Canvas, 768 x 1024 reference, layer "UI"). Its object has scale 1, so canvas units
    /// are the UI layer's world units: a 3D model shown in the canvas needs a scale of its own (a model
    /// one unit across is one canvas unit). The UI camera (uiCamera) draws the UI layer only; the main
    /// camera draws every other layer.
    tv::GameObject* canvas = nullptr;
    /// The canvas's layout: where a control sits on landscape screens is registered with it.
    UiLayout* layout = nullptr;
    tv::GameObject* mainCamera = nullptr;
    tv::GameObject* uiCamera = nullptr;
    tv::GameObject* directionalLight = nullptr;
    tv::GameObject* directionalLightUI = nullptr;
    // The five screens and their panels (each panel object carries MyAnimate).
    tv::GameObject* uiIntro = nullptr;
    tv::GameObject* uiPlaying = nullptr;
    tv::GameObject* uiGameOver = nullptr;
    tv::GameObject* uiCustomize = nullptr;
    tv::GameObject* uiRate = nullptr;
    tv::GameObject* uiPreloading = nullptr;
    /// The help screen's panel (shown while the status is Directions).
    tv::GameObject* directionsPanel = nullptr;
    struct Panels {
        tv::GameObject* top = nullptr;
        tv::GameObject* bottom = nullptr;
        tv::GameObject* left = nullptr;
        tv::GameObject* right = nullptr;
    };
    Panels intro, playing, gameOver, customize, rate;
    /// Shared fonts of the theme.
    std::shared_ptr<tv::Font> font;
    std::shared_ptr<tv::Font> fontBold;
};

} // namespace torvane
