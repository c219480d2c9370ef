// Sharing a picture with a text: writing the picture into the app's data folder and the share request.
// On the desktop the request copies the text to the clipboard and logs where the picture is; without a
// clipboard (the driver) it is logged only. The last request is kept so reports and tests can read it.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tv::share {

/// What is handed to the share mechanism.
struct Request {
    /// The message (may hold several lines).
    std::string text;
    /// The picture file (absolute path inside the data folder), or empty for a text-only share.
    std::filesystem::path file;
    /// A subject line for receivers that take one.
    std::string subject;
    /// Media type of the file ("image/png").
    std::string mimeType;
};

/// Writes `bytes` to the file `fileName` in the app's data folder, replacing a file of that name.
/// `fileName` must be a plain file name (no folders, not "." or "..", no control characters); other
/// names are refused. The new file is private (mode 0600). Returns the file's path, or an empty path when
/// refused or the write failed (logged).
std::filesystem::path writeDataFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes);

/// Writes `bytes` as `fileName` into the player's pictures folder, in a "Torvane" folder made there
/// (AppInfo::picturesFolder()); returns the path, or an empty path when there is no pictures folder,
/// the name is not a plain file name, or the write failed (logged).
std::filesystem::path writePicturesFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes);
/// Sends a share request (see above) and records it as the last request. True when the text went to the
/// clipboard (or, without a clipboard, into the record).
bool send(const Request& request);

/// The last request sent in this app run, if any.
std::optional<Request> lastRequest();

} // namespace tv::share
