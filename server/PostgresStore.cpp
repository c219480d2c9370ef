// The shared store: PostgreSQL through libpq, a small pool of connections, every statement with bound
// parameters. Any number of servers can share one database.
#include <algorithm>
#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>

#include "server/Store.h"

namespace torvane::server {

namespace {

// Keeps players, rounds and each player's best score per board in PostgreSQL tables and answers
// the leaderboard's queries from them. A call takes a Lease on an idle connection, waiting while
// there is none, sends its statements through Connection::run and reads the rows through Result
// before the Lease hands the connection back. The mutex and condition variable guard just the list
// of idle connections, so calls on different connections run side by side. The constructor opens
// the whole pool and creates the schema before the store can be used.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS players (
  id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL UNIQUE, created BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS rounds (
  id BIGSERIAL PRIMARY KEY, board TEXT NOT NULL, player_id BIGINT NOT NULL REFERENCES players (id),
  record_hash TEXT NOT NULL UNIQUE, score BIGINT NOT NULL, diamonds BIGINT NOT NULL,
  frames BIGINT NOT NULL, created BIGINT NOT NULL, record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS rounds_of_player ON rounds (player_id, board, score DESC, created DESC);
CREATE TABLE IF NOT EXISTS bests (
  board TEXT NOT NULL, player_id BIGINT NOT NULL REFERENCES players (id), score BIGINT NOT NULL,
  created BIGINT NOT NULL, PRIMARY KEY (board, player_id));
CREATE INDEX IF NOT EXISTS bests_in_order ON bests (board, score DESC, created, player_id);
)";

// Ends in AND so that a query can append its own condition; the board is $1 throughout. The rank
// is one more than the number of strictly higher scores on the board, so equal scores share a
// rank: 90, 80, 80, 70 get 1, 2, 2, 4.
const char* const kEntryColumns =
    "SELECT b.player_id, p.name, b.score, b.created,"
    " (SELECT COUNT(*) FROM bests o WHERE o.board = b.board AND o.score > b.score) + 1"
    " FROM bests b JOIN players p ON p.id = b.player_id WHERE b.board = $1 AND ";

// Owns one PGresult and clears it once. A copy would clear it a second time, so copying is
// deleted; run() can still return one because the temporary is built in place.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    int rows() const { return PQntuples(r_); }
    std::string text(int row, int col) const { return PQgetvalue(r_, row, col); }
    // Values arrive as text and are parsed here. An SQL NULL would read as an empty string, which
    // stoll refuses with an exception; the columns read this way are NOT NULL or a count.
    std::int64_t integer(int row, int col) const { return std::stoll(PQgetvalue(r_, row, col)); }

private:
    PGresult* r_;
};

class Connection {
public:
    explicit Connection(const std::string& url) : c_(PQconnectdb(url.c_str())) {
        if (PQstatus(c_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it.
            std::string why = PQerrorMessage(c_);
            PQfinish(c_);
            c_ = nullptr;
            throw StoreError("PostgreSQL: can't connect: " + why);
        }
    }
    ~Connection() {
        if (c_) PQfinish(c_);
    }
    /// Runs one statement with its parameters bound as text.
    Result run(const std::string& sql, const std::vector<std::string>& params = {}) {
        std::vector<const char*> values;
        for (const auto& p : params)
            values.push_back(p.c_str());
        // The null type array lets the server infer each parameter's type from its place in the
        // statement, and the final 0 asks for text results, which Result::integer relies on. The
        // pointers in values borrow from params, which outlives this call.
        PGresult* r = PQexecParams(c_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                   nullptr, nullptr, 0);
        const auto status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string why = PQresultErrorMessage(r);
            PQclear(r);
            // A lost connection is reopened for whoever leases it next. The failed statement is
            // not repeated: its caller still gets the StoreError.
            if (PQstatus(c_) != CONNECTION_OK) PQreset(c_);
            throw StoreError("PostgreSQL: " + why);
        }
        return Result(r);
    }
    // PQexec takes several statements separated by semicolons, which PQexecParams does not, but
    // returns the result of the last one alone. Just PGRES_COMMAND_OK passes, so a script has to
    // end with a statement that returns no rows.
    void script(const char* sql) {
        PGresult* r = PQexec(c_, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        std::string why = ok ? "" : PQresultErrorMessage(r);
        PQclear(r);
        if (!ok) throw StoreError("PostgreSQL: " + why);
    }

private:
    PGconn* c_;
};

// Depends on the column order of kEntryColumns: the rank is selected last (column 4) but comes
// first in Entry.
std::vector<Entry> entries(const Result& r) {
    std::vector<Entry> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(
            Entry{r.integer(i, 4), r.integer(i, 0), r.text(i, 1), r.integer(i, 2), r.integer(i, 3)});
    return out;
}

std::string num(std::int64_t v) {
    return std::to_string(v);
}

class PostgresStore final : public Store {
public:
    PostgresStore(const std::string& url, int connections) {
        // At least one connection, whatever was asked for: front() below needs it, and a Lease on
        // an empty pool would wait forever.
        for (int i = 0; i < std::max(1, connections); ++i)
            idle_.push_back(std::make_unique<Connection>(url));
        // Servers starting together on one database: the schema is made under a lock.
        auto& c = *idle_.front();
        // The advisory lock lasts until the transaction ends, so a second server waits here until
        // the first has committed its tables. The SET also hides the notices about tables that
        // already exist, and must stay last: a script ending in the SELECT would return rows and
        // count as failed.
        c.script("BEGIN; SELECT pg_advisory_xact_lock(7261535); SET LOCAL client_min_messages = warning;");
        try {
            c.script(kSchema);
            c.script("COMMIT");
        } catch (...) {
            // An error from the rollback is swallowed so that the throw below passes on the one
            // that stopped the schema.
            try {
                c.script("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
    }

    std::int64_t createPlayer(const std::string& name, const std::string& tokenHash,
                              std::int64_t date) override {
        Lease c(*this);
        // RETURNING hands back the new id with the insert itself. A token hash that is already
        // stored violates UNIQUE and ends in a StoreError.
        auto r = c->run("INSERT INTO players (name, token_hash, created) VALUES ($1, $2, $3) RETURNING id",
                        {name, tokenHash, num(date)});
        return r.integer(0, 0);
    }

    std::optional<Player> playerByToken(const std::string& tokenHash) override {
        Lease c(*this);
        auto r = c->run("SELECT id, name FROM players WHERE token_hash = $1", {tokenHash});
        if (r.rows() == 0) return std::nullopt;
        return Player{r.integer(0, 0), r.text(0, 1)};
    }

    // Stores a round and updates the player's best in one transaction, so that neither is seen
    // without the other. The same Lease serves every statement, because a transaction belongs to
    // its connection.
    AddResult addRound(const NewRound& n) override {
        Lease c(*this);
        c->run("BEGIN");
        try {
            // The UNIQUE record_hash decides between servers sending the same round: the later
            // insert waits for the earlier transaction, then returns no row if that one committed.
            // A separate check before the insert would leave a gap between the two.
            auto added =
                c->run("INSERT INTO rounds (board, player_id, record_hash, score, diamonds, frames, created,"
                       " record) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"
                       " ON CONFLICT (record_hash) DO NOTHING RETURNING id",
                       {n.board, num(n.playerId), n.recordHash, num(n.score), num(n.diamonds), num(n.frames),
                        num(n.date), n.record});
            if (added.rows() == 0) {
                auto owner = c->run("SELECT player_id FROM rounds WHERE record_hash = $1", {n.recordHash});
                c->run("COMMIT");
                return owner.rows() > 0 && owner.integer(0, 0) == n.playerId ? AddResult::AlreadyYours
                                                                             : AddResult::OtherPlayers;
            }
            // Only a strictly higher score replaces the best. With a best of 500 from date 10,
            // another 500 at date 20 changes nothing, so the player keeps the earlier date that
            // wins ties; 600 at date 30 replaces both score and date.
            c->run("INSERT INTO bests (board, player_id, score, created) VALUES ($1, $2, $3, $4)"
                   " ON CONFLICT (board, player_id) DO UPDATE SET score = excluded.score,"
                   " created = excluded.created WHERE excluded.score > bests.score",
                   {n.board, num(n.playerId), num(n.score), num(n.date)});
            c->run("COMMIT");
            return AddResult::Added;
        } catch (...) {
            try {
                c->run("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
    }

    // Equal scores are listed by earlier date, then by lower player id, so the order is total and
    // the same on each request.
    std::vector<Entry> top(const std::string& board, int n) override {
        Lease c(*this);
        return entries(
            c->run(std::string(kEntryColumns) + "TRUE ORDER BY b.score DESC, b.created, b.player_id LIMIT $2",
                   {board, num(n)}));
    }

    // Returns up to n entries on each side of the player, so at most 2n + 1, best first; empty
    // when the player has no best on this board.
    std::vector<Entry> around(const std::string& board, std::int64_t playerId, int n) override {
        Lease c(*this);
        auto me = c->run("SELECT score, created FROM bests WHERE board = $1 AND player_id = $2",
                         {board, num(playerId)});
        if (me.rows() == 0) return {};
        // Kept as text because both go straight back as parameters.
        const std::string score = me.text(0, 0), created = me.text(0, 1);
        auto above =
            entries(c->run(std::string(kEntryColumns) +
                               "(b.score > $2 OR (b.score = $2 AND (b.created < $3 OR (b.created = $3 AND"
                               " b.player_id < $4)))) ORDER BY b.score, b.created DESC, b.player_id DESC"
                               " LIMIT $5",
                           {board, score, created, num(playerId), num(n)}));
        // The query walks upwards from the player so that LIMIT keeps the nearest entries. For a
        // score of 50 below 60, 70 and 80 with n = 2 it yields 60, 70, which is turned round to
        // 70, 60 before the player's own entry follows.
        std::reverse(above.begin(), above.end());
        for (auto& e :
             entries(c->run(std::string(kEntryColumns) + "b.player_id = $2", {board, num(playerId)})))
            above.push_back(e);
        for (auto& e :
             entries(c->run(std::string(kEntryColumns) +
                                "(b.score < $2 OR (b.score = $2 AND (b.created > $3 OR (b.created = $3 AND"
                                " b.player_id > $4)))) ORDER BY b.score DESC, b.created, b.player_id"
                                " LIMIT $5",
                            {board, score, created, num(playerId), num(n)})))
            above.push_back(e);
        return above;
    }

    std::vector<Round> rounds(const std::string& board, std::int64_t playerId, int n) override {
        Lease c(*this);
        auto r = c->run("SELECT score, diamonds, created FROM rounds WHERE board = $1 AND player_id = $2"
                        " ORDER BY score DESC, created DESC LIMIT $3",
                        {board, num(playerId), num(n)});
        std::vector<Round> out;
        for (int i = 0; i < r.rows(); ++i)
            out.push_back(Round{r.integer(i, 0), r.integer(i, 1), r.integer(i, 2)});
        return out;
    }

private:
    /// A connection taken from the pool for one call.
    class Lease {
    public:
        // Blocks until a connection is idle. A method that took a second Lease while holding its
        // first could wait forever on a pool of one.
        explicit Lease(PostgresStore& s) : s_(s) {
            std::unique_lock lock(s_.mutex_);
            s_.available_.wait(lock, [&] { return !s_.idle_.empty(); });
            c_ = std::move(s_.idle_.back());
            s_.idle_.pop_back();
        }
        // Runs on exceptions too, so a failed call still returns its connection and wakes one
        // waiter.
        ~Lease() {
            std::lock_guard lock(s_.mutex_);
            s_.idle_.push_back(std::move(c_));
            s_.available_.notify_one();
        }
        Connection* operator->() { return c_.get(); }

    private:
        PostgresStore& s_;
        std::unique_ptr<Connection> c_;
    };

    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

} // namespace

// Throws StoreError if any connection of the pool can't be opened or the schema can't be made.
std::unique_ptr<Store> openPostgresStore(const std::string& url, int connections) {
    return std::make_unique<PostgresStore>(url, connections);
}

} // namespace torvane::server
