// Fonts for the canvas texts: faces found through fontconfig, glyphs rasterised by FreeType into atlas
// pages (shared by every face and pixel size, packed in shelves), kept in memory for the renderer to upload.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tv::gl {

/// One glyph as drawn: its place in an atlas page and its metrics, in pixels.
struct GlyphInfo {
    /// Atlas page holding the bitmap, -1 for glyphs without ink (spaces).
    int page = -1;
    int x = 0, y = 0, width = 0, height = 0; ///< rectangle in the page (rows bottom to top)
    int bearingX = 0;                        ///< pen to the bitmap's left edge
    int bearingY = 0;                        ///< baseline to the bitmap's top edge
    float advance = 0;                       ///< pen advance
};

/// A greyscale atlas page (one byte of coverage per pixel), rows bottom to top.
struct AtlasPage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    /// Bumped whenever a glyph is added, so the renderer knows to upload again.
    std::uint64_t version = 1;
    /// Rows of glyphs, bottom to top: where each starts, its height and where its free part starts.
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    std::vector<Shelf> shelves;
};

/// Vertical metrics of a face as fractions of its pixel size (the em).
struct FaceMetrics {
    float ascender = 0.93f;
    float descender = 0.24f; ///< positive, below the baseline
    float lineHeight = 1.16f;
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    /// False when FreeType could not start; `error()` says why.
    bool ok() const { return library_ != nullptr; }
    const std::string& error() const { return error_; }

    /// The face for a family and weight (fontconfig's best match), -1 if no font file could be opened.
    /// Failures are logged once per family and weight.
    int face(const std::string& family, bool bold);
    /// The file the face was loaded from.
    std::string facePath(int face) const;
    FaceMetrics metrics(int face) const;
    /// The glyph of code point `cp` at `pixelSize` (1..512) in `face`; a character the face lacks comes
    /// from another font that has it (fontconfig), or is the face's missing-glyph box.
    const GlyphInfo& glyph(int face, int pixelSize, char32_t cp);

    const std::vector<AtlasPage>& pages() const { return pages_; }
    /// Bytes held by the atlas pages.
    size_t atlasBytes() const;
    /// Forgets every glyph and page (they are made again on demand); faces stay open. Page numbers handed
    /// out before are void afterwards.
    void clearGlyphs();

private:
    struct Face;
    int loadFace(const std::string& path, int index);
    int fallbackFace(int face, char32_t cp);
    int newPage(int side);
    bool place(int page, int w, int h, int& x, int& y);

    void* library_ = nullptr; // FT_Library
    std::string error_;
    std::vector<std::unique_ptr<Face>> faces_;
    std::map<std::pair<std::string, bool>, int> byName_;
    std::map<std::pair<std::string, int>, int> byFile_;
    std::map<char32_t, int> fallback_;
    std::map<std::tuple<int, int, char32_t>, GlyphInfo> glyphs_;
    /// The pages of each side (glyphs go in the smallest side they fit), in the order they were made.
    std::map<int, std::vector<int>> pagesBySide_;
    std::vector<AtlasPage> pages_;
};

} // namespace tv::gl
