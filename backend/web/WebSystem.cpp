// Links, clipboard, share and storage through the browser.
#include "backend/web/WebSystem.h"

#include <emscripten.h>

#include <cstdlib>
#include <system_error>

#include "backend/sdl/DesktopSystem.h"
#include "platform/log.h"

namespace tv::web {

namespace {

// Holds the callback between mountStorage and torvane_storage_ready, since the browser answers
// only after mountStorage has returned.
std::function<void()>& readyCallback() {
    static std::function<void()> f;
    return f;
}

// Empty until mountStorage sets it, which syncStorageIfChanged takes as the sign that there is
// nothing to write yet.
std::filesystem::path gFolder;

// clang-format off
EM_JS(void, jsOpenTab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

EM_JS(void, jsSetClipboard, (const char* text), {
    const t = UTF8ToString(text);
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(t).catch(() => {});
});

// An empty file path means a share of text alone. The promise also rejects when the player closes
// the share sheet; that arrives as AbortError and must not set off the fallback, or a cancelled
// share would still download the picture.
EM_JS(void, jsShare, (const char* textPtr, const char* subjectPtr, const char* filePtr, const char* typePtr), {
    const text = UTF8ToString(textPtr), title = UTF8ToString(subjectPtr), file = UTF8ToString(filePtr);
    const type = UTF8ToString(typePtr) || "application/octet-stream";
    let picture = null;
    if (file) {
        // A picture that can't be read leaves `picture` null, so the text is still shared.
        try {
            picture = new File([FS.readFile(file)], file.split("/").pop(), { type: type });
        } catch (e) { console.warn("torvane: the picture to share could not be read:", e); }
    }
    const fallback = () => {
        if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(() => {});
        if (!picture) return;
        const a = document.createElement("a");
        a.href = URL.createObjectURL(picture);
        a.download = picture.name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    };
    const data = picture ? { title: title, text: text, files: [picture] } : { title: title, text: text };
    if (navigator.share && (!navigator.canShare || navigator.canShare(data)))
        navigator.share(data).catch((e) => { if (e && e.name !== "AbortError") fallback(); });
    else
        fallback();
});

// FS.mount needs an existing directory, so the path is built one level at a time: "/a/b" makes
// "/a", then "/a/b". syncfs(true) copies from IndexedDB into memory; jsSync passes false for the
// other direction.
EM_JS(void, jsMount, (const char* dir), {
    const path = UTF8ToString(dir);
    let at = "";
    for (const part of path.split("/").filter(Boolean)) {
        at += "/" + part;
        // mkdir throws when the directory already exists, which is fine here.
        try { FS.mkdir(at); } catch (e) {}
    }
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, (err) => {
        if (err) console.warn("torvane: the stored records could not be read:", err);
        Module._torvane_storage_ready();
    });
});

// Returns a malloc'd UTF-8 copy that the caller must free, or null when the parameter is absent.
EM_JS(char*, jsPageParameter, (const char* name), {
    let value = null;
    try { value = new URLSearchParams(location.search).get(UTF8ToString(name)); } catch (e) {}
    if (value === null) return 0;
    const n = lengthBytesUTF8(value) + 1;
    const p = _malloc(n);
    stringToUTF8(value, p, n);
    return p;
});

// One pass runs at a time. Calls made meanwhile only set a flag, so three calls during a pass lead
// to one more pass, which picks up all their changes. torvaneSynced is called once no further pass
// is due.
EM_JS(void, jsSync, (), {
    if (Module.torvaneSyncing) { Module.torvaneSyncAgain = true; return; }
    Module.torvaneSyncing = true;
    const done = (err) => {
        if (err) console.warn("torvane: the records could not be written to the browser's storage:", err);
        if (Module.torvaneSyncAgain) { Module.torvaneSyncAgain = false; FS.syncfs(false, done); return; }
        Module.torvaneSyncing = false;
        if (Module.torvaneSynced) Module.torvaneSynced();
    };
    FS.syncfs(false, done);
});
// clang-format on

} // namespace

std::string pageParameter(const std::string& name) {
    char* value = jsPageParameter(name.c_str());
    if (!value) return {};
    std::string out(value);
    std::free(value);
    return out;
}

namespace {

/// Sizes and times of the files in the data folder, folded into one number.
std::uint64_t folderSignature() {
    // A folder that can't be opened yields no entries, so this starting value is returned
    // unchanged.
    std::uint64_t sig = 1469598103934665603ull;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(gFolder, ec)) {
        std::error_code e2;
        const auto size = entry.is_regular_file(e2) ? entry.file_size(e2) : 0;
        const auto time = std::filesystem::last_write_time(entry.path(), e2).time_since_epoch().count();
        // The time catches an edit that keeps a file's length, and the path hash catches a rename.
        for (std::uint64_t v : {static_cast<std::uint64_t>(size), static_cast<std::uint64_t>(time),
                                static_cast<std::uint64_t>(std::hash<std::string>{}(entry.path().string()))})
            sig = (sig ^ v) * 1099511628211ull;
    }
    return sig;
}

std::uint64_t gLastSignature = 0;

} // namespace

bool WebSystem::openURL(const std::string& url) {
    if (!sdl::isWebURL(url)) {
        Log::warning("Not a web address, not opened: " + url);
        return false;
    }
    jsOpenTab(url.c_str());
    return true;
}

void WebSystem::setClipboard(const std::string& text) {
    jsSetClipboard(text.c_str());
}

bool WebSystem::share(const std::string& text, const std::string& subject, const std::string& file,
                      const std::string& mimeType) {
    jsShare(text.c_str(), subject.c_str(), file.c_str(), mimeType.c_str());
    return true;
}

std::filesystem::path dataFolder(const std::string& edition) {
    return std::filesystem::path("/torvane") / edition;
}

void mountStorage(const std::string& edition, std::function<void()> ready) {
    gFolder = dataFolder(edition);
    // Stored before jsMount, whose completion looks it up.
    readyCallback() = std::move(ready);
    jsMount(gFolder.c_str());
}

void syncStorage() {
    // Taken before the write starts, so a file changed while it runs still differs at the next
    // syncStorageIfChanged.
    gLastSignature = folderSignature();
    jsSync();
}

void syncStorageIfChanged() {
    if (gFolder.empty()) return;
    if (folderSignature() != gLastSignature) syncStorage();
}

} // namespace tv::web

extern "C" EMSCRIPTEN_KEEPALIVE void torvane_storage_ready() {
    // The files just loaded become the baseline before the callback runs, so whatever the callback
    // writes counts as a change.
    tv::web::gLastSignature = tv::web::folderSignature();
    // Moved into a local first, so the callback is free to store a new one while it runs.
    if (auto f = std::move(tv::web::readyCallback())) f();
}
