// Worker processes for replays, and the worker's loop. Messages on the pipes are a 4-byte length (little
// endian) followed by that many bytes: a record one way, a verdict (JSON) the other.
#include "server/ReplayPool.h"

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/GameReplay.h"
#include "platform/log.h"
#include "server/Tokens.h"

// Checks records by replaying them in child processes and carries the verdicts back over pipes. In
// the server, replay() picks a free worker under the mutex, sends it the record and waits for the
// answer outside the mutex, so that several workers can be busy at once. In the child,
// runReplayWorker() loops over its standard input, calls replayHere() and writes each verdict to
// standard output. A worker that dies, stalls or answers with something other than a JSON object
// is stopped and another is spawned.
extern char** environ;

namespace torvane::server {

namespace {

// 64 MiB. The receiver compares the announced length with it before allocating, since four bytes
// could announce almost 4 GiB.
constexpr std::uint32_t kMaxMessage = 64u << 20;
/// A replay of the longest record takes a few seconds at most; one that takes longer is stuck.
constexpr int kReplayTimeoutMs = 30000;

// A pipe may take just part of the data, so this goes on from where the last write stopped; a
// write interrupted by a signal is tried again.
bool writeAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

/// Reads exactly n bytes; with a timeout (ms, -1 none) per wait.
bool readAll(int fd, void* data, std::size_t n, int timeoutMs) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        if (timeoutMs >= 0) {
            pollfd pfd{fd, POLLIN, 0};
            // The timeout starts anew for each wait, so it limits silence and not the whole
            // message: data that keeps trickling in can take longer in total.
            int r = ::poll(&pfd, 1, timeoutMs);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
        }
        ssize_t k = ::read(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        // Zero means the other side closed the pipe, which is how a dead worker, or the end of the
        // worker's input, is noticed.
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// A pipe keeps no message boundaries, so the length goes first. 300 bytes (0x12C) are announced as
// 2C 01 00 00.
bool sendMessage(int fd, const std::string& s) {
    const std::uint32_t n = static_cast<std::uint32_t>(s.size());
    const unsigned char len[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                  static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    return writeAll(fd, len, 4) && writeAll(fd, s.data(), s.size());
}

bool receiveMessage(int fd, std::string& s, int timeoutMs) {
    unsigned char len[4];
    if (!readAll(fd, len, 4, timeoutMs)) return false;
    // The top byte is widened before its shift: as an int, a value of 128 or more shifted by 24
    // would reach the sign bit.
    const std::uint32_t n =
        len[0] | (len[1] << 8) | (len[2] << 16) | (static_cast<std::uint32_t>(len[3]) << 24);
    if (n > kMaxMessage) return false;
    s.resize(n);
    return readAll(fd, s.data(), n, timeoutMs);
}

} // namespace

ReplayPool::ReplayPool(std::string program, int workers) : program_(std::move(program)) {
    // At least one worker, or replay() would wait forever. The vector keeps its size from here on,
    // so the pointers replay() takes into it stay valid.
    workers_.resize(static_cast<std::size_t>(std::max(1, workers)));
    for (auto& w : workers_)
        if (!spawn(w))
            throw std::runtime_error("can't start a replay worker: " + std::string(std::strerror(errno)));
}

// Takes no lock, so no replay may still be running when the pool is destroyed.
ReplayPool::~ReplayPool() {
    for (auto& w : workers_)
        stop(w);
}

bool ReplayPool::spawn(Worker& w) {
    int in[2], out[2];
    // O_CLOEXEC keeps these ends out of the other workers. If one inherited the write end of this
    // worker's input, closing it here would no longer end that input. The dup2 actions below give
    // the child its two ends as descriptors 0 and 1, without the flag.
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string flag = "--replay-worker";
    char* argv[] = {program_.data(), flag.data(), nullptr};
    // A worker started again later comes from a thread that blocks the stop signals: it unblocks them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program_.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        // posix_spawn returns its error instead of setting errno, and the constructor builds its
        // message from errno.
        errno = rc;
        return false;
    }
    w.pid = pid;
    w.to = in[1];
    w.from = out[0];
    return true;
}

void ReplayPool::stop(Worker& w) {
    if (w.to >= 0) ::close(w.to); // the worker ends at the end of its input
    if (w.from >= 0) ::close(w.from);
    if (w.pid > 0) {
        int status = 0;
        // Gives the worker up to 50 waits of 10 ms, half a second, to end by itself.
        for (int i = 0; i < 50 && ::waitpid(w.pid, &status, WNOHANG) == 0; ++i)
            ::usleep(10000);
        // Zero means it is still running. If the loop has already collected it, waitpid gives -1
        // here and nothing is killed. The blocking wait after SIGKILL collects the process so that
        // no zombie stays behind.
        if (::waitpid(w.pid, &status, WNOHANG) == 0) {
            ::kill(w.pid, SIGKILL);
            ::waitpid(w.pid, &status, 0);
        }
    }
    w = Worker{};
}

Verdict ReplayPool::replay(const std::string& record) {
    Worker* w = nullptr;
    {
        std::unique_lock lock(mutex_);
        free_.wait(lock, [&] {
            for (auto& c : workers_)
                if (!c.busy) return true;
            return false;
        });
        for (auto& c : workers_)
            if (!c.busy) {
                w = &c;
                break;
            }
        w->busy = true;
    }
    std::string answer;
    // A pid of -1 means an earlier restart failed; the replay then counts as failed too, which
    // leads to another attempt to spawn below.
    bool ok = w->pid > 0 && sendMessage(w->to, record) && receiveMessage(w->from, answer, kReplayTimeoutMs);
    Verdict v;
    if (ok) {
        // With exceptions turned off, broken JSON gives a discarded value, which is not an object
        // and so takes the failure path.
        auto j = nlohmann::json::parse(answer, nullptr, false);
        ok = j.is_object();
        if (ok) {
            v.accepted = j.value("accepted", false);
            v.code = j.value("code", "");
            v.reason = j.value("reason", "");
            v.score = j.value("score", std::int64_t{0});
            v.diamonds = j.value("diamonds", std::int64_t{0});
            v.frames = j.value("frames", std::int64_t{0});
            v.claimed = j.value("claimed", std::int64_t{0});
            // Absent for a rejected round, which leaves it empty.
            v.identity = j.value("identity", "");
        }
    }
    if (!ok) {
        v = Verdict{};
        v.code = "replay-failed";
        v.reason = "the record could not be replayed";
        tv::Log::warning("a replay worker failed; starting another");
        std::lock_guard lock(mutex_);
        stop(*w);
        spawn(*w);
    }
    {
        std::lock_guard lock(mutex_);
        w->busy = false;
    }
    free_.notify_one();
    return v;
}

Verdict replayHere(const std::string& record) {
    // Built once per process, on the first replay, and reused for later records.
    static const auto hooks = gameReplayHooks();
    // The round's identity is what happened in it: every frame's time and the spinner's speed. Input that
    // changes nothing (a cursor moved while a finger plays) leaves it as it was.
    std::string trace;
    tv::headless::ReplayOptions options;
    options.onFrame = [&](std::size_t, float dt, float speed) {
        // The exact bits are taken, eight bytes a frame, with the bytes of both numbers
        // interleaved from the lowest up. A time of 0.5 (3F000000) and a speed of 1.0 (3F800000)
        // append 00 00 00 00 00 80 3F 3F. Changing this layout changes the identity of every
        // round.
        const auto a = std::bit_cast<std::uint32_t>(dt), b = std::bit_cast<std::uint32_t>(speed);
        for (int k = 0; k < 4; ++k) {
            trace.push_back(static_cast<char>(a >> (8 * k)));
            trace.push_back(static_cast<char>(b >> (8 * k)));
        }
        return true;
    };
    const auto r = tv::headless::replayText(record, hooks, {}, options);
    Verdict v;
    v.accepted = r.accepted;
    v.code = r.code;
    v.reason = r.reason;
    v.score = r.score;
    v.diamonds = r.diamonds;
    v.frames = r.frames;
    v.claimed = r.claimed;
    if (r.accepted) v.identity = sha256Hex(trace);
    return v;
}

int runReplayWorker() {
    tv::Log::setConsoleLevel(tv::LogLevel::Error);
    // Writing to a server that has gone then fails with an error, and the worker returns 1 instead
    // of being killed by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::string record;
    // No timeout: an idle worker waits as long as it takes for the next record.
    while (receiveMessage(0, record, -1)) {
        const Verdict v = replayHere(record);
        nlohmann::json j = {{"accepted", v.accepted}, {"code", v.code},         {"reason", v.reason},
                            {"score", v.score},       {"diamonds", v.diamonds}, {"frames", v.frames},
                            {"claimed", v.claimed}};
        if (v.accepted) j["identity"] = v.identity;
        if (!sendMessage(1, j.dump())) return 1;
    }
    return 0;
}

} // namespace torvane::server
