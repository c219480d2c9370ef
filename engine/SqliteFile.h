// What the SQLite stores (the settings, the leaderboards) share: statements that finalize themselves,
// opening a store file, SQLite's integrity check, and telling a damaged file from one out of reach.
#pragma once

#include <filesystem>
#include <sqlite3.h>
#include <string>

namespace tv::sqlite {

/// A prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int prepareResult() const { return rc_; }
    bool ok() const { return rc_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

/// Whether a result code says the file is damaged (corrupt, or not a database) rather than out of reach.
bool isDamage(int rc);

/// Opens a store file for reading and writing, creating it (private to the user) when it is missing, with
/// extended result codes and a busy timeout. Returns SQLite's result code; `db` is set even when the open
/// fails, and the caller closes it.
int openStoreFile(const std::filesystem::path& file, sqlite3*& db);

/// SQLite's full integrity check of an open file (the quick one passes a row whose key disagrees with the
/// key's index, which a write through the index would then miss): SQLITE_OK when it is sound;
/// SQLITE_CORRUPT with `damage` saying what is wrong; the failure's code (and `damage` left alone) when the
/// check can't run.
int integrityCheck(sqlite3* db, std::string& damage);

} // namespace tv::sqlite
