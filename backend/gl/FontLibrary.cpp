// Font faces opened with FreeType (their files found by backend/gl/FontFiles.h), and the glyph atlas
// pages.
#include "backend/gl/FontLibrary.h"
#include "backend/gl/FontFiles.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/log.h"

namespace tv::gl {

// Opens font faces with FreeType and packs rendered glyphs into shared atlas pages. A caller gets
// a face id from a family and weight, then asks for glyphs by id, pixel size and character; a miss
// renders the glyph, finds it room on a page and remembers it. Face ids and page numbers are
// indexes into growing lists, so faces are kept until the library is destroyed and pages are
// dropped only all together. Failed lookups are remembered as well, so they are not repeated.
struct FontLibrary::Face {
    FT_Face ft = nullptr;
    std::string path;
    FaceMetrics metrics;
    int currentSize = 0;
    ~Face() {
        if (ft) FT_Done_Face(ft);
    }
};

namespace {
FT_Library lib(void* p) {
    return static_cast<FT_Library>(p);
}
} // namespace

FontLibrary::FontLibrary() {
    fontFilesAcquire();
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
        // `library_` stays null, which makes each later face lookup give -1.
        error_ = "FreeType could not start";
        return;
    }
    library_ = l;
}

FontLibrary::~FontLibrary() {
    // Faces must be closed before FreeType itself, which would otherwise free them first and leave
    // FT_Done_Face with dangling handles.
    faces_.clear();
    if (library_) FT_Done_FreeType(lib(library_));
    fontFilesRelease();
}

int FontLibrary::loadFace(const std::string& path, int index) {
    auto key = std::make_pair(path, index);
    if (auto it = byFile_.find(key); it != byFile_.end()) return it->second;
    FT_Face ft = nullptr;
    int id = -1;
    if (FT_New_Face(lib(library_), path.c_str(), index, &ft) == 0) {
        auto f = std::make_unique<Face>();
        f->ft = ft;
        f->path = path;
        // Metrics are stored as fractions of the em, so they scale by pixel size: an ascender of
        // 1638 in 2048 units is about 0.8. Bitmap-only fonts have no units and keep the defaults.
        if (ft->units_per_EM > 0) {
            float em = static_cast<float>(ft->units_per_EM);
            f->metrics.ascender = ft->ascender / em;
            // FreeType gives the descender as negative below the baseline; it is kept as a
            // positive depth.
            f->metrics.descender = std::fabs(static_cast<float>(ft->descender)) / em;
            f->metrics.lineHeight = std::max(ft->height / em, f->metrics.ascender + f->metrics.descender);
        }
        faces_.push_back(std::move(f));
        id = static_cast<int>(faces_.size()) - 1;
    }
    // A file that would not open is stored as -1 and not tried again.
    byFile_[key] = id;
    return id;
}

int FontLibrary::face(const std::string& family, bool bold) {
    auto key = std::make_pair(family, bold);
    if (auto it = byName_.find(key); it != byName_.end()) return it->second;
    int id = -1;
    if (library_) {
        int index = 0;
        std::string path = fontFileFor(family, bold, index);
        if (!path.empty()) id = loadFace(path, index);
        if (id < 0)
            Log::error("The font \"" + family + (bold ? ":bold" : "") + "\" could not be found or opened" +
                       (path.empty() ? "." : " (" + path + ")."));
    }
    byName_[key] = id;
    return id;
}

std::string FontLibrary::facePath(int face) const {
    return face >= 0 && face < static_cast<int>(faces_.size()) ? faces_[face]->path : std::string();
}

FaceMetrics FontLibrary::metrics(int face) const {
    return face >= 0 && face < static_cast<int>(faces_.size()) ? faces_[face]->metrics : FaceMetrics{};
}

int FontLibrary::fallbackFace(int face, char32_t cp) {
    if (auto it = fallback_.find(cp); it != fallback_.end()) return it->second;
    int id = face;
    int index = 0;
    std::string path = fontFileWithChar(cp, index);
    if (!path.empty()) {
        int f = loadFace(path, index);
        // The suggested file is only a best match, so it is used only if the face really has the
        // character; otherwise the asking face stays and draws its missing-glyph shape.
        if (f >= 0 && FT_Get_Char_Index(faces_[f]->ft, cp) != 0) id = f;
    }
    fallback_[cp] = id;
    return id;
}

size_t FontLibrary::atlasBytes() const {
    size_t n = 0;
    for (const AtlasPage& p : pages_)
        n += p.pixels.size();
    return n;
}

// Glyphs and the per-side lists refer to pages by index, so all three are emptied together. Faces
// stay open.
void FontLibrary::clearGlyphs() {
    glyphs_.clear();
    pagesBySide_.clear();
    pages_.clear();
}

int FontLibrary::newPage(int side) {
    AtlasPage p;
    p.width = p.height = side;
    p.pixels.assign(static_cast<size_t>(side) * side, 0);
    pages_.push_back(std::move(p));
    return static_cast<int>(pages_.size()) - 1;
}

bool FontLibrary::place(int page, int w, int h, int& x, int& y) {
    AtlasPage& p = pages_[page];
    const int pad = 1; // an empty texel between glyphs, so filtering at a glyph's edge reads no other glyph
    if (w + 2 * pad > p.width) return false;
    // The shelf that wastes the fewest rows: one at least as tall (but not over twice as tall), or the top
    // one grown to the glyph's height; else a new shelf above the others.
    AtlasPage::Shelf* best = nullptr;
    long bestWaste = 0;
    for (size_t i = 0; i < p.shelves.size(); ++i) {
        AtlasPage::Shelf& s = p.shelves[i];
        const bool top = i + 1 == p.shelves.size();
        // A shelf over twice the glyph's height is passed over: one 30 high takes a glyph of 15
        // but not of 14.
        if (s.x + w + pad > p.width || h * 2 < s.height) continue;
        // Only the top shelf can grow, as any other would run into the shelf above it.
        if (h > s.height && (!top || s.y + h + pad > p.height)) continue;
        // Waste is counted in texels. Growing a shelf from 10 to 12 that is filled to x = 100
        // wastes 200 above the older glyphs; an 8 wide, 12 high glyph on a shelf of 14 wastes 2 *
        // 9 = 18 and wins.
        const long waste = h > s.height ? static_cast<long>(h - s.height) * s.x
                                        : static_cast<long>(s.height - h) * (w + pad);
        if (!best || waste < bestWaste) {
            best = &s;
            bestWaste = waste;
        }
    }
    if (!best) {
        const int base = p.shelves.empty() ? 0 : p.shelves.back().y + p.shelves.back().height + pad;
        if (base + h + pad > p.height) return false;
        p.shelves.push_back({base, h, 0});
        best = &p.shelves.back();
    }
    x = best->x + pad;
    y = best->y + pad;
    best->x += w + pad;
    best->height = std::max(best->height, h);
    return true;
}

const GlyphInfo& FontLibrary::glyph(int face, int pixelSize, char32_t cp) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_tuple(face, pixelSize, cp);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    // The entry is made before any work, so each early return below leaves a remembered result,
    // blank or with only its advance.
    GlyphInfo& g = glyphs_[key];
    if (face < 0 || face >= static_cast<int>(faces_.size())) return g;
    int use = face;
    // Spaces and control characters have no ink, so no other font is searched for them.
    if (FT_Get_Char_Index(faces_[face]->ft, cp) == 0 && cp > 0x20) use = fallbackFace(face, cp);
    Face& f = *faces_[use];
    // The size is state of the FreeType face, shared by all its glyphs, so it is set again only
    // when it changes.
    if (f.currentSize != pixelSize) {
        FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(pixelSize));
        f.currentSize = pixelSize;
    }
    FT_UInt index = FT_Get_Char_Index(f.ft, cp);
    if (FT_Load_Glyph(f.ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return g;
    FT_GlyphSlot slot = f.ft->glyph;
    // FreeType advances are in 1/64 pixel: 640 is 10 pixels.
    g.advance = slot->advance.x / 64.0f;
    const FT_Bitmap& bm = slot->bitmap;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // A space ends here, with its advance but no page area.
    if (w == 0 || h == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    g.bearingX = slot->bitmap_left;
    g.bearingY = slot->bitmap_top;
    g.width = w;
    g.height = h;
    // Every face and size shares the pages: a size's few glyphs take a few rows, not a page of their own.
    // A glyph too large for the common pages goes in larger ones.
    const int need = std::max(w, h) + 2;
    if (need > 2048) { // too big for any page: drawn without ink
        g = GlyphInfo{};
        g.advance = slot->advance.x / 64.0f;
        return g;
    }
    // `need` includes the padding on both sides, so a 510 texel glyph still fits a 512 page, while
    // 511 needs 1024.
    const int side = need <= 512 ? 512 : need <= 1024 ? 1024 : 2048;
    auto& pages = pagesBySide_[side];
    int x = 0, y = 0, page = -1;
    for (int candidate : pages)
        if (place(candidate, w, h, x, y)) {
            page = candidate;
            break;
        }
    if (page < 0) { // an empty page of this side takes any glyph that needs it
        page = newPage(side);
        pages.push_back(page);
        place(page, w, h, x, y);
    }
    AtlasPage& p = pages_[page];
    // FreeType rows run top to bottom; the page's bottom to top.
    for (int row = 0; row < h; ++row) {
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
        // With y = 10 and h = 3, source row 0 goes to page row 12 and row 2 to page row 10.
        std::uint8_t* dst = &p.pixels[static_cast<size_t>(y + h - 1 - row) * p.width + x];
        std::copy(src, src + w, dst);
    }
    // Counts changes to the pixels, so a copy of the page can be recognised as out of date.
    ++p.version;
    g.page = page;
    g.x = x;
    g.y = y;
    return g;
}

} // namespace tv::gl
