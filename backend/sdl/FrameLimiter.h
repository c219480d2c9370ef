// Holds the window's frames to the requested frame rate: sleeps most of the time that is left of a frame
// and spins through the last stretch, where a sleep could overshoot.
#pragma once

#include <chrono>
#include <functional>

namespace tv::sdl {

class FrameLimiter {
public:
    using Clock = std::chrono::steady_clock;
    /// How long before the deadline sleeping gives way to spinning.
    static constexpr std::chrono::microseconds kSpin{1000};

    /// `now` and `sleep` default to the steady clock and the thread sleep (replaceable for tests).
    FrameLimiter(std::function<Clock::time_point()> now = {},
                 std::function<void(Clock::duration)> sleep = {});

    /// Waits until one frame at `fps` has passed since the previous frame's deadline. `fps` <= 0 does not
    /// wait. A frame that ran late starts the schedule again from now instead of rushing to catch up.
    void wait(int fps);
    /// Forgets the schedule (after a pause in the frames).
    void reset() { started_ = false; }

private:
    std::function<Clock::time_point()> now_;
    std::function<void(Clock::duration)> sleep_;
    Clock::time_point deadline_{};
    bool started_ = false;
};

} // namespace tv::sdl
