// Where the leaderboard keeps its players and rounds: one small interface, with SQLite (one file, WAL)
// and PostgreSQL behind it. Every method may be called from any thread; a store that can't reach its
// database throws StoreError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::server {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Player {
    std::int64_t id = 0;
    std::string name;
};

/// A player's best on a board, with its rank (1 for the best; equal scores share a rank).
struct Entry {
    std::int64_t rank = 0;
    std::int64_t playerId = 0;
    std::string name;
    std::int64_t score = 0;
    /// Seconds since the epoch.
    std::int64_t date = 0;
};

/// One accepted round of a player.
struct Round {
    std::int64_t score = 0, diamonds = 0, date = 0;
};

struct NewRound {
    std::string board;
    std::int64_t playerId = 0;
    /// Identifies the round's gameplay (hex); a round is accepted once.
    std::string recordHash;
    std::int64_t score = 0, diamonds = 0, frames = 0, date = 0;
    std::string record;
};

enum class AddResult {
    Added,
    /// The same player sent this round before: nothing changes.
    AlreadyYours,
    /// Another player sent this round first.
    OtherPlayers,
};

class Store {
public:
    virtual ~Store() = default;
    /// Adds a player whose token hashes to `tokenHash` (hex); returns the new id.
    virtual std::int64_t createPlayer(const std::string& name, const std::string& tokenHash,
                                      std::int64_t date) = 0;
    /// The player whose token hashes to `tokenHash`.
    virtual std::optional<Player> playerByToken(const std::string& tokenHash) = 0;
    /// Adds an accepted round and updates the player's best on the board, in one transaction: once this
    /// returns, the round is on disk.
    virtual AddResult addRound(const NewRound& round) = 0;
    /// The best `n` players of a board, best first (equal scores: the earlier first).
    virtual std::vector<Entry> top(const std::string& board, int n) = 0;
    /// The player's entry with up to `n` entries either side of it; empty when the player has no round.
    virtual std::vector<Entry> around(const std::string& board, std::int64_t playerId, int n) = 0;
    /// The player's rounds on a board, best first, at most `n`.
    virtual std::vector<Round> rounds(const std::string& board, std::int64_t playerId, int n) = 0;
};

/// Opens `db`: "postgresql://..." (or "postgres://...") for PostgreSQL, otherwise an SQLite file
/// (created if missing). Throws StoreError with what went wrong.
std::unique_ptr<Store> openStore(const std::string& db, int connections);
std::unique_ptr<Store> openSqliteStore(const std::string& file);
std::unique_ptr<Store> openPostgresStore(const std::string& url, int connections);

} // namespace torvane::server
