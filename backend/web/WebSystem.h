// The browser's services for the game: links open in a new tab, text goes to the clipboard, a share goes
// to the Web Share API (or the clipboard and a download); the data folder lives in IndexedDB.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "engine/Engine.h"

namespace tv::web {

class WebSystem : public SystemDevice {
public:
    /// Only http:// and https:// addresses are opened, each in a new tab without access to this page.
    bool openURL(const std::string& url) override;
    void setClipboard(const std::string& text) override;
    /// The Web Share API with the picture where the browser shares files; otherwise the text goes to the
    /// clipboard and the picture downloads.
    bool share(const std::string& text, const std::string& subject, const std::string& file,
               const std::string& mimeType) override;
};

/// The value of `name` in the page's address (`?name=value`, decoded); empty when it has none.
std::string pageParameter(const std::string& name);
/// The edition's data folder in the page's file system.
std::filesystem::path dataFolder(const std::string& edition);
/// Mounts the edition's data folder on IndexedDB and reads what it holds, then calls `ready` (once the
/// browser has answered; a storage that can't be read leaves an empty folder and still calls it).
void mountStorage(const std::string& edition, std::function<void()> ready);
/// Writes the data folder to IndexedDB (in the background; a second call while one runs is queued).
void syncStorage();
/// Writes the data folder to IndexedDB when any of its files changed since the last call.
void syncStorageIfChanged();

} // namespace tv::web
