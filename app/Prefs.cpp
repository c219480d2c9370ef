// `torvane prefs`: one command per run on the settings store file, output as JSON.
#include "app/Prefs.h"

#include <charconv>
#include <cmath>
#include <map>
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/settings.h"

namespace torvane {

namespace {

using tv::SettingsStore;
using tv::SettingType;
using tv::SettingValue;

// Stored floats are floats: printed with float precision, so 0.1 reads back as 0.1.
using Json =
    nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// The store hands floats over as doubles. Narrowing them back lets the float-based Json print the
// shortest text: 0.1f held as a double is about 0.10000000149, but as a float prints as 0.1.
Json toJson(const SettingValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<float>(*d);
    return std::get<std::string>(v);
}

// These are the same words that `set` takes as TYPE, so a listed type can be passed back
// unchanged.
const char* typeName(SettingType t) {
    switch (t) {
    case SettingType::Int:
        return "int";
    case SettingType::Float:
        return "float";
    default:
        return "string";
    }
}

// One line of output; bytes that aren't valid UTF-8 are replaced, where the default handler would
// throw.
std::string dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// from_chars takes no leading '+', so one is skipped here. The number must use up the whole text:
// "12abc" stops early and fails, as do "" and "+". A value too large for T fails through `ec`,
// such as 2147483648 for an int.
template <class T> bool parseWhole(const std::string& s, T& v) {
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e && b != e;
}

bool flushed(SettingsStore& store, std::ostream& err) {
    if (store.flush()) return true;
    err << "prefs: the settings couldn't be written to " << store.file().string() << '\n';
    return false;
}

} // namespace

int runPrefs(const std::filesystem::path& storeFile, const PrefsCommand& c, std::ostream& out,
             std::ostream& err) {
    SettingsStore store(storeFile);
    switch (c.kind) {
    case PrefsCommand::Kind::List: {
        // Each key with its value and the type it is stored as, so that "1" and 1 are told apart.
        Json all = Json::object();
        // Json objects are std::map underneath, so the keys print sorted whatever order entries()
        // gives them.
        for (auto& e : store.entries())
            all[e.key] = Json{{"type", typeName(e.type)}, {"value", toJson(e.value)}};
        out << dump(all) << '\n';
        return 0;
    }
    case PrefsCommand::Kind::Get: {
        // The command names no type for `get`, so the entry is searched for and its stored type
        // decides how the value prints.
        for (auto& e : store.entries()) {
            if (e.key == c.key) {
                out << dump(toJson(e.value)) << '\n';
                return 0;
            }
        }
        err << "prefs: no value for '" << c.key << "'\n";
        return 1;
    }
    // Each value is checked before the store is touched, so a rejected one returns without
    // changing or flushing anything.
    case PrefsCommand::Kind::Set: {
        if (c.type == "int") {
            int v = 0;
            if (!parseWhole(c.value, v)) {
                err << "prefs: '" << c.value << "' is not a whole number in the 32-bit range\n";
                return 1;
            }
            store.setInt(c.key, v);
        } else if (c.type == "float") {
            float v = 0;
            // from_chars also reads "inf" and "nan", which JSON has no numbers for, hence the
            // extra test.
            if (!parseWhole(c.value, v) || !std::isfinite(v)) {
                err << "prefs: '" << c.value << "' is not a finite number\n";
                return 1;
            }
            store.setFloat(c.key, v);
        } else if (c.type == "string") {
            store.setString(c.key, c.value);
        } else {
            err << "prefs: unknown type '" << c.type << "' (int, float or string)\n";
            return 1;
        }
        return flushed(store, err) ? 0 : 1;
    }
    // Whether the key existed isn't checked; the status depends on the flush alone.
    case PrefsCommand::Kind::Delete:
        store.deleteKey(c.key);
        return flushed(store, err) ? 0 : 1;
    case PrefsCommand::Kind::DeleteAll:
        store.deleteAll();
        return flushed(store, err) ? 0 : 1;
    }
    // Every kind above returns, so this is reached only by a value outside the enum.
    return 1;
}

} // namespace torvane
