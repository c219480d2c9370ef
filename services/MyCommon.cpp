// The services facade: creation, the debug log gate, and the leaderboard (sign-in, score reports and
// the leaderboard screen).
#include "services/MyCommon.h"

#include "game/MyGameManager.h"
#include "game/Singleton.h"
#include "platform/log.h"
#include "platform/social.h"
#include "services/MyAppSpecific.h"
#include "services/MyLeaderboardOverlay.h"
#include "services/MyNameEntry.h"

MyCommon::MyCommon() {
    myShouldShowDebugMessages = tv::AppInfo::debugMessages();
}

void MyCommon::awake() {
    myGameManager = Singleton<MyGameManager>::Instance();
    // The identifiers sit on the game manager's object, which is this one in the game's scene.
    tv::GameObject& holder = myGameManager ? myGameManager->gameObject() : gameObject();
    // Stays null when that object has no such component; leaderboardId then gives an empty string.
    myAppSpecific = holder.getComponent<MyAppSpecific>();
    // The desktop draws the leaderboard screen in the game's own canvas.
    tv::social::setLeaderboardScreen([](const std::string& board) { MyLeaderboardOverlay::MyShow(board); });
}

void MyCommon::start() {
    // The delegate can call after this component is gone, so the lambda holds a Ref and tests it
    // instead of using a bare this. The other callbacks here do the same.
    if (myGameManager)
        myGameManager->myDelegate_GameStatusChanged.add(
            [self = tv::Ref<MyCommon>(this)](MyGameStatus status) {
                if (self) self->MyRound_StatusChanged(static_cast<int>(status));
            });
    MyGameCenter_Authenticate();
}

std::string MyCommon::leaderboardId() const {
    return myAppSpecific ? myAppSpecific->myLeaderboard : std::string();
}

bool MyCommon::MyShouldShowDebugMessage() const {
    return myShouldShowDebugMessages && tv::AppInfo::developmentBuild();
}

void MyCommon::MyDebugLog(const std::string& text) const {
    if (MyShouldShowDebugMessage()) tv::Log::info(text);
}

// Signing in takes one of two ways: registering a name where the back end still needs one, or
// authenticating the local user. Both end in MyGameCenter_ProcessAuthentication, except that a
// failed registration only reports to the name dialog.
void MyCommon::MyGameCenter_Authenticate() {
    tv::Log::info("AUTHENTICATE");
    if (tv::social::needsPlayerName()) {
        // The first sign-in with a leaderboard server: the player picks the name to register.
        tv::Ref<MyCommon> self(this);
        MyNameEntry* entry = MyNameEntry::MyShow(
            [self](const std::string& name) {
                tv::social::registerPlayer(name, [self](bool success, std::string message) {
                    // Looks the dialog up again, as it may have closed while the registration ran.
                    // It gets the outcome even when this component is gone.
                    if (auto* e = tv::scene::findObjectOfType<MyNameEntry>(true)) e->MyDone(success, message);
                    if (self && success) self->MyGameCenter_ProcessAuthentication(true);
                });
            },
            [self] {
                if (self) self->MyGameCenter_ProcessAuthentication(false);
            });
        // Without a dialog neither callback would ever run, so the attempt is ended here as a
        // failure.
        if (!entry) MyGameCenter_ProcessAuthentication(false);
        return;
    }
    // The desktop's leaderboard is the social back end already; there is no service to activate.
    tv::social::LocalUser::authenticate([self = tv::Ref<MyCommon>(this)](bool success) {
        if (self) self->MyGameCenter_ProcessAuthentication(success);
    });
}

void MyCommon::MyGameCenter_ProcessAuthentication(bool success) {
    if (!success) {
        tv::Log::info("Failed to authenticate");
        return;
    }
    MyDebugLog("Authenticated, checking achievements");
    // The scores are fetched only to be logged: the count goes to the log each time there are any,
    // the full list only through the debug gate.
    tv::social::loadScores(
        leaderboardId(), [self = tv::Ref<MyCommon>(this)](std::vector<tv::social::Score> scores) {
            if (!self) return;
            if (scores.empty()) {
                tv::Log::info("No scores loaded");
                return;
            }
            tv::Log::info("Got " + std::to_string(scores.size()) + " scores");
            std::string text = "Leaderboard:\n";
            for (const auto& s : scores)
                text += "\t" + s.userId + " " + s.formattedValue + " " + s.dateText() + "\n";
            self->MyDebugLog(text);
        });
}

void MyCommon::MyGameCenter_ReportScore(int score) {
    // Comes before the sign-in test, so a finished round's record is dealt with even when the
    // player is signed out and the score goes no further.
    MyRound_KeepIfOver();
    if (!tv::social::LocalUser::authenticated()) {
        MyDebugLog("==iOS GC can't report score, not authenticated\n");
        return;
    }
    // Copied into the callback along with the score, so the debug line names what was sent even if
    // the identifiers change before the answer comes.
    const std::string board = leaderboardId();
    tv::social::reportScore(static_cast<std::int64_t>(score), board,
                            [self = tv::Ref<MyCommon>(this), score, board](bool success) {
                                if (!self) return;
                                if (success)
                                    self->MyDebugLog("==iOS GC report score ok: " + std::to_string(score) +
                                                     "\n");
                                else
                                    self->MyDebugLog("==iOS GC report score Failed: " + board + "\n");
                            });
}

void MyCommon::MyButtonAction_Leaderboard() {
    // The state is read again after signing in: if authentication finished within the call, the
    // screen opens at once. If it is still running, or waits for a name, this tap shows no
    // leaderboard and the player taps again.
    if (!tv::social::LocalUser::authenticated()) MyGameCenter_Authenticate();
    if (tv::social::LocalUser::authenticated()) tv::social::showLeaderboardUI(leaderboardId());
}
