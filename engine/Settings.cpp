// The settings store: values in memory, changes written to an SQLite file as one transaction per flush.
#include "platform/settings.h"

#include "engine/Files.h"
#include "engine/SqliteFile.h"
#include "platform/log.h"

#include <limits>
#include <sqlite3.h>
#include <system_error>

namespace tv {

// Sole owner of the connection. Copying is deleted because two owners would close the same handle
// twice.
struct SettingsStore::Database {
    sqlite3* handle;
    explicit Database(sqlite3* h) : handle(h) {}
    ~Database() { sqlite3_close_v2(handle); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
};

namespace {

using sqlite::isDamage;
using sqlite::Statement;

std::string errorText(sqlite3* db, int rc) {
    // A failed open can leave no handle at all; the text then comes from the result code alone.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (db && sqlite3_system_errno(db) != 0) {
        text += ": ";
        text += std::generic_category().message(sqlite3_system_errno(db));
    }
    return text;
}

// Follows the order of the alternatives in SettingValue. The tags are stored in the file and
// compared in openFile, so a tag changed here alone would make saved rows count as unknown.
const char* typeTag(const SettingValue& value) {
    switch (value.index()) {
    case 0:
        return "int";
    case 1:
        return "float";
    default:
        return "string";
    }
}

// The difference decides what happens to the file: open() moves a Damaged one aside and starts
// anew, but leaves a Failed one where it is and works in memory.
enum class OpenStatus { Ok, Damaged, Failed };

struct OpenResult {
    OpenStatus status = OpenStatus::Failed;
    std::string error;
    // On Ok the caller takes over this handle and must close it; fail() closes it and sets this to
    // null.
    sqlite3* db = nullptr;
    bool readOnly = false;
    int skippedRows = 0;
};

OpenResult fail(OpenResult r, sqlite3* db, int rc, std::string what) {
    r.status = isDamage(rc) ? OpenStatus::Damaged : OpenStatus::Failed;
    // The message belongs to the connection, so it must be read before the close below.
    r.error = what.empty() ? errorText(db, rc) : std::move(what);
    // openFile may still have prepared statements in scope here. sqlite3_close_v2 accepts that and
    // postpones the real close until they are finalized.
    sqlite3_close_v2(db);
    r.db = nullptr;
    return r;
}

// Opens the file, checks that it is a sound settings database (creating the table in a new file) and
// loads its rows into `values`.
OpenResult openFile(const std::filesystem::path& file,
                    std::map<std::string, SettingValue, std::less<>>& values) {
    OpenResult r;
    sqlite3* db = nullptr;
    int rc = sqlite::openStoreFile(file, db);
    if (rc != SQLITE_OK) return fail(r, db, rc, {});
    r.readOnly = sqlite3_db_readonly(db, "main") == 1;
    std::string damage;
    if (rc = sqlite::integrityCheck(db, damage); rc != SQLITE_OK) return fail(r, db, rc, damage);

    int tables = 0;
    bool hasSettingsTable = false;
    {
        Statement list(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        if (list.prepareResult() != SQLITE_OK) return fail(r, db, list.prepareResult(), {});
        while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
            ++tables;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
            if (name && std::string_view(name) == "settings") hasSettingsTable = true;
        }
        if (rc != SQLITE_DONE) return fail(r, db, rc, {});
    }
    if (!hasSettingsTable) {
        // Tables without a settings table mean the file belongs to something else, so nothing is
        // created in it. No tables at all means a new or empty database, which gets its table
        // below.
        if (tables > 0) return fail(r, db, SQLITE_NOTADB, "a database without a settings table");
        // The table can't be created in a read-only file, so an empty one counts as opened with no
        // rows.
        if (r.readOnly) {
            r.status = OpenStatus::Ok;
            r.db = db;
            return r;
        }
        // The value column has no declared type, so SQLite keeps each value as it was bound. The
        // primary key is what lets the INSERT OR REPLACE in writeChanges overwrite a row.
        rc = sqlite3_exec(db,
                          "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)",
                          nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(r, db, rc, {});
    }

    Statement rows(db, "SELECT key, type, value FROM settings");
    if (rows.prepareResult() != SQLITE_OK) {
        // The low byte of an extended result code is the primary code: 257 & 0xff is 1,
        // SQLITE_ERROR. That is what preparing against a missing column gives; other codes pass
        // through unchanged.
        const int prc = rows.prepareResult();
        // A settings table of another shape is someone else's data: set it aside like a damaged file.
        return fail(r, db, (prc & 0xff) == SQLITE_ERROR ? SQLITE_NOTADB : prc,
                    "unexpected settings table: " + errorText(db, prc));
    }
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.get();
        const auto* keyBytes = static_cast<const char*>(sqlite3_column_blob(s, 0));
        // The explicit length keeps keys with embedded zero bytes whole. SQLite returns a null
        // pointer for an empty blob, which becomes an empty key.
        std::string key = keyBytes ? std::string(keyBytes, sqlite3_column_bytes(s, 0)) : std::string();
        const auto* tagText = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const std::string_view tag = tagText ? tagText : "";
        if (tag == "int") {
            values[std::move(key)] = static_cast<int64_t>(sqlite3_column_int64(s, 2));
        } else if (tag == "float") {
            // SQLite stores a NaN as NULL.
            values[std::move(key)] = sqlite3_column_type(s, 2) == SQLITE_NULL
                                         ? std::numeric_limits<double>::quiet_NaN()
                                         : sqlite3_column_double(s, 2);
        } else if (tag == "string") {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            // The byte count is asked for after the text, so it is the length of the UTF-8 form
            // just fetched. A NULL value gives length 0 and an empty string.
            values[std::move(key)] = std::string(text ? text : "", sqlite3_column_bytes(s, 2));
        } else {
            // The row stays in the file and is missing from memory only. It goes when its key is
            // set or deleted, or on deleteAll.
            ++r.skippedRows;
        }
    }
    // The loop also ends on errors. Rows read up to then are dropped so that the caller never gets
    // half a store.
    if (rc != SQLITE_DONE) {
        values.clear();
        return fail(r, db, rc, {});
    }
    r.status = OpenStatus::Ok;
    r.db = db;
    return r;
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Writes the pending changes in one transaction. Returns an SQLite result code; `error` says what failed.
int writeChanges(sqlite3* db, bool deleteAll,
                 const std::map<std::string, std::optional<SettingValue>, std::less<>>& pending,
                 std::string& error) {
    // The error text is taken first because ROLLBACK would replace it. SQLite ends the transaction
    // by itself after some errors, and a failed BEGIN never started one, so the rollback runs only
    // while autocommit is off.
    auto failWith = [&](int rc) {
        error = errorText(db, rc);
        if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
        return rc;
    };
    // IMMEDIATE takes the write lock at once, so a lock held elsewhere shows up here and not
    // halfway through the changes.
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return failWith(rc);
    // Must come before the loop: pending holds what was set after deleteAll, and deleting later
    // would wipe it.
    if (deleteAll && (rc = exec(db, "DELETE FROM settings")) != SQLITE_OK) return failWith(rc);

    Statement upsert(db, "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)");
    if (upsert.prepareResult() != SQLITE_OK) return failWith(upsert.prepareResult());
    Statement erase(db, "DELETE FROM settings WHERE key = ?1");
    if (erase.prepareResult() != SQLITE_OK) return failWith(erase.prepareResult());

    for (const auto& [key, value] : pending) {
        // An entry without a value is a deletion. Pending {a: 5, b: empty} writes a row for a and
        // deletes b; deleting a key with no row succeeds too.
        sqlite3_stmt* s = value ? upsert.get() : erase.get();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        sqlite3_reset(s);
        // SQLITE_STATIC makes SQLite use the bytes in place without copying. They live in pending,
        // which must not change while the statements run.
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) {
            sqlite3_bind_text(s, 2, typeTag(*value), -1, SQLITE_STATIC);
            if (const auto* i = std::get_if<int64_t>(&*value)) {
                sqlite3_bind_int64(s, 3, *i);
            } else if (const auto* d = std::get_if<double>(&*value)) {
                sqlite3_bind_double(s, 3, *d);
            } else {
                const auto& str = std::get<std::string>(*value);
                sqlite3_bind_text(s, 3, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
            }
        }
        if ((rc = sqlite3_step(s)) != SQLITE_DONE) return failWith(rc);
    }
    if ((rc = exec(db, "COMMIT")) != SQLITE_OK) return failWith(rc);
    return SQLITE_OK;
}

// Returns a reference so that callers can assign the pointer as well as read it. Being local to a
// function, it is ready even for calls made during static initialization.
SettingsStore*& installedStore() {
    static SettingsStore* store = nullptr;
    return store;
}

} // namespace

// Leaves file_ empty, which makes a store for memory only: flush() then reports success without
// writing.
SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    open();
}

// Pending changes are not flushed here, so call flush() first to keep them. The global pointer is
// cleared only if it refers to this store, so destroying another one leaves the installed store in
// place.
SettingsStore::~SettingsStore() {
    if (installedStore() == this) installedStore() = nullptr;
}

// Tries the file, and after damage moves it aside and tries once more. Every early return leaves
// db_ null and values_ empty, so the store still works, but only in memory.
void SettingsStore::open() {
    std::map<std::string, SettingValue, std::less<>> loaded;
    OpenResult r = openFile(file_, loaded);
    if (r.status == OpenStatus::Damaged) {
        std::filesystem::path movedTo;
        if (std::string err = files::moveAside(file_, movedTo); !err.empty()) {
            reportFailure("settings store: " + file_.string() + " is damaged (" + r.error +
                          ") and could not be moved aside (" + err +
                          "); settings are kept in memory only and will not be saved");
            return;
        }
        // Saved because the second attempt overwrites r, and the messages below need the original
        // reason.
        const std::string damage = r.error;
        loaded.clear();
        r = openFile(file_, loaded);
        if (r.status != OpenStatus::Ok) {
            reportFailure("settings store: " + file_.string() + " was damaged (" + damage +
                          ") and moved to " + movedTo.string() + ", but a new store could not be created (" +
                          r.error + "); settings are kept in memory only and will not be saved");
            return;
        }
        Log::error("settings store: " + file_.string() + " was damaged (" + damage + "); moved it to " +
                   movedTo.string() + " and started a new store");
    } else if (r.status == OpenStatus::Failed) {
        reportFailure("settings store: cannot open " + file_.string() + " (" + r.error +
                      "); settings are kept in memory only and will not be saved");
        return;
    }
    // From here db_ owns the handle. values_ is filled only now, so a failed attempt leaves no
    // rows behind.
    db_ = std::make_unique<Database>(r.db);
    values_ = std::move(loaded);
    if (r.readOnly) {
        // This also sets failureReported_, so failed writes later on don't log the same trouble
        // again.
        reportFailure("settings store: " + file_.string() +
                      " is read-only; changes are kept in memory only and will not be saved");
    }
    if (r.skippedRows > 0) {
        Log::warning("settings store: skipped " + std::to_string(r.skippedRows) +
                     " entries of unknown type in " + file_.string());
    }
}

// Replaces a lost or damaged file during use. Memory is the source here: values_ stays untouched
// and is queued in full for the new file. On false db_ is null, so each later flush() of this
// store returns false.
bool SettingsStore::reopenFresh(const std::string& why) {
    // The connection is closed before its file is moved, since some platforms refuse to rename an
    // open file.
    db_.reset();
    std::error_code ec;
    std::filesystem::path movedTo;
    if (std::filesystem::exists(file_, ec)) {
        if (std::string err = files::moveAside(file_, movedTo); !err.empty()) {
            reportFailure("settings store: " + file_.string() + " " + why +
                          " and could not be moved aside (" + err +
                          "); settings are kept in memory only and will not be saved");
            return false;
        }
    }
    // Only needed for the call; its content is ignored because values_ already holds the current
    // settings.
    std::map<std::string, SettingValue, std::less<>> loaded;
    OpenResult r = openFile(file_, loaded);
    if (r.status != OpenStatus::Ok) {
        reportFailure("settings store: " + file_.string() + " " + why +
                      ", and a new store could not be created (" + r.error +
                      "); settings are kept in memory only and will not be saved");
        return false;
    }
    db_ = std::make_unique<Database>(r.db);
    Log::error("settings store: " + file_.string() + " " + why +
               (movedTo.empty() ? std::string() : "; moved it to " + movedTo.string()) +
               "; writing all settings to a new store");
    // The new file starts empty: everything in memory is pending.
    pendingDeleteAll_ = true;
    pending_.clear();
    for (const auto& [key, value] : values_)
        pending_.emplace(key, value);
    return true;
}

// Logs the first failure and stays silent until a flush writes successfully and resets the flag,
// so a lasting fault doesn't fill the log at every flush.
void SettingsStore::reportFailure(const std::string& message) {
    if (failureReported_) return;
    failureReported_ = true;
    Log::error(message);
}

bool SettingsStore::persistent() const {
    return db_ != nullptr;
}

int SettingsStore::getInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* i = std::get_if<int64_t>(&it->second);
    // No conversion between types: a key holding a float or string gives def. The store keeps 64
    // bits, so a value from the file may not fit; 3000000000 exceeds 2147483647 and gives def, not
    // a wrapped number.
    if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(*i);
}

float SettingsStore::getFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    // A key written by setInt is not converted and gives def. Values from setFloat come back
    // exactly, since every float fits in a double.
    const auto* d = std::get_if<double>(&it->second);
    return d ? static_cast<float>(*d) : def;
}

std::string SettingsStore::getString(std::string_view key, std::string def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* s = std::get_if<std::string>(&it->second);
    return s ? *s : def;
}

// Updates memory at once and queues the same value for the next flush. Each key has one pending
// entry, so setting 3 and then 5 writes only 5, and a set after deleteKey replaces the deletion.
void SettingsStore::set(std::string_view key, SettingValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) it = values_.emplace(std::string(key), SettingValue{}).first;
    // Copied here because the value is moved into pending_ at the end.
    it->second = value;
    auto p = pending_.find(key);
    if (p == pending_.end()) p = pending_.emplace(std::string(key), std::nullopt).first;
    p->second = std::move(value);
}

void SettingsStore::setInt(std::string_view key, int value) {
    set(key, static_cast<int64_t>(value));
}
void SettingsStore::setFloat(std::string_view key, float value) {
    set(key, static_cast<double>(value));
}
void SettingsStore::setString(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}

bool SettingsStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void SettingsStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    // Recorded even when absent in memory: the file may hold a row this store skipped.
    auto p = pending_.find(key);
    if (p == pending_.end()) p = pending_.emplace(std::string(key), std::nullopt).first;
    // An empty optional is the mark for deletion, and it also replaces a value set earlier but not
    // yet written.
    p->second.reset();
}

void SettingsStore::deleteAll() {
    values_.clear();
    // Earlier changes no longer matter once all rows go. Later sets are collected anew and written
    // after the DELETE, so deleteAll followed by setting a leaves just a in the file.
    pending_.clear();
    pendingDeleteAll_ = true;
}

// True means nothing is left to write, which includes a store without a file. False means the
// changes are still held in memory only.
bool SettingsStore::flush() {
    if (file_.empty()) return true;
    if (!db_) return false;
    if (!pendingDeleteAll_ && pending_.empty()) return true;

    // Writes to a file removed while open would vanish with its last handle.
    std::error_code ec;
    // The file counts as removed only when the check itself succeeded; if ec is set, its state is
    // unknown and the normal write goes ahead.
    if (!std::filesystem::exists(file_, ec) && !ec && !reopenFresh("was removed while in use")) return false;

    std::string error;
    int rc = writeChanges(db_->handle, pendingDeleteAll_, pending_, error);
    // Damage gets one retry. After reopenFresh both db_ and pending_ are new, so the second call
    // writes every setting to the new file. If reopening fails, db_ is null and the condition
    // keeps the retry from touching it.
    if (rc != SQLITE_OK && isDamage(rc) && reopenFresh("was damaged while in use (" + error + ")")) {
        rc = writeChanges(db_->handle, pendingDeleteAll_, pending_, error);
    }
    if (rc != SQLITE_OK) {
        reportFailure("settings store: cannot write " + file_.string() + " (" + error +
                      "); changes are kept in memory and retried at the next flush");
        return false;
    }
    // Cleared only after the commit, so a failed flush keeps its changes for the next one.
    pending_.clear();
    pendingDeleteAll_ = false;
    if (failureReported_) {
        failureReported_ = false;
        Log::info("settings store: " + file_.string() + " is written again");
    }
    return true;
}

std::vector<SettingEntry> SettingsStore::entries() const {
    std::vector<SettingEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) {
        // Uses the same order of alternatives as typeTag; both must change if SettingValue does.
        const SettingType type = value.index() == 0   ? SettingType::Int
                                 : value.index() == 1 ? SettingType::Float
                                                      : SettingType::String;
        out.push_back({key, type, value});
    }
    return out;
}

// Keeps only the pointer, so the caller owns the store. Passing null sends later calls to the
// fallback in store().
void Settings::install(SettingsStore* store) {
    installedStore() = store;
}

SettingsStore& Settings::store() {
    if (SettingsStore* s = installedStore()) return *s;
    // Never destroyed, so late calls during shutdown still find a store.
    static SettingsStore* fallback = new SettingsStore();
    return *fallback;
}

} // namespace tv
