// Private new files, whole-file replacement through a private temporary, and damaged files moved aside.
#include "engine/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/log.h"

namespace tv::files {

namespace {

// Creates, appends to, replaces and moves aside files, giving the files it creates mode 0600 and
// never opening one through a link at its final name. Failures come back as a text, and an empty
// text means success. systemError reads errno when it is called, so an errno that a later close
// could overwrite is saved first. Replacement runs in a fixed order: new temporary, write, fsync,
// close, rename.
constexpr int kTemporaryAttempts = 100;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

/// Writes all of `bytes` to `fd`; false with errno set on failure.
bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    // write may take only part of the data: if 4 of 10 bytes go out, the next call starts at byte
    // 4 with 6 left.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string createPrivateIfMissing(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    // O_EXCL reports EEXIST for a link too, even a dangling one, so whatever holds the name counts
    // as success and stays untouched.
    if (errno == EEXIST) return {};
    return systemError("cannot create " + file.string());
}

std::string appendPrivate(const std::filesystem::path& file, std::string_view text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return systemError("cannot open " + file.string());
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const bool written = writeAll(fd, bytes);
    const int writeErrno = errno;
    // close can report a write error that was held back until now, so its result counts as part of
    // the write.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        if (!written) errno = writeErrno;
        return systemError("cannot write " + file.string());
    }
    return {};
}

std::string replaceWith(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path folder = target.parent_path();
    // The temporary sits in the target's own folder because rename cannot cross file systems. For
    // target "a.db" and process 42 the first name is ".a.db.42-0.part".
    const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid()) + "-";
    // A name that is taken (a leftover, or a link someone planted) is never opened: the next one is tried.
    std::filesystem::path temp;
    int fd = -1;
    for (int n = 0; n < kTemporaryAttempts && fd < 0; ++n) {
        temp = folder / (stem + std::to_string(n) + ".part");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return systemError("cannot create " + temp.string());
    }
    if (fd < 0) return "cannot create a temporary file beside " + target.string() + ": every name is taken";
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        errno = written ? errno : writeErrno;
        std::string error = systemError("cannot write " + temp.string());
        ::unlink(temp.c_str());
        return error;
    }
    // rename swaps the name in one step. A link at the target is itself replaced, not followed.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        std::string error = systemError("cannot rename " + temp.string() + " to " + target.string());
        ::unlink(temp.c_str());
        return error;
    }
    return {};
}

std::string moveAside(const std::filesystem::path& file, std::filesystem::path& movedTo) {
    namespace fs = std::filesystem;
    const std::string base = file.filename().string() + ".damaged-" + localTimestamp();
    fs::path target = file.parent_path() / base;
    std::error_code ec;
    // The first choice has no number, then come "-2", "-3" and so on. A leftover journal also
    // blocks a name, since SQLite would take it for the moved file's own.
    for (int n = 2; fs::exists(target, ec) || fs::exists(target.string() + "-journal", ec); ++n) {
        target = file.parent_path() / (base + "-" + std::to_string(n));
    }
    fs::rename(file, target, ec);
    if (ec) return ec.message();
    // SQLite finds these companions by the database name plus suffix, so they take the new name
    // with the same suffix.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const fs::path companion = file.string() + suffix;
        if (fs::exists(companion, ec)) fs::rename(companion, target.string() + suffix, ec);
    }
    movedTo = target;
    return {};
}

} // namespace tv::files
