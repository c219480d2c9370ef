// Files of the data folder written safely: new files are private (mode 0600) and never made through a
// link someone planted at their name, and a damaged store file is moved aside with its bytes kept.
// The engine's own helpers; the game reaches files through platform/ only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tv::files {

/// Makes `file` an empty file with mode 0600 when nothing is at its path, so that the SQLite store
/// opened on it next is private too (SQLite makes new files readable by everyone, and gives its journals
/// the mode of their database). An existing file, or a link, is left as it is. Returns an error text,
/// empty on success or when something is already there.
std::string createPrivateIfMissing(const std::filesystem::path& file);

/// Writes `bytes` to a new temporary file beside `target` (created O_CREAT|O_EXCL|O_NOFOLLOW with mode
/// 0600, so a link at its name is never followed) and renames it over `target`, so that a reader never
/// sees half a file. Returns an error text, empty on success.
std::string replaceWith(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes);

/// Appends `text` to `file`, which is created with mode 0600 when missing; a link at its name is never
/// followed. Returns an error text, empty on success.
std::string appendPrivate(const std::filesystem::path& file, std::string_view text);

/// Renames a damaged store file, and its SQLite journals with it, to `<name>.damaged-<timestamp>[-N]`
/// beside it. Returns an error text, empty on success; `movedTo` receives the new path.
std::string moveAside(const std::filesystem::path& file, std::filesystem::path& movedTo);

} // namespace tv::files
