// Paints the game's procedural pictures at build time: writes OUT_DIR/pictures.bin (their RGBA8 pixels
// as runs of one colour, one picture after the other) and OUT_DIR/pictures.cpp, which embeds that file in the
// program and makes the pictures known to the textures that name them. Usage: torvane_bake_pictures OUT_DIR
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "scene/Pictures.h"

namespace {

/// `text` as a C++ string literal.
std::string literal(const std::string& text) {
    // Only quotes and backslashes are escaped, so the text must hold no line breaks: one would end
    // up raw inside the generated literal.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool write(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps the pixel bytes as they are, with no newline translation. A failed open
    // leaves the stream in a failed state, so it too comes out as false below.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first makes an error in the buffered bytes count in the result.
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: torvane_bake_pictures OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Absolute, because the assembler looks up a relative .incbin path from its own working
    // folder, not from where pictures.cpp lies.
    const std::filesystem::path bin = std::filesystem::absolute(dir / "pictures.bin");
    // The path goes unescaped into a string nested in another string, where any of these
    // characters would end or change it.
    if (bin.string().find_first_of("\"\\\n") != std::string::npos) {
        std::cerr << "torvane_bake_pictures: the build folder's path can't be named in an assembler string\n";
        return 2;
    }

    std::string pixels, index;
    std::set<std::string> keys;
    for (const auto& tex : torvane::pictures::baked()) {
        if (tex->bakedAs.empty() || !keys.insert(tex->bakedAs).second) {
            std::cerr << "torvane_bake_pictures: picture \"" << tex->name
                      << "\" has no key of its own (bakedAs is empty or taken)\n";
            return 1;
        }
        // Runs of one colour: a count of 1 to 255 pixels, then the pixel.
        const auto& rgba = tex->data();
        // Runs vary in length, so each picture's place in the shared blob is recorded as a byte
        // offset and a byte count.
        const size_t start = pixels.size();
        for (size_t i = 0; i < rgba.size();) {
            size_t n = 1;
            // The bounds test comes before the compare, so the last pixel is never compared past
            // the end. 300 equal pixels give runs of 255 and 45, 10 bytes in place of 1200.
            while (n < 255 && i + n * 4 < rgba.size() && std::memcmp(&rgba[i], &rgba[i + n * 4], 4) == 0)
                ++n;
            pixels += static_cast<char>(n);
            pixels.append(reinterpret_cast<const char*>(&rgba[i]), 4);
            i += n * 4;
        }
        index += "    {" + literal(tex->bakedAs) + ", " + std::to_string(tex->width()) + ", " +
                 std::to_string(tex->height()) + ", torvane_baked_pixels + " + std::to_string(start) + ", " +
                 std::to_string(pixels.size() - start) + "},\n";
    }

    // The symbol is declared extern "C" so that its name matches the assembler label, and
    // .previous returns to the section the compiler was using. Initializing kKnown registers the
    // pictures during static initialization.
    std::string cpp = "// Made by torvane_bake_pictures: the procedural pictures painted at build time.\n"
                      "#include <cstdint>\n\n"
                      "#include \"platform/render.h\"\n\n"
                      "asm(\".section .rodata\\n\"\n"
                      "    \".globl torvane_baked_pixels\\n\"\n"
                      "    \".hidden torvane_baked_pixels\\n\"\n"
                      "    \"torvane_baked_pixels:\\n\"\n"
                      "    \".incbin \\\"" +
                      bin.string() +
                      "\\\"\\n\"\n"
                      "    \".previous\\n\");\n\n"
                      "extern \"C\" const std::uint8_t torvane_baked_pixels[];\n\n"
                      "namespace {\n\n"
                      "const tv::BakedPicture kPictures[] = {\n" +
                      index +
                      "};\n\n"
                      "[[maybe_unused]] const bool kKnown = (tv::addBakedPictures(kPictures, sizeof "
                      "kPictures / sizeof kPictures[0]), true);\n\n"
                      "} // namespace\n";
    if (!write(bin, pixels) || !write(dir / "pictures.cpp", cpp)) {
        std::cerr << "torvane_bake_pictures: can't write into " << dir << "\n";
        return 1;
    }
    return 0;
}
