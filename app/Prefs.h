// `torvane prefs`: reads and writes the settings store as the game sees it, printing JSON.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace torvane {

struct PrefsCommand {
    enum class Kind { List, Get, Set, Delete, DeleteAll };
    Kind kind = Kind::List;
    std::string key;
    /// For Set: "int", "float" or "string", and the value as written.
    std::string type;
    std::string value;
};

/// Runs one command on the store file `storeFile`. `list` prints one JSON object of every key and
/// value (sorted by key), `get` the value as JSON; changes are flushed before returning. Returns 0, or
/// 1 with a message on `err` (absent key, a value that isn't of its type, a store that can't be written).
int runPrefs(const std::filesystem::path& storeFile, const PrefsCommand& command, std::ostream& out,
             std::ostream& err);

} // namespace torvane
