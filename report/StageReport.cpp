// The stage's part of the driver's report: the stage's numbers, flags and enumerations, its readouts,
// which of its objects are shown, the needle and spinner angles, and the catalogue.
#include <nlohmann/json.hpp>

#include "platform/scene.h"
#include "report/Report.h"
#include "stage/MyCube.h"
#include "stage/MySpinner.h"

namespace torvane {

namespace {

// Enumerations go out as words because the JSON library would otherwise write their numbers. Each
// value other than Playing reads as NotPlaying, so a new status needs its own branch here.
const char* name(MyCube::MyGameStatus s) {
    return s == MyCube::MyGameStatus::Playing ? "Playing" : "NotPlaying";
}
// Two-way choice again: a third MyApp value would be reported as TorvanePro until it is given a
// branch.
const char* name(MyApp a) {
    return a == MyApp::TorvaneDesigner ? "TorvaneDesigner" : "TorvanePro";
}
// There is no default case: a value without a case leaves the switch and reads None, which a
// reader can't tell from the real None.
const char* name(MyCube::MyCustomizeType t) {
    switch (t) {
    case MyCube::MyCustomizeType::None:
        return "None";
    case MyCube::MyCustomizeType::Shape:
        return "Shape";
    case MyCube::MyCustomizeType::Color1:
        return "Color1";
    case MyCube::MyCustomizeType::Color2:
        return "Color2";
    case MyCube::MyCustomizeType::Color3:
        return "Color3";
    }
    return "None";
}

// An unset name becomes JSON null while an empty one stays an empty string, so the two remain
// distinct in the report.
nlohmann::json field(const std::optional<std::string>& s) {
    return s ? nlohmann::json(*s) : nlohmann::json();
}

// All five keys are present for every spinner, with null for the parts that aren't set.
nlohmann::json description(const MySpinner_Properties& p) {
    return {{"myName", field(p.myName)},
            {"myName_Shape", field(p.myName_Shape)},
            {"myName_Color_Main", field(p.myName_Color_Main)},
            {"myName_Color_Thumb", field(p.myName_Color_Thumb)},
            {"myName_Color_Weights", field(p.myName_Color_Weights)}};
}

// Starting from an explicit array makes an empty list come out as [] and not as null.
nlohmann::json descriptions(const std::vector<MySpinner_Properties>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& p : list)
        out.push_back(description(p));
    return out;
}

// A reference that was never set counts as not shown, so callers can pass optional objects
// unchecked.
bool shown(const tv::Ref<tv::GameObject>& g) {
    return g && g->activeInHierarchy();
}

// A missing text object gives the same empty string as a text with nothing in it.
std::string text(const tv::Ref<tv::Text>& t) {
    return t ? t->plainText() : std::string();
}

// The shape whose model is shown as the big spinner ("None" for the empty-slot model, "" for none).
std::string shownShape(const MyCube& cube) {
    // The empty-slot model is tested first, so it wins if a shape's model is active at the same
    // time.
    if (cube.mySpinner_Shape_None && shown(cube.mySpinner_Shape_None->mySpinner)) return "None";
    // List order decides between several active models: the first one found is returned. Empty
    // entries are skipped.
    for (const auto& s : cube.mySpinner_Shapes)
        if (s && shown(s->mySpinner)) return s->myName;
    return "";
}

// Finds the stage afresh on each call and only reads from it. With no MyCube it adds nothing, so
// both the MyCube and catalogue keys are then absent.
void report(nlohmann::json& out) {
    MyCube* cube = tv::scene::findObjectOfType<MyCube>();
    if (!cube) return;
    const MyCube& c = *cube;
    // Indexing creates the key with a null value, which turns into an object at the first
    // assignment below.
    nlohmann::json& j = out["MyCube"];
    j["myGameStatus"] = name(c.myGameStatus);
    j["myApp"] = name(c.myApp);
    j["myRotationSpeed"] = c.myRotationSpeed;
    j["myMaxSpeed"] = c.myMaxSpeed;
    j["mySecondsToDecelerate"] = c.mySecondsToDecelerate;
    j["myDrag"] = c.myDrag;
    j["myRPM"] = c.myRPM;
    j["myRPMValues"] = c.myRPMValues;
    j["mySpinCounter"] = c.mySpinCounter;
    j["myTimer"] = c.myTimer;
    j["myTimerShouldCount"] = c.myTimerShouldCount;
    j["myTimeValue"] = c.myTimeValue;
    j["myTimeBeforeStart"] = c.myTimeBeforeStart;
    j["pingPongColor"] = c.pingPongColor;
    j["mySliderPosition"] = c.mySliderPosition;
    j["myIsFlipped"] = c.myIsFlipped;
    j["myIsFlipping"] = c.myIsFlipping;
    j["myIsFlippedAtStart"] = c.myIsFlippedAtStart;
    j["myFlipHalfWay"] = c.myFlipHalfWay;
    j["myHiddenFlipTime"] = c.myHiddenFlipTime;
    j["myHiddenFlipSlider"] = c.myHiddenFlipSlider;
    j["myIAmReallyFlipped"] = c.myIAmReallyFlipped;
    j["myAudioIsPlaying"] = c.myAudioIsPlaying;
    j["myCustomizeType"] = name(c.myCustomizeType);
    j["myCurrentCustomSpinner"] = c.myCurrentCustomSpinner;
    j["myPreviousCurrentCustomSpinner"] = c.myPreviousCurrentCustomSpinner;
    // Null means there is no real spinner to count lobes on, as opposed to a count of 0.
    j["myNumberOfLobes"] = c.mySpinnerForReal_Spinner
                               ? nlohmann::json(c.mySpinnerForReal_Spinner->myNumberOfLobes)
                               : nlohmann::json();
    j["texts"] = {{"myText_RPM", text(c.myText_RPM)},
                  {"myText_Spins", text(c.myText_Spins)},
                  {"myText_Time", text(c.myText_Time)}};
    // False covers both a hidden object and one that was never assigned.
    j["active"] = {{"myTimeObject", shown(c.myTimeObject)},
                   {"myDiamondScore", shown(c.myDiamondScore)},
                   {"myButton_Customize", shown(c.myButton_Customize)},
                   {"myScrollObject", shown(c.myScrollObject)},
                   {"myScrollObject_Shape", shown(c.myScrollObject_Shape)},
                   {"myScrollObject_Color", shown(c.myScrollObject_Color)},
                   {"myCustomizeUI_Shape", shown(c.myCustomizeUI_Shape)},
                   {"myCustomizeUI_Color", shown(c.myCustomizeUI_Color)},
                   {"myRPM_Needle", shown(c.myRPM_Needle)},
                   {"mySpinner", shown(c.mySpinner)},
                   {"mySpinnerForReal", shown(c.mySpinnerForReal)},
                   {"myFlipContainer", shown(c.myFlipContainer)},
                   {"myRotatingParent", shown(c.myRotatingParent)},
                   {"myBG", shown(c.myBG)}};
    // The needle uses its overall angle, the spinner below its angle relative to its parent.
    // Either reads 0 when its object is missing, the same as an angle of 0.
    j["needle"] = c.myRPM_Needle ? c.myRPM_Needle->transform().eulerAngles().z : 0.0f;
    j["spinner"] = c.mySpinner ? c.mySpinner->transform().localEulerAngles().z : 0.0f;
    j["shownShape"] = shownShape(c);

    nlohmann::json& cat = out["catalogue"];
    nlohmann::json colours = nlohmann::json::array();
    // Empty entries are dropped, so positions in the report can differ from those in the stage's
    // list: for A, empty, B the report holds A at 0 and B at 1. Match colours by name, not by
    // index.
    for (const auto& col : c.mySpinner_Colors)
        if (col) colours.push_back({{"myName", col->myName}, {"myType", MyTypeName(col->myType)}});
    // Shapes are compacted the same way, but a shape without a model is kept, with an empty
    // mySpinner.
    nlohmann::json shapes = nlohmann::json::array();
    for (const auto& s : c.mySpinner_Shapes)
        if (s)
            shapes.push_back(
                {{"myName", s->myName}, {"mySpinner", s->mySpinner ? s->mySpinner->name() : ""}});
    cat["mySpinner_Colors"] = colours;
    cat["mySpinner_Shapes"] = shapes;
    // Null says the custom list doesn't exist, [] that it exists but holds no spinners.
    cat["mySpinnerProperties_Custom"] =
        c.mySpinnerProperties_Custom ? descriptions(*c.mySpinnerProperties_Custom) : nlohmann::json();
    cat["mySpinnerProperties_Shapes"] = descriptions(c.mySpinnerProperties_Shapes);
    cat["myTempCustomSpinnerProperties"] = description(c.myTempCustomSpinnerProperties);
}

} // namespace

// Registering again under the same name replaces the earlier entry, so rebuilding the scene
// doesn't report the stage twice.
void registerStageReport() {
    addReportSection("stage", report);
}

} // namespace torvane
