// The leaderboard's HTTP API (version 1, see docs/leaderboard-api.md) as a plain function from a
// request to a response, so that it runs the same behind the socket, in tests and under a fuzzer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/ReplayPool.h"
#include "server/Store.h"

namespace torvane::server {

struct ApiRequest {
    std::string method;
    /// The path without the query.
    std::string path;
    std::multimap<std::string, std::string> query;
    /// The Authorization header's value (empty when absent).
    std::string authorization;
    std::string body;
    /// The peer's address (rate limits).
    std::string address;
};

struct ApiResponse {
    int status = 200;
    /// JSON text.
    std::string body;
    /// Extra headers (Retry-After).
    std::vector<std::pair<std::string, std::string>> headers;
};

/// Allows `rate` events a minute for each key, in bursts of up to `rate`.
class RateLimiter {
public:
    explicit RateLimiter(double perMinute) : rate_(perMinute) {}
    /// Counts one event for `key`; false when its allowance is spent.
    bool allow(const std::string& key);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double rate_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

struct ApiOptions {
    /// Requests a minute from one address, and round submissions a minute with one token.
    double addressRate = 600;
    double submitRate = 60;
    /// Most entries one list request returns.
    int maxList = 100;
};

/// A name a player may take: 1 to 24 printable characters (UTF-8), no markup, no spaces at either end.
/// Empty when it is fine, otherwise what is wrong.
std::string nameProblem(const std::string& name);

/// The origins of the pages whose scripts may call the API from a browser (--allow-origin): their requests
/// get the cross-origin headers that let the browser hand the answer to the page, and their preflights
/// (OPTIONS with Access-Control-Request-Method) are answered. Without any, browsers keep other sites'
/// pages from reading the answers, as before.
class CrossOrigin {
public:
    /// What is wrong with an origin as --allow-origin takes it (empty: nothing): `*` (every origin) or
    /// `http://HOST[:PORT]` / `https://HOST[:PORT]`, without a path.
    static std::string problem(const std::string& origin);
    /// Adds an origin (see problem); a trailing slash is dropped and the scheme and host compared in lower
    /// case, as browsers send them.
    void allow(const std::string& origin);
    bool any() const { return !origins_.empty() || all_; }
    /// Requests from `origin` (the Origin header's value) may read their answers.
    bool allows(const std::string& origin) const;
    /// The headers an answer to a request from `origin` carries: the allowed origin echoed (or `*`), none
    /// for another origin. `preflight`: also the methods and headers a request may use, and for how long
    /// the browser may keep that.
    std::vector<std::pair<std::string, std::string>> headers(const std::string& origin, bool preflight) const;

private:
    bool all_ = false;
    std::vector<std::string> origins_;
};

class Api {
public:
    using Verifier = std::function<Verdict(const std::string& record)>;
    Api(Store& store, Verifier verify, ApiOptions options);

    /// Answers one request. Bad input gives a 4xx answer; an unreachable store 503.
    ApiResponse handle(const ApiRequest& request);

    /// The clock the dates come from (tests set it).
    std::function<std::int64_t()> now;

private:
    ApiResponse route(const ApiRequest& request);
    ApiResponse createPlayer(const ApiRequest& request);
    ApiResponse submitRound(const ApiRequest& request, const std::string& board);
    ApiResponse listing(const ApiRequest& request, const std::string& board, const std::string& what);
    std::optional<Player> authenticate(const ApiRequest& request, ApiResponse& refusal);

    Store& store_;
    Verifier verify_;
    ApiOptions options_;
    RateLimiter perAddress_;
    RateLimiter perToken_;
};

} // namespace torvane::server
