// Fuzz target: the settings store opening a file of arbitrary bytes. The store opens (moving a damaged
// or foreign file aside and starting anew), reads what it can, takes a write and flushes it, and a second
// store on the same file reads that write back; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/log.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
    static const fs::path dir = [] {
        // Memory-backed when there is one: every flush syncs the file.
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("torvane-fuzz-settings-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        static const struct Cleanup {
            fs::path dir;
            ~Cleanup() {
                std::error_code ignored;
                fs::remove_all(dir, ignored);
            }
        } cleanup{d};
        // Damaged files are the point here: keep their log lines off the console.
        tv::Log::setConsoleLevel(static_cast<tv::LogLevel>(static_cast<int>(tv::LogLevel::Error) + 1));
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = folder();
    for (const auto& entry : fs::directory_iterator(dir))
        fs::remove_all(entry.path());
    const fs::path file = dir / "settings.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        tv::SettingsStore store(file);
        for (const tv::SettingEntry& e : store.entries()) {
            (void)store.getInt(e.key);
            (void)store.getFloat(e.key);
            (void)store.getString(e.key);
        }
        store.setInt("Games Played", 7);
        store.setString("Custom Spinner Properties", "<x/>");
        if (!store.persistent()) return 0; // kept in memory only, as the log says
        if (!store.flush()) return 0;      // a file that refuses writes: retried at the next flush
    }
    tv::SettingsStore reader(file);
    if (reader.getInt("Games Played", -1) != 7 || reader.getString("Custom Spinner Properties") != "<x/>")
        std::abort();
    return 0;
}
