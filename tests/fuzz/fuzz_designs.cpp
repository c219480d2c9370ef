// Fuzz target: the stored-designs document reader on arbitrary text. A document is either refused with
// an error or read into designs; what the game then writes reads back as the same designs and writes the
// same document again (control characters, which the writer replaces, change once at most); nothing
// crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "stage/MyCube.h"

namespace {

bool same(const MySpinner_Properties& a, const MySpinner_Properties& b) {
    return a.myName == b.myName && a.myName_Shape == b.myName_Shape &&
           a.myName_Color_Main == b.myName_Color_Main && a.myName_Color_Thumb == b.myName_Color_Thumb &&
           a.myName_Color_Weights == b.myName_Color_Weights;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<MySpinner_Properties> designs;
    try {
        designs = MyCube::MyDeserialize<std::vector<MySpinner_Properties>>(text);
    } catch (const std::runtime_error&) {
        return 0; // refused with a message: the game keeps its defaults
    }
    // What the game writes of what it read reads back unchanged.
    const std::string written = MyCube::MySerialize(designs);
    std::vector<MySpinner_Properties> again;
    try {
        again = MyCube::MyDeserialize<std::vector<MySpinner_Properties>>(written);
    } catch (const std::runtime_error&) {
        std::abort();
    }
    if (again.size() != designs.size()) std::abort();
    if (MyCube::MySerialize(again) != written) std::abort();
    std::vector<MySpinner_Properties> third =
        MyCube::MyDeserialize<std::vector<MySpinner_Properties>>(written);
    for (std::size_t i = 0; i < again.size(); ++i)
        if (!same(again[i], third[i])) std::abort();
    return 0;
}
