// torvane-server: the leaderboard service. Players register a name and get a token; a round sent for a
// board counts only when replaying its record gives the claimed score. HTTP/JSON (HTTPS with a
// certificate and key), SQLite or PostgreSQL behind, replays on worker processes, one per core.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>

#include "server/Api.h"
#include "server/ReplayPool.h"
#include "server/Store.h"

namespace {

using namespace torvane::server;

/// "HOST:PORT" with a port from 0 to 65535 (0: any free port).
bool parseListen(const std::string& s, std::string& host, int& port) {
    // Splits at the last colon, so an IPv6 host keeps its own colons: "[::1]:8080" gives the host
    // "[::1]" and the port text "8080". A colon in first place would mean an empty host and is
    // refused.
    const auto colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = s.substr(0, colon);
    // The brackets only set the address apart from the port. Binding gets the bare "::1", and main
    // puts the brackets back in the line it prints.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string p = s.substr(colon + 1);
    // Letting through one to five digits and nothing else keeps stoi from throwing: the largest
    // value it can see is 99999, which the range test below turns down.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(p);
    return port <= 65535;
}

/// A path or query as it may be logged: printable ASCII, at most 200 characters.
std::string loggable(const std::string& s) {
    // Control characters, line breaks and bytes outside ASCII each become '?', so a logged value
    // stays on one line. The limit counts bytes of the input, and each byte gives one character.
    std::string out;
    for (char c : s.substr(0, 200))
        out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    return out;
}

// The link names the running binary whatever the working directory or PATH, which argv[0] may not.
// Where it can't be read, the error_code overload doesn't throw and argv[0] is used.
std::string selfPath(const char* argv0) {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0) : p.string();
}

} // namespace

int main(int argc, char** argv) {
    // Tested before the options are parsed, because --replay-worker isn't among those registered
    // below and the parser would reject it. A worker opens no store and no port here; its result
    // is the exit status.
    if (argc == 2 && std::string(argv[1]) == "--replay-worker") return runReplayWorker();

    CLI::App app{
        "torvane-server: the leaderboard service; a score counts only when its round replays to it."};
    std::string db = "torvane-leaderboard.db", listen = "127.0.0.1:8080", cert, key;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. With 8
    // cores the defaults are 8 workers and 64 threads; with 2 cores, 2 workers and 32 threads.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int workers = cores, threads = std::max(32, cores * 8);
    std::size_t maxBody = 1 << 20;
    double addressRate = 600, submitRate = 60;
    bool quiet = false;
    std::vector<std::string> allowOrigins;
    app.add_option("--db", db, "an SQLite file (created if missing) or a postgresql://... URL")
        ->capture_default_str();
    app.add_option("--listen", listen, "HOST:PORT to listen on (port 0: any free port)")
        ->capture_default_str();
    app.add_option("--cert", cert, "TLS certificate (PEM): serve HTTPS, with --key");
    app.add_option("--key", key, "TLS private key (PEM)");
    app.add_option("--workers", workers, "replay worker processes (default: one per core)")
        ->check(CLI::Range(1, 1024));
    app.add_option("--threads", threads, "threads answering requests")
        ->check(CLI::Range(1, 4096))
        ->capture_default_str();
    app.add_option("--max-body", maxBody, "largest request body in bytes")
        ->check(CLI::Range(1024, 64 << 20))
        ->capture_default_str();
    app.add_option("--address-rate", addressRate, "requests a minute allowed from one address")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--submit-rate", submitRate, "rounds a minute allowed with one token")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_flag("--quiet", quiet, "no line per request on standard error");
    // take_all keeps the value of every repeat, and allow_extra_args(false) gives each use a
    // single value, so the option doesn't swallow the arguments that follow it.
    app.add_option("--allow-origin", allowOrigins,
                   "a page origin (http://HOST:PORT) whose scripts may call the API from a browser; "
                   "repeatable; * for every origin (default: none)")
        ->take_all()
        ->allow_extra_args(false);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help through ParseError too, and exit prints the text and returns 0 for
        // it. Real mistakes all end with 2, like the checks below, while failures to start end
        // with 1.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    std::string host;
    int port = 0;
    if (!parseListen(listen, host, port)) {
        std::cerr << "torvane-server: --listen: expected HOST:PORT, got '" << listen << "'\n";
        return 2;
    }
    // True when just one of the two is given. Both empty means plain HTTP, both set means HTTPS.
    if (cert.empty() != key.empty()) {
        std::cerr << "torvane-server: --cert and --key go together\n";
        return 2;
    }
    CrossOrigin crossOrigin;
    for (const auto& origin : allowOrigins) {
        if (const std::string problem = CrossOrigin::problem(origin); !problem.empty()) {
            std::cerr << "torvane-server: --allow-origin '" << loggable(origin) << "': " << problem << '\n';
            return 2;
        }
        crossOrigin.allow(origin);
    }
    // By default, writing to a socket or pipe whose other end has closed would end the process.
    // Ignored, the signal leaves the write to fail with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Replay workers start before any thread does.
    std::unique_ptr<ReplayPool> pool;
    std::unique_ptr<Store> store;
    try {
        pool = std::make_unique<ReplayPool>(selfPath(argv[0]), workers);
        // One connection per request thread, up to 16: --threads 8 asks for 8, the default of 32
        // or more asks for 16.
        store = openStore(db, threads < 16 ? threads : 16);
    } catch (const std::exception& e) {
        std::cerr << "torvane-server: " << e.what() << '\n';
        return 1;
    }

    // SIGTERM and SIGINT are taken by one thread, which stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // New threads inherit this mask, so it must be set before the server's threads start. A thread
    // that left these signals unblocked could take one with its default action, ending the process
    // without the orderly stop; sigwait needs them blocked as well.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ApiOptions options;
    options.addressRate = addressRate;
    options.submitRate = submitRate;
    // The callback holds pool by reference. Pool and store are declared earlier, so they are
    // destroyed after the Api that uses them.
    Api api(
        *store, [&](const std::string& record) { return pool->replay(record); }, options);

    std::unique_ptr<httplib::Server> server;
    if (!cert.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        // The constructor doesn't throw for a certificate or key it can't load; is_valid is where
        // that shows.
        if (!tls->is_valid()) {
            std::cerr << "torvane-server: can't use the certificate " << cert << " with the key " << key
                      << '\n';
            return 1;
        }
        server = std::move(tls);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    // httplib takes ownership of the queue this returns, so the bare new isn't leaked.
    server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server->set_payload_max_length(maxBody);
    server->set_read_timeout(10);
    server->set_write_timeout(10);
    // Runs on the pool's threads, several at a time, all sharing one Api. It copies what the Api
    // needs out of the httplib request, which keeps the Api free of httplib's types.
    auto handler = [&api](const httplib::Request& req, httplib::Response& res) {
        ApiRequest r;
        r.method = req.method;
        r.path = req.path;
        for (const auto& [k, v] : req.params)
            r.query.emplace(k, v);
        r.authorization = req.get_header_value("Authorization");
        r.body = req.body;
        r.address = req.remote_addr;
        ApiResponse a = api.handle(r);
        res.status = a.status;
        for (const auto& [k, v] : a.headers)
            res.set_header(k, v);
        res.set_content(a.body, "application/json");
    };
    if (crossOrigin.any())
        server->set_pre_routing_handler([&crossOrigin](const httplib::Request& req, httplib::Response& res) {
            const std::string origin = req.get_header_value("Origin");
            // An OPTIONS request without Access-Control-Request-Method is no preflight and goes on
            // to the ordinary handler.
            const bool preflight = req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method");
            for (const auto& [k, v] : crossOrigin.headers(origin, preflight))
                res.set_header(k, v);
            // Unhandled lets routing continue with the headers already set, so the real answer
            // carries them too.
            if (!preflight || !crossOrigin.allows(origin)) return httplib::Server::HandlerResponse::Unhandled;
            // A preflight from an allowed page: what its request may carry (a preflight carries no token).
            res.status = 204;
            return httplib::Server::HandlerResponse::Handled;
        });
    const std::string any = ".*";
    server->Get(any, handler);
    server->Post(any, handler);
    server->Put(any, handler);
    server->Delete(any, handler);
    server->Patch(any, handler);
    server->Options(any, handler);
    server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // httplib calls this for error statuses the Api chose as well; their JSON body is already
        // there and must stay. Only httplib's own refusals get a body here, such as "http-413" for
        // one over --max-body.
        if (!res.body.empty()) return;
        const char* what = res.status == 413   ? "the request body is too large"
                           : res.status == 414 ? "the request line is too long"
                           : res.status == 404 ? "no such resource"
                                               : "the request could not be read";
        res.set_content(std::string("{\"error\":\"http-") + std::to_string(res.status) + "\",\"message\":\"" +
                            what + "\"}",
                        "application/json");
    });
    server->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 400;
        res.set_content("{\"error\":\"bad-request\",\"message\":\"the request could not be handled\"}",
                        "application/json");
    });
    if (!quiet)
        server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // Never the headers or the body: the token travels in a header.
            std::fprintf(stderr, "%s %s %d %s\n", loggable(req.method).c_str(), loggable(req.path).c_str(),
                         res.status, loggable(req.remote_addr).c_str());
        });

    // Binding comes before the serving thread starts, so a port in use ends the program with a
    // message. Both branches leave port at 0 on failure; with port 0 asked for, it becomes the one
    // the system chose.
    if (port == 0) {
        port = server->bind_to_any_port(host);
        if (port < 0) port = 0;
    } else if (!server->bind_to_port(host, port)) {
        port = 0;
    }
    if (port == 0) {
        std::cerr << "torvane-server: can't listen on " << listen << '\n';
        return 1;
    }
    // listen_after_bind blocks until the server stops, so it has its own thread; stop() in the
    // other thread makes it return, which lets the join below finish.
    std::thread serving([&] { server->listen_after_bind(); });
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server->stop();
    });
    while (!server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    // Printed once the server is running, with the real port, and flushed by endl, so a script
    // that started the server on port 0 can read where to connect.
    std::cout << "listening on " << (cert.empty() ? "http" : "https") << "://" << shownHost << ':' << port
              << std::endl;
    serving.join();
    if (stopper.joinable()) {
        // Stopped otherwise than by a signal: let the stopper thread go.
        pthread_kill(stopper.native_handle(), SIGTERM);
        // Destroying a std::thread that is still joinable would terminate the program.
        stopper.join();
    }
    std::cerr << "torvane-server: stopped\n";
    return 0;
}
