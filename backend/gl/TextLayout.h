// Lays out a canvas text: <size=N>, <b>, <i> and <color=...> markup, line breaks, word wrap to the
// rectangle's width, the nine alignments and line spacing, as glyph quads in the text's local units.
#pragma once

#include <string>
#include <vector>

#include "backend/gl/FontLibrary.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace tv::gl {

struct TextRequest {
    std::string text;
    std::string family = "DejaVu Sans";
    bool bold = false;
    /// Letter size in local units, and the markup's <size=N> in the same units.
    float fontSize = 32;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1;
    /// The rectangle in local units (lower-left corner and size); a width of 0 or less does not wrap.
    Vec2 rectMin{0, 0};
    Vec2 rectSize{0, 0};
    /// false: lines break only at line breaks, whatever the rectangle's width.
    bool wrap = true;
    /// Screen pixels per local unit: glyphs are rasterised at fontSize x this, so they are crisp.
    float pixelsPerUnit = 1;
    Color color = Color::white();
};

/// One glyph quad: corners in local units, texture coordinates in its atlas page.
struct TextQuad {
    Vec2 min, max;
    Vec2 uvMin, uvMax;
    Color color;
    int page;
    /// Horizontal shear of the quad's top edge relative to its bottom (italics), local units.
    float shear = 0;
};

struct TextResult {
    std::vector<TextQuad> quads;
    int lineCount = 0;
    /// Width of each line and the block's height, local units.
    std::vector<float> lineWidths;
    float height = 0;
    /// Baseline y of each line, local units.
    std::vector<float> baselines;
};

TextResult layoutText(FontLibrary& fonts, const TextRequest& request);

/// A colour written as "#RRGGBB", "#RRGGBBAA" or a basic name ("red", "white", ...); false if unknown.
bool parseMarkupColor(const std::string& value, Color& out);

} // namespace tv::gl
