// Font files through fontconfig.
#include "backend/gl/FontFiles.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

namespace tv::gl {

namespace {
// Finds font files by building a fontconfig pattern and letting match turn it into a path and a
// face index. The configuration may be loaded ahead on a worker thread; lookups and releases join
// it first. `gUsers` counts the holders, and fontconfig's data is freed when it falls back to
// zero.
int gUsers = 0;

/// Reads fontconfig's configuration and cache ahead (prepareFontFiles); joined before any lookup, and at
/// exit should no lookup come.
struct Ahead {
    std::mutex mutex;
    std::thread reading;
    void wait() {
        std::lock_guard<std::mutex> lock(mutex);
        // Joined with the mutex held, so a second caller also blocks until the load is done.
        if (reading.joinable()) reading.join();
    }
    ~Ahead() { wait(); }
};
Ahead gAhead;

/// The font file fontconfig picks for a pattern; empty if none. Destroys the pattern.
std::string match(FcPattern* pat, int& index) {
    // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
    // whatever is still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    std::string path;
    index = 0;
    if (found) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        int idx = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &idx) == FcResultMatch) index = idx;
        FcPatternDestroy(found);
    }
    return path;
}
} // namespace

void prepareFontFiles() {
    std::lock_guard<std::mutex> lock(gAhead.mutex);
    // A thread not yet joined is still joinable, so a repeated call starts no second one;
    // assigning over it would terminate the program.
    if (!gAhead.reading.joinable()) gAhead.reading = std::thread([] { FcInit(); });
}

std::string fontFileFor(const std::string& family, bool bold, int& index) {
    gAhead.wait();
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
    return match(pat, index);
}

std::string fontFileWithChar(char32_t cp, int& index) {
    gAhead.wait();
    FcPattern* pat = FcPatternCreate();
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, static_cast<FcChar32>(cp));
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    std::string path = match(pat, index);
    // The pattern holds its own reference to the set, so ours is dropped separately.
    FcCharSetDestroy(cs);
    return path;
}

void fontFilesAcquire() {
    ++gUsers;
}

void fontFilesRelease() {
    gAhead.wait();
    if (--gUsers == 0) FcFini();
}

} // namespace tv::gl
