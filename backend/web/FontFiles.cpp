// Font files bundled with the browser edition's page (there is no fontconfig there): DejaVu Sans in
// its regular and bold weights under /fonts, the only faces the game's texts use.
#include "backend/gl/FontFiles.h"

namespace tv::gl {

std::string fontFileFor(const std::string&, bool bold, int& index) {
    index = 0;
    return bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf";
}

std::string fontFileWithChar(char32_t, int& index) {
    index = 0;
    return "/fonts/DejaVuSans.ttf";
}

void prepareFontFiles() {}

void fontFilesAcquire() {}
void fontFilesRelease() {}

} // namespace tv::gl
