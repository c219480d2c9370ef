// The stage: the simulated spinner (spin dynamics, RPM gauge, spin count and readouts, LED cycle), its
// share of a round (lead-in, countdown, score, diamonds), the flip and tuning controls, the spinner
// sound, the catalogue of shapes, colours and spinner descriptions, and the stored designs.
//
// The implementation is split by responsibility: MyCube.cpp (frame step, start-up, rounds),
// MyCubeControls.cpp, MyCubeSound.cpp, and in catalogue/: MyCubeCatalogue.cpp, MyCubeStorage.cpp,
// MyCubeStyling.cpp, MyCubeCarousel.cpp, MyCubeDesigner.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/MySpinner_Color.h"
#include "catalogue/MySpinner_Properties.h"
#include "catalogue/MySpinner_Shape.h"
#include "game/MyGameManager.h"
#include "game/MyInput.h"
#include "game/Singleton.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/tasks.h"
#include "platform/ui.h"

class MyAnimations;
class MyPlayerManager;
class MyHorizontalScrollSnap;
class MySpinner;

/// The edition: which spinner list the stage offers and whether diamonds are awarded.
enum class MyApp { TorvanePro = 0, TorvaneDesigner = 1 };

class MyCube : public Singleton<MyCube> {
public:
    /// The stage's own status: whether swipes drive the spinner and spins count as score.
    enum class MyGameStatus { NotPlaying = 0, Playing = 1 };
    /// The designer's open page.
    enum class MyCustomizeType { None = 0, Shape = 1, Color1 = 2, Color2 = 3, Color3 = 4 };

    /// Frame time at the requested 60 frames per second; speeds are kept in degrees per this time.
    static constexpr float kReferenceFrameTime = 0.016666668f;
    /// Version of the gameplay rules, written into every round record: raise it with any change that can
    /// alter a round's score for the same input (a replay of an older record would no longer match).
    static constexpr int kRulesVersion = 1;
    /// Settings key of the stored spinner list.
    static constexpr const char* kCustomSpinnerPropertiesKey = "Custom Spinner Properties";
    /// Settings key of the spinner list entry chosen last on the main carousel; the game starts on it.
    static constexpr const char* kLastSpinnerKey = "Last Spinner";

    MyCube();

    // --- edition and status ----------------------------------------------------------------------
    MyApp myApp = MyApp::TorvanePro;
    MyGameStatus myGameStatus = MyGameStatus::NotPlaying;

    // --- spin dynamics ---------------------------------------------------------------------------
    /// Signed speed in degrees per 1/60 s about the spinner's own z axis.
    float myRotationSpeed = 0;
    /// Maximum of the rig shown, in RPM; recomputed from the rig at the start of every frame step.
    float myMaxSpeed = 625;
    /// Seconds in which drag stops a flick made at the swipe limit (15 to 30 by the drag control).
    float mySecondsToDecelerate = 20;
    /// Speed lost per second, in degrees per 1/60 s per second.
    float myDrag = 0;
    /// Latest RPM samples, oldest first, at most 15.
    std::vector<float> myRPMValues;
    /// Mean of myRPMValues after the latest sample.
    float myRPM = 0;
    /// Revolutions turned, with fraction.
    float mySpinCounter = 0;
    /// Tuning stopwatch in seconds, and whether it runs.
    float myTimer = 0;
    bool myTimerShouldCount = false;

    tv::Ref<tv::Text> myText_RPM, myText_Spins, myText_Time;
    tv::Ref<tv::GameObject> myRPM_Needle;
    /// The object that the speed turns.
    tv::Ref<tv::GameObject> mySpinner;
    /// Smears the spinner's turn each frame (on `mySpinner`).
    tv::Ref<tv::MotionBlur> myMotionBlur;
    /// The object the rigs follow; the turned object (or one that turns with it).
    tv::Ref<tv::GameObject> mySpinnerContainer;
    /// Rig of the spinner now shown; supplies the number of lobes.
    tv::Ref<MySpinner> mySpinnerForReal_Spinner;

    tv::Color myColor_LED_Red, myColor_LED_White, myColor_LED_Blue;
    tv::Color myColor_LED_Trail_Red, myColor_LED_Trail_White, myColor_LED_Trail_Blue;
    std::shared_ptr<tv::Material> myMaterial_LED_Red, myMaterial_LED_White, myMaterial_LED_Blue;
    std::shared_ptr<tv::Material> myMaterial_LED_Trail_Red, myMaterial_LED_Trail_White,
        myMaterial_LED_Trail_Blue;
    /// Seconds into the LED cycle, always below 0.75.
    float pingPongColor = 0;
    std::shared_ptr<tv::Material> myMaterial_Diamond, myMaterial_DiamondHit;

    tv::Ref<MyGameManager> myGameManager;
    tv::Ref<MyInput> myInput;

    // --- rounds ----------------------------------------------------------------------------------
    /// Seconds left in the round.
    float myTimeValue = 30;
    /// Countdown of the lead-in, and of the start sound's wait.
    float myTimeBeforeStart = 0;
    /// The running lead-in; any status change ends it (a new round starts a new one).
    tv::TaskHandle myTask_StartGame;
    tv::Ref<tv::GameObject> myTimeObject;
    tv::Ref<tv::GameObject> myDiamondScore;
    tv::Ref<tv::GameObject> myButton_Customize;
    tv::Ref<tv::GameObject> myCustomizeUI_Shape, myCustomizeUI_Color;
    tv::Ref<MyAnimations> myAnimations_CustomizeUI_Shape, myAnimations_CustomizeUI_Color;
    tv::Ref<tv::GameObject> myScrollObject, myScrollObject_Shape, myScrollObject_Color;
    tv::Ref<MyPlayerManager> myPlayerManager, myPlayerManager_Shape, myPlayerManager_Color;
    tv::Ref<MyHorizontalScrollSnap> myScrollSnapScript, myScrollSnapScript_Shape, myScrollSnapScript_Color;
    /// The choice template of the carousels and the colour swatch of the colour carousel.
    tv::Ref<tv::GameObject> myBall_Choice, myColorObject;

    // --- flip and slider controls ----------------------------------------------------------------
    float mySliderPosition = 0;
    tv::Ref<tv::GameObject> myRotatingParent;
    tv::Ref<tv::GameObject> myFlipContainer;
    bool myIsFlipped = false;
    bool myIsFlipping = false;
    bool myIsFlippedAtStart = false;
    bool myFlipHalfWay = false;
    float myHiddenFlipTime = 0;
    float myHiddenFlipSlider = 0;
    /// The player sees the spinner from its back: a swipe drives it the other way.
    bool myIAmReallyFlipped = false;

    // --- sound -----------------------------------------------------------------------------------
    /// The running sound has been started and not stopped since.
    bool myAudioIsPlaying = false;
    tv::TaskHandle myTask_StartSpinnerSound;

    // --- catalogue -------------------------------------------------------------------------------
    std::vector<tv::Ref<MySpinner_Color>> mySpinner_Colors;
    std::vector<tv::Ref<MySpinner_Shape>> mySpinner_Shapes;
    tv::Ref<MySpinner_Shape> mySpinner_Shape_None;
    /// The spinner list the main carousel offers; absent only after MyResetData.
    std::optional<std::vector<MySpinner_Properties>> mySpinnerProperties_Custom{std::in_place};
    /// One black description per shape, offered by the shape carousel.
    std::vector<MySpinner_Properties> mySpinnerProperties_Shapes;
    /// The design in progress.
    MySpinner_Properties myTempCustomSpinnerProperties;

    std::shared_ptr<tv::Material> myMaterial_Black, myMaterial_White, myMaterial_Red, myMaterial_Orange,
        myMaterial_Yellow, myMaterial_Green, myMaterial_Blue, myMaterial_Purple, myMaterial_Pink,
        myMaterial_Rainbow, myMaterial_Gold, myMaterial_Steel, myMaterial_Aluminum, myMaterial_Silver,
        myMaterial_Chrome, myMaterial_Wood, myMaterial_Glow_Rainbow, myMaterial_Glow_White,
        myMaterial_Glow_Red, myMaterial_Glow_Orange, myMaterial_Glow_Yellow, myMaterial_Glow_Green,
        myMaterial_Glow_Blue, myMaterial_Glow_Purple, myMaterial_Glow_Pink;

    tv::Ref<tv::GameObject> mySpinner_None, mySpinner_Standard, mySpinner_Shuriken, mySpinner_Gear,
        mySpinner_Wheel, mySpinner_Bat, mySpinner_Duo, mySpinner_Tri_1, mySpinner_Tri_2, mySpinner_Tri_3,
        mySpinner_LED;

    // --- customisation ---------------------------------------------------------------------------
    MyCustomizeType myCustomizeType = MyCustomizeType::None;
    /// Index in the spinner list of the slot on the big spinner.
    int myCurrentCustomSpinner = 0;
    /// Index of the last focused slot that was not empty.
    int myPreviousCurrentCustomSpinner = 0;
    /// Stands for the big spinner in styling calls.
    tv::Ref<tv::GameObject> mySpinnerForReal;
    tv::Ref<tv::GameObject> myBG;
    tv::Ref<tv::GameObject> myButton_Customize_Shape, myButton_Customize_Color1, myButton_Customize_Color2,
        myButton_Customize_Color3;

    // --- spin dynamics (MyCube.cpp) ----------------------------------------------------------------
    // The frame step's parts, in the order update() runs them.
    /// The speed limit (by the rig's lobes) and the drag of the spinner on show.
    void MyUpdateRigLimits();
    /// The diamond materials in the game manager's theme colour (white by day).
    void MyUpdateDiamondTheme();
    /// The needle at the RPM mean of the latest readings, not clamped.
    void MyUpdateNeedle();
    /// Turns the spinner by `turn` degrees and tells its motion blur the turn and the shape's period.
    void MyTurnSpinner(float turn);
    /// Adds `turn` to the spin count; in a round, a diamond per 25 whole spins (Pro) and the score.
    void MyCountSpins(float turn);
    /// The running sound while the spinner turns (its volume by the RPM), none while it rests or
    /// time stands still (a paused round).
    void MyUpdateSpinnerSound(float dt);
    /// A Challenge round's time runs down by `dt`; at 0 the game is over.
    void MyCountDown(float dt);
    /// Drag slows the spinner by its share of `dt`, never past rest.
    void MyApplyDrag(float dt);
    /// Turns the recognizer's swipe into speed; called by the frame step.
    void MyUpdateRotationFromInput();
    /// Adds a sample of the current speed to the RPM window and returns the new mean.
    float MyRPM();
    /// The speed, spins and time readouts.
    void MyUpdateTexts();
    /// Gives the six LED materials the colours of the current phase and advances the cycle.
    void MyUpdateLEDColors();

    // --- rounds (MyCube.cpp) ---------------------------------------------------------------------
    void Handle_MyDelegate_GameStatusChanged(::MyGameStatus status);
    /// Always false: the directions screen is never shown before a round.
    bool Handle_MyDelegate_ShouldShowDirectionsAfterIntro();
    /// Does nothing: the stage reads the recognizer's swipe state directly each frame.
    void Handle_MyDelegate_HandleInput(MyInput* input, MyLocation location);
    /// The half-second lead-in of a round; it lets the stage count only if the round is still on.
    tv::Task _MyStartGame();

    // --- flip and slider controls (MyCubeControls.cpp) --------------------------------------------
    void MySliderAction(float value);
    void MySliderAction_Drag(float value);
    void MySliderAction_MaxRPM(float value);
    void MyCheckIfIAmFlipped();
    void MyButtonAction_Flip();
    void MyButtonAction_MaxSpeed();
    void MyButtonAction_ResetSpins();
    void MyUpdateVerticalPosition();
    /// Flip state and the running flip animation (frame step).
    void MyUpdateFlip();

    // --- sound (MyCubeSound.cpp) -----------------------------------------------------------------
    void MySetVolumeForRPM();
    void MyStopSound();
    /// Registered on the sound switch: switched back on, a spinner that still turns is heard again.
    void Handle_MyDelegate_SoundSwitched(bool isOn);
    tv::Task _MyStartSpinnerSound();

    // --- catalogue (catalogue/MyCubeCatalogue.cpp) ------------------------------------------------
    void MyCreateSpinnerLists();
    void MyAddShapes();
    void MyAddSpinnerColor(const std::string& name, std::shared_ptr<tv::Material> material,
                           MySpinner_Color::MyType type);
    void MyAddSpinnerShape(const std::string& name, tv::GameObject* spinner);
    MySpinner_Properties MyNewSpinnerProperty(const std::string& name, const std::string& shape,
                                              const std::string& thumb, const std::string& main,
                                              const std::string& weights, bool led);
    void MyAddSpinnerProperty(std::vector<MySpinner_Properties>& theList, const std::string& name,
                              const std::string& shape, const std::string& main);
    void MyAddSpinnerProperty(std::vector<MySpinner_Properties>& theList, const std::string& name,
                              const std::string& shape, const std::string& main, const std::string& weights);
    void MyAddSpinnerProperty(std::vector<MySpinner_Properties>& theList, const std::string& name,
                              const std::string& shape, const std::string& thumb, const std::string& main,
                              const std::string& weights);
    void MyAddSpinnerProperty(std::vector<MySpinner_Properties>& theList, const std::string& name,
                              const std::string& shape, const std::string& thumb, const std::string& main,
                              const std::string& weights, bool led);

    // --- stored designs (catalogue/MyCubeStorage.cpp) ---------------------------------------------
    /// The XML document of a spinner list.
    static std::string MySerialize(const std::vector<MySpinner_Properties>& obj);
    /// Reads a document written by MySerialize (or any writer of that form); throws
    /// std::runtime_error with the reader's message when the text is not such a document.
    template <class T> static T MyDeserialize(const std::string& xml);
    void MySaveData();
    void MyLoadData();
    void MyResetData();

    // --- styling (catalogue/MyCubeStyling.cpp) ----------------------------------------------------
    /// The design being edited in the designer, else the focused slot of the spinner list.
    MySpinner_Properties* MyCurrentCustomSpinnerProperty();
    /// Shows a description on a spinner object: colours for a preview; for the big spinner also its
    /// shape, rig, and the scene's day or night mode.
    void MyStyleSpinnerForDescription(tv::GameObject* spinnerObject,
                                      const MySpinner_Properties& spinnerProperties);
    /// Shows a description as the current design on the big spinner and the previews.
    void MyStyleCustomSpinnerForDescription(const MySpinner_Properties& properties);

    // --- Carousels (catalogue/MyCubeCarousel.cpp) -------------------------------------------------
    /// Start-up of the carousels: takes the three controllers and their scrollers, registers the four
    /// handlers below on each (main, shape, colour) and starts the carousels of the edition.
    void MyStartCarousels();
    /// Names a carousel offers: the spinner list, the shape list or the colour table.
    std::vector<std::string> Handle_MyDelegate_MyPlayerNames(MyPlayerManager* carousel);
    /// A new, active instance of the choice template.
    tv::GameObject* Handle_MyDelegate_MyPlayerChoice(MyPlayerManager* carousel, int num);
    /// A new preview model for entry `num`: the entry's shape model, or a colour swatch.
    tv::GameObject* Handle_MyDelegate_MyPlayerBall(MyPlayerManager* carousel, int num);
    /// A selection on the main carousel becomes the big spinner.
    void Handle_MyDelegate_MyPlayerChanged(MyPlayerManager* carousel, int num);
    /// Colours a preview model (or the big spinner) from entry `num` of the carousel's list.
    void MyStyleSpinnerForBallNum(MyPlayerManager* carousel, tv::GameObject* model, int num);
    /// Only one carousel reacts at a time: the main one in Intro, the designer page's one in Customize.
    bool MyScrollSnapShouldBeActive(const MyHorizontalScrollSnap* scroller) const;
    /// Outside the designer, rebuilds the main carousel's preview of the current slot from a description.
    void MyRebuildCurrentPreview(const MySpinner_Properties& properties);

    // Designer
    // --- the designer's controls and randomiser (catalogue/MyCubeDesigner.cpp) ----------------------
    /// Registers the designer's controls as operations for the buttons; called by the constructor.
    void MyBindDesignerOperations();
    /// Page controls: the shape page, and the main, thumb and weights colour pages.
    void myButtonAction_Customize_Shape();
    void myButtonAction_Customize_Color1();
    void myButtonAction_Customize_Color2();
    void myButtonAction_Customize_Color3();
    /// Randomises the current description (in any status).
    void MyButtonAction_Randomize();
    /// Copies the design in progress into its slot and leaves the designer.
    void MyButtonAction_Customize_Save();
    /// Leaves the designer without saving; the big spinner shows the last real design again.
    void MyButtonAction_Customize_Cancel();
    /// Jumps the open page's carousel to the current description's value and restyles the big spinner.
    void MySelectCurrentShapeOrColor();
    /// The open page's control is unusable, the three others usable.
    void MyCustomizeButtonColors();
    /// The button on `buttonObject` is usable unless `pressed`.
    void MySetColorForButton(tv::GameObject* buttonObject, bool pressed);
    /// New random colours and shape for `properties`; wooden bodies keep wooden caps.
    void MyRandomizeSpinner(MySpinner_Properties& properties, MySpinner_Color::MyType type);
    /// A random entry of the shape table (never the empty slot), or none when the table is empty.
    MySpinner_Shape* MyRandomSpinner_Shape();
    /// A random entry of the colour table that suits `type` and `part`, or none when it is empty.
    MySpinner_Color* MyRandomSpinner_Color(MySpinner_Color::MyType type, MySpinner_Color::MyPart part);
    /// The shape and colour carousels' branch of Handle_MyDelegate_MyPlayerChanged: edits the design.
    void MyHandleDesignerCarouselChanged(MyPlayerManager* carousel, int num);
    // End of Designer

protected:
    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    /// Set when a stored document could not be read and could not be kept aside either: designs are
    /// then not saved in this run, so the stored text is not overwritten.
    bool myStoredDesignsAreWithheld = false;
};

template <> std::vector<MySpinner_Properties> MyCube::MyDeserialize(const std::string& xml);
