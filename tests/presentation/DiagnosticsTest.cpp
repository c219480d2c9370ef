// Development aids: the frame-rate text, the debug log file and the on-screen size marker.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/Engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "presentation/AngleT.h"
#include "presentation/MyDebugger.h"
#include "presentation/MyFPS.h"

using namespace tv;
namespace fs = std::filesystem;

namespace {

// The tests drive the aids with engine frames and log messages, then check the text, file contents
// or recorded drawing that results. The base fixture holds the engine and the frame step; the
// debugger fixture adds a temporary folder and makes it the application's data folder, so that a
// test can read the log back. There, the number of copies of a message in the file tells how many
// subscriptions the debugger holds. The marker test swaps in a render device that keeps what was
// drawn.
struct DiagFixture : ::testing::Test {
    Engine engine;
    InputState input;
    void step(int n = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            engine.frame(dt, input);
    }
};

} // namespace

TEST_F(DiagFixture, FpsTextSmoothsTowardTheFrameRate) {
    engine.setRefreshRate(75);
    auto& g = GameObject::create("FPS");
    auto& text = g.addComponent<Text>();
    auto& fps = g.addComponent<MyFPS>();
    fps.myTextFPS = &text;
    step();
    // The first frame closes a tenth of the gap from 0: a tenth of the frame time reads ten times the rate.
    EXPECT_EQ(text.text, "(600.0 fps) 768 x 1024 @ 75Hz");
    // This reference value is smoothed in float as well, since EXPECT_FLOAT_EQ accepts a
    // difference of only four units in the last place.
    float expected = 1.0f / 600;
    for (int i = 2; i <= 50; ++i) {
        step();
        expected += (1.0f / 60 - expected) * 0.1f;
        EXPECT_FLOAT_EQ(fps.deltaTime, expected);
    }
    // After 50 frames 0.9^50, about 0.5 percent, of the gap is left, so the text reads 60 / 0.9948
    // = 60.3. A hundred more frames shrink the gap below what one decimal shows.
    EXPECT_EQ(text.text, "(60.3 fps) 768 x 1024 @ 75Hz");
    step(100);
    EXPECT_EQ(text.text, "(60.0 fps) 768 x 1024 @ 75Hz");
    EXPECT_EQ(MyFPS::MyFormat(1.0f / 30, 640, 480, 60), "(30.0 fps) 640 x 480 @ 60Hz");
}

namespace {

struct DebuggerFixture : DiagFixture {
    fs::path folder;
    fs::path previous;
    // The data folder is a static setting that outlasts the test, so the old value is kept for
    // TearDown. The process id keeps test programs that run at the same time apart, and the folder
    // is cleared first in case an earlier run with the same id left files.
    void SetUp() override {
        previous = AppInfo::dataFolder();
        folder = fs::temp_directory_path() / ("torvane-diag-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        AppInfo::setDataFolder(folder);
    }
    // Google Test calls this even after a failed assertion, so later tests get the old folder
    // back.
    void TearDown() override {
        AppInfo::setDataFolder(previous);
        fs::remove_all(folder);
    }
    // A missing file gives an empty string, just like an empty file, so a test that must know
    // whether the log exists has to ask the file system.
    std::string contents() const {
        std::ifstream in(folder / "debugLog.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

} // namespace

TEST_F(DebuggerFixture, EachSubscriptionAppendsEveryMessageAfterEarlierRuns) {
    {
        // The inner block closes the stream, which puts the text on disk before the debugger
        // writes to the same file.
        std::ofstream earlier(folder / "debugLog.txt");
        earlier << "earlier run\n\n\n";
    }
    auto& g = GameObject::create("Debugger");
    auto& debugger = g.addComponent<MyDebugger>(); // created enabled: subscribed at creation and enabling
    EXPECT_EQ(MyDebugger::MyLogPath(), folder / "debugLog.txt");
    Log::write(LogLevel::Warning, "first", "at frame one");
    Log::write(LogLevel::Info, "second");
    EXPECT_EQ(debugger.output, "second");
    EXPECT_EQ(debugger.stack, "");
    // An entry is the message, a newline, the stack and two newlines, so an empty stack leaves
    // three newlines in a row. Both subscriptions write, which is why each entry appears twice.
    EXPECT_EQ(contents(), "earlier run\n\n\n"
                          "first\nat frame one\n\nfirst\nat frame one\n\n"
                          "second\n\n\nsecond\n\n\n");

    // It outlives scene loads, and once destroyed it writes nothing more.
    EXPECT_EQ(g.sceneId(), -1);
    GameObject::destroy(&g);
    // A whole frame passes between the destroy call and the message. From here on g and debugger
    // must not be used.
    step();
    Log::info("after");
    EXPECT_EQ(contents().find("after"), std::string::npos);
}

TEST_F(DebuggerFixture, DebuggerThatStartsDisabledHoldsOneSubscriptionUntilEnabled) {
    MyDebugger* debugger = nullptr;
    engine.registerScene("DiagScene", [&] {
        auto& g = GameObject::create("Debugger");
        debugger = &g.addComponent<MyDebugger>();
        // Disabling inside the builder, while the scene is still loading, leaves a single
        // subscription, so the first message appears once. Enabling later adds the second.
        debugger->setEnabled(false);
    });
    engine.loadSceneNow("DiagScene");
    Log::info("one");
    EXPECT_EQ(contents(), "one\n\n\n");
    debugger->setEnabled(true);
    Log::info("two");
    EXPECT_EQ(contents(), "one\n\n\ntwo\n\n\ntwo\n\n\n");
    // Disabling does not unsubscribe.
    debugger->setEnabled(false);
    Log::info("three");
    EXPECT_EQ(contents(), "one\n\n\ntwo\n\n\ntwo\n\n\nthree\n\n\nthree\n\n\n");
}

TEST_F(DebuggerFixture, WithoutADataFolderNothingIsWritten) {
    AppInfo::setDataFolder({});
    GameObject::create("Debugger").addComponent<MyDebugger>();
    Log::info("nowhere");
    EXPECT_TRUE(MyDebugger::MyLogPath().empty());
    // The folder is set back only after the message has been logged; until then there is no folder
    // to build a log path from.
    AppInfo::setDataFolder(folder);
    EXPECT_FALSE(fs::exists(folder / "debugLog.txt"));
}

TEST_F(DebuggerFixture, TheLogIsPrivateAndALinkPlantedAtItsNameIsNotFollowed) {
    GameObject::create("Debugger").addComponent<MyDebugger>();
    Log::info("kept");
    EXPECT_EQ(contents(), "kept\n\n\nkept\n\n\n"); // two subscriptions: created enabled
    // The mask keeps the nine bits for owner, group and others, so the file must have exactly read
    // and write for its owner and nothing for anyone else.
    EXPECT_EQ(fs::status(folder / "debugLog.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Someone who can write into the folder plants a link to a file outside it: nothing reaches that file.
    const fs::path outside = folder.string() + "-outside.txt";
    { std::ofstream(outside) << "untouched"; }
    // The real log has to go first, as create_symlink fails when the name is taken.
    fs::remove(folder / "debugLog.txt");
    fs::create_symlink(outside, folder / "debugLog.txt");
    Log::info("secret");
    std::ifstream in(outside);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "untouched");
    fs::remove(outside);
}

TEST(BoxColliderBounds, WorldBoxHoldsTheTurnedAndScaledBox) {
    Engine engine;
    auto& g = GameObject::create("Box");
    g.transform().setPosition({1, 2, 3});
    g.transform().setEulerAngles({0, 0, 90});
    g.transform().setLocalScale({2, 1, 1});
    auto& box = g.addComponent<BoxCollider>();
    box.center = {1, 0, 0};
    box.size = {2, 4, 6};
    // The centre is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (1, 4, 3). The half
    // sizes (1, 2, 3) scale to (2, 2, 3), and the quarter turn swaps x and y, which again gives
    // (2, 2, 3).
    Bounds b = box.bounds();
    // Local x (scaled by 2) now runs along world y, local y along world -x.
    EXPECT_NEAR(b.center.x, 1, 1e-5f);
    EXPECT_NEAR(b.center.y, 4, 1e-5f);
    EXPECT_NEAR(b.center.z, 3, 1e-5f);
    EXPECT_NEAR(b.extents.x, 2, 1e-5f);
    EXPECT_NEAR(b.extents.y, 2, 1e-5f);
    EXPECT_NEAR(b.extents.z, 3, 1e-5f);
}

namespace {
/// Keeps the immediate-mode drawing of each frame.
struct GuiRecorder : RenderDevice {
    std::vector<gui::DrawItem> items;
    // Replaces the list instead of adding to it, so a count of 1 means one drawing in the latest
    // frame.
    void render(Engine&) override { items = gui::items(); }
    std::shared_ptr<Texture2D> readPixels() override { return nullptr; }
};
} // namespace

TEST_F(DiagFixture, AngleMarkerCoversTheTargetAtItsApparentSize) {
    GuiRecorder recorder;
    engine.setRenderDevice(&recorder);
    engine.setScreenSize(800, 600);
    auto& camObj = GameObject::create("Main Camera");
    camObj.setTag("MainCamera");
    camObj.transform().setPosition({0, 0, 10});
    camObj.addComponent<Camera>().fieldOfView = 60;
    auto& target = GameObject::create("Target");
    target.addComponent<BoxCollider>().size = {2, 0, 0};
    auto& marker = GameObject::create("Marker").addComponent<AngleT>();
    marker.target = &target;
    marker.texture = std::make_shared<Texture2D>(4, 4);
    step();

    // The box has half sizes (1, 0, 0), so the value called diameter is 1 here, not the full width
    // of 2.
    EXPECT_FLOAT_EQ(marker.diameter, 1);
    EXPECT_FLOAT_EQ(marker.distance, 10);
    // 1 / 10 radian is 5.7296 degrees. A screen 600 high over a 60 degree view has 10 pixels per
    // degree, hence 57.296 pixels.
    EXPECT_NEAR(marker.angularSize, 5.729578f, 1e-4f);
    EXPECT_NEAR(marker.pixelSize, 57.29578f, 1e-3f);
    EXPECT_NEAR(marker.scrPos.x, 400, 1e-3f);
    EXPECT_NEAR(marker.scrPos.y, 300, 1e-3f);
    Vec4 gui = marker.MyGuiRect();
    EXPECT_NEAR(gui.x, 400 - 57.29578f / 2, 1e-3f);
    EXPECT_NEAR(gui.y, 300 - 57.29578f / 2, 1e-3f);
    ASSERT_EQ(recorder.items.size(), 1u);
    EXPECT_EQ(recorder.items[0].texture, marker.texture);
    EXPECT_NEAR(recorder.items[0].rect.x, gui.x, 1e-3f);
    EXPECT_NEAR(recorder.items[0].rect.y, 300 - 57.29578f / 2, 1e-3f);
    EXPECT_NEAR(recorder.items[0].rect.z, 57.29578f, 1e-3f);

    // It tracks the target: moved up and nearer, the marker follows and grows.
    target.transform().setPosition({0, 1, 5});
    step();
    EXPECT_GT(marker.scrPos.y, 300);
    // The straight-line distance falls from 10 to sqrt(26), about 5.1, which gives about 112
    // pixels. That is just short of double, so the bound is 1.9 times.
    EXPECT_GT(marker.pixelSize, 57.3f * 1.9f);
    ASSERT_EQ(recorder.items.size(), 1u);
    // The recorded rectangle counts y in the same direction as scrPos: with the target above the
    // middle, its centre still matches.
    EXPECT_NEAR(recorder.items[0].rect.y + recorder.items[0].rect.w / 2, marker.scrPos.y, 1e-3f);
    // The recorder is a local and is destroyed before the engine, a fixture member, so the engine
    // must let go of it first.
    engine.setRenderDevice(nullptr);
}
