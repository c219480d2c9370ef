// Stepwise work as C++20 coroutines: one `Task` type, awaitable waits (next frame, seconds, end of
// frame, another task), and the task scheduler that runs tasks once per frame and hands out handles.
// Engine routines (tasks hosted by a component) use the same type; see Component::startRoutine.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace tv {

class Component;

namespace detail {
enum class WaitKind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Task };
/// What a suspended task waits for.
struct Wait {
    WaitKind kind = WaitKind::None;
    double until = 0;        // Seconds / RealSeconds: clock value at which to resume
    std::uint64_t frame = 0; // NextFrame / EndOfFrame: frame in which the wait began
    std::uint64_t task = 0;  // Task: id of the awaited task
};
/// Frame counter and clocks as the runners see them (defined by the engine).
std::uint64_t waitFrame();
double waitClock();
double waitRealClock();
} // namespace detail

/// A stepwise task. Write a coroutine returning `Task` and hand it to `tasks::run` or
/// `Component::startRoutine`; a `Task` that is never handed over does nothing.
class Task {
public:
    struct promise_type {
        detail::Wait wait;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }

    explicit operator bool() const { return static_cast<bool>(h_); }
    /// Gives up ownership of the coroutine (the runners take it).
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

/// A handle to a started task or routine. Default-constructed handles are unassigned; killing an
/// unassigned or ended handle does nothing.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    /// Assigned at some point (the task may have ended since).
    bool assigned() const { return id_ != 0; }
    /// The task still runs.
    bool running() const;
    /// Stops the task for good: it never runs again, nothing after its current wait executes.
    void kill();
    bool operator==(const TaskHandle&) const = default;

private:
    std::uint64_t id_ = 0;
};
using RoutineHandle = TaskHandle;

namespace wait {
/// Resumes in the next frame (at most once per frame).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept {
        h.promise().wait = {detail::WaitKind::NextFrame, 0, detail::waitFrame(), 0};
    }
    void await_resume() const noexcept {}
};
/// Resumes once `seconds` of scaled time (or real time) have passed; checked once per frame.
struct Seconds {
    double seconds;
    bool realtime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept {
        if (realtime)
            h.promise().wait = {detail::WaitKind::RealSeconds, detail::waitRealClock() + seconds, 0, 0};
        else
            h.promise().wait = {detail::WaitKind::Seconds, detail::waitClock() + seconds, 0, 0};
    }
    void await_resume() const noexcept {}
};
/// Resumes at the end of the current frame, after rendering.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept {
        h.promise().wait = {detail::WaitKind::EndOfFrame, 0, detail::waitFrame(), 0};
    }
    void await_resume() const noexcept {}
};
/// Resumes in the first step after another task ended (at the next frame if it has already ended).
struct ForTask {
    TaskHandle other;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept {
        h.promise().wait = {detail::WaitKind::Task, 0, detail::waitFrame(), other.id()};
    }
    void await_resume() const noexcept {}
};
} // namespace wait

/// `co_await nextFrame();`
inline wait::NextFrame nextFrame() {
    return {};
}
/// `co_await seconds(2);` scaled time: a time scale of 0 holds the wait.
inline wait::Seconds seconds(double s) {
    return {s, false};
}
inline wait::Seconds realSeconds(double s) {
    return {s, true};
}
inline wait::EndOfFrame endOfFrame() {
    return {};
}
inline wait::ForTask finished(TaskHandle h) {
    return {h};
}

/// The task scheduler: tasks run once per frame, after the per-frame steps.
namespace tasks {
/// Starts a task and runs its first step at once. With an `owner`, the task is dropped when the owner is
/// destroyed (it never touches a dead component).
TaskHandle run(Task task, Component* owner = nullptr);
/// Same as `h.kill()`.
inline void kill(TaskHandle h) {
    h.kill();
}
/// Number of tasks alive (for diagnostics and tests).
int count();
} // namespace tasks

} // namespace tv
