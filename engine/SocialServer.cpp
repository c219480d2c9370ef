// The leaderboard server's client: sign-in by name and token, sending the best round, loading the board.
// On the desktop requests run one after another on a thread of their own, in the page the browser's fetch
// runs them; each completion is delivered on the main thread by a task that looks once a frame whether its
// answer has come.
#include "engine/SocialServer.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <thread>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <map>
#else
#include <dlfcn.h>

#include <filesystem>

#include "engine/http/HttpTransport.h"
#endif

#include "engine/Engine.h"
#include "platform/log.h"
#include "platform/rounds.h"
#include "platform/settings.h"
#include "platform/tasks.h"

#ifdef __EMSCRIPTEN__
/// The page's transport: the browser's fetch, which answers on the main thread later (torvane_fetch_done),
/// never holding up a frame. Status 0 when there is no answer (no connection, a refused cross-origin
/// request, 20 seconds without an answer).
// clang-format off
EM_JS(void, torvane_fetch_start, (int id, const char* url, const char* method, const char* body, const char* token), {
    const u = UTF8ToString(url), m = UTF8ToString(method), b = UTF8ToString(body), t = UTF8ToString(token);
    let finished = false;
    const abort = typeof AbortController === "function" ? new AbortController() : null;
    const timer = setTimeout(() => { if (abort) abort.abort(); }, 20000);
    const finish = (status, text) => {
        if (finished) return;
        finished = true;
        clearTimeout(timer);
        const n = lengthBytesUTF8(text) + 1;
        const p = _malloc(n);
        stringToUTF8(text, p, n);
        try { _torvane_fetch_done(id, status, p); } finally { _free(p); }
    };
    const headers = {};
    if (t) headers["Authorization"] = "Bearer " + t;
    if (m === "POST") headers["Content-Type"] = "application/json";
    let request;
    try {
        request = fetch(u, { method: m, headers: headers, body: m === "POST" ? b : undefined, mode: "cors",
                             credentials: "omit", cache: "no-store", redirect: "error",
                             signal: abort ? abort.signal : undefined });
    } catch (e) {
        setTimeout(() => finish(0, ""), 0);
        return;
    }
    request.then((r) => r.text().then((text) => finish(r.status, text))).catch(() => finish(0, ""));
});
// clang-format on
#endif

namespace tv::social {

namespace {

using nlohmann::json;

constexpr const char* kNameKey = "Leaderboard Name";
/// The token a server gave, and the round last sent to it, are kept for that server alone (a token goes
/// to no other server): under these keys followed by a space and the server's URL.
constexpr const char* kTokenKey = "Leaderboard Token";
constexpr const char* kSentKey = "Leaderboard Sent Round";
constexpr const char* kUnreachable =
    "The leaderboard server can't be reached: the local board is shown until it can.";

struct Config {
    std::string url, playerName;
};
Config& config() {
    static Config c;
    return c;
}

/// The server chosen on the settings screen, kept across runs.
constexpr const char* kServerKey = "Leaderboard Server";

/// The server in use: the one given on the command line, else the one chosen on the settings screen.
std::string currentUrl() {
    return config().url.empty() ? Settings::getString(kServerKey) : config().url;
}

std::string withoutTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

/// One request and, once `ready`, its answer (status 0: no answer).
struct Call {
    std::string url, method, path, body, token;
    std::atomic<bool> ready{false};
    bool delivered = false;
    int status = 0;
    std::string answer;
    std::function<void(int, const std::string&)> done;
    std::uint64_t generation = 0;
};

/// The calls under way and the transport that performs them; lives as long as the process. On the
/// desktop requests run one after another on a thread of their own; in the page the browser's fetch runs
/// them. Either way a call's answer is set before `ready`, and delivered on the main thread (await).
class Network {
public:
#ifdef __EMSCRIPTEN__
    void start(std::shared_ptr<Call> c) {
        const int id = nextId_++;
        pending_.emplace(id, c);
        inflight_.push_back(c);
        torvane_fetch_start(id, (c->url + c->path).c_str(), c->method.c_str(), c->body.c_str(),
                            c->token.c_str());
    }
    /// The browser's answer to call `id` (status 0: none).
    void finished(int id, int status, const char* text) {
        const auto it = pending_.find(id);
        if (it == pending_.end()) return;
        it->second->status = status;
        it->second->answer = text ? text : "";
        it->second->ready = true;
        pending_.erase(it);
    }
    std::vector<std::shared_ptr<Call>> inflight() {
        return inflight_;
    }
    void forget(const std::shared_ptr<Call>& c) {
        std::erase(inflight_, c);
    }
#else
    void start(std::shared_ptr<Call> c) {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        queue_.push_back(c);
        inflight_.push_back(std::move(c));
        busy_ = true;
        wake_.notify_all();
    }
    /// Whether any call is under way (no lock: a check made before every frame of a script).
    bool busy() const {
        return busy_;
    }
    std::vector<std::shared_ptr<Call>> inflight() {
        std::lock_guard lock(mutex_);
        return inflight_;
    }
    void forget(const std::shared_ptr<Call>& c) {
        std::lock_guard lock(mutex_);
        std::erase(inflight_, c);
        busy_ = !inflight_.empty();
    }
    /// Waits until every call in `calls` is ready, or the deadline passes.
    void waitReady(const std::vector<std::shared_ptr<Call>>& calls,
                   std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        done_.wait_until(lock, deadline, [&] {
            for (const auto& c : calls)
                if (!c->ready) return false;
            return true;
        });
    }
#endif

private:
#ifdef __EMSCRIPTEN__
    int nextId_ = 1;
    std::map<int, std::shared_ptr<Call>> pending_;
    std::vector<std::shared_ptr<Call>> inflight_;
#else
    void run() {
        for (;;) {
            std::shared_ptr<Call> c;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !queue_.empty(); });
                c = queue_.front();
                queue_.pop_front();
            }
            perform(c->url, *c);
            {
                std::lock_guard lock(mutex_);
                c->ready = true;
            }
            done_.notify_all();
        }
    }
    static void perform(const std::string& url, Call& c) {
        static const http::Perform transport = loadTransport();
        if (!transport) return; // no answer
        std::string answer;
        c.status = transport(url.c_str(), c.method.c_str(), c.path.c_str(), c.token.c_str(), c.body.c_str(),
                             &answer);
        if (c.status != 0) c.answer = std::move(answer);
    }
    /// The transport module, loaded with the first request (on this thread): next to the program (a build
    /// tree), in ../lib/torvane/modules from it (installed), else wherever the program's library path finds
    /// it. Without it (said on standard error once) no request has an answer, as without a network.
    static http::Perform loadTransport() {
        std::vector<std::string> places;
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            places.push_back((program.parent_path() / http::kModuleFile).string());
            places.push_back((program.parent_path() / "../lib/torvane/modules" / http::kModuleFile).string());
        }
        places.push_back(http::kModuleFile);
        std::string why;
        for (const std::string& place : places) {
            if (void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                if (void* f = dlsym(module, http::kPerformSymbol)) return reinterpret_cast<http::Perform>(f);
                dlclose(module);
            }
            if (const char* e = dlerror()) why = e;
        }
        std::fprintf(stderr, "The leaderboard client's HTTP module can't be loaded: %s\n", why.c_str());
        return nullptr;
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::shared_ptr<Call>> queue_;
    std::vector<std::shared_ptr<Call>> inflight_;
    std::atomic<bool> busy_{false};
    std::thread thread_;
#endif
};

Network& network() {
    static Network* n = new Network; // never destroyed: its thread may outlive main()
    return *n;
}

void deliver(const std::shared_ptr<Call>& c) {
    if (c->delivered) return;
    c->delivered = true;
    network().forget(c);
    Engine* e = Engine::currentOrNull();
    if (!e || e->generation() != c->generation) return; // the app run that asked has ended
    if (c->done) c->done(c->status, c->answer);
}

Task await(std::shared_ptr<Call> c) {
    while (!c->ready)
        co_await nextFrame();
    deliver(c);
}

std::string tokenKey(const std::string& url) {
    return std::string(kTokenKey) + " " + url;
}
std::string sentKey(const std::string& url) {
    return std::string(kSentKey) + " " + url;
}

/// A store from before tokens were kept by server holds one token and one sent round under the bare keys:
/// they came from the server the game was pointed at, so they become that server's.
void adoptUnnamedToken(const std::string& url) {
    if (url.empty() || !Settings::hasKey(kTokenKey)) return;
    if (!Settings::hasKey(tokenKey(url))) {
        Settings::setString(tokenKey(url), Settings::getString(kTokenKey));
        if (Settings::hasKey(kSentKey)) Settings::setString(sentKey(url), Settings::getString(kSentKey));
    }
    Settings::deleteKey(kTokenKey);
    Settings::deleteKey(kSentKey);
    Settings::flush();
}

/// The token `url` gave this player (empty: none).
std::string tokenFor(const std::string& url) {
    adoptUnnamedToken(url);
    return Settings::getString(tokenKey(url));
}

/// Starts a request; `done(status, body)` runs on the main thread in a later frame.
void request(std::string method, std::string path, std::string body,
             std::function<void(int, const std::string&)> done) {
    Engine* e = Engine::currentOrNull();
    if (!e) return;
    auto c = std::make_shared<Call>();
    c->method = std::move(method);
    c->path = std::move(path);
    c->body = std::move(body);
    c->url = currentUrl();
    c->token = tokenFor(c->url);
    c->done = std::move(done);
    c->generation = e->generation();
    network().start(c);
    tasks::run(await(c));
}

/// A text that is the same for the same round (not a secret): which round was last sent.
std::string roundKey(const std::string& record) {
    return std::to_string(std::hash<std::string>{}(record)) + ":" + std::to_string(record.size());
}

/// "YYYY-MM-DDTHH:MM:SSZ" (UTC) as seconds since the epoch; 0 when it isn't that.
std::time_t parseDate(const std::string& text) {
    std::tm t{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t);
    return end && *end == 0 ? timegm(&t) : 0;
}

/// Entries of the server's answer.
std::vector<Score> entries(const json& list) {
    std::vector<Score> out;
    if (!list.is_array()) return out;
    for (const auto& e : list) {
        if (!e.is_object()) continue;
        Score s;
        s.userId = e.value("name", "");
        s.value = e.value("score", std::int64_t{0});
        s.formattedValue = std::to_string(s.value);
        s.rank = e.value("rank", std::int64_t{0});
        s.date = parseDate(e.value("date", ""));
        out.push_back(std::move(s));
    }
    return out;
}

void forgetToken(const std::string& url) {
    Log::warning(
        "Leaderboard: the server doesn't know this player's token; signing in again registers the name");
    Settings::deleteKey(tokenKey(url));
    Settings::flush();
}

} // namespace

namespace server {

bool active() {
    return !currentUrl().empty();
}

std::string playerName() {
    std::string n = Settings::getString(kNameKey);
    return n.empty() ? config().playerName : n;
}

bool hasToken() {
    return !tokenFor(currentUrl()).empty();
}

void registerName(const std::string& name, std::function<void(bool, std::string)> done) {
    if (auto problem = playerNameProblem(name); !problem.empty()) {
        later([done, problem] { done(false, problem); });
        return;
    }
    request("POST", "/v1/players", json{{"name", name}}.dump(),
            [done, name, url = currentUrl()](int status, const std::string& body) {
                auto j = json::parse(body, nullptr, false);
                if (status == 201 && j.is_object() && j.contains("token") && j["token"].is_string()) {
                    Settings::setString(tokenKey(url), j["token"].get<std::string>());
                    Settings::setString(kNameKey, name);
                    Settings::flush();
                    done(true, "");
                    return;
                }
                if (status == 0) {
                    // The board is local until the server answers; the name is kept, so the next sign-in
                    // registers it.
                    Settings::setString(kNameKey, name);
                    Settings::flush();
                    done(false, kUnreachable);
                    return;
                }
                done(false, j.is_object() && j.contains("message") && j["message"].is_string()
                                ? j["message"].get<std::string>()
                                : "The server refused the name.");
            });
}

bool submitBest(const std::string& board) {
    auto best = rounds::best();
    if (!best || board.empty()) return false;
    const std::string key = roundKey(*best);
    const std::string url = currentUrl();
    if (Settings::getString(sentKey(url)) == key) return false;
    if (!hasToken()) {
        // Signed in while the server couldn't be reached: register the name first, then send.
        const std::string name = playerName();
        if (name.empty()) return false;
        registerName(name, [board](bool ok, std::string) {
            if (!ok || !submitBest(board)) loadBoard(board, nullptr);
        });
        return true;
    }
    request("POST", "/v1/boards/" + board + "/rounds", *best,
            [key, board, url](int status, const std::string& body) {
                auto j = json::parse(body, nullptr, false);
                if (status == 200 || status == 201) {
                    Settings::setString(sentKey(url), key);
                    Settings::flush();
                    Log::info("Leaderboard: the server accepted the best round");
                    loadBoard(board, nullptr); // the board as it stands with the round
                } else if (status == 409 || status == 422) {
                    Settings::setString(sentKey(url), key); // it will never be accepted; don't send it again
                    Settings::flush();
                    Log::warning("Leaderboard: the server refused the best round: " +
                                 (j.is_object()
                                      ? j.value("reason", j.value("message", std::string("no reason")))
                                      : std::string("no reason")));
                } else if (status == 401) {
                    forgetToken(url);
                } else {
                    Log::info("Leaderboard: the best round goes to the server at a later save (" +
                              (status ? "status " + std::to_string(status) : std::string("no answer")) + ")");
                }
                if (status != 200 && status != 201) loadBoard(board, nullptr);
            });
    return true;
}

void loadSummary(const std::string& board, std::function<void(std::optional<BoardView>)> done) {
    request("GET", "/v1/boards/" + board + "/summary?top=10&around=2&rounds=5", "",
            [done, url = currentUrl()](int status, const std::string& body) {
                auto j = json::parse(body, nullptr, false);
                if (status == 401) forgetToken(url);
                if (status != 200 || !j.is_object()) return done(std::nullopt);
                BoardView v;
                v.online = true;
                v.top = entries(j.value("top", json::array()));
                v.around = entries(j.value("around", json::array()));
                v.mine = entries(j.value("rounds", json::array()));
                if (j.contains("rank") && j["rank"].is_number_integer())
                    v.rank = j["rank"].get<std::int64_t>();
                if (j.contains("player") && j["player"].is_object()) v.name = j["player"].value("name", "");
                done(v);
            });
}

} // namespace server

void configureServer(std::string url, std::string playerName) {
    config().url = withoutTrailingSlashes(std::move(url));
    config().playerName = std::move(playerName);
}

std::string serverUrl() {
    return currentUrl();
}

bool serverSupported() {
    return true;
}

std::string serverUrlProblem(const std::string& url) {
    if (url.empty()) return {};
    if (url.size() > 200) return "The address is longer than 200 characters.";
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f) return "The address can't hold spaces or such characters.";
    std::string_view rest = url;
    if (rest.starts_with("http://"))
        rest.remove_prefix(7);
    else if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    else
        return "The address starts with http:// or https://.";
    const std::string_view host = rest.substr(0, rest.find_first_of(":/"));
    if (host.empty()) return "The address has no host name.";
    if (const auto colon = rest.find(':'); colon != std::string_view::npos && colon == host.size()) {
        const std::string_view port = rest.substr(colon + 1, rest.find('/', colon) - colon - 1);
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stoi(std::string(port)) == 0 || std::stoi(std::string(port)) > 65535)
            return "The port is a number from 1 to 65535.";
    }
    return {};
}

bool setServer(const std::string& typed) {
    if (!serverUrlProblem(typed).empty()) return false;
    const std::string url = withoutTrailingSlashes(typed);
    if (url.empty())
        Settings::deleteKey(kServerKey);
    else
        Settings::setString(kServerKey, url);
    Settings::flush();
    config().url.clear(); // the command line's server gives way for the rest of the run
    return true;
}

bool hasServer() {
    return server::active();
}

bool needsPlayerName() {
    return server::active() && !server::hasToken() && server::playerName().empty();
}

std::string playerNameProblem(const std::string& name) {
    if (name.empty()) return "Type a name.";
    std::size_t length = 0;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return "The name has a character that can't be shown.";
        if (c == '<' || c == '>') return "The name can't hold < or >.";
        if ((c & 0xC0) != 0x80) ++length;
    }
    if (length > 24) return "The name is longer than 24 characters.";
    if (name.front() == ' ' || name.back() == ' ') return "The name can't start or end with a space.";
    return {};
}

void registerPlayer(const std::string& name, std::function<void(bool, std::string)> done) {
    server::registerName(name, [done = std::move(done)](bool ok, std::string message) {
        // Unreachable: signed in to the local board; the name is registered at a later sign-in.
        const bool offline = !ok && message == kUnreachable;
        if (ok || offline) detail::setAuthenticated(true);
        if (done) done(ok || offline, ok ? std::string() : std::move(message));
    });
}

void settle(double seconds) {
#ifdef __EMSCRIPTEN__
    // The page's answers come from the browser's event loop, which can't run while this waits: the
    // completions that came are delivered, the others in a later frame.
    (void)seconds;
    for (const auto& c : network().inflight())
        if (c->ready) deliver(c);
#else
    if (!network().busy()) return;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < deadline) {
        auto calls = network().inflight();
        if (calls.empty()) return;
        network().waitReady(calls, deadline);
        for (const auto& c : calls)
            if (c->ready) deliver(c);
    }
#endif
}

} // namespace tv::social

#ifdef __EMSCRIPTEN__
/// Called by the page's fetch (torvane_fetch_start) with the answer to request `id`.
extern "C" EMSCRIPTEN_KEEPALIVE void torvane_fetch_done(int id, int status, const char* text) {
    tv::social::network().finished(id, status, text);
}
#endif
