// Round recording for the game, and the best round kept in the data folder.
#include "platform/rounds.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/RoundRecord.h"
#include "platform/log.h"

namespace tv::rounds {

namespace {

// Records rounds by passing calls to the running engine, turns a finished one into text, and keeps
// the best of those texts. A round runs from begin to finish, which adds the caller's details to
// the recorded frames; keepIfBest then weighs its score against the stored record, and best reads
// that record back. The record is a file in the data folder, or a static string in memory when the
// folder path is empty. Without an engine the recording calls do nothing and finish returns an
// empty string, which keepIfBest turns down.
constexpr const char* kBestFile = "best-round.json";

std::optional<std::string>& memoryBest() {
    static std::optional<std::string> best;
    return best;
}

std::int64_t scoreOf(const std::string& text) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    // Parsing runs with exceptions off, so broken text gives a value that is no object and ends
    // here as -1. A missing score or a fraction such as 12.5 gives -1 too.
    if (!j.is_object()) return -1;
    auto it = j.find("score");
    return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : -1;
}

/// Writes `text` to `target` through a temporary file that is synced and renamed over it.
bool writeWhole(const std::filesystem::path& target, const std::string& text, std::string& error) {
    const std::string temp = target.string() + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        // A write may take only part of the data: with 10 bytes left and 4 written, the next pass
        // starts 4 bytes on with 6 left.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The temporary sits in the target's own folder, so the rename swaps the whole file in one
    // step and a failure before it leaves the old record untouched.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

void begin() {
    if (auto* e = Engine::currentOrNull()) e->beginRecording();
}

void cancel() {
    if (auto* e = Engine::currentOrNull()) e->cancelRecording();
}

bool recording() {
    auto* e = Engine::currentOrNull();
    return e && e->recording();
}

std::string finish(const RoundInfo& info) {
    auto* e = Engine::currentOrNull();
    if (!e) return {};
    auto r = e->finishRecording();
    if (!r || r->frames.empty()) return {};
    r->rules = info.rules;
    r->edition = info.edition;
    r->catalogueSpinner = info.catalogueSpinner;
    r->spinnerName = info.spinnerName;
    r->shape = info.shape;
    r->colorMain = info.colorMain;
    r->colorThumb = info.colorThumb;
    r->colorWeights = info.colorWeights;
    r->score = info.score;
    r->diamonds = info.diamonds;
    r->settings = info.settings;
    return writeRecord(*r);
}

std::optional<std::string> best() {
    const auto& folder = AppInfo::dataFolder();
    if (folder.empty()) return memoryBest();
    std::ifstream in(folder / kBestFile, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    if (scoreOf(text) < 0) {
        Log::warning(std::string("Rounds: ") + (folder / kBestFile).string() +
                     " is not a round record; ignored");
        return std::nullopt;
    }
    return text;
}

bool keepIfBest(const std::string& record, std::int64_t score) {
    if (record.empty()) return false;
    auto current = best();
    // A tie keeps the older record. True therefore means that a record at least this good is kept,
    // not that this one was written.
    if (current && scoreOf(*current) >= score) return true;
    const auto& folder = AppInfo::dataFolder();
    if (folder.empty()) {
        memoryBest() = record;
        return true;
    }
    std::string error;
    if (!writeWhole(folder / kBestFile, record, error)) {
        Log::error("Rounds: could not keep the best round in " + (folder / kBestFile).string() + ": " +
                   error);
        return false;
    }
    return true;
}

} // namespace tv::rounds
