// The services facade: the leaderboard's messages and their gate, score reports, the leaderboard
// button, score sharing with and without a drawn frame, the store and social links.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <unistd.h>

#include "engine/Engine.h"
#include "platform/links.h"
#include "platform/log.h"
#include "platform/share.h"
#include "platform/social.h"
#include "services/MyAppSpecific.h"
#include "services/MyCommon.h"
#include "services/MyLeaderboardOverlay.h"
#include "services/NativeReviewRequest.h"

using namespace tv;
namespace fs = std::filesystem;

namespace {

// Keeps links and clipboard text in memory instead of touching the desktop. openURL reports
// success for whatever it gets, so a link missing from the list was stopped before it reached the
// device.
struct FakeSystem : SystemDevice {
    std::vector<std::string> opened;
    std::string clipboard;
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    void setClipboard(const std::string& text) override { clipboard = text; }
};

/// Hands out a small frame with a known pattern, as a renderer that has drawn one would.
struct FakeRenderer : RenderDevice {
    // The size of the frame handed out; tests set the engine's screen to the same size.
    int width, height;
    FakeRenderer(int w, int h) : width(w), height(h) {}
    // Nothing needs drawing, since the frame is made up when the pixels are read.
    void render(Engine&) override {}
    std::shared_ptr<Texture2D> readPixels() override {
        auto t = std::make_shared<Texture2D>(width, height);
        // The alpha of a half gives the screenshot something to drop: the file must come out as
        // plain RGB.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                t->setPixel(x, y, Color{x / 4.0f, y / 4.0f, 1, 0.5f});
        return t;
    }
};

// A file that can't be opened gives an empty vector, so callers check the size before indexing.
std::vector<std::uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// PNG stores its numbers highest byte first: 0, 0, 0, 6 reads as 6. The bytes are widened before
// shifting so that a high first byte does not run into an int's sign bit. Four bytes must exist
// from the given position.
std::uint32_t bigEndian(const std::vector<std::uint8_t>& b, size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

// Looks only at the folder's top level, and in no particular order, so tests check the count
// before they use the first entry.
std::vector<fs::path> pngFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") out.push_back(e.path());
    return out;
}

// The data folder, build flags, user id and log subscription belong to the whole process, so the
// fixture redirects them for one test and puts them back afterwards.
struct MyCommonFixture : ::testing::Test {
    fs::path dir;
    // These initialisers run before the constructor's body, so they catch the values from before
    // the folder is redirected.
    fs::path previousFolder = AppInfo::dataFolder();
    bool previousDevelopment = AppInfo::developmentBuild();
    bool previousEditor = AppInfo::editor();
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    InputState input;
    // Both point into the scene that build loads. newRun destroys that engine, so build must run
    // again before they are used.
    MyCommon* common = nullptr;
    MyAppSpecific* app = nullptr;
    std::vector<std::string> lines;
    int subscription = 0;

    MyCommonFixture() {
        // The process id and test name keep tests that run side by side out of each other's scores
        // and screenshots. The folder is emptied first in case an earlier run with the same id
        // left one behind.
        dir = fs::temp_directory_path() / ("torvane-mycommon-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        AppInfo::setDataFolder(dir);
        subscription = Log::subscribe([this](const std::string& m, const std::string&, LogLevel l) {
            // Only messages of Info level are kept, and tests compare the whole list, so a new
            // Info message in the services shows up as a failure here.
            if (l == LogLevel::Info) lines.push_back(m);
        });
    }
    ~MyCommonFixture() override {
        // The subscriber holds a pointer to this fixture, so it has to go before the fixture does.
        Log::unsubscribe(subscription);
        AppInfo::setDataFolder(previousFolder);
        AppInfo::setDevelopmentBuild(previousDevelopment);
        AppInfo::setEditor(previousEditor);
        social::LocalUser::setId({});
        fs::remove_all(dir);
    }

    /// The game manager's object as the services see it: the identifiers and the facade.
    void build(int edition = 0, bool gate = true) {
        // The gate is captured by value because the engine keeps the scene's function after build
        // has returned; a reference to the parameter would dangle.
        engine->registerScene("Services", [&, gate] {
            auto& g = GameObject::create("MyGameManager");
            app = &g.addComponent<MyAppSpecific>();
            common = &g.addComponent<MyCommon>();
            common->myShouldShowDebugMessages = gate;
        });
        engine->loadSceneNow("Services");
        app->MySetEdition(edition); // there is no stage to read the edition from
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->frame(1.0f / 60, input);
    }
    /// The app starts again.
    void newRun() {
        // The old engine is destroyed before the new one is made; assigning directly would have
        // both alive at once.
        engine.reset();
        engine = std::make_unique<Engine>();
    }
    // Matches whole messages, including the line break with which some of them end.
    bool logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Fills the Pro board, the one build uses by default. A short-lived engine runs the frame that
    // completes the sign-in, then each score is reported under its own user's id. The id is
    // cleared at the end so that the test does not go on as the last user.
    void seed(const std::vector<std::pair<std::string, int>>& entries) {
        Engine e;
        social::LocalUser::authenticate(nullptr);
        e.frame(1.0f / 60, input);
        for (auto& [user, value] : entries) {
            social::LocalUser::setId(user);
            social::reportScore(value, MyAppSpecific::kLeaderboardPro, nullptr);
        }
        social::LocalUser::setId({});
    }
};

} // namespace

// Runs the same sign-in under all four pairs of build flag and gate: the extra lines appear only
// when both are on. The scores are seeded once and outlive each newRun, so each case finds the
// same two.
TEST_F(MyCommonFixture, SignInMessagesFollowTheDebugGate) {
    struct Case {
        bool development, gate, debugLines;
    };
    const Case cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    seed({{"ann", 30}, {"bob", 40}});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "development " << c.development << ", gate " << c.gate);
        newRun();
        AppInfo::setDevelopmentBuild(c.development);
        // Cleared after the restart, so nothing logged while the previous engine shut down counts
        // for this case.
        lines.clear();
        build(0, c.gate);
        EXPECT_EQ(common->MyShouldShowDebugMessage(), c.debugLines);
        frames(1); // the scene starts: sign-in begins
        EXPECT_EQ(lines, std::vector<std::string>{"AUTHENTICATE"});
        frames(2); // signed in, then the scores arrive
        std::vector<std::string> expected{"AUTHENTICATE"};
        if (c.debugLines) expected.push_back("Authenticated, checking achievements");
        expected.push_back("Got 2 scores");
        // With debug messages on there are four lines, the three expected and the listing after
        // them; otherwise just two. The size is asserted first because the loop indexes the log by
        // it.
        ASSERT_EQ(lines.size(), expected.size() + (c.debugLines ? 1 : 0));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(lines[i], expected[i]);
        if (c.debugLines) {
            // The local board lists the player's own bests.
            const std::regex text("Leaderboard:\n\t\\S+ 40 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n"
                                  "\t\\S+ 30 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n");
            // The whole message must match, so a third row or a different order fails: 40 comes
            // before 30. Names and times are left as patterns because they vary from run to run.
            EXPECT_TRUE(std::regex_match(lines.back(), text)) << lines.back();
        }
        EXPECT_TRUE(social::LocalUser::authenticated());
    }
}

TEST_F(MyCommonFixture, AnEmptyLeaderboardSaysSo) {
    AppInfo::setDevelopmentBuild(false);
    build();
    // One frame begins the sign-in, the next completes it and the third brings the empty result.
    frames(3);
    EXPECT_EQ(lines, (std::vector<std::string>{"AUTHENTICATE", "No scores loaded"}));
}

TEST_F(MyCommonFixture, ScoresAreReportedOnlyWhenSignedIn) {
    AppInfo::setDevelopmentBuild(true);
    build();
    // No frame has run yet, so the sign-in has not even begun.
    common->MyGameCenter_ReportScore(12); // before the scene starts: signed out
    EXPECT_TRUE(logged("==iOS GC can't report score, not authenticated\n"));
    frames(2);
    // The player is signed in by now and the board is still empty: the early score was refused,
    // not kept for later.
    EXPECT_TRUE(social::scoresNow(MyAppSpecific::kLeaderboardPro).empty());

    common->MyGameCenter_ReportScore(57);
    EXPECT_FALSE(logged("==iOS GC report score ok: 57\n")); // completes in a later frame
    frames(1);
    EXPECT_TRUE(logged("==iOS GC report score ok: 57\n"));
    auto scores = social::scoresNow(MyAppSpecific::kLeaderboardPro);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].value, 57);

    // A leaderboard that can't be written: the failure names the leaderboard.
    fs::remove(dir / "leaderboard.db");
    // A folder with the database's name makes the next write fail. The file has to be removed
    // first, as create_directory does not replace it.
    fs::create_directory(dir / "leaderboard.db");
    common->MyGameCenter_ReportScore(60);
    frames(1);
    EXPECT_TRUE(
        logged(std::string("==iOS GC report score Failed: ") + MyAppSpecific::kLeaderboardPro + "\n"));
}

TEST_F(MyCommonFixture, TheLeaderboardButtonSignsInFirstThenShowsTheScreen) {
    AppInfo::setDevelopmentBuild(false);
    // Registers its own scene instead of calling build, because the leaderboard screen needs a
    // canvas to attach to.
    engine->registerScene("Services", [&] {
        auto& canvas = GameObject::create("Canvas");
        canvas.addComponent<Canvas>();
        auto& g = GameObject::create("MyGameManager");
        app = &g.addComponent<MyAppSpecific>();
        common = &g.addComponent<MyCommon>();
    });
    engine->loadSceneNow("Services");
    app->MySetEdition(1);
    common->MyButtonAction_Leaderboard(); // signed out: only starts the sign-in
    EXPECT_EQ(lines, std::vector<std::string>{"AUTHENTICATE"});
    EXPECT_EQ(social::leaderboardShowCount(), 0);
    frames(3);
    ASSERT_TRUE(social::LocalUser::authenticated());
    common->MyButtonAction_Leaderboard();
    // One showing for two presses: the first was not remembered and carried out once the sign-in
    // completed.
    EXPECT_EQ(social::leaderboardShowCount(), 1);
    auto* overlay = scene::findObjectOfType<MyLeaderboardOverlay>();
    ASSERT_NE(overlay, nullptr);
    // Edition 1 selects the Designer board, so the button must follow the edition and not a fixed
    // board.
    EXPECT_EQ(overlay->myLeaderboard, MyAppSpecific::kLeaderboardDesigner);
}

// No render device is set, so there are no pixels to read. The share must still go through, with
// an empty file path in the request.
TEST_F(MyCommonFixture, AShareWithoutADrawnFrameSendsTheTextAndWritesNoFile) {
    build();
    frames(1);
    common->MyShare_Score(57);
    frames(1); // the snapshot waits for the end of the next frame, then the capture starts
    EXPECT_TRUE(common->isProcessingNow());
    EXPECT_FALSE(share::lastRequest());
    frames(1);
    EXPECT_FALSE(common->isProcessingNow());
    EXPECT_TRUE(logged("Share: no frame has been drawn, so no screenshot is saved"));
    EXPECT_TRUE(pngFiles(dir).empty());
    auto request = share::lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text, "I just got 57 points playing Torvane Pro! Can you beat my score?\n"
                             "http://torvane.org/store/apps/details?id=org.torvane.pro");
    EXPECT_TRUE(request->file.empty());
    EXPECT_EQ(request->subject, "Torvane Pro");
    EXPECT_EQ(request->mimeType, "image/png");
    // A score of 0 still gets the ordinary sentence.
    EXPECT_EQ(common->shareText(0).rfind("I just got 0 points playing ", 0), 0u);
}

TEST_F(MyCommonFixture, AShareWritesAnRgbScreenshotIntoTheDataFolderAndDropsASecondTap) {
    FakeRenderer renderer(6, 4);
    FakeSystem system;
    engine->setRenderDevice(&renderer);
    engine->setSystemDevice(&system);
    // Matches the frame the renderer hands out, 6 by 4; the PNG header is checked against the same
    // numbers.
    engine->setScreenSize(6, 4);
    build(1);
    frames(1);
    common->MyShare_Score(3);
    common->MyShare_Score(4); // within the same capture: dropped
    frames(3);
    auto files = pngFiles(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(\d{4}-\d\d-\d\d-\d{6}\.png)")))
        << files[0];
    auto png = readBytes(files[0]);
    // A PNG opens with 8 signature bytes, then a header chunk of 25: length 4, type 4, data 13,
    // checksum 4. More than 33 bytes therefore covers every position read below: type at 12, width
    // at 16, height at 20, colour type at 25.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(bigEndian(png, 16), 6u);
    EXPECT_EQ(bigEndian(png, 20), 4u);
    EXPECT_EQ(png[25], 2); // colour type 2: RGB, no alpha

    auto request = share::lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->file, files[0]);
    EXPECT_EQ(request->text, "I just got 3 points playing Torvane Designer! Can you beat my score?\n"
                             "http://torvane.org/store/apps/details?id=org.torvane.designer");
    EXPECT_EQ(system.clipboard, request->text);
    // Two taps leave a single line about sharing in the log.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("Share:", 0) == 0; }),
              1);
    // The engine belongs to the fixture and outlives these local devices, so it must let go of
    // them before the test returns.
    engine->setRenderDevice(nullptr);
    engine->setSystemDevice(nullptr);
}

// Checks the file and the request separately, since the editor still takes the picture but stops
// short of sending it.
TEST_F(MyCommonFixture, InTheEditorTheScreenshotIsWrittenAndNothingIsSent) {
    FakeRenderer renderer(2, 2);
    engine->setRenderDevice(&renderer);
    engine->setScreenSize(2, 2);
    AppInfo::setEditor(true);
    build();
    frames(1);
    common->MyShare_Score(1);
    frames(3);
    EXPECT_EQ(pngFiles(dir).size(), 1u);
    EXPECT_FALSE(share::lastRequest());
    // The capture must mark itself finished on this path too, or the next share would be dropped
    // as a second tap.
    EXPECT_FALSE(common->isProcessingNow());
    engine->setRenderDevice(nullptr);
}

TEST_F(MyCommonFixture, AShareStoppedByDeactivationDoesNotBlockTheNextOne) {
    build();
    frames(1);
    common->MyShare_Score(5);
    frames(1);
    // Makes sure the capture is really under way, so that the deactivation below interrupts it
    // halfway.
    ASSERT_TRUE(common->isProcessingNow());
    common->gameObject().setActive(false); // the capture routine stops for good
    frames(1);
    common->gameObject().setActive(true);
    EXPECT_FALSE(share::lastRequest());
    // Had the interrupted capture left the busy mark set, this share would be dropped and no
    // request would appear.
    common->MyShare_Score(6);
    frames(3);
    ASSERT_TRUE(share::lastRequest());
    EXPECT_EQ(share::lastRequest()->text.rfind("I just got 6 points", 0), 0u);
    EXPECT_FALSE(common->isProcessingNow());
}

TEST_F(MyCommonFixture, ScreenshotNamesFollowTheLocalTime) {
    // std::tm counts years from 1900 and months from 0, so month 2 is March and prints as 03. The
    // day, minute and second have one digit to show that each is padded to two.
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 17;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(MyCommon::screenshotFileName(t), "2024-03-05-170809.png");
}

TEST_F(MyCommonFixture, RateAndSocialLinksOpenWebPagesOnly) {
    FakeSystem system;
    engine->setSystemDevice(&system);
    build();
    frames(1);
    common->MyRate();
    common->MyOpenFacebook();
    common->MyOpenTwitter();
    // The desktop opener refuses the app links, so each social page falls back to its web page.
    EXPECT_EQ(system.opened,
              (std::vector<std::string>{"http://torvane.org/store/apps/details?id=org.torvane.pro",
                                        MyCommon::kFacebookWebPage, MyCommon::kTwitterWebPage}));
    EXPECT_EQ(links::lastOpenedURL(), MyCommon::kTwitterWebPage);
    // There is no native review prompt to show here, and MyRate above led to the store page.
    EXPECT_FALSE(NativeReviewRequest::RequestReview());
    engine->setSystemDevice(nullptr);
}
