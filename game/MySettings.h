// The player's settings of the desktop game: volumes, full screen, vertical sync and a frame cap, the
// interface scale, high-contrast text, reduced motion, and the keys and controller buttons of the
// controls. Each lives in the settings store under a key of its own; the sound switch keeps its
// "Sound" key (MySound). The settings screen's controls call the operations here.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/Singleton.h"
#include "platform/rounds.h"
#include "platform/scene.h"
#include "platform/ui.h"

/// The controls that keys and controller buttons can be bound to.
enum class MyControl { Flip = 0, Tilt = 1, TuningDown = 2, TuningUp = 3, Pause = 4 };
constexpr int kMyControlCount = 5;

/// A control's names: on screen, in the store, and its default key and button.
struct MyControlInfo {
    MyControl control;
    const char* label;      ///< "FLIP"
    const char* keyKey;     ///< settings key of its key's name: "Key Flip"
    const char* padKey;     ///< settings key of its controller button's name: "Pad Flip"
    const char* defaultKey; ///< "F"
    const char* defaultPad; ///< "X"
};
const std::array<MyControlInfo, kMyControlCount>& MyControls();

class MySettings : public Singleton<MySettings> {
public:
    MySettings();

    static constexpr const char* kMasterVolumeKey = "Master Volume";
    static constexpr const char* kEffectsVolumeKey = "Effects Volume";
    /// The same key the window keeps its full-screen state under, so both agree at the next start.
    static constexpr const char* kFullScreenKey = "Window Fullscreen";
    static constexpr const char* kVSyncKey = "VSync";
    static constexpr const char* kFrameCapKey = "Frame Cap";
    static constexpr const char* kUIScaleKey = "UI Scale";
    static constexpr const char* kHighContrastKey = "High Contrast";
    static constexpr const char* kReducedMotionKey = "Reduced Motion";
    /// The frame caps the player can choose, in order; 0 is no cap.
    static constexpr std::array<int, 5> kFrameCaps{30, 60, 120, 144, 0};
    static constexpr int kUIScaleMin = 80, kUIScaleMax = 150, kUIScaleStep = 10;

    /// 0..1 each; every sound plays at their product.
    float myMasterVolume = 1;
    float myEffectsVolume = 1;
    bool myFullScreen = false;
    bool myVSync = false;
    /// Frames per second at most (0: as fast as the display or the machine goes).
    int myFrameCap = 60;
    /// Interface scale in percent, kUIScaleMin..kUIScaleMax.
    int myUIScale = 100;
    bool myHighContrast = false;
    bool myReducedMotion = false;
    /// The key and controller button names bound to each control, by MyControl.
    std::array<std::string, kMyControlCount> myKeys;
    std::array<std::string, kMyControlCount> myPads;

    /// The canvas whose scale follows myUIScale.
    tv::Ref<tv::Canvas> myCanvas;
    /// The settings screen (an overlay, shown over the intro) and its value texts.
    tv::Ref<tv::GameObject> myUI_Settings;
    tv::Ref<tv::Slider> mySlider_MasterVolume, mySlider_EffectsVolume;
    /// The leaderboard server's button label (absent where the build can reach no server).
    tv::Ref<tv::Text> myText_Server;
    /// Asks the player for the server's address (the scene sets it: the panel lives with the services).
    std::function<void()> myOnServer;
    tv::Ref<tv::Text> myText_FullScreen, myText_VSync, myText_FrameCap, myText_UIScale, myText_HighContrast,
        myText_ReducedMotion, myText_MasterVolume, myText_EffectsVolume;
    /// The help screen's list of keys and buttons (kept up with the bindings).
    tv::Ref<tv::Text> myText_Help;
    /// The rebinding buttons' labels, by control: its key, its controller button.
    std::array<tv::Ref<tv::Text>, kMyControlCount> myText_Keys, myText_Pads;

    /// Whether the control's key or controller button went down this frame.
    bool MyPressed(MyControl control) const;
    /// A controller button's name as the screens show it ("LeftShoulder" is "LB").
    static std::string MyButtonLabel(const std::string& button);
    /// A control's key and button as the help screen lists them ("F / X").
    std::string MyDescribe(MyControl control) const;
    /// The help screen's list of the keys and controller buttons.
    std::string MyHelpText() const;
    /// The frame rate to ask for: the cap, or -1 (as fast as possible) for none.
    int MyTargetFrameRate() const { return myFrameCap > 0 ? myFrameCap : -1; }
    /// Waiting for the key or button of a control (a rebinding button was pressed).
    bool MyIsListening() const { return myListening >= 0; }
    bool MyIsShown() const;

    // The settings screen's controls.
    void MyButtonAction_Settings();
    void MyButtonAction_CloseSettings();
    void MySliderAction_MasterVolume(float value);
    void MySliderAction_EffectsVolume(float value);
    void MyButtonAction_FullScreen();
    void MyButtonAction_VSync();
    void MyButtonAction_FrameCap();
    void MyButtonAction_UIScaleDown();
    void MyButtonAction_UIScaleUp();
    void MyButtonAction_HighContrast();
    void MyButtonAction_ReducedMotion();
    /// The leaderboard server: asks for its address (empty: none).
    void MyButtonAction_Server();
    /// The server's button shows the address in use.
    void MyRefreshServer();
    /// Waits for the next key (or controller button) and binds it to the control; Escape (or B) leaves
    /// the binding as it was. A key bound to another control swaps with it.
    void MyListenForKey(MyControl control);
    void MyListenForPad(MyControl control);
    void MyButtonAction_ResetControls();
    /// Leaves the binding being waited for as it was.
    void MyCancelListening() { myListening = -1; }

    /// The keys of the settings that steer play in a round (the interface scale places the controls,
    /// reduced motion times the slides, the bindings say what a key does): a round record keeps them.
    static const std::vector<std::string>& MyRoundSettingKeys();
    /// Those of them that differ from their defaults, as the store holds them, in key order.
    std::vector<tv::rounds::Setting> MyRoundSettings() const;

    /// Reads every setting from the store (defaults for absent or unreadable values) and applies them.
    void MyLoad();
    /// Writes every setting and flushes.
    void MySave();
    /// Hands the settings to the sound, the window and the canvas.
    void MyApply();

    /// After the game manager, which asks for the frame rate every frame.
    int executionOrder() const override { return -90; }

protected:
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    void MyBind(int control, bool pad, const std::string& name);
    void MyClick();
    /// The control being rebound (-1: none) and whether its controller button is.
    int myListening = -1;
    bool myListeningPad = false;
    /// The window's full-screen state as last seen (a switch by F11 is taken over and stored).
    bool mySeenFullScreen = false;
};
