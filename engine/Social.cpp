// The desktop's leaderboards: the local board keeps the player's best scores with their dates in an
// SQLite file in the data folder, and with a server the board is the server's (SocialServer.cpp);
// completions are delivered in a later frame by the task scheduler.
#include "platform/social.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/SocialServer.h"
#include "engine/SqliteFile.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace tv::social {

namespace {

constexpr const char* kFileName = "leaderboard.db";

struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }
    void close() {
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }
};

/// What lasts for one app run (one engine): the sign-in, the screen, and the leaderboard kept in memory
/// when there is no data folder.
struct RunState {
    bool authenticated = false;
    int shows = 0;
    std::function<void(const std::string&)> screen;
    std::unique_ptr<Connection> memory;
    /// What has failed, logged once, and not worked since ("open", "write a score", "read the scores"):
    /// later failures of it stay quiet. Reads that work say nothing about writes, so each has its own.
    std::set<std::string> failing;
    std::optional<BoardView> lastBoard;
};

RunState& run() {
    return perEngineState<RunState>();
}

std::string& idOverride() {
    static std::string id;
    return id;
}

using sqlite::isDamage;
using sqlite::Statement;

bool prepareSchema(sqlite3* db) {
    // `bests` holds each best score a player reached (above 0) with its date; the older `scores` table
    // (one row per login name) is read once into it.
    const char* sql =
        "CREATE TABLE IF NOT EXISTS scores ("
        " board TEXT NOT NULL, user TEXT NOT NULL, value INTEGER NOT NULL, date INTEGER NOT NULL,"
        " PRIMARY KEY (board, user));"
        "CREATE TABLE IF NOT EXISTS bests ("
        " board TEXT NOT NULL, value INTEGER NOT NULL, date INTEGER NOT NULL, PRIMARY KEY (board, value));"
        "INSERT OR IGNORE INTO bests (board, value, date) SELECT board, value, date FROM scores WHERE value "
        "> 0;"
        "DELETE FROM scores";
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string whereText() {
    const auto& folder = AppInfo::dataFolder();
    return folder.empty() ? std::string("memory") : (folder / kFileName).string();
}

/// One line when something starts failing (a read-only folder, a full disk), not one per attempt; the
/// next failure after it works again is logged anew.
void logFailure(const char* what, sqlite3* db) {
    if (!run().failing.insert(what).second) return;
    Log::error(std::string("Leaderboard: could not ") + what + " (" + whereText() +
               "): " + (db ? sqlite3_errmsg(db) : "out of memory") +
               "; further failures are not logged until it works again");
}

void noteSuccess(const char* what) {
    if (run().failing.erase(what) == 0) return;
    Log::info(std::string("Leaderboard: could ") + what + " again (" + whereText() + ")");
}

/// Opens the leaderboard file in `c` (made private when new) with its table ready. Returns an SQLite
/// result code; for a damaged file (not a database, or failing its check) `damage` says what is wrong.
int openFile(const std::filesystem::path& file, Connection& c, std::string& damage) {
    int rc = sqlite::openStoreFile(file, c.db);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite::integrityCheck(c.db, damage);
    if (rc == SQLITE_OK && !prepareSchema(c.db)) rc = sqlite3_extended_errcode(c.db);
    if (rc != SQLITE_OK && damage.empty()) damage = sqlite3_errmsg(c.db);
    return rc;
}

/// Runs `fn` on the leaderboard database: the file in the data folder (opened for this call only, so
/// every change is on disk when it returns), or the run's memory database when there is no data folder.
template <class Fn> bool withDatabase(const char* what, Fn&& fn) {
    const auto& folder = AppInfo::dataFolder();
    if (folder.empty()) {
        auto& state = run();
        if (!state.memory) {
            auto c = std::make_unique<Connection>();
            if (sqlite3_open_v2(":memory:", &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
                    SQLITE_OK ||
                !prepareSchema(c->db)) {
                logFailure("open", c->db);
                return false;
            }
            state.memory = std::move(c);
        }
        noteSuccess("open");
        const bool ok = fn(state.memory->db);
        if (ok) noteSuccess(what);
        return ok;
    }
    const std::filesystem::path file = folder / kFileName;
    std::string damage;
    Connection c;
    if (int rc = openFile(file, c, damage); rc != SQLITE_OK) {
        if (!isDamage(rc)) {
            logFailure("open", c.db);
            return false;
        }
        // A damaged board would fail every report from now on: its bytes go aside and a new board starts,
        // as the settings store does.
        c.close();
        std::filesystem::path movedTo;
        if (std::string err = files::moveAside(file, movedTo); !err.empty()) {
            if (run().failing.insert("open").second)
                Log::error("Leaderboard: " + file.string() + " is damaged (" + damage +
                           ") and could not be moved aside (" + err +
                           "); further failures are not logged until it works again");
            return false;
        }
        Log::error("Leaderboard: " + file.string() + " was damaged (" + damage + "); moved it to " +
                   movedTo.string() + " and started a new leaderboard");
        if (openFile(file, c, damage) != SQLITE_OK) {
            logFailure("open", c.db);
            return false;
        }
    }
    noteSuccess("open");
    const bool ok = fn(c.db);
    if (ok) noteSuccess(what);
    return ok;
}

/// Keeps `value` as the player's new best when it beats the bests kept (a save reports the best score
/// again and again: the first report of each best keeps its date); 0, a save before any round, is none.
bool storeBest(const std::string& board, std::int64_t value, std::time_t date) {
    if (value <= 0) return true;
    return withDatabase("write a score", [&](sqlite3* db) {
        Statement st(db, "INSERT OR IGNORE INTO bests (board, value, date) SELECT ?1, ?2, ?3"
                         " WHERE ?2 > (SELECT COALESCE(MAX(value), 0) FROM bests WHERE board = ?1)");
        if (!st.ok()) {
            logFailure("write a score", db);
            return false;
        }
        sqlite3_bind_text(st.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st.get(), 2, value);
        sqlite3_bind_int64(st.get(), 3, static_cast<sqlite3_int64>(date));
        if (sqlite3_step(st.get()) != SQLITE_DONE) {
            logFailure("write a score", db);
            return false;
        }
        return true;
    });
}

Task deliver(std::function<void()> fn) {
    co_await nextFrame();
    fn();
}

/// The board as the local board has it.
BoardView localBoard(const std::string& board) {
    BoardView v;
    v.signedIn = run().authenticated;
    v.name = LocalUser::id();
    v.mine = scoresNow(board);
    return v;
}

/// Loads the board from the server when it answers, else the local one; remembers it as the last.
void loadView(const std::string& board, std::function<void(BoardView)> done) {
    if (server::active() && run().authenticated && server::hasToken()) {
        server::loadSummary(board, [board, done = std::move(done)](std::optional<BoardView> online) {
            BoardView v = online ? *online : localBoard(board);
            v.signedIn = run().authenticated;
            if (v.name.empty()) v.name = LocalUser::id();
            run().lastBoard = v;
            if (done) done(std::move(v));
        });
        return;
    }
    BoardView v = localBoard(board);
    later([v = std::move(v), done = std::move(done)]() mutable {
        run().lastBoard = v;
        if (done) done(std::move(v));
    });
}

} // namespace

/// Runs `fn` on the main thread in a later frame; dropped (logged) when no engine runs.
void later(std::function<void()> fn) {
    if (!Engine::currentOrNull()) {
        Log::warning("Leaderboard: no engine runs; a completion was dropped");
        return;
    }
    tasks::run(deliver(std::move(fn)));
}

void detail::setAuthenticated(bool on) {
    run().authenticated = on;
}

std::string Score::dateText() const {
    std::tm local{};
    localtime_r(&date, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

bool LocalUser::authenticated() {
    return run().authenticated;
}

std::string LocalUser::id() {
    if (!idOverride().empty()) return idOverride();
    if (server::active())
        if (std::string name = server::playerName(); !name.empty()) return name;
    const char* user = std::getenv("USER");
    return (user && *user) ? std::string(user) : std::string("Player");
}

void LocalUser::setId(std::string id) {
    idOverride() = std::move(id);
}

void LocalUser::authenticate(std::function<void(bool)> done) {
    if (server::active() && !server::hasToken()) {
        const std::string name = server::playerName();
        if (name.empty()) {
            // The game asks the player for a name (needsPlayerName) and registers it.
            later([done = std::move(done)] {
                if (done) done(false);
            });
            return;
        }
        registerPlayer(name, [done = std::move(done)](bool ok, std::string) {
            if (done) done(ok);
        });
        return;
    }
    later([done = std::move(done)] {
        run().authenticated = true;
        if (done) done(true);
    });
}

void reportScore(std::int64_t score, const std::string& board, std::function<void(bool)> done) {
    bool ok = false;
    if (!run().authenticated)
        Log::info("Leaderboard: a score was not reported: the local user is not signed in");
    else if (board.empty())
        Log::warning("Leaderboard: a score was not reported: no leaderboard id");
    else
        ok = storeBest(board, score, std::time(nullptr));
    // The board as it stands after the report: the server's once it has taken the round (it reloads then),
    // else the local one.
    if (ok && !(server::active() && server::submitBest(board))) loadView(board, nullptr);
    later([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

std::vector<Score> scoresNow(const std::string& board) {
    std::vector<Score> out;
    withDatabase("read the scores", [&](sqlite3* db) {
        Statement st(db, "SELECT ?2, value, date FROM bests WHERE board = ?1 ORDER BY value DESC, date ASC");
        if (!st.ok()) {
            logFailure("read the scores", db);
            return false;
        }
        const std::string user = LocalUser::id();
        sqlite3_bind_text(st.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 2, user.c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            Score s;
            auto* user = sqlite3_column_text(st.get(), 0);
            s.userId = user ? reinterpret_cast<const char*>(user) : "";
            s.value = sqlite3_column_int64(st.get(), 1);
            s.formattedValue = std::to_string(s.value);
            s.date = static_cast<std::time_t>(sqlite3_column_int64(st.get(), 2));
            out.push_back(std::move(s));
        }
        if (rc != SQLITE_DONE) {
            logFailure("read the scores", db);
            out.clear();
            return false;
        }
        return true;
    });
    return out;
}

void loadScores(const std::string& board, std::function<void(std::vector<Score>)> done) {
    loadView(board, [done = std::move(done)](BoardView v) {
        if (done) done(v.online ? std::move(v.top) : std::move(v.mine));
    });
}

void loadBoard(const std::string& board, std::function<void(BoardView)> done) {
    loadView(board, std::move(done));
}

std::optional<BoardView> lastBoard() {
    return run().lastBoard;
}

void showLeaderboardUI(const std::string& board) {
    auto& state = run();
    ++state.shows;
    if (state.screen) {
        auto show = state.screen; // the screen may replace itself while it opens
        show(board);
    } else {
        Log::info("Leaderboard: no leaderboard screen to show " + board);
    }
}

void setLeaderboardScreen(std::function<void(const std::string&)> show) {
    run().screen = std::move(show);
}

int leaderboardShowCount() {
    return run().shows;
}

} // namespace tv::social
