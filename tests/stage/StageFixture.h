// A small main scene for the stage's tests: the manager object (game manager, input recognizer, sound
// switch with the spinner's two audio sources), a canvas with a play screen, and the stage's content.
// A swipe is injected between the recognizer's step and the stage's step of each frame.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "game/MyInput.h"
#include "game/MySound.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "scene/SceneContext.h"
#include "scene/StageContent.h"
#include "stage/MyCube.h"
#include "stage/MySpinner.h"

namespace stage_test {

/// Sets the recognizer's swipe state after its own step and before the stage's step.
struct SwipeInjector : tv::Component {
    tv::Ref<MyInput> input;
    std::optional<MySwipeStatus> status;
    float deltaAngle = 0;
    int executionOrder() const override { return -50; }
    void update() override {
        if (!input || !status) return;
        input->mySwipeStatus = *status;
        input->myDeltaAngle = deltaAngle;
    }
};

/// Collects error lines of the log.
struct ErrorLog {
    std::vector<std::string> lines;
    int id = 0;
    ErrorLog() {
        id = tv::Log::subscribe([this](const std::string& m, const std::string&, tv::LogLevel level) {
            if (level == tv::LogLevel::Error) lines.push_back(m);
        });
    }
    ~ErrorLog() { tv::Log::unsubscribe(id); }
};

class StageScene {
public:
    explicit StageScene(torvane::Edition edition, tv::SettingsStore* store = nullptr)
        : store_(store ? nullptr : std::make_unique<tv::SettingsStore>()) {
        tv::Settings::install(store ? store : store_.get());
        engine.registerScene("StageTest", [this, edition] { build(edition); });
        engine.loadSceneNow("StageTest");
    }
    ~StageScene() { tv::Settings::install(nullptr); }

    tv::Engine engine;
    tv::InputState input;
    SwipeInjector* swipe = nullptr;
    std::vector<::MyGameStatus> statusChanges;

    MyCube& cube() const { return *tv::scene::findObjectOfType<MyCube>(); }
    MyGameManager& manager() const { return *tv::scene::findObjectOfType<MyGameManager>(); }
    MySound& sound() const { return *tv::scene::findObjectOfType<MySound>(); }

    void frames(int n, float dt = MyCube::kReferenceFrameTime) {
        for (int i = 0; i < n; ++i)
            engine.frame(dt, input);
    }
    /// Runs frames until `done` holds (at most `limit`); the number of frames run.
    int framesUntil(const std::function<bool()>& done, int limit, float dt = MyCube::kReferenceFrameTime) {
        for (int i = 1; i <= limit; ++i) {
            engine.frame(dt, input);
            if (done()) return i;
        }
        return -1;
    }
    /// Cold start to Intro, then the Play button and the lead-in: the stage counts from the next frame.
    void startChallenge(float dt = MyCube::kReferenceFrameTime) {
        frames(3, dt);
        manager().MyButtonAction_Play();
        framesUntil([this] { return cube().myGameStatus == MyCube::MyGameStatus::Playing; }, 200, dt);
    }

private:
    void build(torvane::Edition edition) {
        torvane::SceneContext ctx;
        ctx.options.edition = edition;
        auto& managerObject = tv::GameObject::create("Game Manager");
        auto& gm = managerObject.addComponent<MyGameManager>();
        managerObject.addComponent<MyInput>();
        auto& sound = managerObject.addComponent<MySound>();
        auto clip = [](float seconds) {
            auto c = std::make_shared<tv::AudioClip>();
            c->samples.assign(static_cast<size_t>(seconds * c->sampleRate), 0.0f);
            return c;
        };
        auto& start = managerObject.addComponent<tv::AudioSource>();
        start.clip = clip(0.4f);
        auto& going = managerObject.addComponent<tv::AudioSource>();
        going.clip = clip(1.0f);
        going.loop = true;
        sound.myAudioSpinnerStart = &start;
        sound.myAudioSpinnerGoing = &going;
        auto& light = tv::GameObject::create("Light").addComponent<tv::Light>();
        auto& lightUI = tv::GameObject::create("Light UI").addComponent<tv::Light>();
        gm.myDirectionalLight = &light;
        gm.myDirectionalLight_UI = &lightUI;
        gm.myDelegate_GameStatusChanged.add([this](::MyGameStatus s) { statusChanges.push_back(s); });

        auto& canvas = tv::GameObject::create("Canvas");
        canvas.addComponent<tv::Canvas>();
        canvas.addComponent<tv::RectTransform>();
        auto& playing = tv::GameObject::create("UI Playing");
        playing.transform().setParent(&canvas.transform(), false);
        playing.addComponent<tv::RectTransform>().setStretch();
        ctx.canvas = &canvas;
        ctx.uiPlaying = &playing;
        ctx.managerObject = &managerObject;

        torvane::buildStage(ctx);

        auto& injector = tv::GameObject::create("Swipe").addComponent<SwipeInjector>();
        injector.input = managerObject.getComponent<MyInput>();
        swipe = &injector;
    }

    std::unique_ptr<tv::SettingsStore> store_;
};

} // namespace stage_test
