// The desktop's services for the game: web addresses open in the browser (xdg-open), text goes to the
// clipboard.
#pragma once

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace tv::sdl {

/// An http:// or https:// address (any case) with something after the scheme and no spaces or control
/// characters; nothing else is handed to the opener.
bool isWebURL(const std::string& url);

/// Starts the program `argv[0]` (looked up on PATH) with the arguments `argv`, without a shell and
/// without waiting for it; it is not left behind as a zombie. False when it couldn't be started.
bool spawnDetached(const std::vector<std::string>& argv);

class DesktopSystem : public SystemDevice {
public:
    bool openURL(const std::string& url) override;
    /// Needs SDL's video subsystem.
    void setClipboard(const std::string& text) override;
};

} // namespace tv::sdl
