// Replays run in worker processes, one per core: the game's engine keeps its state per process, a replay
// that goes wrong takes only its worker down (it is started again), and the cores share the work.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace torvane::server {

struct Verdict {
    bool accepted = false;
    std::string code, reason;
    std::int64_t score = 0, diamonds = 0, frames = 0, claimed = 0;
    /// For an accepted round: a hash of what happened in it (each frame's time and spinner speed), the
    /// same for every record that plays the same round.
    std::string identity;
};

class ReplayPool {
public:
    /// Starts `workers` processes running `program --replay-worker`.
    ReplayPool(std::string program, int workers);
    ~ReplayPool();
    ReplayPool(const ReplayPool&) = delete;
    ReplayPool& operator=(const ReplayPool&) = delete;

    /// Replays a record (JSON text) on the next free worker; waits for one. A worker that dies or takes
    /// longer than the timeout gives code "replay-failed" and is replaced.
    Verdict replay(const std::string& record);
    int size() const { return static_cast<int>(workers_.size()); }

private:
    struct Worker {
        pid_t pid = -1;
        int to = -1, from = -1;
        bool busy = false;
    };
    bool spawn(Worker& w);
    void stop(Worker& w);

    std::string program_;
    std::mutex mutex_;
    std::condition_variable free_;
    std::vector<Worker> workers_;
};

/// Replays a record (JSON text) in this process, as a worker does.
Verdict replayHere(const std::string& record);

/// The worker's side: reads records from standard input and writes verdicts to standard output until
/// the input ends. Returns the exit status.
int runReplayWorker();

} // namespace torvane::server
