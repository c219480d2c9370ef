// The button icons: each draws a shape of its own within its square, and on a round button it stands
// solid on a faint disc.
#include <gtest/gtest.h>

#include "scene/Icons.h"

using torvane::icons::Icon;
namespace icons = torvane::icons;

namespace {

/// Which cells of a grid over the square the icon covers.
std::vector<bool> coverage(Icon icon, int n = 64) {
    std::vector<bool> cells(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            cells[y * n + x] = icons::distance(icon, (x + 0.5f) / n * 2 - 1, (y + 0.5f) / n * 2 - 1) < 0;
    return cells;
}

} // namespace

TEST(Icons, EachIconIsAShapeOfItsOwnWithinItsSquare) {
    const auto& all = icons::all();
    ASSERT_EQ(all.size(), 22u);
    std::vector<std::vector<bool>> shapes;
    for (Icon icon : all) {
        SCOPED_TRACE(icons::nameOf(icon));
        const auto cells = coverage(icon);
        const int n = 64;
        int inside = 0, edge = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                inside += cells[y * n + x];
                edge += cells[y * n + x] && (x < 4 || y < 4 || x >= n - 4 || y >= n - 4);
            }
        // Visible, not a filled square, and clear of the picture's edge (so it sits well on a disc).
        EXPECT_GT(inside, n * n / 30);
        EXPECT_LT(inside, n * n / 2);
        EXPECT_EQ(edge, 0);
        shapes.push_back(cells);
    }
    for (size_t i = 0; i < shapes.size(); ++i)
        for (size_t j = i + 1; j < shapes.size(); ++j) {
            int both = 0, either = 0;
            for (size_t k = 0; k < shapes[i].size(); ++k) {
                both += shapes[i][k] && shapes[j][k];
                either += shapes[i][k] || shapes[j][k];
            }
            EXPECT_LT(static_cast<float>(both) / static_cast<float>(either), 0.8f)
                << icons::nameOf(all[i]) << " and " << icons::nameOf(all[j]) << " look alike";
        }
}

TEST(Icons, ARoundButtonShowsTheIconSolidOnAFaintDisc) {
    for (Icon icon : {Icon::SoundOn, Icon::SoundOff, Icon::ShadowsOff, Icon::Help}) {
        SCOPED_TRACE(icons::nameOf(icon));
        const auto sprite = icons::roundButton(icon);
        ASSERT_TRUE(sprite && sprite->texture);
        EXPECT_EQ(sprite, icons::roundButton(icon)); // made once
        const tv::Texture2D& t = *sprite->texture;
        const int n = t.width();
        // The icon takes the middle of the disc: find its scale from the solid pixels' extent.
        int iconPixels = 0, wrong = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float u = (x + 0.5f) / n * 2 - 1, v = (y + 0.5f) / n * 2 - 1;
                const float a = t.pixel(x, y).a;
                if (u * u + v * v > 0.9f) continue;
                if (a > 0.99f)
                    ++iconPixels;
                else if (a < 0.2f || a > 0.45f)
                    ++wrong; // the disc: faint, never clear
            }
        const float corner = t.pixel(0, 0).a;
        EXPECT_GT(iconPixels, n * n / 40);
        EXPECT_LT(wrong, n * n / 50); // the icon's soft edge only
        EXPECT_EQ(corner, 0);         // round: nothing outside the disc
    }
}
