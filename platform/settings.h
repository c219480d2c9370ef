// The persistent key-value settings store (integers, floats, strings by key), and the process-wide
// facade through which the game reads and writes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tv {

/// The type a value was stored with.
enum class SettingType { Int, Float, String };

/// A stored value: Int as int64_t (32-bit in range unless the file was edited by other tools), Float as
/// double (the stored float, widened), String as std::string.
using SettingValue = std::variant<int64_t, double, std::string>;

/// One key with its type and value, as listed by entries().
struct SettingEntry {
    std::string key;
    SettingType type;
    SettingValue value;
};

/// A map from string keys to typed values, kept in memory and written to an SQLite file on flush().
///
/// Reads always see the in-memory state. Writes stay in memory until flush(), which writes every
/// change since the previous flush (sets, deletions, delete-all) in one transaction, so the file always
/// holds the whole state of some flush. Destroying the store does not flush.
///
/// Failures never stop the store: a file that cannot be opened or written leaves the store working on
/// its in-memory values, and one error line is logged (again only after a flush has succeeded in
/// between). A damaged file (not SQLite, corrupt, or another program's database) is renamed to
/// `<name>.damaged-<YYYYMMDD-HHMMSS>` and a fresh file takes its place; nothing is ever deleted.
/// Not thread-safe: use from the main thread.
class SettingsStore {
public:
    /// A memory-only store: nothing is read or written; flush() succeeds and does nothing.
    SettingsStore();
    /// Opens (or creates) the store file at `file` and loads it. The folder must exist.
    explicit SettingsStore(std::filesystem::path file);
    /// Closes the file without flushing; unflushed changes are lost. Uninstalls itself from Settings.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The value of `key`, or `def` when the key is absent or holds another type (or, for getInt, an
    /// integer outside the 32-bit range).
    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0.0f) const;
    std::string getString(std::string_view key, std::string def = "") const;

    /// Sets `key` to the value, replacing any value of any type. Takes effect in memory at once.
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    /// Whether `key` holds a value of any type.
    bool hasKey(std::string_view key) const;
    /// Removes `key`; an absent key does nothing.
    void deleteKey(std::string_view key);
    /// Removes every key, including keys in the file that this store could not read.
    void deleteAll();

    /// Writes the changes since the last successful flush as one transaction. Returns false when they
    /// could not be written (they stay pending and are retried by the next flush); true when written
    /// or when there was nothing to write to a working file. A store whose file could not be opened
    /// returns false on every flush.
    bool flush();

    /// Every key with its type and value, sorted by key (byte order).
    std::vector<SettingEntry> entries() const;

    /// The store's file; empty for a memory-only store.
    const std::filesystem::path& file() const { return file_; }
    /// Whether the store has an open file to flush to.
    bool persistent() const;

private:
    struct Database; // the open SQLite file
    std::filesystem::path file_;
    std::map<std::string, SettingValue, std::less<>> values_;
    // Changes since the last successful flush: a value to write, or nullopt to delete.
    std::map<std::string, std::optional<SettingValue>, std::less<>> pending_;
    bool pendingDeleteAll_ = false;
    bool failureReported_ = false;
    std::unique_ptr<Database> db_;

    void set(std::string_view key, SettingValue value);
    void open();
    bool reopenFresh(const std::string& why);
    void reportFailure(const std::string& message);
};

/// The settings store the game uses, by static calls. With no store installed, an internal memory-only
/// store serves every call. Main thread only.
class Settings {
public:
    /// Makes `store` the one every call below uses; nullptr returns to the internal memory-only store.
    /// The caller keeps ownership; a store uninstalls itself when destroyed.
    static void install(SettingsStore* store);
    /// The store in use; valid until the next install() or the installed store's destruction.
    static SettingsStore& store();

    static int getInt(std::string_view key, int def = 0) { return store().getInt(key, def); }
    static float getFloat(std::string_view key, float def = 0.0f) { return store().getFloat(key, def); }
    static std::string getString(std::string_view key, std::string def = "") {
        return store().getString(key, std::move(def));
    }
    static void setInt(std::string_view key, int value) { store().setInt(key, value); }
    static void setFloat(std::string_view key, float value) { store().setFloat(key, value); }
    static void setString(std::string_view key, std::string_view value) { store().setString(key, value); }
    static bool hasKey(std::string_view key) { return store().hasKey(key); }
    static void deleteKey(std::string_view key) { store().deleteKey(key); }
    static void deleteAll() { store().deleteAll(); }
    static bool flush() { return store().flush(); }
    static std::vector<SettingEntry> entries() { return store().entries(); }
};

} // namespace tv
