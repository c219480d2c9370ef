// Writes the desktop icons at build time: the window's icon, drawn again at every size the icon theme
// asks for, as hicolor/NxN/apps/NAME.png under the folder given.
// Usage: torvane_icons OUT_FOLDER NAME SIZE...
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "platform/render.h"
#include "scene/WindowIcon.h"

// Draws and writes one PNG per size argument, in the order given, stopping at the first failure.
// Exit code 2 means bad arguments and 1 a folder or file that could not be written; icons finished
// before the failure stay on disk.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: torvane_icons OUT_FOLDER NAME SIZE...\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::string name = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        int size = 0;
        auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), size);
        // from_chars stops at the first non-digit without an error, so "48px" yields 48; the end
        // check is what rejects it.
        if (ec != std::errc() || end != arg.data() + arg.size() || size < 1 || size > 4096) {
            std::cerr << "torvane_icons: not a size from 1 to 4096: '" << arg << "'\n";
            return 2;
        }
        // Built from the parsed number, not the argument's text: "048" also lands in 48x48.
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = out / "hicolor" / square / "apps";
        std::error_code fsError;
        // Succeeds when the folder already exists, so repeated runs work.
        std::filesystem::create_directories(folder, fsError);
        if (fsError) {
            std::cerr << "torvane_icons: can't create " << folder << ": " << fsError.message() << '\n';
            return 1;
        }
        const auto png = tv::encodePNG(*torvane::windowIcon(size));
        const std::filesystem::path file = folder / (name + ".png");
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // The flush pushes out buffered bytes, so a failed open, write or flush all show here.
        if (png.empty() || !f.flush()) {
            std::cerr << "torvane_icons: can't write " << file << '\n';
            return 1;
        }
    }
    return 0;
}
