// Fuzz target: the leaderboard server's request handling (Api::handle) on arbitrary requests, with the
// real SQLite store and the real replay of submitted rounds (in this process, as a replay worker does).
// Every answer is a JSON object, and every answer to a request is 2xx or 4xx (never 5xx: the store is
// there), a 4xx naming its error; nothing crashes.
//
// An input is lines: the method, the path (with an optional ?query), the Authorization header's value,
// the peer's address, then the body (the rest). In the Authorization line "$TOKEN" stands for the token
// of a player made at start, so inputs reach what only a signed-in player may do.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/log.h"
#include "server/Api.h"
#include "server/ReplayPool.h"
#include "server/Store.h"
#include "server/Tokens.h"

namespace fs = std::filesystem;
using namespace torvane::server;

namespace {

struct Server {
    fs::path dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<Api> api;
    std::string token;

    Server() {
        // The replays' own log lines (a refused record) are expected here.
        tv::Log::setConsoleLevel(static_cast<tv::LogLevel>(static_cast<int>(tv::LogLevel::Error) + 1));
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("torvane-fuzz-request-" + std::to_string(::getpid()));
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        store = openSqliteStore((dir / "leaderboard.db").string());
        ApiOptions options;
        // Limits are tested elsewhere; here they would only stop inputs from reaching the handlers.
        options.addressRate = 1e12;
        options.submitRate = 1e12;
        api = std::make_unique<Api>(*store, replayHere, options);
        api->now = [] { return std::int64_t{1767225600}; };
        token = newToken();
        store->createPlayer("fuzz", sha256Hex(token), 0);
    }
    ~Server() {
        api.reset();
        store.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

Server& server() {
    static Server s;
    return s;
}

/// The next line of `in` (without its '\n'); the rest stays in `in`.
std::string line(std::string_view& in) {
    const std::size_t end = in.find('\n');
    std::string out(in.substr(0, end));
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
    return out;
}

void parseQuery(std::string_view q, std::multimap<std::string, std::string>& out) {
    while (!q.empty()) {
        const std::size_t amp = q.find('&');
        std::string_view pair = q.substr(0, amp);
        q.remove_prefix(amp == std::string_view::npos ? q.size() : amp + 1);
        const std::size_t eq = pair.find('=');
        out.emplace(std::string(pair.substr(0, eq)),
                    eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1)));
    }
}

[[noreturn]] void fail(const std::string& what, const ApiRequest& r, const ApiResponse& a) {
    std::fprintf(stderr, "fuzz_request: %s\nrequest: %s %s\nanswer: %d %s\n", what.c_str(), r.method.c_str(),
                 r.path.c_str(), a.status, a.body.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Server& s = server();
    std::string_view in(reinterpret_cast<const char*>(data), size);
    ApiRequest r;
    r.method = line(in);
    std::string target = line(in);
    if (const std::size_t q = target.find('?'); q != std::string::npos) {
        parseQuery(std::string_view(target).substr(q + 1), r.query);
        target.resize(q);
    }
    r.path = target;
    r.authorization = line(in);
    if (const std::size_t at = r.authorization.find("$TOKEN"); at != std::string::npos)
        r.authorization.replace(at, 6, s.token);
    r.address = line(in);
    r.body = std::string(in);

    const ApiResponse a = s.api->handle(r);
    const auto body = nlohmann::json::parse(a.body, nullptr, false);
    if (!body.is_object()) fail("the answer is not a JSON object", r, a);
    if (a.status < 200 || a.status >= 500 || (a.status >= 300 && a.status < 400))
        fail("the answer is neither 2xx nor 4xx", r, a);
    if (a.status >= 400 && !(body.contains("error") && body["error"].is_string()))
        fail("a refusal names no error", r, a);
    return 0;
}
