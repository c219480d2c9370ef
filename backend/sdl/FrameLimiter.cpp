// The precise frame limiter.
#include "backend/sdl/FrameLimiter.h"

#include <thread>

namespace tv::sdl {

FrameLimiter::FrameLimiter(std::function<Clock::time_point()> now, std::function<void(Clock::duration)> sleep)
    : now_(now ? std::move(now) : [] { return Clock::now(); }),
      sleep_(sleep ? std::move(sleep) : [](Clock::duration d) { std::this_thread::sleep_for(d); }) {}

void FrameLimiter::wait(int fps) {
    auto now = now_();
    if (fps <= 0) {
        started_ = false;
        return;
    }
    auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    if (!started_) {
        // The first frame has nothing to be measured against: it sets the schedule.
        started_ = true;
        deadline_ = now;
        return;
    }
    deadline_ += period;
    if (now >= deadline_) {
        // Late: this frame took longer than a period. Start again from here.
        deadline_ = now;
        return;
    }
    if (deadline_ - now > kSpin) sleep_(deadline_ - now - kSpin);
    while (now_() < deadline_) {
    }
}

} // namespace tv::sdl
