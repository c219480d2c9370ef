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

// Opens font faces and rasterises glyphs into atlas pages on first use, caching results by key,
// failed lookups included. glyph takes a face number from face, switches to a fallback font when
// the character is missing, renders it at the wanted size and packs it into the last page of that
// face and size, adding a page when it is full. Faces are numbered by their place in faces_ and
// stay open until the library goes, while clearGlyphs drops glyphs and pages together because
// glyphs hold page numbers.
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
        error_ = "FreeType could not start";
        return;
    }
    library_ = l;
}

FontLibrary::~FontLibrary() {
    // The faces have to be closed before FreeType itself, since the Face destructor calls
    // FT_Done_Face on memory that FT_Done_FreeType would already have freed.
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
        // Font units become fractions of the em: an ascender of 1900 in 2048 units gives about
        // 0.93. FreeType's descender is normally negative, so its size is taken. Faces without an
        // em size, such as bitmap fonts, keep the default metrics.
        if (ft->units_per_EM > 0) {
            float em = static_cast<float>(ft->units_per_EM);
            f->metrics.ascender = ft->ascender / em;
            f->metrics.descender = std::fabs(static_cast<float>(ft->descender)) / em;
            f->metrics.lineHeight = std::max(ft->height / em, f->metrics.ascender + f->metrics.descender);
        }
        faces_.push_back(std::move(f));
        id = static_cast<int>(faces_.size()) - 1;
    }
    // A failure is stored as -1 too, so a file that can't be opened is tried only once.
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
        // fontconfig returns its nearest font even if that lacks the character, so the face itself
        // is asked before it is used.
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

void FontLibrary::clearGlyphs() {
    glyphs_.clear();
    atlases_.clear();
    pages_.clear();
}

int FontLibrary::newPage(int pixelSize) {
    AtlasPage p;
    p.width = p.height = pixelSize <= 20 ? 256 : pixelSize <= 56 ? 512 : pixelSize <= 160 ? 1024 : 2048;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
    pages_.push_back(std::move(p));
    return static_cast<int>(pages_.size()) - 1;
}

// Fills shelves from left to right with a pixel of padding. In a page 256 wide with shelfX at 240,
// a glyph 15 wide just fits at x 241 (240 + 15 + 1 = 256); one 16 wide starts the next shelf.
// False means the page has no room.
bool FontLibrary::place(int page, int w, int h, int& x, int& y) {
    AtlasPage& p = pages_[page];
    const int pad = 1;
    if (p.shelfX + w + pad > p.width) { // next shelf
        p.shelfY += p.shelfHeight + pad;
        p.shelfX = 0;
        p.shelfHeight = 0;
    }
    if (p.shelfY + h + pad > p.height || w + pad > p.width) return false;
    x = p.shelfX + pad;
    y = p.shelfY + pad;
    p.shelfX += w + pad;
    p.shelfHeight = std::max(p.shelfHeight, h);
    return true;
}

const GlyphInfo& FontLibrary::glyph(int face, int pixelSize, char32_t cp) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_tuple(face, pixelSize, cp);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    // The empty entry goes in first, so the early returns below leave a cached glyph without ink.
    // References into the map stay valid as others are added, until clearGlyphs.
    GlyphInfo& g = glyphs_[key];
    if (face < 0 || face >= static_cast<int>(faces_.size())) return g;
    int use = face;
    if (FT_Get_Char_Index(faces_[face]->ft, cp) == 0 && cp > 0x20) use = fallbackFace(face, cp);
    Face& f = *faces_[use];
    if (f.currentSize != pixelSize) {
        FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(pixelSize));
        f.currentSize = pixelSize;
    }
    FT_UInt index = FT_Get_Char_Index(f.ft, cp);
    if (FT_Load_Glyph(f.ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return g;
    FT_GlyphSlot slot = f.ft->glyph;
    // FreeType counts advances in 64ths of a pixel: 640 is 10 pixels.
    g.advance = slot->advance.x / 64.0f;
    const FT_Bitmap& bm = slot->bitmap;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w == 0 || h == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    g.bearingX = slot->bitmap_left;
    g.bearingY = slot->bitmap_top;
    g.width = w;
    g.height = h;
    auto& pages = atlases_[{use, pixelSize}];
    int x = 0, y = 0;
    if (pages.empty() || !place(pages.back(), w, h, x, y)) {
        pages.push_back(newPage(pixelSize));
        if (!place(pages.back(), w, h, x, y)) { // too big for any page: drawn without ink
            g = GlyphInfo{};
            g.advance = slot->advance.x / 64.0f;
            return g;
        }
    }
    // Taken only now, as newPage may move the elements of pages_.
    AtlasPage& p = pages_[pages.back()];
    // FreeType rows run top to bottom; the page's bottom to top.
    for (int row = 0; row < h; ++row) {
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
        // With y 1 and h 3, bitmap row 0 lands in page row 3 and bitmap row 2 in page row 1.
        std::uint8_t* dst = &p.pixels[static_cast<size_t>(y + h - 1 - row) * p.width + x];
        std::copy(src, src + w, dst);
    }
    ++p.version;
    g.page = pages.back();
    g.x = x;
    g.y = y;
    return g;
}

} // namespace tv::gl
