// The driver report's section for the game flow: the game manager's records, status, texts and
// objects, the input recognizer's state, and the sound switch with its audio sources.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/MyGameManager.h"
#include "game/MyInput.h"
#include "game/MySound.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "presentation/MyAnimations.h"
#include "report/Report.h"
#include "scene/UiComponents.h"

namespace torvane {

namespace {

// Writes a vector as a two-number array, so (3, 4) reads as [3.0, 4.0].
nlohmann::json vec2(const tv::Vec2& v) {
    return nlohmann::json::array({v.x, v.y});
}

const char* swipeStatusName(MySwipeStatus s) {
    switch (s) {
    case MySwipeStatus::None:
        return "None";
    case MySwipeStatus::Started:
        return "Started";
    case MySwipeStatus::InProgress:
        return "InProgress";
    case MySwipeStatus::Ended:
        return "Ended";
    }
    // Reached only by a value outside the four named ones; the report still gets a string then.
    return "?";
}

/// Whether a screen shows: some panel of it is active.
bool screenShown(const tv::Ref<tv::GameObject>& screen) {
    // An empty reference counts as not shown, and so does a screen whose parent is switched off.
    if (!screen || !screen->activeInHierarchy()) return false;
    const MyAnimations* a = screen->getComponent<MyAnimations>();
    // Without MyAnimations there are no panels to ask, so the screen's own active state decides.
    if (!a) return true;
    for (const auto* slot : {&a->myTop, &a->myBottom, &a->myLeft, &a->myRight})
        if (*slot && (*slot)->activeInHierarchy()) return true;
    return false;
}

// Builds the object that registerGameReport merges under "MyGameManager". Each list below pairs a
// key with a pointer to the manager's own reference, so an entry added to a list appears in the
// report without further code.
nlohmann::json gameManager(MyGameManager& m) {
    nlohmann::json j;
    j["myGameStatus"] = MyGameStatusName(m.myGameStatus);
    j["myGameMode"] = MyGameModeName(m.myGameMode);
    j["myScore"] = m.myScore;
    j["myBestScore"] = m.myBestScore;
    j["myGamesPlayed"] = m.myGamesPlayed;
    j["myDiamondsCollected"] = m.myDiamondsCollected;
    j["myShadowsAreOff"] = m.myShadowsAreOff;
    j["myAppWasRated"] = m.myAppWasRated;
    j["myIsPaused"] = m.myIsPaused;
    j["myDarkMode"] = m.myDarkMode;
    j["myIgnoreNextTouchUp"] = m.ignoresNextTouchUp();
    j["myTextShadowDistance"] = vec2(m.myTextShadowDistance);
    // Delegates are reported by their number of handlers, since the handlers themselves have no
    // JSON form.
    j["myDelegate_GameStatusChanged"] = m.myDelegate_GameStatusChanged.size();
    j["myDelegate_ShouldShowDirectionsAfterIntro"] = m.myDelegate_ShouldShowDirectionsAfterIntro.size();
    j["myDelegate_HandleInput"] = m.myDelegate_HandleInput.size();

    const std::pair<const char*, const tv::Ref<tv::Text>*> texts[] = {
        {"myText_Intro_Title", &m.myText_Intro_Title},
        {"myText_Intro_BestScore", &m.myText_Intro_BestScore},
        {"myTextScoreGameOver", &m.myTextScoreGameOver},
        {"myTextDiamonds", &m.myTextDiamonds},
        {"myTextScore", &m.myTextScore},
        {"myTextYouDied", &m.myTextYouDied},
        {"myTextYouDiedReason", &m.myTextYouDiedReason},
        {"myShadowStatusText", &m.myShadowStatusText},
    };
    // A reference that is not set gives null, which keeps a missing text apart from one that is
    // there but empty.
    nlohmann::json t = nlohmann::json::object();
    for (const auto& [name, ref] : texts)
        t[name] = *ref ? nlohmann::json((*ref)->plainText()) : nlohmann::json();
    j["texts"] = t;
    // The game-over headline that the screen shows by mode (the text of whichever title is switched on).
    if (auto* title = tv::scene::findObjectOfType<UiGameOverTitle>(true)) {
        // Stays empty when neither title is switched on. If both were, the endless one would win,
        // as it is read last. Without the title component the key "gameOverHeadline" is absent.
        std::string headline;
        for (const auto* ref : {&title->myChallengeTitle, &title->myEndlessTitle})
            if (*ref && (*ref)->activeSelf())
                if (auto* text = (*ref)->getComponent<tv::Text>()) headline = text->plainText();
        j["gameOverHeadline"] = headline;
    }

    const std::pair<const char*, const tv::Ref<tv::GameObject>*> objects[] = {
        {"myUI_Canvas", &m.myUI_Canvas},
        {"myUI_Preloading", &m.myUI_Preloading},
        {"myUI_Intro", &m.myUI_Intro},
        {"myUI_Playing", &m.myUI_Playing},
        {"myUI_GameOver", &m.myUI_GameOver},
        {"myUI_Customize", &m.myUI_Customize},
        {"myUI_Rate", &m.myUI_Rate},
        {"myTimeBonus", &m.myTimeBonus},
        {"myTimeBonus_DiamondHit", &m.myTimeBonus_DiamondHit},
        {"myButton_ShadowsOnOff", &m.myButton_ShadowsOnOff},
        {"myUI_Paused", &m.myUI_Paused},
    };
    // Here a reference that is not set reads false, the same as an inactive object.
    nlohmann::json a = nlohmann::json::object();
    for (const auto& [name, ref] : objects)
        a[name] = *ref && (*ref)->activeInHierarchy();
    j["active"] = a;

    // A screen that is out stays active with its panels off; "shown" tells which screens are in view.
    nlohmann::json shown = nlohmann::json::object();
    // rfind with position 0 matches only at the start of the name, so this is a prefix test. It
    // drops the two time bonus objects and the shadows button; with the canvas and preloading
    // excluded by name, six screens remain. A new "myUI_" entry in the list above joins them by
    // itself.
    for (const auto& [name, ref] : objects)
        if (std::string(name).rfind("myUI_", 0) == 0 && std::string(name) != "myUI_Canvas" &&
            std::string(name) != "myUI_Preloading")
            shown[name] = screenShown(*ref);
    j["shown"] = shown;

    // The light is tested before it is read, so a manager without one reports false.
    j["shadowsCast"] = m.myDirectionalLight && m.myDirectionalLight->shadows != tv::ShadowMode::None;
    return j;
}

nlohmann::json input(MyInput& in) {
    nlohmann::json j;
    j["mySwipeStatus"] = swipeStatusName(in.mySwipeStatus);
    j["myDeltaAngle"] = in.myDeltaAngle;
    // Entries are written as the numeric values of MyLocation, in queue order. The loop only reads
    // the queue, so taking a report uses up no input. An empty queue gives [] and not null.
    nlohmann::json queue = nlohmann::json::array();
    for (MyLocation l : in.myInputQueue)
        queue.push_back(static_cast<int>(l));
    j["myInputQueue"] = queue;
    j["myTouchPosition"] = vec2(in.myTouchPosition);
    j["myPreviousPosition"] = vec2(in.myPreviousPosition);
    j["mySwipeAmount"] = in.mySwipeAmount;
    j["myMouseUp"] = in.myMouseUp;
    j["myMouseDown"] = in.myMouseDown;
    j["myMouseHeldDown"] = in.myMouseHeldDown;
    j["myMouseMoved"] = in.myMouseMoved;
    return j;
}

// Builds three objects with the same four keys, so one source can be looked up by name in each of
// them. A source that is not set reads as 0 starts, not playing and volume 0.
nlohmann::json sound(MySound& s) {
    nlohmann::json j;
    j["mySoundIsOn"] = s.soundIsOn();
    const std::pair<const char*, const tv::Ref<tv::AudioSource>*> sources[] = {
        {"myAudioButton", &s.myAudioButton},
        {"myAudioTimeBonus", &s.myAudioTimeBonus},
        {"myAudioSpinnerStart", &s.myAudioSpinnerStart},
        {"myAudioSpinnerGoing", &s.myAudioSpinnerGoing},
    };
    nlohmann::json played = nlohmann::json::object(), playing = nlohmann::json::object(),
                   volume = nlohmann::json::object();
    for (const auto& [name, ref] : sources) {
        // Every start goes through the sound switch, so the source's starts are the ones that played.
        played[name] = *ref ? (*ref)->playCount() : 0;
        playing[name] = *ref && (*ref)->isPlaying();
        volume[name] = *ref ? (*ref)->volume() : 0.0f;
    }
    j["played"] = played;
    j["playing"] = playing;
    j["volume"] = volume;
    // Set first so that the key exists even without a button or an image. It turns true when the
    // image carries an override sprite.
    j["soundButtonShowsOff"] = false;
    if (s.myButtonSoundOnOff)
        if (const tv::Image* image = s.myButtonSoundOnOff->gameObject().getComponent<tv::Image>())
            j["soundButtonShowsOff"] = image->overrideSprite != nullptr;
    return j;
}

} // namespace

void registerGameReport() {
    // The components are looked up each time the report is built and not captured here, so a
    // section kept across a scene rebuild holds no pointer to an object of the old scene.
    addReportSection("game", [](nlohmann::json& report) {
        // Indexing creates a null value when the key is new, and update turns that into an object;
        // if another section ran earlier, its keys stay unless the names clash. The two lines
        // below assign instead, which replaces whatever stood under their keys. A component that
        // is not found leaves its key out.
        if (MyGameManager* m = tv::scene::findObjectOfType<MyGameManager>())
            report["MyGameManager"].update(gameManager(*m)); // other sections add keys here too
        if (MyInput* in = tv::scene::findObjectOfType<MyInput>()) report["MyInput"] = input(*in);
        if (MySound* s = tv::scene::findObjectOfType<MySound>()) report["MySound"] = sound(*s);
        // Written whether or not any of the three components exists.
        report["timeScale"] = tv::Time::timeScale(); // the recognizer's debug pause key toggles it
    });
}

} // namespace torvane
