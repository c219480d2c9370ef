// Opening web addresses and setting the clipboard on the desktop.
#include "backend/sdl/DesktopSystem.h"

#include <SDL.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log.h"

namespace tv::sdl {

// Hands web addresses to xdg-open and text to SDL's clipboard. openURL() lets only addresses
// through that pass isWebURL(), then calls spawnDetached(), which forks twice and learns through a
// pipe whether the program could be run. Failures are logged; openURL() also returns them as
// false.
bool isWebURL(const std::string& url) {
    auto startsNoCase = [&](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (!startsNoCase("http://") && !startsNoCase("https://")) return false;
    // Covers the control characters, the space and DEL; bytes from 0x80 up pass because `c` is
    // unsigned.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool spawnDetached(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    // Everything the child needs is made before fork: after it, only exec and _exit are called.
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which outlive the fork; execvp doesn't change
    // them.
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The grandchild tells its exec failure through the pipe; a successful exec closes it (close-on-exec).
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        // The child exits at once and is reaped below, so the program itself is orphaned and its
        // exit never needs a wait here.
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execvp(argv[0], argv.data());
            int err = errno;
            [[maybe_unused]] auto n = ::write(fds[1], &err, sizeof err);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(fds[1]);
    int status = 0;
    // A signal may interrupt the wait; without the retry `status` could be read before it is
    // filled.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = ::read(fds[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(fds[0]);
    bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // End of file (0 bytes) means that exec closed the last write end. An errno arriving means it
    // failed. A failed second fork also gives end of file, hence the exit status check.
    return forked && n == 0;
}

bool DesktopSystem::openURL(const std::string& url) {
    if (!isWebURL(url)) {
        Log::warning("Not opening '" + url + "': only http and https addresses are opened.");
        return false;
    }
    if (!spawnDetached({"xdg-open", url})) {
        Log::warning("Couldn't start xdg-open to open " + url);
        return false;
    }
    return true;
}

void DesktopSystem::setClipboard(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0)
        Log::warning(std::string("Couldn't set the clipboard: ") + SDL_GetError());
}

} // namespace tv::sdl
