// The names the key and controller queries accept: data alone, so that the script reader can check names
// without the rest of the engine.
#include <string>
#include <vector>

#include "platform/input.h"

namespace tv {

const std::vector<std::string>& keyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (char c = 'A'; c <= 'Z'; ++c)
            v.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c)
            v.emplace_back(1, c);
        for (const char* n : {"Escape", "Space", "Return", "Left", "Right", "Up", "Down", "Tab", "Backspace",
                              "[", "]", "-", "=", "Delete"})
            v.emplace_back(n);
        for (int i = 1; i <= 12; ++i)
            v.push_back("F" + std::to_string(i));
        return v;
    }();
    return names;
}

const std::vector<std::string>& gamepadButtonNames() {
    static const std::vector<std::string> names = {
        "A",      "B",        "X",        "Y",         "Start",        "Back",
        "DPadUp", "DPadDown", "DPadLeft", "DPadRight", "LeftShoulder", "RightShoulder"};
    return names;
}

} // namespace tv
