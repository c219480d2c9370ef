// The player's settings: loading, storing, applying, and the settings screen's controls.
#include "game/MySettings.h"

#include <algorithm>
#include <cmath>

#include "game/MyGameManager.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/social.h"
#include "platform/time.h"
#include "presentation/MyAnimate.h"
#include "presentation/MyCameraShake.h"
#include "presentation/MyText.h"

namespace {

/// Keys the menus and the spin keep for themselves, and controller buttons likewise.
bool reservedKey(const std::string& k) {
    // Names are compared exactly, so they must be spelled as tv::keyNames() spells them. MyLoad
    // and the rebinding in update() both ask here, so neither can give a control one of these
    // keys.
    static const char* const reserved[] = {"Escape", "Return", "Up",  "Down", "Left",
                                           "Right",  "Space",  "F11", "Tab"};
    return std::any_of(std::begin(reserved), std::end(reserved), [&](const char* r) { return k == r; });
}
bool reservedPad(const std::string& b) {
    static const char* const reserved[] = {"A", "B", "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
    return std::any_of(std::begin(reserved), std::end(reserved), [&](const char* r) { return b == r; });
}
bool knownName(const std::vector<std::string>& names, const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

// A missing key gives the default; a stored value other than 1 reads as false.
bool readFlag(const char* key, bool def) {
    return tv::Settings::hasKey(key) ? tv::Settings::getInt(key) == 1 : def;
}

std::string onOff(bool on) {
    return on ? "ON" : "OFF";
}

} // namespace

// One row per control, used for defaults, storage, operation names and round settings. The "Key
// ..." and "Pad ..." names are the keys the bindings are stored under, so renaming one loses the
// player's stored choice. The constructor also relies on their four-character prefix.
const std::array<MyControlInfo, kMyControlCount>& MyControls() {
    static const std::array<MyControlInfo, kMyControlCount> controls{{
        {MyControl::Flip, "FLIP", "Key Flip", "Pad Flip", "F", "X"},
        {MyControl::Tilt, "TILT", "Key Tilt", "Pad Tilt", "T", "Y"},
        {MyControl::TuningDown, "MAX RPM DOWN", "Key Tuning Down", "Pad Tuning Down", "[", "LeftShoulder"},
        {MyControl::TuningUp, "MAX RPM UP", "Key Tuning Up", "Pad Tuning Up", "]", "RightShoulder"},
        {MyControl::Pause, "PAUSE", "Key Pause", "Pad Pause", "P", "Start"},
    }};
    return controls;
}

// The default bindings are filled in before anything is loaded, so MyPressed and MyDescribe have
// valid names even before start() has run.
MySettings::MySettings() {
    for (const auto& c : MyControls()) {
        myKeys[static_cast<size_t>(c.control)] = c.defaultKey;
        myPads[static_cast<size_t>(c.control)] = c.defaultPad;
    }
    bindOperation("MyButtonAction_Settings", &MySettings::MyButtonAction_Settings);
    bindOperation("MyButtonAction_CloseSettings", &MySettings::MyButtonAction_CloseSettings);
    bindOperation("MySliderAction_MasterVolume", &MySettings::MySliderAction_MasterVolume);
    bindOperation("MySliderAction_EffectsVolume", &MySettings::MySliderAction_EffectsVolume);
    bindOperation("MyButtonAction_FullScreen", &MySettings::MyButtonAction_FullScreen);
    bindOperation("MyButtonAction_VSync", &MySettings::MyButtonAction_VSync);
    bindOperation("MyButtonAction_FrameCap", &MySettings::MyButtonAction_FrameCap);
    bindOperation("MyButtonAction_UIScaleDown", &MySettings::MyButtonAction_UIScaleDown);
    bindOperation("MyButtonAction_UIScaleUp", &MySettings::MyButtonAction_UIScaleUp);
    bindOperation("MyButtonAction_HighContrast", &MySettings::MyButtonAction_HighContrast);
    bindOperation("MyButtonAction_ReducedMotion", &MySettings::MyButtonAction_ReducedMotion);
    bindOperation("MyButtonAction_ResetControls", &MySettings::MyButtonAction_ResetControls);
    bindOperation("MyButtonAction_Server", &MySettings::MyButtonAction_Server);
    for (const auto& c : MyControls()) {
        // "Key Tuning Down" becomes "Tuning Down" here and "TuningDown" below, which gives the
        // operations MyButtonAction_RebindKey_TuningDown and MyButtonAction_RebindPad_TuningDown.
        const std::string suffix = std::string(c.keyKey).substr(4); // "Flip", "Tuning Down"...
        std::string op;
        for (char ch : suffix)
            if (ch != ' ') op += ch;
        // Copied so that the lambdas hold the value itself; they are called long after this loop
        // has ended.
        const MyControl control = c.control;
        bindOperation("MyButtonAction_RebindKey_" + op, [control](tv::Component& c, float) {
            // The cast relies on the component handed in being a MySettings.
            static_cast<MySettings&>(c).MyListenForKey(control);
        });
        bindOperation("MyButtonAction_RebindPad_" + op, [control](tv::Component& c, float) {
            static_cast<MySettings&>(c).MyListenForPad(control);
        });
    }
}

void MySettings::start() {
    MyLoad();
    // MyApply, run by MyLoad, has just noted the requested mode. This notes the one the display
    // reports, so the next update() does not take a difference between the two for a switch made
    // by the player.
    mySeenFullScreen = tv::Display::fullscreen();
    if (myUI_Settings) myUI_Settings->setActive(false);
}

// Stored values are not taken as they are: numbers are clamped or checked against a list, and
// names must be known and not reserved. The result is applied at the end but not written back.
void MySettings::MyLoad() {
    // A stored volume of 1.7 loads as 1, and one of -0.2 as 0.
    myMasterVolume = std::clamp(tv::Settings::getFloat(kMasterVolumeKey, 1), 0.0f, 1.0f);
    myEffectsVolume = std::clamp(tv::Settings::getFloat(kEffectsVolumeKey, 1), 0.0f, 1.0f);
    // The window opens full screen by the command line or as it was last closed (it reads the same
    // key); without a window (the driver) the key alone says it.
    myFullScreen = tv::Display::fullscreen() || readFlag(kFullScreenKey, false);
    myVSync = readFlag(kVSyncKey, false);
    const int cap = tv::Settings::getInt(kFrameCapKey, 60);
    // Only the listed caps are accepted; any other number falls back to 60 rather than to the
    // nearest cap.
    myFrameCap = std::find(kFrameCaps.begin(), kFrameCaps.end(), cap) != kFrameCaps.end() ? cap : 60;
    const int scale = tv::Settings::getInt(kUIScaleKey, 100);
    // Only the range is enforced here; a value between two steps of the buttons is kept.
    myUIScale = std::clamp(scale, kUIScaleMin, kUIScaleMax);
    myHighContrast = readFlag(kHighContrastKey, false);
    myReducedMotion = readFlag(kReducedMotionKey, false);
    for (const auto& c : MyControls()) {
        const size_t i = static_cast<size_t>(c.control);
        // Key and button are checked separately, so a bad name for one leaves the other as stored.
        const std::string key = tv::Settings::getString(c.keyKey, c.defaultKey);
        const std::string pad = tv::Settings::getString(c.padKey, c.defaultPad);
        // A name this game doesn't know (a store from elsewhere, a typo by hand) keeps the default.
        myKeys[i] = knownName(tv::keyNames(), key) && !reservedKey(key) ? key : c.defaultKey;
        myPads[i] = knownName(tv::gamepadButtonNames(), pad) && !reservedPad(pad) ? pad : c.defaultPad;
    }
    MyApply();
}

// The keys MyRoundSettings can emit, built once and sorted. A setting added there must be added
// here as well.
const std::vector<std::string>& MySettings::MyRoundSettingKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = {kUIScaleKey, kReducedMotionKey};
        for (const auto& c : MyControls()) {
            k.push_back(c.keyKey);
            k.push_back(c.padKey);
        }
        std::sort(k.begin(), k.end());
        return k;
    }();
    return keys;
}

// Only values that differ from their defaults are listed, so an untouched setup gives an empty
// list. With Flip alone moved to G the list has one entry, "Key Flip" with the text "G". The flag
// after the key is true for names and false for numbers.
std::vector<tv::rounds::Setting> MySettings::MyRoundSettings() const {
    std::vector<tv::rounds::Setting> out;
    if (myUIScale != 100) out.push_back({kUIScaleKey, false, myUIScale, {}});
    if (myReducedMotion) out.push_back({kReducedMotionKey, false, 1, {}});
    for (const auto& c : MyControls()) {
        const size_t i = static_cast<size_t>(c.control);
        if (myKeys[i] != c.defaultKey) out.push_back({c.keyKey, true, 0, myKeys[i]});
        if (myPads[i] != c.defaultPad) out.push_back({c.padKey, true, 0, myPads[i]});
    }
    // Sorting by key makes the order independent of the order of the checks above and of the
    // table.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return out;
}

void MySettings::MyButtonAction_Server() {
    MyClick();
    // The handler is optional; without one the button only clicks.
    if (myOnServer) myOnServer();
}

void MySettings::MyRefreshServer() {
    if (!myText_Server) return;
    std::string url = tv::social::serverUrl();
    // The scheme is removed before the length is measured, so it takes no room from the address
    // itself.
    for (const char* scheme : {"http://", "https://"})
        if (url.starts_with(scheme)) url = url.substr(std::string(scheme).size());
    // An address of 40 characters is cut to its first 25 plus three dots, 28 in all; one of
    // exactly 28 is shown whole.
    if (url.size() > 28) url = url.substr(0, 25) + "...";
    // The address is escaped so that characters in it which look like markup are shown as text.
    myText_Server->text =
        tv::escapeMarkup("LEADERBOARD SERVER: " + (url.empty() ? std::string("NONE") : url));
}

// Writes every setting, defaults included, and flushes once at the end. The buttons that change a
// setting call it right away; the volume sliders do not, and are stored when the screen closes,
// the application pauses or quits, or another change saves.
void MySettings::MySave() {
    tv::Settings::setFloat(kMasterVolumeKey, myMasterVolume);
    tv::Settings::setFloat(kEffectsVolumeKey, myEffectsVolume);
    tv::Settings::setInt(kFullScreenKey, myFullScreen ? 1 : 0);
    tv::Settings::setInt(kVSyncKey, myVSync ? 1 : 0);
    tv::Settings::setInt(kFrameCapKey, myFrameCap);
    tv::Settings::setInt(kUIScaleKey, myUIScale);
    tv::Settings::setInt(kHighContrastKey, myHighContrast ? 1 : 0);
    tv::Settings::setInt(kReducedMotionKey, myReducedMotion ? 1 : 0);
    for (const auto& c : MyControls()) {
        tv::Settings::setString(c.keyKey, myKeys[static_cast<size_t>(c.control)]);
        tv::Settings::setString(c.padKey, myPads[static_cast<size_t>(c.control)]);
    }
    tv::Settings::flush();
}

// Hands the current values to the parts that use them. It can be called again at any time, since
// it only sets state from the members and stores nothing.
void MySettings::MyApply() {
    MyAnimate::myReducedMotion = myReducedMotion;
    MyCameraShake::myReducedMotion = myReducedMotion;
    MyText::myHighContrast = myHighContrast;
    // The two volumes multiply: 0.5 and 0.5 give 0.25, and either one at 0 silences everything.
    tv::AudioListener::setVolume(myMasterVolume * myEffectsVolume);
    tv::Display::setFullscreen(myFullScreen);
    // Noted here so that update() does not see the game's own change as one made outside the
    // settings.
    mySeenFullScreen = myFullScreen;
    if (myCanvas) myCanvas->userScale = static_cast<float>(myUIScale) / 100.0f;
    // Set without notifying, so that moving the sliders to the current values does not call their
    // actions.
    if (mySlider_MasterVolume) mySlider_MasterVolume->setValueWithoutNotify(myMasterVolume);
    if (mySlider_EffectsVolume) mySlider_EffectsVolume->setValueWithoutNotify(myEffectsVolume);
}

void MySettings::onApplicationPause(bool paused) {
    // Saved on the way into the pause, because a paused application may be ended without coming
    // back.
    if (paused) MySave();
}

void MySettings::onApplicationQuit() {
    MySave();
}

bool MySettings::MyPressed(MyControl control) const {
    // While a rebinding waits for its key, no control reports a press. Otherwise the key being
    // chosen could also flip, tilt or pause.
    if (myListening >= 0) return false;
    const size_t i = static_cast<size_t>(control);
    return tv::Input::keyDown(myKeys[i]) || tv::Input::gamepadButtonDown(myPads[i]);
}

// Shortens names for display only: "LeftShoulder" gives "LB" and "Start" gives "START". The stored
// binding keeps the full name.
std::string MySettings::MyButtonLabel(const std::string& button) {
    if (button == "LeftShoulder") return "LB";
    if (button == "RightShoulder") return "RB";
    if (button.rfind("DPad", 0) == 0) return "D-PAD " + button.substr(4);
    std::string upper = button;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// With the default bindings, Flip reads "F / X" and MAX RPM DOWN reads "[ / LB".
std::string MySettings::MyDescribe(MyControl control) const {
    const size_t i = static_cast<size_t>(control);
    return myKeys[i] + " / " + MyButtonLabel(myPads[i]);
}

bool MySettings::MyIsShown() const {
    // An active panel under an inactive parent counts as not shown.
    return myUI_Settings && myUI_Settings->activeInHierarchy();
}

void MySettings::MyClick() {
    if (MyGameManager* m = MyGameManager::Instance()) m->MyCommonButtonActions();
}

void MySettings::update() {
    // F11 or Alt+Enter switch the window by themselves: the choice is the player's all the same.
    if (tv::Display::fullscreen() != mySeenFullScreen) {
        // Both are set together; if the seen mode were left behind, the difference would remain
        // and the settings would be saved every frame.
        myFullScreen = mySeenFullScreen = tv::Display::fullscreen();
        MySave();
    }
    // Escape and B, which cancel a rebinding, are the Escape key's (UiEscapeKey); they are reserved.
    if (myListening < 0) return;
    // Only the device being rebound is polled. A reserved name is passed over and the listening
    // goes on. When several go down in one frame, the first in the list's order is taken, and the
    // return ends the search with one binding.
    if (myListeningPad) {
        for (const auto& b : tv::gamepadButtonNames())
            if (tv::Input::gamepadButtonDown(b) && !reservedPad(b)) return MyBind(myListening, true, b);
    } else {
        for (const auto& k : tv::keyNames())
            if (tv::Input::keyDown(k) && !reservedKey(k)) return MyBind(myListening, false, k);
    }
}

// With Flip on F and Tilt on T, binding Flip to T gives Tilt F and Flip T. Keys and pad buttons
// are separate arrays, so a swap on one device leaves the other alone. Binding a control to the
// name it already has changes nothing but ends the listening.
void MySettings::MyBind(int control, bool pad, const std::string& name) {
    auto& names = pad ? myPads : myKeys;
    const size_t i = static_cast<size_t>(control);
    // The control that had this name takes the one it leaves, so no two controls share a key.
    for (size_t j = 0; j < names.size(); ++j)
        if (j != i && names[j] == name) names[j] = names[i];
    // Must come after the loop, which still needs the old name to hand over.
    names[i] = name;
    myListening = -1;
    MySave();
}

// Built from the current bindings, so a rebound control shows its new key here without further
// work.
std::string MySettings::MyHelpText() const {
    auto of = [&](MyControl c) { return MyDescribe(c); };
    return "<size=20>KEYBOARD / CONTROLLER</size>\n"
           "SPIN: ARROWS IN TURN, SPACE + MOUSE, OR THE LEFT STICK IN CIRCLES\n"
           "MENUS: ARROWS / D-PAD, ENTER / A PRESSES, ESCAPE / B BACK\n"
           "CHOOSE A SPINNER: LEFT / RIGHT OR THE WHEEL\n"
           "PAUSE " +
           of(MyControl::Pause) + "   FLIP " + of(MyControl::Flip) + "   TILT " + of(MyControl::Tilt) +
           "\nMAX RPM DOWN " + of(MyControl::TuningDown) + "   UP " + of(MyControl::TuningUp);
}

void MySettings::lateUpdate() {
    // Ahead of the check below because the help text has its own visibility and may be on screen
    // while the settings panel is closed.
    if (myText_Help && myText_Help->gameObject().activeInHierarchy()) myText_Help->text = MyHelpText();
    if (!MyIsShown()) return;
    // Rounded rather than cut off: 0.666 shows as 67 %.
    if (myText_MasterVolume)
        myText_MasterVolume->text =
            std::to_string(static_cast<int>(std::lround(myMasterVolume * 100))) + " %";
    if (myText_EffectsVolume)
        myText_EffectsVolume->text =
            std::to_string(static_cast<int>(std::lround(myEffectsVolume * 100))) + " %";
    if (myText_FullScreen) myText_FullScreen->text = "FULL SCREEN: " + onOff(myFullScreen);
    if (myText_VSync) myText_VSync->text = "VSYNC: " + onOff(myVSync);
    // A cap of 0 or less is shown as NONE.
    if (myText_FrameCap)
        myText_FrameCap->text =
            "FRAME CAP: " + (myFrameCap > 0 ? std::to_string(myFrameCap) : std::string("NONE"));
    if (myText_UIScale) myText_UIScale->text = "UI SCALE " + std::to_string(myUIScale) + " %";
    if (myText_HighContrast) myText_HighContrast->text = "HIGH CONTRAST: " + onOff(myHighContrast);
    if (myText_ReducedMotion) myText_ReducedMotion->text = "REDUCED MOTION: " + onOff(myReducedMotion);
    MyRefreshServer();
    for (size_t i = 0; i < static_cast<size_t>(kMyControlCount); ++i) {
        // myListening is -1 when idle, which matches no index, so at most one row shows a prompt,
        // in its key or its pad column.
        const bool listening = myListening == static_cast<int>(i);
        if (myText_Keys[i]) myText_Keys[i]->text = listening && !myListeningPad ? "PRESS A KEY" : myKeys[i];
        if (myText_Pads[i])
            myText_Pads[i]->text = listening && myListeningPad ? "PRESS A BUTTON" : MyButtonLabel(myPads[i]);
    }
}

// --- the screen's controls --------------------------------------------------------------------------

void MySettings::MyButtonAction_Settings() {
    MyClick();
    if (!myUI_Settings) return;
    myUI_Settings->setActive(true);
    myUI_Settings->transform().setAsLastSibling();
    // Brings the sliders and the canvas scale in line with the current values each time the screen
    // opens.
    MyApply();
}

void MySettings::MyButtonAction_CloseSettings() {
    MyClick();
    // Drops a rebinding still waiting for its key. Left set, it would keep MyPressed false for
    // every control after the screen is gone.
    myListening = -1;
    if (myUI_Settings) myUI_Settings->setActive(false);
    // Also stores the volumes, which the slider actions change without saving.
    MySave();
}

// Takes effect while the slider is dragged, and leaves the saving for later so that a drag does
// not write to the store at each step.
void MySettings::MySliderAction_MasterVolume(float value) {
    myMasterVolume = std::clamp(value, 0.0f, 1.0f);
    tv::AudioListener::setVolume(myMasterVolume * myEffectsVolume);
}

void MySettings::MySliderAction_EffectsVolume(float value) {
    myEffectsVolume = std::clamp(value, 0.0f, 1.0f);
    tv::AudioListener::setVolume(myMasterVolume * myEffectsVolume);
}

void MySettings::MyButtonAction_FullScreen() {
    MyClick();
    myFullScreen = !myFullScreen;
    // Applied before saving, so the display has been asked for the new mode and mySeenFullScreen
    // matches it.
    MyApply();
    MySave();
}

// Only flips and stores the choice; MyApply does nothing with VSync or the frame cap, so it is not
// called by either button.
void MySettings::MyButtonAction_VSync() {
    MyClick();
    myVSync = !myVSync;
    MySave();
}

void MySettings::MyButtonAction_FrameCap() {
    MyClick();
    auto it = std::find(kFrameCaps.begin(), kFrameCaps.end(), myFrameCap);
    // Steps to the next cap and wraps from the last to the first; a value not in the list also
    // goes to the first. The end test has to come first, because it + 1 is not valid on the end
    // iterator.
    myFrameCap = (it == kFrameCaps.end() || it + 1 == kFrameCaps.end()) ? kFrameCaps.front() : *(it + 1);
    MySave();
}

void MySettings::MyButtonAction_UIScaleDown() {
    MyClick();
    // Stops at the smallest scale; a further press leaves the value there.
    myUIScale = std::max(kUIScaleMin, myUIScale - kUIScaleStep);
    MyApply();
    MySave();
}

void MySettings::MyButtonAction_UIScaleUp() {
    MyClick();
    myUIScale = std::min(kUIScaleMax, myUIScale + kUIScaleStep);
    MyApply();
    MySave();
}

void MySettings::MyButtonAction_HighContrast() {
    MyClick();
    myHighContrast = !myHighContrast;
    MyApply();
    MySave();
}

void MySettings::MyButtonAction_ReducedMotion() {
    MyClick();
    myReducedMotion = !myReducedMotion;
    MyApply();
    MySave();
}

// Starts waiting; update() picks up the key in a later check. Choosing another row before pressing
// anything simply moves the waiting to that row, and nothing is saved until a key is bound.
void MySettings::MyListenForKey(MyControl control) {
    MyClick();
    myListening = static_cast<int>(control);
    myListeningPad = false;
}

void MySettings::MyListenForPad(MyControl control) {
    MyClick();
    myListening = static_cast<int>(control);
    myListeningPad = true;
}

// Resets keys and pad buttons together, after which MyRoundSettings lists no control. The other
// settings keep their values.
void MySettings::MyButtonAction_ResetControls() {
    MyClick();
    for (const auto& c : MyControls()) {
        myKeys[static_cast<size_t>(c.control)] = c.defaultKey;
        myPads[static_cast<size_t>(c.control)] = c.defaultPad;
    }
    // A rebinding in progress is cancelled, so that the next key pressed does not change the
    // defaults just restored.
    myListening = -1;
    MySave();
}
