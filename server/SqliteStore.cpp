// The embedded store: one SQLite file in WAL mode, every change one transaction synced to disk.
#include <algorithm>
#include <mutex>
#include <sqlite3.h>

#include "server/Store.h"

namespace torvane::server {

namespace {

// Keeps the leaderboard's players, rounds and best scores in one SQLite file, and picks the store
// that fits a database string. All calls share one connection, and each public method holds the
// mutex from its first statement to its last row, so they run one at a time within the process.
// Statement wraps a prepared query: bind the parameters, step through the rows, read the columns,
// and any SQLite error becomes a StoreError. Adding a round touches two tables, so it runs in an
// explicit transaction.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS players (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS rounds (
  id INTEGER PRIMARY KEY, board TEXT NOT NULL, player_id INTEGER NOT NULL REFERENCES players (id),
  record_hash TEXT NOT NULL UNIQUE, score INTEGER NOT NULL, diamonds INTEGER NOT NULL,
  frames INTEGER NOT NULL, created INTEGER NOT NULL, record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS rounds_of_player ON rounds (player_id, board, score DESC, created DESC);
CREATE TABLE IF NOT EXISTS bests (
  board TEXT NOT NULL, player_id INTEGER NOT NULL REFERENCES players (id), score INTEGER NOT NULL,
  created INTEGER NOT NULL, PRIMARY KEY (board, player_id));
CREATE INDEX IF NOT EXISTS bests_in_order ON bests (board, score DESC, created, player_id);
)";

// Owns one prepared statement and finalizes it at the end of its scope. Used as a temporary, as in
// the inserts below, it is gone by the end of the full expression.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // On failure SQLite leaves stmt_ null, so there is nothing to finalize although the
        // destructor won't run.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are counted from 1, columns from 0. Returning the statement allows the calls to
    // be chained.
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string needn't outlive the call.
        check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    /// True while there is a row.
    bool step() {
        // Anything but a row or the normal end is an error, including a lock that another process
        // held beyond the busy timeout.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail();
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const {
        const auto* p = sqlite3_column_text(stmt_, col);
        // The byte count is asked for after the text, because fetching the text may convert the
        // value and change its size. An SQL NULL gives an empty string.
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail();
    }
    // The message is that of the latest failed call on the connection, so it has to be read before
    // another call is made on it; the store's mutex keeps other threads away meanwhile.
    [[noreturn]] void fail() { throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_)); }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteStore final : public Store {
public:
    explicit SqliteStore(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails; it holds the message and
            // must still be closed. It is null only when there was no memory for it.
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close_v2(db_);
            throw StoreError("can't open " + file + ": " + why);
        }
        // Set first, so that the statements below also wait up to five seconds for another
        // process's lock instead of failing at once.
        sqlite3_busy_timeout(db_, 5000);
        // WAL lets readers run beside the writer; FULL syncs every commit, so an acknowledged round
        // survives a crash of the process or the machine.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        // SQLite ignores the REFERENCES clauses unless this is turned on, and the setting belongs
        // to the connection, not to the file.
        exec("PRAGMA foreign_keys = ON");
        exec(kSchema);
    }
    ~SqliteStore() override { sqlite3_close_v2(db_); }

    std::int64_t createPlayer(const std::string& name, const std::string& tokenHash,
                              std::int64_t date) override {
        // Held past the insert because the last row id belongs to the connection: another thread's
        // insert in between would change it.
        std::lock_guard lock(mutex_);
        Statement(db_, "INSERT INTO players (name, token_hash, created) VALUES (?1, ?2, ?3)")
            .bind(1, name)
            .bind(2, tokenHash)
            .bind(3, date)
            .step();
        // The id column is an INTEGER PRIMARY KEY, which in SQLite is the row id itself.
        return sqlite3_last_insert_rowid(db_);
    }

    // Gives nothing for an unknown hash. The column is UNIQUE, so one step is enough.
    std::optional<Player> playerByToken(const std::string& tokenHash) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "SELECT id, name FROM players WHERE token_hash = ?1");
        st.bind(1, tokenHash);
        if (!st.step()) return std::nullopt;
        return Player{st.integer(0), st.text(1)};
    }

    AddResult addRound(const NewRound& r) override {
        std::lock_guard lock(mutex_);
        // IMMEDIATE takes the write lock at the start, so no other process can add the same round
        // between the check and the insert. A plain BEGIN would start as a reader, and its later
        // change to a writer can fail as busy. It stands before the try because there is nothing
        // to roll back if it fails.
        exec("BEGIN IMMEDIATE");
        try {
            Statement seen(db_, "SELECT player_id FROM rounds WHERE record_hash = ?1");
            seen.bind(1, r.recordHash);
            if (seen.step()) {
                // A known hash stores nothing and leaves the best score alone; the answer just
                // tells a player's own repeat from a round that belongs to someone else.
                const bool mine = seen.integer(0) == r.playerId;
                exec("COMMIT");
                return mine ? AddResult::AlreadyYours : AddResult::OtherPlayers;
            }
            Statement(
                db_,
                "INSERT INTO rounds (board, player_id, record_hash, score, diamonds, frames, created, record)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                .bind(1, r.board)
                .bind(2, r.playerId)
                .bind(3, r.recordHash)
                .bind(4, r.score)
                .bind(5, r.diamonds)
                .bind(6, r.frames)
                .bind(7, r.date)
                .bind(8, r.record)
                .step();
            // The first round on a board inserts the best; later ones change it only with a
            // strictly higher score. After 300 at date 5, a second 300 at date 9 leaves the row
            // alone, and 310 at date 12 sets both score and date.
            Statement(db_, "INSERT INTO bests (board, player_id, score, created) VALUES (?1, ?2, ?3, ?4)"
                           " ON CONFLICT (board, player_id) DO UPDATE SET score = excluded.score,"
                           " created = excluded.created WHERE excluded.score > bests.score")
                .bind(1, r.board)
                .bind(2, r.playerId)
                .bind(3, r.score)
                .bind(4, r.date)
                .step();
            exec("COMMIT");
            return AddResult::Added;
        } catch (...) {
            // Called directly and not through exec(), which would throw if the rollback failed, as
            // it does when SQLite has already rolled back by itself, and so hide the first error.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::vector<Entry> top(const std::string& board, int n) override {
        std::lock_guard lock(mutex_);
        // The subquery counts strictly higher scores, so ties share a rank and the next rank is
        // skipped: 70, 70, 60 get 1, 1, 3. The row order is finer than the rank, with the earlier
        // date and then the lower id first.
        Statement st(db_, "SELECT b.player_id, p.name, b.score, b.created,"
                          " (SELECT COUNT(*) FROM bests o WHERE o.board = b.board AND o.score > b.score) + 1"
                          " FROM bests b JOIN players p ON p.id = b.player_id WHERE b.board = ?1"
                          " ORDER BY b.score DESC, b.created, b.player_id LIMIT ?2");
        st.bind(1, board).bind(2, static_cast<std::int64_t>(n));
        return entries(st);
    }

    std::vector<Entry> around(const std::string& board, std::int64_t playerId, int n) override {
        std::lock_guard lock(mutex_);
        Statement me(db_, "SELECT score, created FROM bests WHERE board = ?1 AND player_id = ?2");
        me.bind(1, board).bind(2, playerId);
        // No best on this board means there is no place to look around, so the list is empty.
        if (!me.step()) return {};
        const std::int64_t score = me.integer(0), created = me.integer(1);
        const char* columns =
            "SELECT b.player_id, p.name, b.score, b.created,"
            " (SELECT COUNT(*) FROM bests o WHERE o.board = b.board AND o.score > b.score) + 1"
            " FROM bests b JOIN players p ON p.id = b.player_id WHERE b.board = ?1 AND ";
        // Selects what sorts before the player. For a score of 50 at date 100 and id 7, the rows
        // (50, 90, 9) and (50, 100, 5) are above, while (50, 100, 9) is below. The joined SQL text
        // is a temporary, which is enough because it is compiled within this expression.
        Statement above(
            db_,
            (std::string(columns) +
             "(b.score > ?2 OR (b.score = ?2 AND (b.created < ?3 OR (b.created = ?3 AND b.player_id < ?4))))"
             " ORDER BY b.score, b.created DESC, b.player_id DESC LIMIT ?5")
                .c_str());
        above.bind(1, board)
            .bind(2, score)
            .bind(3, created)
            .bind(4, playerId)
            .bind(5, static_cast<std::int64_t>(n));
        std::vector<Entry> out = entries(above);
        // Fetched nearest first so that the limit drops the farthest entries, then turned round to
        // best first.
        std::reverse(out.begin(), out.end());
        Statement self(db_, (std::string(columns) + "b.player_id = ?2").c_str());
        self.bind(1, board).bind(2, playerId);
        for (auto& e : entries(self))
            out.push_back(e);
        // The mirror image of the condition above. Both compare strictly, so the player's own row
        // is in neither and comes from the query between them. A change to the tie order has to be
        // made in both, and in top().
        Statement below(
            db_,
            (std::string(columns) +
             "(b.score < ?2 OR (b.score = ?2 AND (b.created > ?3 OR (b.created = ?3 AND b.player_id > ?4))))"
             " ORDER BY b.score DESC, b.created, b.player_id LIMIT ?5")
                .c_str());
        below.bind(1, board)
            .bind(2, score)
            .bind(3, created)
            .bind(4, playerId)
            .bind(5, static_cast<std::int64_t>(n));
        for (auto& e : entries(below))
            out.push_back(e);
        return out;
    }

    // Lists a player's stored rounds on a board, not just the best one; equal scores come newest
    // first, unlike on the board itself.
    std::vector<Round> rounds(const std::string& board, std::int64_t playerId, int n) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "SELECT score, diamonds, created FROM rounds WHERE board = ?1 AND player_id = ?2"
                          " ORDER BY score DESC, created DESC LIMIT ?3");
        st.bind(1, board).bind(2, playerId).bind(3, static_cast<std::int64_t>(n));
        std::vector<Round> out;
        while (st.step())
            out.push_back(Round{st.integer(0), st.integer(1), st.integer(2)});
        return out;
    }

private:
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string why = error ? error : sqlite3_errmsg(db_);
            // The message was allocated by SQLite and is freed by it, after being copied; freeing
            // null does nothing.
            sqlite3_free(error);
            throw StoreError("SQLite: " + why);
        }
    }
    // Runs the bound statement to its end. The columns must be selected as id, name, score, date,
    // rank, since the rank is read from column 4 and placed first.
    static std::vector<Entry> entries(Statement& st) {
        std::vector<Entry> out;
        while (st.step())
            out.push_back(Entry{st.integer(4), st.integer(0), st.text(1), st.integer(2), st.integer(3)});
        return out;
    }

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

} // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& file) {
    return std::make_unique<SqliteStore>(file);
}

// The prefix decides, and its case matters; anything else is taken as the name of an SQLite file.
// The number of connections has no effect there, as that store uses one.
std::unique_ptr<Store> openStore(const std::string& db, int connections) {
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0)
        return openPostgresStore(db, connections);
    return openSqliteStore(db);
}

} // namespace torvane::server
