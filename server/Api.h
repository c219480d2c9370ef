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
