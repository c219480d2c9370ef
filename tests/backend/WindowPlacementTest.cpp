// Where the window opens, without a display: the first window fitted to the usable area, a remembered
// window put back on the displays present, the size the player asked for, the frame kept on the screen,
// and the window's keys in the settings store.
#include <gtest/gtest.h>

#include "backend/sdl/WindowPlacement.h"

using tv::sdl::WindowRect;

namespace {

bool inside(const WindowRect& r, const WindowRect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.w <= area.x + area.w && r.y + r.h <= area.y + area.h;
}

} // namespace

TEST(WindowPlacement, TheFirstWindowIsNineBySixteenAtNinetyPercentOfTheUsableHeightCentred) {
    struct Case {
        WindowRect usable, expected;
    };
    const Case cases[] = {
        // A 1366 x 768 laptop with a 40-pixel panel at the bottom: the whole window shows.
        {{0, 0, 1366, 728}, {499, 36, 368, 655}},
        {{0, 0, 1920, 1040}, {697, 52, 526, 936}},
        // A second display to the right, with a panel on top.
        {{1920, 32, 2560, 1408}, {2844, 102, 712, 1267}},
        // A display on its side that is too narrow for 90 %: as wide as it is, still 9:16.
        {{0, 0, 500, 1800}, {0, 456, 500, 888}},
    };
    for (const Case& c : cases) {
        const WindowRect r = tv::sdl::firstWindowIn(c.usable);
        EXPECT_EQ(r, c.expected) << c.usable.w << "x" << c.usable.h;
        EXPECT_TRUE(inside(r, c.usable));
        EXPECT_LE(r.h, static_cast<int>(c.usable.h * 0.9f));
        EXPECT_NEAR(static_cast<double>(r.w) / r.h, 9.0 / 16.0, 0.01);
    }
}

TEST(WindowPlacement, ARememberedWindowComesBackOnTheDisplayItOverlapsMostAndInsideIt) {
    const std::vector<WindowRect> displays{{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        WindowRect saved, expected;
    };
    const Case cases[] = {
        {"on the screen", {100, 80, 540, 960}, {100, 80, 540, 960}},
        {"mostly on the second display", {1800, 10, 600, 900}, {1920, 10, 600, 900}},
        {"off to the right of every display: on the nearest", {5000, 100, 400, 700}, {2800, 100, 400, 700}},
        {"above the screen", {300, -500, 400, 700}, {300, 0, 400, 700}},
        {"larger than its display", {0, 0, 3000, 2000}, {0, 0, 1920, 1040}},
        {"tiny", {10, 10, 20, 30}, {10, 10, 160, 160}},
    };
    for (const Case& c : cases) {
        const std::optional<WindowRect> r = tv::sdl::restoredWindow(c.saved, displays);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(*r, c.expected) << c.what;
    }
    // The display it was on is gone: the window comes back on the one left.
    const std::optional<WindowRect> left = tv::sdl::restoredWindow({2200, 100, 500, 800}, {displays[0]});
    ASSERT_TRUE(left);
    EXPECT_TRUE(inside(*left, displays[0]));
    EXPECT_EQ(left->w, 500);
    EXPECT_FALSE(tv::sdl::restoredWindow({0, 0, 10, 10}, {}));
}

TEST(WindowPlacement, TheAskedSizeBeatsTheRememberedWindowWhichBeatsTheFirstFit) {
    const std::vector<WindowRect> displays{{0, 0, 1366, 728}};
    const std::optional<WindowRect> remembered = WindowRect{40, 30, 600, 650};
    EXPECT_EQ(tv::sdl::openingWindow(540, 960, remembered, displays), (WindowRect{413, 0, 540, 728}))
        << "the asked size, centred and no taller than the usable area";
    EXPECT_EQ(tv::sdl::openingWindow(400, 300, remembered, displays), (WindowRect{483, 214, 400, 300}));
    EXPECT_EQ(tv::sdl::openingWindow(0, 0, remembered, displays), remembered);
    EXPECT_EQ(tv::sdl::openingWindow(0, 0, std::nullopt, displays), tv::sdl::firstWindowIn(displays[0]));
    EXPECT_FALSE(tv::sdl::openingWindow(0, 0, remembered, {}));
}

TEST(WindowPlacement, TheWindowsFrameIsKeptInsideTheUsableArea) {
    const WindowRect usable{0, 0, 1366, 728};
    const tv::sdl::WindowBorders borders{30, 2, 2, 2};
    // A window that fits stays; one whose title bar is above the top moves down; one whose frame is
    // taller than the usable area shrinks in its shape.
    EXPECT_EQ(tv::sdl::keepFrameInside({499, 36, 368, 655}, borders, usable),
              (WindowRect{499, 36, 368, 655}));
    EXPECT_EQ(tv::sdl::keepFrameInside({499, 5, 368, 655}, borders, usable), (WindowRect{499, 30, 368, 655}));
    const WindowRect tall = tv::sdl::keepFrameInside({500, 0, 405, 720}, borders, usable);
    EXPECT_EQ(tall.h, 728 - 32);
    EXPECT_NEAR(static_cast<double>(tall.w) / tall.h, 405.0 / 720.0, 0.01);
    EXPECT_EQ(tall.y, 30);
}

TEST(WindowPlacement, TheStoreKeepsTheLastWindowAndIgnoresMissingOrDamagedValues) {
    tv::SettingsStore store;
    EXPECT_FALSE(tv::sdl::readWindowMemory(store)) << "nothing remembered yet";
    tv::sdl::writeWindowMemory(store, {{-1200, 40, 500, 880}, true});
    const std::optional<tv::sdl::WindowMemory> m = tv::sdl::readWindowMemory(store);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rect, (WindowRect{-1200, 40, 500, 880})); // a display left of the first one
    EXPECT_TRUE(m->fullscreen);

    store.setInt(tv::sdl::windowKeys::kWidth, 0);
    EXPECT_FALSE(tv::sdl::readWindowMemory(store));
    store.setInt(tv::sdl::windowKeys::kWidth, 500);
    store.setString(tv::sdl::windowKeys::kX, "left");
    EXPECT_FALSE(tv::sdl::readWindowMemory(store));
    store.setInt(tv::sdl::windowKeys::kX, 7);
    store.deleteKey(tv::sdl::windowKeys::kFullscreen);
    ASSERT_TRUE(tv::sdl::readWindowMemory(store));
    EXPECT_FALSE(tv::sdl::readWindowMemory(store)->fullscreen);
}
