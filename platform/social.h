// The social leaderboard: a local user who signs in, score reports to leaderboards named by an
// identifier, score lists and the leaderboard screen. On the desktop the leaderboards are kept in an
// SQLite file in the data folder (`leaderboard.db`) and sign-in always succeeds.
//
// Every completion callback runs on the main thread in a later frame (never inside the call that
// started it), as a task of the task scheduler. Callbacks may outlive the component that asked, so
// capture checked references (Ref) rather than raw pointers. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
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
    /// The date in the platform's default text form, local time "YYYY-MM-DD HH:MM:SS".
    std::string dateText() const;
};

/// The player on this machine.
class LocalUser {
public:
    /// Signed in (since the last sign-in of this app run). False until authenticate completes.
    static bool authenticated();
    /// The user's id on the leaderboards: the login name (`$USER`), or "Player" when there is none.
    static std::string id();
    /// Replaces the user's id (another player on the same machine; tests). Empty restores the default.
    static void setId(std::string id);
    /// Starts sign-in; `done(success)` runs in a later frame. On the desktop it always succeeds.
    static void authenticate(std::function<void(bool success)> done);
};

/// Reports `score` for the local user to leaderboard `board`; a leaderboard keeps each user's best
/// score and the date it was reached. `done(success)` runs in a later frame; false when the user is not
/// signed in, the board id is empty or the leaderboard file can't be written (logged).
void reportScore(std::int64_t score, const std::string& board, std::function<void(bool success)> done);

/// Loads the entries of `board`, best first (ties: the earlier date first). `done` runs in a later frame
/// with the list (empty when there are none or the file can't be read).
void loadScores(const std::string& board, std::function<void(std::vector<Score>)> done);

/// The entries of `board` at once, best first: for reports and the desktop's leaderboard screen.
std::vector<Score> scoresNow(const std::string& board);

/// Shows the leaderboard screen of `board`. The desktop draws it in the game's own canvas: the game
/// registers the screen with setLeaderboardScreen; without one the request is logged.
void showLeaderboardUI(const std::string& board);
/// The function that shows the desktop's leaderboard screen (replaces any earlier one; empty removes).
void setLeaderboardScreen(std::function<void(const std::string& board)> show);
/// Number of times showLeaderboardUI was called in this app run (tests and reports).
int leaderboardShowCount();

} // namespace tv::social
