// Text layout: markup, wrapping, alignment and pixel-snapped glyph placement.
#include "backend/gl/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tv::gl {

namespace {

// One character with its style already resolved, so wrapping can move items between lines without
// looking at the markup again. `advance` is kept here because both wrapping and alignment sum it.
struct Item {
    char32_t cp = 0;
    int face = -1;
    int px = 1;
    Color color;
    bool italic = false;
    float advance = 0; // pixels
    bool space = false;
};

// Serves for paragraphs before wrapping and for the finished lines after it.
struct Line {
    std::vector<Item> items;
    int px = 1; // size of the style in force where the line began (for empty lines)
};

// Decodes the character at `i`, which must be inside the string, and moves `i` past it. A bad lead
// byte, a truncated sequence or a wrong continuation byte yields U+FFFD and skips just one byte,
// so the loop always advances and picks up again at the next valid character. For example, E2 82
// AC builds 0x2, 0x82, then 0x20AC.
char32_t decodeUtf8(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 0x2) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += len;
    return cp;
}

float lineWidth(const std::vector<Item>& items) {
    // Trailing spaces don't count for alignment.
    size_t end = items.size();
    while (end > 0 && items[end - 1].space)
        --end;
    float w = 0;
    for (size_t k = 0; k < end; ++k)
        w += items[k].advance;
    return w;
}

} // namespace

// Accepts #RRGGBB, #RRGGBBAA or a lower-case name, optionally in matching quotes, and leaves `out`
// untouched on failure. "#ff800080" gives about (1, 0.5, 0, 0.5); six digits mean opaque.
bool parseMarkupColor(const std::string& value, Color& out) {
    std::string v = value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        std::string hex = v.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return false;
        // Checked up front because strtol would accept signs and blanks or stop quietly at a bad
        // digit.
        if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        auto byte = [&](int k) { return std::strtol(hex.substr(k * 2, 2).c_str(), nullptr, 16) / 255.0f; };
        out = {byte(0), byte(1), byte(2), hex.size() == 8 ? byte(3) : 1.0f};
        return true;
    }
    static const std::pair<const char*, Color> names[] = {
        {"white", {1, 1, 1, 1}},      {"black", {0, 0, 0, 1}},         {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},   {"lime", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},     {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
        {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
    };
    for (auto& [name, c] : names)
        if (v == name) {
            out = c;
            return true;
        }
    return false;
}

// Works in whole pixels with y pointing up and divides by `ppu` on the way out. Markup becomes
// styled items, items become wrapped lines, lines get baselines, and only then are quads made,
// since the vertical position depends on the height of all lines.
TextResult layoutText(FontLibrary& fonts, const TextRequest& req) {
    TextResult result;
    const float ppu = req.pixelsPerUnit > 0 ? req.pixelsPerUnit : 1;
    const int regular = fonts.face(req.family, req.bold);
    const int boldFace = req.bold ? regular : fonts.face(req.family, true);
    const FaceMetrics m = fonts.metrics(regular);
    auto toPx = [&](float units) { return std::clamp(static_cast<int>(std::lround(units * ppu)), 1, 512); };

    // --- markup to items, split into paragraphs at line breaks ------------------------------------
    std::vector<float> sizes{req.fontSize};
    std::vector<Color> colors{req.color};
    int boldDepth = 0, italicDepth = 0;
    std::vector<Line> paragraphs(1);
    paragraphs[0].px = toPx(req.fontSize);
    const std::string& s = req.text;
    for (size_t i = 0; i < s.size();) {
        char32_t literal = 0;
        // Tested before tags, and the result bypasses both tag parsing and decoding, so "<lt>b>"
        // shows as "<b>" instead of turning on bold.
        if (s.compare(i, 4, "<lt>") == 0) {
            literal = U'<';
            i += 4;
        } else if (s[i] == '<') {
            // The same tags the text's plain form leaves out; anything else is shown as written.
            auto close = s.find('>', i);
            if (close != std::string::npos) {
                std::string tag = s.substr(i + 1, close - i - 1);
                bool known = true;
                if (tag.rfind("size=", 0) == 0) {
                    std::string v = tag.substr(5);
                    if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v = v.substr(1);
                    char* end = nullptr;
                    float n = std::strtof(v.c_str(), &end);
                    // An unreadable or non-positive size repeats the current one, so that its
                    // closing tag still has an entry to pop.
                    sizes.push_back(end != v.c_str() && n > 0 ? n : sizes.back());
                } else if (tag == "/size") {
                    // The bottom entry is the request's own size and must stay, because
                    // sizes.back() is read for every character.
                    if (sizes.size() > 1) sizes.pop_back();
                } else if (tag == "b") {
                    ++boldDepth;
                } else if (tag == "/b") {
                    boldDepth = std::max(0, boldDepth - 1);
                } else if (tag == "i") {
                    ++italicDepth;
                } else if (tag == "/i") {
                    italicDepth = std::max(0, italicDepth - 1);
                } else if (tag.rfind("color=", 0) == 0) {
                    Color c;
                    if (!parseMarkupColor(tag.substr(6), c)) c = colors.back();
                    c.a *= req.color.a;
                    colors.push_back(c);
                } else if (tag == "/color") {
                    if (colors.size() > 1) colors.pop_back();
                } else {
                    // `i` hasn't moved, so the '<' is decoded below as an ordinary character and
                    // the rest of the tag follows as text.
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        char32_t cp = literal ? literal : decodeUtf8(s, i);
        // Dropping carriage returns makes CR LF count as one line break.
        if (cp == '\r') continue;
        if (cp == '\n') {
            paragraphs.emplace_back();
            paragraphs.back().px = toPx(sizes.back());
            continue;
        }
        Item it;
        it.cp = cp == '\t' ? U' ' : cp;
        it.face = boldDepth > 0 ? boldFace : regular;
        it.px = toPx(sizes.back());
        it.color = colors.back();
        it.italic = italicDepth > 0;
        it.space = it.cp == U' ';
        it.advance = fonts.glyph(it.face, it.px, it.cp).advance;
        paragraphs.back().items.push_back(it);
    }

    // --- word wrap ---------------------------------------------------------------------------------
    const float maxWidth = req.rectSize.x * ppu;
    const bool wrap = req.wrap && maxWidth > 0;
    std::vector<Line> lines;
    for (Line& para : paragraphs) {
        Line line;
        line.px = para.px;
        float width = 0;
        int lastSpace = -1;
        // Set once the line holds a non-space item, so that leading spaces alone can't cause a
        // break and leave a blank line.
        bool hasInk = false;
        for (const Item& it : para.items) {
            if (it.space) {
                line.items.push_back(it);
                width += it.advance;
                lastSpace = static_cast<int>(line.items.size()) - 1;
                continue;
            }
            // Lines break between words only: a word wider than the rectangle stays whole and overflows.
            if (wrap && hasInk && lastSpace >= 0 && width + it.advance > maxWidth + 0.5f) {
                // Moves the word begun after the last space to a new line. With 10 px glyphs and a
                // width of 80, "hello world" reaches 80 at "wo"; the 'r' would make 90, so "wo"
                // moves down and the new line starts at width 20. The half pixel of tolerance
                // absorbs rounding.
                Line next;
                next.px = it.px;
                next.items.assign(line.items.begin() + lastSpace + 1, line.items.end());
                // The space stays at the end of the old line, where lineWidth() ignores it.
                line.items.resize(lastSpace + 1);
                lines.push_back(std::move(line));
                line = std::move(next);
                width = 0;
                for (auto& k : line.items)
                    width += k.advance;
                hasInk = !line.items.empty();
                // The moved items all came after the last space, so the new line has no break
                // point yet.
                lastSpace = -1;
            }
            line.items.push_back(it);
            width += it.advance;
            hasInk = true;
        }
        // Runs for empty paragraphs too, so `lines` always has an entry and the front() and back()
        // calls below are valid.
        lines.push_back(std::move(line));
    }

    // --- vertical placement ------------------------------------------------------------------------
    const float gapFrac = std::max(0.0f, m.lineHeight - m.ascender - m.descender);
    std::vector<int> linePx(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        int px = lines[k].items.empty() ? lines[k].px : 0;
        for (auto& it : lines[k].items)
            px = std::max(px, it.px);
        linePx[k] = px;
    }
    std::vector<float> baseline(lines.size(), 0); // relative to the first line's baseline, pixels
    for (size_t k = 1; k < lines.size(); ++k) {
        // Metrics are fractions of the pixel size. With ascender 0.9, descender 0.3 and gap 0.1, a
        // 20 px line above a 40 px line gives 6 + 36 + 4 = 46 pixels before line spacing.
        float step = (linePx[k - 1] * m.descender + linePx[k] * m.ascender +
                      std::max(linePx[k - 1], linePx[k]) * gapFrac) *
                     req.lineSpacing;
        baseline[k] = baseline[k - 1] - step;
    }
    const float firstAscent = linePx.front() * m.ascender;
    const float blockHeight = firstAscent - baseline.back() + linePx.back() * m.descender;
    const float rectLeft = req.rectMin.x * ppu, rectBottom = req.rectMin.y * ppu;
    const float rectW = req.rectSize.x * ppu, rectH = req.rectSize.y * ppu;
    const int a = static_cast<int>(req.alignment);
    // Depends on the alignment values running row by row: 5 gives row 1, column 2, which is middle
    // right.
    const int row = a / 3, col = a % 3; // row 0 upper, 1 middle, 2 lower; col 0 left, 1 centre, 2 right
    float top = row == 0   ? rectBottom + rectH
                : row == 1 ? rectBottom + rectH * 0.5f + blockHeight * 0.5f
                           : rectBottom + blockHeight;
    // Whole-pixel baselines keep glyph bitmaps aligned with the pixel grid and therefore sharp.
    const float firstBaseline = std::round(top - firstAscent);

    // --- glyphs ------------------------------------------------------------------------------------
    result.lineCount = static_cast<int>(lines.size());
    result.height = blockHeight / ppu;
    const auto& pages = fonts.pages();
    for (size_t k = 0; k < lines.size(); ++k) {
        float w = lineWidth(lines[k].items);
        result.lineWidths.push_back(w / ppu);
        float y = firstBaseline + std::round(baseline[k]);
        result.baselines.push_back(y / ppu);
        float x = col == 0 ? rectLeft : col == 1 ? rectLeft + (rectW - w) * 0.5f : rectLeft + rectW - w;
        float pen = std::round(x);
        for (const Item& it : lines[k].items) {
            const GlyphInfo& g = fonts.glyph(it.face, it.px, it.cp);
            // Glyphs without an image, such as spaces, make no quad but still advance the pen.
            if (g.page >= 0 && g.width > 0) {
                // Only the drawn position is rounded; `pen` keeps its fractions, so rounding
                // errors don't add up along the line.
                float x0 = std::round(pen) + g.bearingX, y1 = y + g.bearingY;
                float x1 = x0 + g.width, y0 = y1 - g.height;
                const AtlasPage& p = pages[g.page];
                TextQuad q;
                q.min = Vec2{x0, y0} / ppu;
                q.max = Vec2{x1, y1} / ppu;
                q.uvMin = {static_cast<float>(g.x) / p.width, static_cast<float>(g.y) / p.height};
                q.uvMax = {static_cast<float>(g.x + g.width) / p.width,
                           static_cast<float>(g.y + g.height) / p.height};
                q.color = it.color;
                q.page = g.page;
                // The slant grows with glyph height: a glyph 20 pixels high gets a shear of 4
                // pixels, converted to units.
                q.shear = it.italic ? 0.2f * g.height / ppu : 0;
                result.quads.push_back(q);
            }
            pen += it.advance;
        }
    }
    return result;
}

} // namespace tv::gl
