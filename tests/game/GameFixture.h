// A small scene for the game flow's tests: the manager object (game manager, recognizer, sound switch
// with four audio sources, services facade), a canvas with the five screens (each with a top and a
// bottom panel), the texts, the shadows and sound buttons, the light and the diamond award display.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "game/MyInput.h"
#include "game/MySound.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "presentation/MyAnimations.h"
#include "presentation/MyText.h"
#include "services/MyAppSpecific.h"
#include "services/MyCommon.h"

namespace game_test {

/// Collects log lines of one level.
struct LogLines {
    // Message texts in order of arrival; the callback's second string is not kept.
    std::vector<std::string> lines;
    int id = 0;
    // The level must match exactly, so a collector for one level doesn't see more severe lines.
    // The callback holds this object's address, so the collector has to stay where it was
    // constructed.
    explicit LogLines(tv::LogLevel level) {
        id = tv::Log::subscribe([this, level](const std::string& m, const std::string&, tv::LogLevel l) {
            if (l == level) lines.push_back(m);
        });
    }
    // Runs before the members are destroyed, so no log line can reach a vector that is gone.
    ~LogLines() { tv::Log::unsubscribe(id); }
    // Compares whole lines; a part of a message doesn't match.
    bool has(const std::string& line) const {
        for (auto& l : lines)
            if (l == line) return true;
        return false;
    }
};

// A constant level of 0.1 lasting the given time at the clip's default rate. The sample count is
// cut to a whole number: 0.5 s at 1000 samples per second would give 500.
inline std::shared_ptr<tv::AudioClip> testClip(float seconds) {
    auto clip = std::make_shared<tv::AudioClip>();
    clip->samples.assign(static_cast<size_t>(seconds * clip->sampleRate), 0.1f);
    return clip;
}

// The RectTransform is added before the return, so callers may fetch it without a null check. No
// graphic is added: build() gives an Image to the controls that need one.
inline tv::GameObject& uiChild(const std::string& name, tv::GameObject& parent,
                               tv::Vec2 anchor = {0.5f, 0.5f}, tv::Vec2 size = {100, 100},
                               tv::Vec2 position = {0, 0}) {
    auto& g = tv::GameObject::create(name);
    g.transform().setParent(&parent.transform(), false);
    g.addComponent<tv::RectTransform>().setAnchored(anchor, size, position);
    return g;
}

// Constructing a scene loads it through build() but runs no frame, so a test can attach listeners
// before the manager's first update. The scene callback captures this; the class can be neither
// copied nor moved, which keeps that pointer valid.
class GameScene {
public:
    /// Builds the scene on `store` (a memory-only store when none), on a 768 x 1024 screen.
    explicit GameScene(tv::SettingsStore* store = nullptr)
        : own_(store ? nullptr : std::make_unique<tv::SettingsStore>()) {
        // Installed before the scene loads, so whatever reads settings while build() runs already
        // finds this store.
        tv::Settings::install(store ? store : own_.get());
        // This is the canvas reference size, so one canvas unit is one pixel and the tests can
        // give touch points in canvas units.
        engine.setScreenSize(768, 1024);
        engine.registerScene("GameTest", [this] { build(); });
        engine.loadSceneNow("GameTest");
    }
    // The override is static and would otherwise carry over into the next test. The store is
    // uninstalled here because own_ is destroyed right after this body.
    ~GameScene() {
        MyGameManager::reviewPromptOverride = nullptr;
        tv::Settings::install(nullptr);
    }

    tv::Engine engine;
    // Passed unchanged to each frame: a touch put here keeps its phase and position until the test
    // alters it.
    tv::InputState input;
    MyGameManager* manager = nullptr;
    MyInput* recognizer = nullptr;
    MySound* sound = nullptr;
    tv::Light* light = nullptr;
    tv::Button* soundButton = nullptr;
    // Has an Image but no tv::Button, so tests call the manager's action directly.
    tv::GameObject* shadowsButton = nullptr;
    /// A raycast target tagged "MyUI" that is no button, at the bottom-left corner of the screen.
    tv::GameObject* controlPad = nullptr;
    // Empty sprites that serve by identity: tests compare an image's override with this pointer.
    std::shared_ptr<tv::Sprite> shadowsOff = std::make_shared<tv::Sprite>();
    std::shared_ptr<tv::Sprite> soundOff = std::make_shared<tv::Sprite>();
    std::vector<MyGameStatus> statusChanges;

    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            engine.frame(dt, input);
    }
    /// Runs the two preloading frames: the status is Intro afterwards.
    void toIntro() { frames(2); }
    /// Records every status-changed call.
    void listen() {
        // Each call adds another handler, so calling it twice would record every change twice.
        manager->myDelegate_GameStatusChanged.add([this](MyGameStatus s) { statusChanges.push_back(s); });
    }
    // A running total since the scene was built; take it before and after a step to measure that
    // step.
    int clicks() const { return sound->myAudioButton->playCount(); }
    // Asks for activity in the hierarchy, so the screen itself must be on too. The screen must
    // carry MyAnimations.
    bool panelsIn(const tv::Ref<tv::GameObject>& screen) const {
        auto* a = screen->getComponent<MyAnimations>();
        return a->myTop->activeInHierarchy() && a->myBottom->activeInHierarchy();
    }
    // Looks at the panels' own switches, so this is not the opposite of panelsIn(): with panels on
    // under an inactive screen both return false.
    bool panelsOut(const tv::Ref<tv::GameObject>& screen) const {
        auto* a = screen->getComponent<MyAnimations>();
        return !a->myTop->activeSelf() && !a->myBottom->activeSelf();
    }
    std::vector<tv::Ref<tv::GameObject>> screens() const {
        return {manager->myUI_Intro, manager->myUI_Playing, manager->myUI_GameOver, manager->myUI_Customize,
                manager->myUI_Rate};
    }

private:
    // Null when the caller supplied a store, which must then outlive the scene. It is declared
    // after engine and so destroyed before it.
    std::unique_ptr<tv::SettingsStore> own_;

    tv::Text* text(const std::string& name, tv::GameObject& parent) {
        return &uiChild(name, parent).addComponent<tv::Text>();
    }

    void build() {
        auto& lightObject = tv::GameObject::create("Light");
        light = &lightObject.addComponent<tv::Light>();

        auto& managerObject = tv::GameObject::create("Manager");
        manager = &managerObject.addComponent<MyGameManager>();
        recognizer = &managerObject.addComponent<MyInput>();
        sound = &managerObject.addComponent<MySound>();
        managerObject.addComponent<MyCommon>();
        managerObject.addComponent<MyAppSpecific>();
        // The four sources share one object, so the pointers returned here are what tells them
        // apart.
        auto source = [&](float seconds, bool loop) {
            auto& s = managerObject.addComponent<tv::AudioSource>();
            s.clip = testClip(seconds);
            s.loop = loop;
            return &s;
        };
        sound->myAudioButton = source(0.05f, false);
        sound->myAudioTimeBonus = source(0.5f, false);
        sound->myAudioSpinnerStart = source(0.5f, false);
        sound->myAudioSpinnerGoing = source(1, true);
        sound->mySpriteOff = soundOff;

        auto& canvasObject = tv::GameObject::create("Canvas");
        canvasObject.addComponent<tv::RectTransform>();
        canvasObject.addComponent<tv::Canvas>();
        manager->myUI_Canvas = &canvasObject;

        // Paired by index with fields below. A new screen needs an entry in both arrays, a higher
        // loop bound and a place in screens().
        const char* names[] = {"Intro", "Playing", "GameOver", "Customize", "Rate"};
        tv::Ref<tv::GameObject>* fields[] = {&manager->myUI_Intro, &manager->myUI_Playing,
                                             &manager->myUI_GameOver, &manager->myUI_Customize,
                                             &manager->myUI_Rate};
        for (int i = 0; i < 5; ++i) {
            auto& screen = uiChild(names[i], canvasObject);
            screen.getComponent<tv::RectTransform>()->setStretch();
            auto& animations = screen.addComponent<MyAnimations>();
            auto& top = uiChild(std::string(names[i]) + " Top", screen, {0.5f, 1}, {768, 200}, {0, -100});
            top.addComponent<MyAnimate>().myDirection = MyAnimate::MyDirection::Top;
            auto& bottom =
                uiChild(std::string(names[i]) + " Bottom", screen, {0.5f, 0}, {768, 200}, {0, 100});
            bottom.addComponent<MyAnimate>().myDirection = MyAnimate::MyDirection::Bottom;
            // Just the panel objects are wired; myAnimate_Top, which tests read after the first
            // frames, is left to the component.
            animations.myTop = &top;
            animations.myBottom = &bottom;
            *fields[i] = &screen;
        }

        auto& preloading = uiChild("Preloading", canvasObject);
        manager->myUI_Preloading = &preloading;

        auto& texts = uiChild("Texts", canvasObject);
        manager->myText_Intro_Title = text("Title", texts);
        manager->myText_Intro_BestScore = text("Best", texts);
        manager->myTextScoreGameOver = text("ScoreGameOver", texts);
        manager->myTextDiamonds = text("Diamonds", texts);
        manager->myTextScore = text("Score", texts);
        manager->myTextYouDied = text("YouDied", texts);
        manager->myTextYouDiedReason = text("YouDiedReason", texts);
        tv::Text* status = text("ShadowStatus", texts);
        // Makes the status text start with alpha 0, which the shadows test relies on.
        status->gameObject().addComponent<MyText>().myIsInitiallyNotVisible = true;
        manager->myShadowStatusText = status;

        auto& shadows = uiChild("ShadowsOnOff", canvasObject, {0, 1}, {80, 80}, {60, -60});
        shadows.addComponent<tv::Image>();
        shadowsButton = &shadows;
        manager->myButton_ShadowsOnOff = &shadows;
        manager->myShadowsOffSprite = shadowsOff;
        manager->myDirectionalLight = light;

        auto& soundObject = uiChild("Sound", canvasObject, {1, 1}, {80, 80}, {-60, -60});
        soundObject.setTag("MyUI");
        soundObject.addComponent<tv::Image>();
        soundButton = &soundObject.addComponent<tv::Button>();
        // Bound by text, so the string has to match an operation that MySound offers.
        soundButton->bind(*sound, "MyButtonAction_Sound");
        sound->myButtonSoundOnOff = soundButton;

        // The pivot follows the anchor, so the pad's lower left corner is at (50, 50) and it
        // reaches to (150, 150). The tests rest a finger at (60, 60), inside it.
        auto& pad = uiChild("Pad", canvasObject, {0, 0}, {100, 100}, {50, 50});
        pad.setTag("MyUI");
        pad.addComponent<tv::Image>();
        controlPad = &pad;

        auto& bonus = uiChild("TimeBonus", canvasObject);
        // Nested under the bonus object, so switching that off takes the particle burst with it.
        auto& hit = uiChild("DiamondHit", bonus);
        hit.addComponent<tv::ParticleSystem>();
        manager->myTimeBonus = &bonus;
        manager->myTimeBonus_DiamondHit = &hit;
    }
};

} // namespace game_test
