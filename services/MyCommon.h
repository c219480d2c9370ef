// The facade through which the game talks to platform services: the leaderboard, score sharing, the
// store page and social links, and the debug log gate they all use.
#pragma once

#include <ctime>
#include <string>

#include "platform/scene.h"
#include "platform/tasks.h"

class MyGameManager;
class MyAppSpecific;

class MyCommon : public tv::Component {
public:
    MyCommon();

    /// Debug log gate, set in the scene; debug lines are written only with it set in a development build.
    bool myShouldShowDebugMessages = false;
    /// The game manager singleton, taken when the component is created.
    tv::Ref<MyGameManager> myGameManager;

    // Leaderboard.
    /// Reports a score to the edition's leaderboard; dropped with a debug line while signed out.
    void MyGameCenter_ReportScore(int score);
    /// Shows the leaderboard screen, signing in first if needed (a tap while signed out only signs in).
    void MyButtonAction_Leaderboard();
    /// True when `myShouldShowDebugMessages` is set and the build is a development build.
    bool MyShouldShowDebugMessage() const;

    // Round records.
    /// Starts recording a Challenge round when one begins, and drops the recording when a round is left
    /// another way than by its end.
    void MyRound_StatusChanged(int status);
    /// At the end of a recorded Challenge round: finishes the record and keeps it as the best round
    /// when it beats the one kept. Runs before the score report of the save at Game Over.
    void MyRound_KeepIfOver();

    // Sharing.
    /// Captures the screen at the end of the next frame and shares it with the boast text.
    void MyShare_Score(int score);
    /// The share routine: capture, write the PNG into the data folder, send the share request.
    tv::Task ShareScreenshot_Android(int score);

    // Rating and social links.
    /// Opens the store page.
    void MyRate();
    /// Opens the maker's Facebook page (app link, then the web page as the fallback).
    void MyOpenFacebook();
    /// Opens the maker's Twitter account (app link, then the web page as the fallback).
    void MyOpenTwitter();

    // Values of the links.
    static constexpr const char* kStoreHost = "torvane.org";
    static constexpr const char* kFacebookPageNumber = "100000000000042";
    static constexpr const char* kFacebookWebPage = "https://www.facebook.com/torvanegames";
    static constexpr const char* kTwitterAccount = "torvanegames";
    static constexpr const char* kTwitterWebPage = "https://twitter.com/torvanegames";

    /// A capture is under way (for reports and tests).
    bool isProcessingNow() const { return isProcessing; }
    /// The identifiers this facade uses (empty when the game manager's object has none).
    MyAppSpecific* appSpecific() const { return myAppSpecific.get(); }
    /// The edition's leaderboard identifier, or empty.
    std::string leaderboardId() const;
    /// The store page link (also in the share text).
    std::string storeLink() const { return MyAppURL(); }
    /// The share text for a score.
    std::string shareText(int score) const;
    /// The screenshot's file name for a local time: "yyyy-MM-dd-HHmmss.png".
    static std::string screenshotFileName(const std::tm& local);

    /// Signs in again (another leaderboard server was chosen): the first time there, the name is asked.
    void MySignInAgain() { MyGameCenter_Authenticate(); }

protected:
    void awake() override;
    void start() override;

private:
    void MyGameCenter_Authenticate();
    void MyGameCenter_ProcessAuthentication(bool success);
    void MyDebugLog(const std::string& text) const;

    tv::Task MyShare_TakeSnapshot(int width, int height, int score);
    void MyShareImage_Android(int score);

    std::string MyAppURL() const;
    void MyOpenSocial(const std::string& appLink, const std::string& webPage);

    /// The identifiers on the game manager's scene object, taken when the component is created.
    tv::Ref<MyAppSpecific> myAppSpecific;
    /// A capture is under way.
    bool isProcessing = false;
    /// Diamonds collected before the recorded round began.
    int myRound_DiamondsAtStart = 0;
    /// The running share routine (a stopped routine no longer holds `isProcessing`).
    tv::RoutineHandle myRoutine_Share;
};
