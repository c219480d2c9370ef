// Layout of the main scene on screens of other shapes than the reference: the spinner keeps its size
// beside the user interface, the play screen's readouts stay on the screen and clear of the gauge, and
// the leaderboard fits the screen and its title, list and button do not overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "game/MyGameManager.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "scene/Scenes.h"
#include "scene/UiComponents.h"
#include "services/MyLeaderboardOverlay.h"
#include "stage/MyCube.h"

using namespace tv;

namespace {

struct Box {
    float left, bottom, right, top;
};

Box box(const GameObject* g) {
    const Vec4 r = g->getComponent<RectTransform>()->screenRect();
    return {r.x, r.y, r.x + r.z, r.y + r.w};
}

bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

GameObject* find(const std::string& name) {
    for (auto* rect : scene::findObjectsOfType<RectTransform>(true))
        if (rect->gameObject().name() == name) return &rect->gameObject();
    return nullptr;
}

struct Layout : ::testing::TestWithParam<std::pair<int, int>> {
    std::unique_ptr<Engine> engine;
    InputState input;

    void SetUp() override {
        Log::setConsoleLevel(LogLevel::Error);
        Settings::deleteAll();
        engine = std::make_unique<Engine>();
        engine->setScreenSize(GetParam().first, GetParam().second);
        torvane::registerScenes({torvane::Edition::Pro});
        engine->loadSceneNow("MainScene");
        frames(4);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(1.0f / 60, input);
    }
};

} // namespace

TEST_P(Layout, PlayReadoutsStayOnTheScreenAndClearOfTheGauge) {
    const float width = static_cast<float>(GetParam().first);
    MyGameManager* manager = MyGameManager::Instance();
    ASSERT_NE(manager, nullptr);
    manager->MyButtonAction_Play();
    frames(90); // the play screen's panels have slid in
    MyCube* cube = MyCube::Instance();
    ASSERT_NE(cube, nullptr);
    const Box spins = box(&cube->myText_Spins->gameObject());
    const Box time = box(&cube->myText_Time->gameObject());
    const GameObject* gaugeObject = find("RPM Gauge");
    ASSERT_NE(gaugeObject, nullptr);
    const Box gauge = box(gaugeObject);
    for (const Box& b : {spins, time}) {
        EXPECT_GE(b.left, 0);
        EXPECT_LE(b.right, width);
        EXPECT_FALSE(overlap(b, gauge));
    }
    EXPECT_FALSE(overlap(spins, time));
    EXPECT_LT(spins.right, time.right); // spins on the left, the time on the right
}

TEST_P(Layout, LeaderboardFitsAndItsPartsDoNotOverlap) {
    MyLeaderboardOverlay::MyShow("board");
    frames(2);
    auto* overlay = scene::findObjectOfType<MyLeaderboardOverlay>();
    ASSERT_NE(overlay, nullptr);
    const Box title = box(&overlay->myText_Title->gameObject());
    const Box list = box(&overlay->myText_Scores->gameObject());
    const Box close = box(&overlay->myButton_Close->gameObject());
    // The panel leaves a margin on each side of the narrowest screens, and holds the title and list.
    const Box panel = box(&overlay->myPanel->gameObject());
    EXPECT_GT(panel.left, 0);
    EXPECT_LT(panel.right, static_cast<float>(GetParam().first));
    for (const Box& b : {title, list}) {
        EXPECT_GE(b.left, panel.left);
        EXPECT_LE(b.right, panel.right);
    }
    EXPECT_GE(title.bottom, list.top);
    EXPECT_GE(list.bottom, close.top);
    // Ten rows at the score's size fit the list.
    EXPECT_GE((list.top - list.bottom) / (title.top - title.bottom) * 90,
              MyLeaderboardOverlay::kMaxRows * 38 * 1.2f);
}

TEST(CameraFit, TheSpinnerScalesAsTheCanvasOnTallScreensAndKeepsItsViewOnWideOnes) {
    const Vec2 reference{768, 1024};
    // Pixels per world unit at unit distance, over the canvas's pixels per canvas unit.
    auto spinnerToCanvas = [&](int w, int h) {
        const float fov = torvane::UiCameraFit::MyFieldOfViewFor(60, reference, w, h);
        const float canvasScale = std::sqrt(w / reference.x * (h / reference.y));
        return h / (2 * std::tan(fov * 0.5f * math::kDeg2Rad)) / canvasScale;
    };
    const float atReference = spinnerToCanvas(768, 1024);
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 2340}, std::pair{450, 975}}) {
        EXPECT_GT(torvane::UiCameraFit::MyFieldOfViewFor(60, reference, w, h), 60);
        EXPECT_NEAR(spinnerToCanvas(w, h) / atReference, 1, 1e-4) << w << "x" << h;
    }
    for (auto [w, h] : {std::pair{768, 1024}, std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{0, 0}})
        EXPECT_EQ(torvane::UiCameraFit::MyFieldOfViewFor(60, reference, w, h), 60) << w << "x" << h;
}

TEST_P(Layout, TheMainCameraTakesTheFittedView) {
    const auto [w, h] = GetParam();
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_FLOAT_EQ(Camera::main()->fieldOfView,
                    torvane::UiCameraFit::MyFieldOfViewFor(60, {768, 1024}, w, h));
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout,
                         ::testing::Values(std::pair{768, 1024}, std::pair{540, 960}, std::pair{1080, 2340},
                                           std::pair{1280, 720}));
