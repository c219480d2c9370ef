// Text layout for the canvas: markup, line breaks, word wrap, the nine alignments, line spacing and the
// pixel size glyphs are rasterised at. Needs the DejaVu fonts (skipped without them); no OpenGL.
#include <algorithm>

#include <gtest/gtest.h>

#include "backend/gl/FontLibrary.h"
#include "backend/gl/TextLayout.h"
#include "platform/ui.h"

using namespace tv;
using namespace tv::gl;

namespace {

struct TextFixture : ::testing::Test {
    FontLibrary fonts;
    void SetUp() override {
        if (!fonts.ok() || fonts.face("DejaVu Sans", false) < 0)
            GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    TextRequest request(const std::string& text, Vec2 size = {400, 200},
                        TextAnchor a = TextAnchor::UpperLeft) {
        TextRequest r;
        r.text = text;
        r.fontSize = 20;
        r.alignment = a;
        r.rectMin = -size * 0.5f;
        r.rectSize = size;
        return r;
    }
    /// Horizontal extent of the ink of all quads.
    static Vec2 inkX(const TextResult& t) {
        Vec2 x{1e9f, -1e9f};
        for (auto& q : t.quads)
            x = {std::min(x.x, q.min.x), std::max(x.y, q.max.x)};
        return x;
    }
    static Vec2 inkY(const TextResult& t) {
        Vec2 y{1e9f, -1e9f};
        for (auto& q : t.quads)
            y = {std::min(y.x, q.min.y), std::max(y.y, q.max.y)};
        return y;
    }
};

} // namespace

TEST_F(TextFixture, BoldAndRegularAreDifferentDejaVuFaces) {
    int regular = fonts.face("DejaVu Sans", false), bold = fonts.face("DejaVu Sans", true);
    ASSERT_GE(bold, 0);
    EXPECT_NE(regular, bold);
    EXPECT_NE(fonts.facePath(regular).find("DejaVuSans"), std::string::npos);
    EXPECT_NE(fonts.facePath(bold).find("Bold"), std::string::npos);
}

TEST_F(TextFixture, LineBreaksMarkupAndSpacing) {
    auto t = layoutText(fonts, request("one\ntwo\n\nfour"));
    EXPECT_EQ(t.lineCount, 4);
    ASSERT_EQ(t.baselines.size(), 4u);
    float step = t.baselines[0] - t.baselines[1];
    EXPECT_GT(step, 20.0f);
    EXPECT_LT(step, 28.0f);
    EXPECT_NEAR(t.baselines[1] - t.baselines[2], step, 1.0f) << "an empty line takes a line's height";

    auto spaced = request("one\ntwo");
    spaced.lineSpacing = 2;
    auto s = layoutText(fonts, spaced);
    EXPECT_NEAR(s.baselines[0] - s.baselines[1], 2 * step, 2.0f);

    // Markup draws nothing itself; unknown tags are text; the quads are the plain text's letters.
    Text probe;
    probe.text = "<b>Big</b> <size=40>and</size> <color=#ff0000>red</color> <x>";
    auto m = layoutText(fonts, request(probe.text, {2000, 200}));
    std::string plain = probe.plainText();
    EXPECT_EQ(m.quads.size(), static_cast<size_t>(std::count_if(plain.begin(), plain.end(),
                                                                [](char c) { return c != ' '; })));
    EXPECT_EQ(plain, "Big and red <x>");
    // The red word's letters are red; the others take the request's colour.
    int red = 0;
    for (auto& q : m.quads)
        if (q.color.r == 1 && q.color.g == 0) ++red;
    EXPECT_EQ(red, 3);
}

TEST_F(TextFixture, EscapedOutsideTextIsDrawnAsWrittenNeverAsMarkup) {
    // Names and paths from outside the game, escaped: every letter is drawn, at the text's own size
    // and colour, and the plain text reads as the original.
    for (const std::string outside :
         {"<size=80>Big</size>", "<color=red>x</color><b>", "a<b>c", "<lt>", "<<>>"}) {
        Text probe;
        probe.text = escapeMarkup(outside);
        EXPECT_EQ(probe.plainText(), outside);
        auto t = layoutText(fonts, request(probe.text, {4000, 200}));
        EXPECT_EQ(t.quads.size(), outside.size()) << outside;
        EXPECT_EQ(t.lineCount, 1) << outside;
        for (auto& q : t.quads) {
            EXPECT_LT(q.max.y - q.min.y, 20.0f) << outside; // no letter grew past the 20-unit font
            EXPECT_EQ(q.color.g, 1) << outside;             // none turned red
        }
    }
}

TEST_F(TextFixture, ATextThatDoesNotWrapKeepsEachLineWholePastTheRectangle) {
    const std::string words = "one two three four five six seven eight nine ten";
    auto wrapped = layoutText(fonts, request(words, {120, 200}));
    auto req = request(words + "\nsecond", {120, 200});
    req.wrap = false;
    auto whole = layoutText(fonts, req);
    EXPECT_GT(wrapped.lineCount, 3);
    EXPECT_EQ(whole.lineCount, 2); // only the line break breaks
    EXPECT_GT(whole.lineWidths[0], 120);
}

TEST_F(TextFixture, SizeMarkupScalesLettersInTheSameUnitsAsFontSize) {
    auto t = layoutText(fonts, request("H<size=40>H</size>", {2000, 200}));
    ASSERT_EQ(t.quads.size(), 2u);
    float small = t.quads[0].max.y - t.quads[0].min.y, big = t.quads[1].max.y - t.quads[1].min.y;
    EXPECT_NEAR(big / small, 2.0f, 0.15f);
    EXPECT_NEAR(t.quads[0].min.y, t.quads[1].min.y, 1.0f) << "both sit on one baseline";
    // An 'H' of a 20-unit font is about three quarters of 20 units tall.
    EXPECT_NEAR(small, 20 * 0.73f, 1.5f);
}

TEST_F(TextFixture, GlyphsAreRasterisedAtTheScreenPixelSize) {
    auto r = request("H");
    r.pixelsPerUnit = 3; // the canvas is drawn three screen pixels per unit
    auto t = layoutText(fonts, r);
    ASSERT_EQ(t.quads.size(), 1u);
    const TextQuad& q = t.quads[0];
    const AtlasPage& page = fonts.pages()[q.page];
    float texels = (q.uvMax.y - q.uvMin.y) * page.height;
    EXPECT_NEAR(texels, (q.max.y - q.min.y) * 3, 0.5f) << "one atlas texel per screen pixel";
    EXPECT_NEAR(q.max.y - q.min.y, 20 * 0.73f, 1.5f) << "and the same size in canvas units";
}

TEST_F(TextFixture, WordsWrapToTheWidthAndLongWordsStayWhole) {
    auto t = layoutText(fonts, request("the quick brown fox jumps over the lazy dog", {120, 200}));
    EXPECT_GE(t.lineCount, 3);
    for (float w : t.lineWidths)
        EXPECT_LE(w, 120.5f);
    Vec2 x = inkX(t);
    EXPECT_GE(x.x, -62.0f) << "ink may pass the pen by a letter's bearing, no more";
    EXPECT_LE(x.y, 62.0f);

    auto longWord = layoutText(fonts, request("Antidisestablishmentarianism", {60, 200}));
    EXPECT_EQ(longWord.lineCount, 1);
    EXPECT_GT(longWord.lineWidths[0], 60.0f);

    auto noWrap = layoutText(fonts, request("the quick brown fox", {0, 0}));
    EXPECT_EQ(noWrap.lineCount, 1) << "no width: no wrapping";
}

TEST_F(TextFixture, NineAlignmentsPlaceTheBlockInTheRectangle) {
    const Vec2 size{300, 200};
    for (int a = 0; a < 9; ++a) {
        auto anchor = static_cast<TextAnchor>(a);
        auto t = layoutText(fonts, request("Wide text\nHy", size, anchor));
        Vec2 x = inkX(t), y = inkY(t);
        int row = a / 3, col = a % 3;
        SCOPED_TRACE("alignment " + std::to_string(a));
        if (col == 0) {
            EXPECT_NEAR(x.x, -150, 3);
        }
        if (col == 2) {
            EXPECT_NEAR(x.y, 150, 3);
        }
        if (col == 1) {
            EXPECT_NEAR((x.x + x.y) * 0.5f, 0, 3);
        }
        if (row == 0) {
            EXPECT_NEAR(y.y, 100, 6); // the first line's letters reach the top
        }
        if (row == 2) {
            EXPECT_NEAR(y.x, -100, 6); // the last line's descenders reach the bottom
        }
        if (row == 1) {
            EXPECT_NEAR((y.x + y.y) * 0.5f, 0, 6);
        }
        EXPECT_EQ(t.lineCount, 2);
    }
}

TEST(TextMarkup, Colours) {
    Color c;
    ASSERT_TRUE(parseMarkupColor("#ff800040", c));
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_NEAR(c.g, 0.5f, 0.01f);
    EXPECT_NEAR(c.a, 0.25f, 0.01f);
    ASSERT_TRUE(parseMarkupColor("\"yellow\"", c));
    EXPECT_EQ(c, (Color{1, 1, 0, 1}));
    EXPECT_FALSE(parseMarkupColor("#12345", c));
    EXPECT_FALSE(parseMarkupColor("#zzzzzz", c));
    EXPECT_FALSE(parseMarkupColor("mauve", c));
}

TEST_F(TextFixture, GlyphsOfEveryFaceAndSizeSharePagesEachInItsOwnRectangle) {
    const int faces[] = {fonts.face("DejaVu Sans", false), fonts.face("DejaVu Sans", true)};
    struct Placed {
        GlyphInfo g;
        int px;
    };
    std::vector<Placed> placed;
    for (int face : faces)
        for (int px = 8; px <= 300; px += px < 80 ? 3 : 37)
            for (char32_t cp : std::u32string(U"AgjQ|.W@ly_"))
                if (const GlyphInfo& g = fonts.glyph(face, px, cp); g.page >= 0) placed.push_back({g, px});
    ASSERT_GT(placed.size(), 400u);
    // The pages of 512 texels (all but the largest sizes) are filled well: every size's few glyphs take
    // rows of a shared page, not a page of their own.
    long inked = 0, pageArea = 0;
    for (const Placed& p : placed)
        if (fonts.pages()[p.g.page].width == 512) inked += static_cast<long>(p.g.width) * p.g.height;
    for (const AtlasPage& p : fonts.pages())
        if (p.width == 512) pageArea += static_cast<long>(p.width) * p.height;
    ASSERT_GT(pageArea, 0);
    EXPECT_GT(static_cast<double>(inked) / static_cast<double>(pageArea), 0.5);
    for (size_t i = 0; i < placed.size(); ++i) {
        const GlyphInfo& a = placed[i].g;
        const AtlasPage& page = fonts.pages()[a.page];
        ASSERT_GE(a.x, 1);
        ASSERT_GE(a.y, 1);
        ASSERT_LE(a.x + a.width, page.width);
        ASSERT_LE(a.y + a.height, page.height);
        // No two glyphs share a texel, nor touch: filtering at an edge reads only empty texels next to it.
        for (size_t j = 0; j < i; ++j) {
            const GlyphInfo& b = placed[j].g;
            if (b.page != a.page) continue;
            const bool apart =
                a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y;
            ASSERT_TRUE(apart) << "glyphs " << i << " and " << j << " at " << placed[i].px << " and "
                               << placed[j].px << " pixels";
        }
        // Each holds its own ink: some coverage inside, for every glyph but the thinnest.
        int ink = 0;
        for (int y = a.y; y < a.y + a.height; ++y)
            for (int x = a.x; x < a.x + a.width; ++x)
                ink += page.pixels[static_cast<size_t>(y) * page.width + x] > 0;
        EXPECT_GT(ink, 0) << "glyph " << i;
    }
    // Laid out again, a text finds its glyphs where they were put.
    auto t = layoutText(fonts, request("AgjQ"));
    ASSERT_EQ(t.quads.size(), 4u);
    const AtlasPage& page = fonts.pages()[t.quads[0].page];
    EXPECT_EQ(page.width, 512);
}
