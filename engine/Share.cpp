// Sharing on the desktop: files go into the data folder only; the share request puts the text on the
// clipboard and logs where the picture is.
#include "platform/share.h"

#include "engine/Engine.h"
#include "engine/Files.h"
#include "platform/log.h"

namespace tv::share {

namespace {

struct RunState {
    std::optional<Request> last;
};

RunState& run() {
    return perEngineState<RunState>();
}

bool plainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

std::filesystem::path writeInto(const std::filesystem::path& folder, const std::string& fileName,
                                const std::vector<std::uint8_t>& bytes);
} // namespace

std::filesystem::path writeDataFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
    if (!plainFileName(fileName)) {
        Log::error("Share: refused to write \"" + fileName + "\": not a plain file name");
        return {};
    }
    const std::filesystem::path& folder = AppInfo::dataFolder();
    if (folder.empty()) {
        Log::error("Share: no data folder to write " + fileName + " into");
        return {};
    }
    return writeInto(folder, fileName, bytes);
}

std::filesystem::path writePicturesFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
    if (!plainFileName(fileName)) {
        Log::error("Share: refused to write \"" + fileName + "\": not a plain file name");
        return {};
    }
    const std::filesystem::path pictures = AppInfo::picturesFolder();
    if (pictures.empty()) return {};
    const std::filesystem::path folder = pictures / "Torvane";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::error("Share: could not make " + folder.string() + ": " + ec.message());
        return {};
    }
    return writeInto(folder, fileName, bytes);
}

namespace {
std::filesystem::path writeInto(const std::filesystem::path& folder, const std::string& fileName,
                                const std::vector<std::uint8_t>& bytes) {
    namespace fs = std::filesystem;
    const fs::path target = folder / fileName;
    // Written to a private temporary beside the target and renamed over it: a reader never sees half a
    // file, and a link planted at the temporary's name is never followed out of the folder.
    if (std::string error = files::replaceWith(target, bytes); !error.empty()) {
        Log::error("Share: could not write " + target.string() + ": " + error);
        return {};
    }
    return target;
}

} // namespace

bool send(const Request& request) {
    auto* e = Engine::currentOrNull();
    SystemDevice* system = e ? e->systemDevice() : nullptr;
    const std::string where =
        request.file.empty() ? std::string() : " The picture is at " + request.file.string();
    if (system && system->share(request.text, request.subject, request.file.string(), request.mimeType)) {
        Log::info("Share: handed to the system's share mechanism." + where);
    } else if (system) {
        system->setClipboard(request.text);
        Log::info("Share: the message is on the clipboard." + where);
    } else {
        Log::info("Share: \"" + request.text + "\"." + where);
    }
    run().last = request;
    return true;
}

std::optional<Request> lastRequest() {
    return run().last;
}

} // namespace tv::share
