// What the SQLite stores share: opening a store file and checking it.
#include "engine/SqliteFile.h"

#include <string_view>

#include "engine/Files.h"

namespace tv::sqlite {

namespace {
constexpr int kBusyTimeoutMs = 2000;
}

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

int openStoreFile(const std::filesystem::path& file, sqlite3*& db) {
    // A missing file is made private first; SQLite would make it readable by everyone. A failure here
    // shows again, with SQLite's own words, when SQLite opens the file.
    (void)files::createPrivateIfMissing(file);
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return SQLITE_OK;
}

int integrityCheck(sqlite3* db, std::string& damage) {
    Statement check(db, "PRAGMA integrity_check(1)");
    if (check.prepareResult() != SQLITE_OK) return check.prepareResult();
    const int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return rc;
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (verdict && std::string_view(verdict) == "ok") return SQLITE_OK;
    damage = verdict ? verdict : "integrity check failed";
    return SQLITE_CORRUPT;
}

} // namespace tv::sqlite
