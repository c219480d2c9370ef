// Load on a running torvane-server: N clients, each a player of its own, send real recorded rounds for a
// number of seconds on keep-alive connections; prints the answers by status, the latency percentiles and
// the verified rounds per second (and per core of the server's machine). Not a test: bench/server_load.sh
// starts the servers and records the figures in bench/RESULTS.md.
// Usage: server_load URL SECONDS CLIENTS RECORD.json...
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: server_load URL SECONDS CLIENTS RECORD.json...\n");
        return 2;
    }
    const std::string url = argv[1];
    const double seconds = std::stod(argv[2]);
    const int clients = std::stoi(argv[3]);
    std::vector<std::string> records;
    for (int i = 4; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        records.push_back(s.str());
    }
    std::mutex mutex;
    std::vector<double> latencies;
    std::map<int, long> statuses;
    std::atomic<long> verified{0};
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client client(url);
            client.set_keep_alive(true);
            client.set_read_timeout(120);
            client.set_connection_timeout(30);
            std::string token;
            for (int attempt = 0; attempt < 20 && token.empty(); ++attempt) {
                auto r = client.Post("/v1/players", "{\"name\": \"Load " + std::to_string(c) + "\"}",
                                     "application/json");
                if (r && r->status == 201)
                    token = nlohmann::json::parse(r->body).value("token", "");
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            httplib::Headers headers{{"Authorization", "Bearer " + token}};
            std::vector<double> mine;
            std::map<int, long> seen;
            for (std::size_t i = static_cast<std::size_t>(c); std::chrono::steady_clock::now() < end; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                auto r = client.Post("/v1/boards/torvane.pro.spins/rounds", headers,
                                     records[i % records.size()], "application/json");
                const auto t1 = std::chrono::steady_clock::now();
                const int status = r ? r->status : 0;
                ++seen[status];
                // 201 a new round, 200 the player's own again, 409 a round another player sent first: each
                // one replayed and judged, none an error.
                if (status == 200 || status == 201 || status == 409) {
                    ++verified;
                    mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                }
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
            for (auto [k, v] : seen)
                statuses[k] += v;
        });
    for (auto& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double p) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1,
                                                      static_cast<std::size_t>(p * latencies.size()))];
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    long errors = 0;
    std::string answers;
    for (auto [k, v] : statuses) {
        answers += (answers.empty() ? "" : ", ") + std::to_string(k) + ": " + std::to_string(v);
        if (k != 200 && k != 201 && k != 409) errors += v;
    }
    std::printf(
        "{\"clients\": %d, \"seconds\": %.1f, \"answers\": \"%s\", \"errors\": %ld, \"verified\": %ld, "
        "\"p50_ms\": %.1f, \"p99_ms\": %.1f, \"verified_per_s\": %.2f, \"verified_per_s_per_core\": %.3f, "
        "\"cores\": %u}\n",
        clients, elapsed, answers.c_str(), errors, verified.load(), pct(0.5), pct(0.99), verified / elapsed,
        verified / elapsed / cores, cores);
    return errors == 0 ? 0 : 1;
}
