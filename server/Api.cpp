// Routing, validation, verification and the answers of the leaderboard API.
#include "server/Api.h"

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/RoundRecord.h"
#include "scene/RoundReplay.h"
#include "server/Tokens.h"

namespace torvane::server {

using nlohmann::json;

namespace {

// splitPath demands this prefix and strips it, so route compares only the parts that follow it.
constexpr const char* kPrefix = "/v1/";

ApiResponse answer(int status, const json& body) {
    return ApiResponse{status, body.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

// Every refusal has this shape, except submitRound's 422 answers, which carry "reason" in place of
// "message".
ApiResponse error(int status, const std::string& code, const std::string& message) {
    return answer(status, {{"error", code}, {"message", message}});
}

// Writes seconds since the epoch as UTC text: 86400 gives "1970-01-02T00:00:00Z". The Z is a
// literal in the format, so the time must come from gmtime_r, never from local time; gmtime_r also
// fills the caller's own struct, so concurrent requests share no buffer.
std::string dateText(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm utc{};
    gmtime_r(&tt, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

json entryJson(const Entry& e) {
    return {{"rank", e.rank},
            {"id", e.playerId},
            {"name", e.name},
            {"score", e.score},
            {"date", dateText(e.date)}};
}

json entriesJson(const std::vector<Entry>& list) {
    // Starts as an array, because a default json is null and an empty list would then go out as
    // null instead of [].
    json a = json::array();
    for (const auto& e : list)
        a.push_back(entryJson(e));
    return a;
}

json roundsJson(const std::vector<Round>& list) {
    json a = json::array();
    for (const auto& r : list)
        a.push_back({{"score", r.score}, {"diamonds", r.diamonds}, {"date", dateText(r.date)}});
    return a;
}

/// Splits "/v1/a/b" into {"a", "b"}; false for a path with empty or odd parts.
bool splitPath(const std::string& path, std::vector<std::string>& parts) {
    if (path.rfind(kPrefix, 0) != 0) return false;
    std::size_t at = std::char_traits<char>::length(kPrefix);
    // The bound is <= so that a trailing slash is seen: "/v1/players/" leaves `at` equal to the
    // size, the last part comes out empty and the path is refused. With < it would pass as
    // "/v1/players". Nothing is percent-decoded here, and on false `parts` may hold the parts read
    // so far.
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        if (part.empty() || part.size() > 64) return false;
        parts.push_back(std::move(part));
        at = slash + 1;
    }
    return !parts.empty();
}

// Only these two names get past route, so the store is never asked about a board name made up by a
// client.
bool knownBoard(const std::string& board) {
    return board == leaderboardOf(Edition::Pro) || board == leaderboardOf(Edition::Designer);
}

/// Reads a count from the query: `fallback` when absent; false when it isn't a number from 1 to max.
bool count(const ApiRequest& r, const char* key, int fallback, int max, int& out) {
    auto it = r.query.find(key);
    if (it == r.query.end()) {
        // The fallback is handed out as it is, without being held to `max`.
        out = fallback;
        return true;
    }
    const std::string& s = it->second;
    // At most four digits keeps v at 9999 or below, so the sum in the loop can't overflow. Signs
    // and spaces fail the digit test, while leading zeros pass: "007" is 7.
    if (s.empty() || s.size() > 4) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > max) return false;
    out = v;
    return true;
}

/// Decodes one UTF-8 code point at `i` and moves past it; -1 for bytes that are not well-formed UTF-8.
long decode(const std::string& s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    long cp;
    if (c < 0x80)
        n = 0, cp = c;
    else if ((c & 0xE0) == 0xC0)
        n = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 3, cp = c & 0x07;
    else
        return -1;
    for (std::size_t k = 1; k <= n; ++k) {
        if (i + k >= s.size()) return -1;
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (d & 0x3F);
    }
    static const long minimum[] = {0, 0x80, 0x800, 0x10000};
    // Refuses a code point written in more bytes than it needs, beyond Unicode's range, or in the
    // surrogate range. C0 AF, for example, decodes to 0x2F, which is under the two-byte minimum of
    // 0x80, so a character can't slip past later checks in a longer spelling.
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += n + 1;
    return cp;
}

// Works by ranges to refuse, so whatever is not listed counts as printable, including everything
// above 0xFFFF such as emoji.
bool printable(long cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false; // control characters
    if (cp >= 0x200B && cp <= 0x200F) return false;            // invisible and direction marks
    if (cp >= 0x2028 && cp <= 0x202E) return false;            // line breaks and direction overrides
    if (cp >= 0x2066 && cp <= 0x2069) return false;            // direction isolates
    if (cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF)) return false;
    if (cp >= 0xE000 && cp <= 0xF8FF) return false; // private use
    return true;
}

} // namespace

// Returns the reason a name is refused, or an empty string for a good one; createPlayer sends the
// reason to the client as it is.
std::string nameProblem(const std::string& name) {
    if (name.empty()) return "the name is empty";
    std::size_t i = 0;
    int length = 0;
    while (i < name.size()) {
        const long cp = decode(name, i);
        if (cp < 0) return "the name is not UTF-8 text";
        if (!printable(cp)) return "the name has a character that can't be shown";
        if (cp == '<' || cp == '>') return "the name can't hold < or > (markup)";
        // Counts code points, not bytes, so an accepted name can take up to 96 bytes.
        if (++length > 24) return "the name is longer than 24 characters";
    }
    // Comparing single bytes is enough, since in UTF-8 the byte 0x20 occurs only as the space
    // itself. Spaces inside the name are allowed.
    if (name.front() == ' ' || name.back() == ' ') return "the name starts or ends with a space";
    return {};
}

// A token bucket for each key: it holds at most rate_ tokens, gains rate_ a minute and pays one
// for each allowed call. With a rate of 60 a new key can make 60 calls at once and then one a
// second. The steady clock keeps changes of the system time from granting or withholding tokens.
bool RateLimiter::allow(const std::string& key) {
    const auto now = std::chrono::steady_clock::now();
    // Held to the end, because the sweep may erase entries and `b` below refers into the map.
    std::lock_guard lock(mutex_);
    if (buckets_.size() > 100000) {
        // Forget keys whose allowance is whole again: they are as good as new.
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double minutes = std::chrono::duration<double>(now - it->second.at).count() / 60;
            it = it->second.tokens + minutes * rate_ >= rate_ ? buckets_.erase(it) : std::next(it);
        }
    }
    // A new key starts with a full bucket stamped now, so it needs no refill; try_emplace leaves
    // an existing bucket as it was.
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{rate_, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double minutes = std::chrono::duration<double>(now - b.at).count() / 60;
        b.tokens = std::min(rate_, b.tokens + minutes * rate_);
        // Moves on even when the call is then refused. Nothing is lost by that, as the fraction of
        // a token earned so far is already added to b.tokens.
        b.at = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

Api::Api(Store& store, Verifier verify, ApiOptions options)
    : store_(store), verify_(std::move(verify)), options_(options), perAddress_(options.addressRate),
      perToken_(options.submitRate) {
    // Supplies the dates stored with players and rounds. The rate limiters read their own clock,
    // so replacing `now` doesn't affect them.
    now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

// Runs the address limit before routing, so each request costs a token, even a health check or an
// unknown path. Exceptions from the handlers end here: a StoreError becomes 503, which tells the
// client to retry, and other standard exceptions become 400.
ApiResponse Api::handle(const ApiRequest& request) {
    try {
        if (!perAddress_.allow(request.address)) {
            auto r = error(429, "rate-limited", "too many requests from this address; try again in a minute");
            r.headers.emplace_back("Retry-After", "60");
            return r;
        }
        return route(request);
    } catch (const StoreError&) {
        return error(503, "unavailable", "the leaderboard's database can't be reached; try again later");
    } catch (const std::exception&) {
        return error(400, "bad-request", "the request could not be handled");
    }
}

// Matches on the exact number of parts. A known resource asked with the wrong method gets 405, an
// unknown one 404; for boards the name is checked first, so an unknown board is 404 whatever the
// method.
ApiResponse Api::route(const ApiRequest& r) {
    std::vector<std::string> parts;
    if (!splitPath(r.path, parts))
        return error(404, "not-found", "no such resource (the API lives under /v1/)");
    const bool get = r.method == "GET", post = r.method == "POST";
    if (parts.size() == 1 && parts[0] == "health") {
        if (!get) return error(405, "method-not-allowed", "use GET");
        return answer(200, {{"ok", true}, {"api", 1}});
    }
    if (parts.size() == 1 && parts[0] == "players") {
        if (!post) return error(405, "method-not-allowed", "use POST");
        return createPlayer(r);
    }
    if (parts.size() == 2 && parts[0] == "players" && parts[1] == "me") {
        if (!get) return error(405, "method-not-allowed", "use GET");
        ApiResponse refusal;
        auto player = authenticate(r, refusal);
        if (!player) return refusal;
        return answer(200, {{"id", player->id}, {"name", player->name}});
    }
    if (parts.size() == 3 && parts[0] == "boards") {
        const std::string& board = parts[1];
        if (!knownBoard(board)) return error(404, "no-such-board", "no leaderboard is called that");
        const std::string& what = parts[2];
        // POST is taken out here, so a "rounds" request that reaches listing is a GET.
        if (what == "rounds" && post) return submitRound(r, board);
        if (what == "top" || what == "around" || what == "rounds" || what == "summary") {
            if (!get)
                return error(405, "method-not-allowed", what == "rounds" ? "use GET or POST" : "use GET");
            return listing(r, board, what);
        }
    }
    return error(404, "not-found", "no such resource");
}

// Returns the player, or nullopt with `refusal` filled in; callers return `refusal` only in the
// second case.
std::optional<Player> Api::authenticate(const ApiRequest& r, ApiResponse& refusal) {
    static const std::string bearer = "Bearer ";
    if (r.authorization.rfind(bearer, 0) != 0) {
        refusal =
            error(401, "no-token", "sign in: send the player's token as \"Authorization: Bearer TOKEN\"");
        return std::nullopt;
    }
    const std::string token = r.authorization.substr(bearer.size());
    // Ill-formed tokens are turned away before they cost a database query.
    if (!wellFormedToken(token)) {
        refusal = error(401, "bad-token", "the token is not one this server gives out");
        return std::nullopt;
    }
    // The store is searched by the token's hash, which must be computed exactly as createPlayer
    // does it, or no issued token would be found again.
    auto player = store_.playerByToken(sha256Hex(token));
    if (!player) refusal = error(401, "bad-token", "no player has this token");
    return player;
}

ApiResponse Api::createPlayer(const ApiRequest& r) {
    // With exceptions off, broken JSON yields a discarded value, which is not an object, so it
    // gets the same answer as a valid array or number.
    json body = json::parse(r.body, nullptr, false);
    if (!body.is_object())
        return error(400, "bad-json", "the body must be a JSON object {\"name\": \"...\"}");
    auto it = body.find("name");
    if (it == body.end() || !it->is_string()) return error(400, "bad-name", "\"name\" must be a string");
    const std::string name = it->get<std::string>();
    if (auto problem = nameProblem(name); !problem.empty()) return error(400, "bad-name", problem);
    const std::string token = newToken();
    // Only the hash goes to the store. The answer below is the one place where the plain token is
    // sent, so a client that loses it can't ask for it again.
    const std::int64_t id = store_.createPlayer(name, sha256Hex(token), now());
    return answer(201, {{"id", id}, {"name", name}, {"token", token}});
}

ApiResponse Api::submitRound(const ApiRequest& r, const std::string& board) {
    ApiResponse refusal;
    auto player = authenticate(r, refusal);
    if (!player) return refusal;
    // Keyed by the player's id and checked after authentication, so requests with a bad token
    // don't use up anyone's allowance. Rounds refused further down do count.
    if (!perToken_.allow(std::to_string(player->id))) {
        auto resp = error(429, "rate-limited", "too many rounds from this player; try again in a minute");
        resp.headers.emplace_back("Retry-After", "60");
        return resp;
    }
    tv::RecordError kind = tv::RecordError::None;
    std::string message;
    auto record = tv::readRecord(r.body, {}, &kind, &message);
    if (!record) {
        if (kind == tv::RecordError::TooLong)
            return answer(422, {{"error", "too-long"}, {"reason", "record too long: " + message}});
        return answer(422, {{"error", "malformed"}, {"reason", "malformed record: " + message}});
    }
    Edition edition;
    // The board in the URL must be the one of the edition named in the record, so a round can't be
    // entered on the other edition's leaderboard.
    if (!editionByName(record->edition, edition) || leaderboardOf(edition) != board)
        return answer(422, {{"error", "wrong-board"},
                            {"reason", "the round was played in another edition than "
                                       "this leaderboard's"}});
    // The parsed record is written out again, and this text is what gets verified and stored, so
    // differences in how the client laid out its text don't reach either step.
    const std::string canonical = tv::writeRecord(*record);

    const Verdict v = verify_(canonical);
    if (!v.accepted)
        return answer(422, {{"error", v.code},
                            {"reason", v.reason},
                            {"score", v.score},
                            {"claimed", record->score},
                            {"frames", v.frames}});
    // A round counts once, whoever sends it: its identity is what happened in it, the same for a copy
    // with changes that change nothing.
    NewRound round{board, player->id, sha256Hex(board + ":" + v.identity), v.score, v.diamonds, v.frames,
                   now(), canonical};
    const AddResult added = store_.addRound(round);
    if (added == AddResult::OtherPlayers)
        return error(409, "taken", "this round was already accepted for another player");
    // Reads the player's standing after the round is in. "best" is the board's score for the
    // player and may be higher than this round's "score" if an earlier round was better.
    auto mine = store_.around(board, player->id, 0);
    json out = {{"accepted", true},
                {"duplicate", added == AddResult::AlreadyYours},
                {"score", v.score},
                {"diamonds", v.diamonds}};
    if (!mine.empty()) {
        out["rank"] = mine.front().rank;
        out["best"] = mine.front().score;
    }
    // Sending the same round again is not an error: the first time gives 201, a repeat by the same
    // player 200 with "duplicate" true, so a client that missed the first answer can simply retry.
    return answer(added == AddResult::Added ? 201 : 200, out);
}

ApiResponse Api::listing(const ApiRequest& r, const std::string& board, const std::string& what) {
    const int max = options_.maxList;
    if (what == "top") {
        int n = 0;
        if (!count(r, "n", 10, max, n))
            return error(400, "bad-count", "n must be a number from 1 to " + std::to_string(max));
        return answer(200, {{"board", board}, {"top", entriesJson(store_.top(board, n))}});
    }
    ApiResponse refusal;
    std::optional<Player> player;
    // "top" has already returned, so "around" and "rounds" always authenticate, and that is what
    // makes player-> valid in them. "summary" may be anonymous, but a token that is sent must be
    // good: a bad one is refused, not ignored.
    if (what != "summary" || !r.authorization.empty()) {
        player = authenticate(r, refusal);
        if (!player) return refusal;
    }
    if (what == "around") {
        int n = 0;
        if (!count(r, "n", 2, max, n))
            return error(400, "bad-count", "n must be a number from 1 to " + std::to_string(max));
        auto list = store_.around(board, player->id, n);
        // Stays null in the answer when the player has no entry in the list.
        json rank = nullptr;
        for (const auto& e : list)
            if (e.playerId == player->id) rank = e.rank;
        return answer(200, {{"board", board}, {"rank", rank}, {"around", entriesJson(list)}});
    }
    if (what == "rounds") {
        int n = 0;
        if (!count(r, "n", 20, max, n))
            return error(400, "bad-count", "n must be a number from 1 to " + std::to_string(max));
        return answer(200, {{"board", board}, {"rounds", roundsJson(store_.rounds(board, player->id, n))}});
    }
    // summary: what the game's scores screen shows, in one request.
    int top = 0, around = 0, rounds = 0;
    if (!count(r, "top", 10, max, top) || !count(r, "around", 2, max, around) ||
        !count(r, "rounds", 5, max, rounds))
        return error(400, "bad-count",
                     "top, around and rounds must be numbers from 1 to " + std::to_string(max));
    json out = {{"board", board}, {"top", entriesJson(store_.top(board, top))}};
    // An anonymous summary carries only the board and its top; the player, rank, around and rounds
    // keys are absent rather than null.
    if (player) {
        auto list = store_.around(board, player->id, around);
        json rank = nullptr;
        for (const auto& e : list)
            if (e.playerId == player->id) rank = e.rank;
        out["player"] = {{"id", player->id}, {"name", player->name}};
        out["rank"] = rank;
        out["around"] = entriesJson(list);
        out["rounds"] = roundsJson(store_.rounds(board, player->id, rounds));
    }
    return answer(200, out);
}

namespace {

// Changes ASCII letters only, so the result doesn't depend on the locale.
std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

// Checks a configured origin and returns what is wrong with it, or an empty string. One trailing
// slash is tolerated because allow() drops it as well.
std::string CrossOrigin::problem(const std::string& origin) {
    if (origin == "*") return {};
    std::string o = origin;
    if (!o.empty() && o.back() == '/') o.pop_back();
    if (o.size() > 200) return "longer than 200 characters";
    for (unsigned char c : o)
        if (c <= 0x20 || c >= 0x7f) return "holds spaces or such characters";
    std::string rest = lowered(o);
    if (rest.starts_with("http://"))
        rest.erase(0, 7);
    else if (rest.starts_with("https://"))
        rest.erase(0, 8);
    else
        return "an origin starts with http:// or https://";
    if (rest.find_first_of("/?#@") != std::string::npos) return "an origin has no path, query or user";
    const auto colon = rest.rfind(':');
    const std::string host = rest.substr(0, colon);
    if (host.empty()) return "an origin has a host";
    // A colon counts as the start of a port only if it comes after any closing bracket. In "[::1]"
    // the last colon lies inside the IPv6 address, so there is no port; in "[::1]:8080" it follows
    // the bracket and 8080 is checked.
    if (colon != std::string::npos && (rest.find(']') == std::string::npos || colon > rest.find(']'))) {
        const std::string port = rest.substr(colon + 1);
        // The length and digit tests must come before std::stoi, which would throw on text without
        // digits or on a number too large for an int.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(port) == 0 || std::stoi(port) > 65535)
            return "the port is a number from 1 to 65535";
    }
    return {};
}

// Stores the origin in the form that allows() compares: lower case, without a trailing slash. It
// doesn't validate, so problem() has to be asked first.
void CrossOrigin::allow(const std::string& origin) {
    if (origin == "*") {
        all_ = true;
        return;
    }
    std::string o = lowered(origin);
    if (!o.empty() && o.back() == '/') o.pop_back();
    origins_.push_back(std::move(o));
}

bool CrossOrigin::allows(const std::string& origin) const {
    // A request without an Origin header gets no permission headers, even when all origins are
    // allowed.
    if (origin.empty()) return false;
    if (all_) return true;
    const std::string o = lowered(origin);
    return std::find(origins_.begin(), origins_.end(), o) != origins_.end();
}

std::vector<std::pair<std::string, std::string>> CrossOrigin::headers(const std::string& origin,
                                                                      bool preflight) const {
    std::vector<std::pair<std::string, std::string>> h;
    if (!any()) return h;
    // Caches keep answers apart by the origin that asked, as the answer depends on it.
    if (!all_) h.emplace_back("Vary", "Origin");
    // Comes after Vary on purpose: a refused origin's answer must carry it too, or a cache could
    // hand that answer to an allowed origin.
    if (!allows(origin)) return h;
    // Echoes the origin as the browser sent it, not the lowered copy, since the browser compares
    // the header with its own spelling.
    h.emplace_back("Access-Control-Allow-Origin", all_ ? "*" : origin);
    if (preflight) {
        h.emplace_back("Access-Control-Allow-Methods", "GET, POST");
        h.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type");
        h.emplace_back("Access-Control-Max-Age", "600");
    } else {
        // Lets a page's script read the wait time that the 429 answers carry; browsers hide this
        // header from cross-origin scripts unless it is named here.
        h.emplace_back("Access-Control-Expose-Headers", "Retry-After");
    }
    return h;
}

} // namespace torvane::server
