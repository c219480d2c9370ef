// The social leaderboard: a local user who signs in, score reports to leaderboards named by an
// identifier, score lists and the leaderboard screen. On the desktop the local board is an SQLite file in
// the data folder (`leaderboard.db`) that lists the player's own best rounds, and sign-in always succeeds;
// with a leaderboard server configured (below), sign-in registers the player with it and the board is the
// server's, every score proven by a replay of its round.
//
// Every completion callback runs on the main thread in a later frame (never inside the call that
// started it), as a task of the task scheduler. Callbacks may outlive the component that asked, so
// capture checked references (Ref) rather than raw pointers. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tv::social {

/// One entry of a leaderboard: the best score a user reported.
struct Score {
    /// The user the score belongs to.
    std::string userId;
    /// The score itself.
    std::int64_t value = 0;
    /// The value as the leaderboard shows it (plain decimal on the desktop).
    std::string formattedValue;
    /// When the score was reported (seconds since the epoch).
    std::time_t date = 0;
    /// Place on the server's board (1 for the best; equal scores share a place), 0 when not known.
    std::int64_t rank = 0;
    /// The date in the platform's default text form, local time "YYYY-MM-DD HH:MM:SS".
    std::string dateText() const;
};

/// The player on this machine.
class LocalUser {
public:
    /// Signed in (since the last sign-in of this app run). False until authenticate completes.
    static bool authenticated();
    /// The user's id on the leaderboards: the name registered with the server; without a server the
    /// login name (`$USER`), or "Player" when there is none.
    static std::string id();
    /// Replaces the user's id (another player on the same machine; tests). Empty restores the default.
    static void setId(std::string id);
    /// Starts sign-in; `done(success)` runs in a later frame. Without a server it always succeeds; with
    /// one it signs in with the stored token, or registers the name given (offline, the local board serves);
    /// it fails when the server needs a name nobody gave yet (needsPlayerName).
    static void authenticate(std::function<void(bool success)> done);
};

/// Reports `score` for the local user to leaderboard `board`: the local board keeps each best score
/// above 0 with the date it was reached, and with a server the best round kept (platform/rounds.h) goes
/// to it unless it went already. `done(success)` runs in a later frame; false when the user is not signed
/// in, the board id is empty or the leaderboard file can't be written (logged).
void reportScore(std::int64_t score, const std::string& board, std::function<void(bool success)> done);

/// Loads the entries of `board`, best first (ties: the earlier date first): the server's best players,
/// or offline the player's own best rounds. `done` runs in a later frame with the list (empty when there
/// are none or the board can't be read); the board is then lastBoard() too.
void loadScores(const std::string& board, std::function<void(std::vector<Score>)> done);

/// The local board's entries of `board` at once, best first: the player's own best rounds.
std::vector<Score> scoresNow(const std::string& board);

/// Shows the leaderboard screen of `board`. The desktop draws it in the game's own canvas: the game
/// registers the screen with setLeaderboardScreen; without one the request is logged.
void showLeaderboardUI(const std::string& board);
/// The function that shows the desktop's leaderboard screen (replaces any earlier one; empty removes).
void setLeaderboardScreen(std::function<void(const std::string& board)> show);
/// Number of times showLeaderboardUI was called in this app run (tests and reports).
int leaderboardShowCount();

// --- the leaderboard server -----------------------------------------------------------------------
// With a server configured, sign-in registers the player (once, by name) and keeps the token it gives in
// the settings store; score reports send the best round kept (platform/rounds.h) for the server to
// replay; the scores screen loads the global board. Requests run off the main thread (in the page, the
// browser's fetch); their completions come in a later frame. Without a server, or while it can't be
// reached, the local board serves.

/// The server ("http://HOST:PORT" or "https://..."; empty: none) and the name to register with when the
/// settings store holds no token yet (empty: the game asks the player). Set before the game starts.
void configureServer(std::string url, std::string playerName);
/// A server is configured.
bool hasServer();
/// The server in use: the one given to configureServer (the command line), else the one chosen with
/// setServer, kept in the settings store; empty: none.
std::string serverUrl();
/// This build can reach a server (the desktop's HTTP client, the page's fetch: both do).
bool serverSupported();
/// What is wrong with a server address the player typed (empty: nothing; an empty address is no server).
std::string serverUrlProblem(const std::string& url);
/// Chooses the server (empty: none) for this run and later ones; false (nothing changed) when the address
/// has a problem. Sign in again to use it.
bool setServer(const std::string& url);
/// Sign-in needs a name from the player: a server, no token stored and no name given.
bool needsPlayerName();
/// What is wrong with a name the player typed (empty: nothing): 1 to 24 printable characters, no markup.
std::string playerNameProblem(const std::string& name);
/// Registers `name` with the server and signs in with the token it gives; `done(success, message)` runs in
/// a later frame (message: what went wrong, for the player).
void registerPlayer(const std::string& name, std::function<void(bool success, std::string message)> done);

/// What the scores screen shows of a board.
struct BoardView {
    /// Signed in, and whether the server answered (false: the local board, or the server can't be reached).
    bool signedIn = false;
    bool online = false;
    /// The player's name on the board.
    std::string name;
    /// The player's rank on the global board (0: none).
    std::int64_t rank = 0;
    /// The best players (one entry each, `rank` set), the player's neighbours, the player's own rounds.
    std::vector<Score> top, around, mine;
};
/// Loads `board` for the scores screen: from the server when it answers, else the local board. `done`
/// runs in a later frame.
void loadBoard(const std::string& board, std::function<void(BoardView)> done);
/// The board loaded last in this app run, or nothing before one has loaded.
std::optional<BoardView> lastBoard();
/// Waits at most `seconds` until no request to the server is under way, and delivers the completions of
/// those that ended at once: the headless driver calls it before each frame and report, so that a script
/// sees each answer in the frame after the one that asked, the same from run to run. The window's frames
/// never wait. Returns at once when nothing is under way.
void settle(double seconds);

} // namespace tv::social
