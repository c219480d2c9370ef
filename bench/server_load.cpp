// Load on a running torvane-server: N clients, each a player of its own, send real recorded rounds for a
// number of seconds on keep-alive connections; prints the answers by status, the latency percentiles and
// the verified rounds per second (and per core of the server's machine). With at least as many records as
// clients each client sends a share of its own (records i, i + N, ...: new rounds, then its own again);
// with fewer, every client sends all of them (most answers then say another player sent it first).
// With --acks FILE, every round the server acknowledged (200 or 201) is written to FILE as a line
// "TOKEN<TAB>RECORD-FILE<TAB>SCORE" (bench/server_kill.sh checks them after a crash).
// Not a test: bench/server_load.sh starts the servers and records the figures in bench/RESULTS.md.
// Usage: server_load URL SECONDS CLIENTS [--acks FILE] RECORD.json...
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
        std::fprintf(stderr, "usage: server_load URL SECONDS CLIENTS [--acks FILE] RECORD.json...\n");
        return 2;
    }
    const std::string url = argv[1];
    const double seconds = std::stod(argv[2]);
    const int clients = std::stoi(argv[3]);
    int first = 4;
    std::string acksFile;
    if (argc > 5 && std::string(argv[4]) == "--acks") {
        acksFile = argv[5];
        first = 6;
    }
    std::vector<std::string> records, names;
    for (int i = first; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        if (!in || s.str().empty()) {
            std::fprintf(stderr, "server_load: can't read %s\n", argv[i]);
            return 2;
        }
        records.push_back(s.str());
        names.push_back(argv[i]);
    }
    if (records.empty()) {
        std::fprintf(stderr, "server_load: no records\n");
        return 2;
    }
    std::vector<std::string> acks;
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
            // The records this client sends, in turn.
            std::vector<std::size_t> share;
            for (std::size_t j = 0; j < records.size(); ++j)
                if (records.size() < static_cast<std::size_t>(clients) ||
                    j % clients == static_cast<std::size_t>(c))
                    share.push_back(j);
            std::vector<double> mine;
            std::vector<std::string> acked;
            std::map<int, long> seen;
            int unanswered = 0;
            for (std::size_t i = static_cast<std::size_t>(c); std::chrono::steady_clock::now() < end; ++i) {
                const std::size_t k = share[i % share.size()];
                const auto t0 = std::chrono::steady_clock::now();
                auto r = client.Post("/v1/boards/torvane.pro.spins/rounds", headers, records[k],
                                     "application/json");
                const auto t1 = std::chrono::steady_clock::now();
                const int status = r ? r->status : 0;
                ++seen[status];
                // No answer five times in a row: the server is gone (bench/server_kill.sh kills it).
                unanswered = r ? 0 : unanswered + 1;
                if (unanswered == 5) break;
                // 201 a new round, 200 the player's own again, 409 a round another player sent first: each
                // one replayed and judged, none an error.
                if (status == 200 || status == 201 || status == 409) {
                    ++verified;
                    mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                }
                if (status == 200 || status == 201) {
                    const auto j = nlohmann::json::parse(r->body, nullptr, false);
                    acked.push_back(token + "\t" + names[k] + "\t" +
                                    std::to_string(j.is_object() ? j.value("score", -1) : -1));
                }
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
            acks.insert(acks.end(), acked.begin(), acked.end());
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
    if (!acksFile.empty()) {
        std::ofstream out(acksFile);
        for (const auto& a : acks)
            out << a << "\n";
    }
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
