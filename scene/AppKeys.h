// Keys the desktop game answers beside the game's own: Escape closes the leaderboard, goes back to the
// intro screen from any other screen, and asks the app to quit on the intro.
#pragma once

#include "platform/scene.h"

namespace torvane {

/// Reads Escape (and the controller's B) once per frame: while the leaderboard, the settings or the
/// statistics are shown it closes them, and in a paused round it resumes; otherwise on the intro it
/// asks the app to quit; while the designer is open it cancels the design (the designer's own way
/// back); on any other screen it goes home, as the Home buttons do. Does nothing while the game is
/// still loading.
class UiEscapeKey : public tv::Component {
protected:
    void awake() override;
    void update() override;
};

/// Whether Escape on the intro screen asked the app to quit (the window app stops after the frame).
bool quitRequested();

} // namespace torvane
