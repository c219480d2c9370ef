// Frame timing and control: delta time, clocks, the frame counter, the requested frame rate and
// vertical sync, and the global time scale.
#pragma once

namespace tv {

class Time {
public:
    /// Seconds of the current frame, scaled by the time scale (0 while frozen).
    static float deltaTime();
    /// Seconds of the current frame, unscaled.
    static float unscaledDeltaTime();
    /// Scaled seconds since the current scene was loaded.
    static float timeSinceLevelLoad();
    /// Scaled seconds since the app started.
    static double time();
    /// Unscaled seconds since the app started.
    static double realtime();
    /// Frames since the app started; 1 during the first frame.
    static int frameCount();
    /// Global time scale: 1 normal speed, 0 frozen. Never negative.
    static float timeScale();
    static void setTimeScale(float s);
};

/// The window the game is shown in (the driver has none: it keeps the requests as they are made).
class Display {
public:
    /// Full screen requested (the window backend follows at the end of the frame, and reports a switch
    /// the player made with its own keys back here). Default false.
    static bool fullscreen();
    static void setFullscreen(bool on);
};

class FrameRate {
public:
    /// Requested frames per second; -1 means as fast as possible. Default 60.
    static int target();
    static void setTarget(int fps);
    /// Vertical blanks per frame (0 = no vertical sync). Default 0.
    static int vSyncCount();
    static void setVSyncCount(int n);
    /// Whether the build can choose vertical sync: a browser always draws on the display's refresh.
    static bool vSyncChoosable();
};

} // namespace tv
