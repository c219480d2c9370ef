// The stored designs: the document's form, loading in the designer edition only, saving on pause and
// quit, an unreadable document kept aside, and the reset.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "stage/StageFixture.h"

using stage_test::ErrorLog;
using stage_test::StageScene;
using torvane::Edition;

namespace {

// Written out here instead of taken from MyCube, so a change of the key in the game, which would
// leave stored designs unfound, makes these tests fail.
constexpr const char* kKey = "Custom Spinner Properties";

// Gives one test an empty data folder of its own and points the app at it for as long as the
// object lives. Declare it before the stores and scenes that use the folder, so that they are
// destroyed first and the files go last.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // The process id and the test's name keep parallel runs apart. current_test_info() is null
        // outside a running test, so this can be built only within one.
        path = std::filesystem::temp_directory_path() /
               ("torvane-designs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a killed run with the same process id may have left, since old copies would
        // be counted by kept().
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        tv::AppInfo::setDataFolder(path);
    }
    ~TempFolder() {
        // The app is pointed away from the folder before it is deleted.
        tv::AppInfo::setDataFolder({});
        std::filesystem::remove_all(path);
    }
    // Finds the copies by the start of their file name: rfind with position 0 matches only there.
    // Their order is unspecified, so a test should rely on an index only after checking the size.
    std::vector<std::filesystem::path> kept() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            if (e.path().filename().string().rfind("unreadable-designs-", 0) == 0) out.push_back(e.path());
        return out;
    }
};

// Counting the opening tag `<MySpinner_Properties>` counts the designs: the closing tags have a
// slash after the bracket, and the root element has ArrayOf there, so neither matches.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Each entry covers one case: an escaped ampersand, an escaped less-than sign, colour elements
// left out, and an empty name. The text is compared byte for byte with MySerialize's result, so
// its indentation, line breaks and missing final newline all matter.
const char* kFourDesigns = R"(<?xml version="1.0" encoding="utf-16"?>
<ArrayOfMySpinner_Properties xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">
  <MySpinner_Properties>
    <myName>Salt &amp; Pepper</myName>
    <myName_Shape>Bat</myName_Shape>
    <myName_Color_Main>White</myName_Color_Main>
    <myName_Color_Thumb>Black</myName_Color_Thumb>
    <myName_Color_Weights>Black</myName_Color_Weights>
  </MySpinner_Properties>
  <MySpinner_Properties>
    <myName>1 &lt; 2</myName>
    <myName_Shape>Gear</myName_Shape>
    <myName_Color_Main>Gold</myName_Color_Main>
    <myName_Color_Thumb>Gold</myName_Color_Thumb>
    <myName_Color_Weights>Gold</myName_Color_Weights>
  </MySpinner_Properties>
  <MySpinner_Properties>
    <myName>No colours</myName>
    <myName_Shape>None</myName_Shape>
  </MySpinner_Properties>
  <MySpinner_Properties>
    <myName />
    <myName_Shape>LED</myName_Shape>
    <myName_Color_Main>Blue</myName_Color_Main>
    <myName_Color_Thumb>Blue</myName_Color_Thumb>
    <myName_Color_Weights>White</myName_Color_Weights>
  </MySpinner_Properties>
</ArrayOfMySpinner_Properties>)";

} // namespace

TEST(Storage, TheDocumentIsTheSerializersStandardForm) {
    StageScene s(Edition::Designer);
    s.frames(1);
    const std::string xml = MyCube::MySerialize(*s.cube().mySpinnerProperties_Custom);
    // rfind with position 0 tries only the start of the text, so 0 means the document begins with
    // exactly this declaration and root element.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<ArrayOfMySpinner_Properties "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n",
                        0),
              0u);
    EXPECT_NE(
        xml.find(
            "  <MySpinner_Properties>\n    <myName>Custom 1</myName>\n    <myName_Shape>Gear</myName_Shape>\n"
            "    <myName_Color_Main>Blue</myName_Color_Main>\n    "
            "<myName_Color_Thumb>Green</myName_Color_Thumb>\n"
            "    <myName_Color_Weights>Rainbow</myName_Color_Weights>\n  </MySpinner_Properties>"),
        std::string::npos);
    EXPECT_EQ(count(xml, "<MySpinner_Properties>"), 20u);

    // A document in that form reads back unchanged, escapes and absent fields included.
    const auto four = MyCube::MyDeserialize<std::vector<MySpinner_Properties>>(kFourDesigns);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0].myName, "Salt & Pepper");
    EXPECT_EQ(four[1].myName, "1 < 2");
    // An element left out reads as no value, while the empty name below reads as an empty string.
    // The two have to stay apart, or writing the list back would add or drop elements.
    EXPECT_FALSE(four[2].myName_Color_Main.has_value());
    EXPECT_EQ(four[3].myName, "");
    EXPECT_EQ(MyCube::MySerialize(four), kFourDesigns);
    // The root element is never closed. The reader throws instead of returning the part it could
    // read, so a cut-off document is not taken for a short list.
    EXPECT_THROW(MyCube::MyDeserialize<std::vector<MySpinner_Properties>>("<ArrayOfMySpinner_Properties>"),
                 std::runtime_error);
}

// Four starts of the game share one settings file. Each block closes its scene and store at its
// brace, so the next block can know only what reached the file.
TEST(Storage, DesignsAreSavedOnPauseAndQuitAndReadBackInTheDesignerOnly) {
    TempFolder folder;
    const auto file = folder.path / "settings.db";
    {
        tv::SettingsStore store(file);
        // Built after the store it borrows and therefore destroyed before it; the scene must not
        // outlive the store.
        StageScene s(Edition::Designer, &store);
        s.frames(1);
        EXPECT_FALSE(tv::Settings::hasKey(kKey)); // first start: the defaults stay, nothing written
        EXPECT_EQ(s.cube().mySpinnerProperties_Custom->size(), 20u);
        s.engine.pause(false);
        EXPECT_FALSE(tv::Settings::hasKey(kKey)); // coming back saves nothing
        s.engine.pause(true);
        EXPECT_EQ(count(tv::Settings::getString(kKey), "<MySpinner_Properties>"), 20u);
        // Changed after the pause has saved, so the Wheel found at the next start can only have
        // been written by quit.
        s.cube().mySpinnerProperties_Custom->at(6).MySet_Shape("Wheel");
        s.engine.quit();
    }
    {
        tv::SettingsStore store(file);
        StageScene s(Edition::Designer, &store);
        s.frames(1);
        ASSERT_EQ(s.cube().mySpinnerProperties_Custom->size(), 20u);
        EXPECT_EQ(s.cube().mySpinnerProperties_Custom->at(6).myName_Shape, "Wheel");
        EXPECT_EQ(s.cube().mySpinnerProperties_Custom->at(6).myName, "Custom 7");

        // Quitting comes before the store is written by hand; the other way round, its save would
        // replace the four designs with the twenty.
        s.engine.quit(); // saves the twenty in use
        // A stored list replaces the defaults whole, whatever its length.
        store.setString(kKey, kFourDesigns);
        store.flush();
    }
    {
        tv::SettingsStore store(file);
        StageScene s(Edition::Designer, &store);
        s.frames(1);
        // Four, not twenty: the stored list is not topped up with defaults.
        ASSERT_EQ(s.cube().mySpinnerProperties_Custom->size(), 4u);
        EXPECT_EQ(s.cube().mySpinnerProperties_Custom->at(0).myName, "Salt & Pepper");
        s.engine.quit();
    }
    {
        // The Pro edition never reads the key, and writes its own list under it.
        tv::SettingsStore store(file);
        StageScene s(Edition::Pro, &store);
        s.frames(1);
        // The four designs are still stored under the key at this point, yet the edition starts
        // with its own 35.
        EXPECT_EQ(s.cube().mySpinnerProperties_Custom->size(), 35u);
        s.engine.pause(true);
        EXPECT_EQ(count(tv::Settings::getString(kKey), "<MySpinner_Properties>"), 35u);
    }
}

TEST(Storage, AnEmptyStoredValueKeepsTheDefaults) {
    tv::SettingsStore store;
    store.setString(kKey, "");
    // Created before the scene, so that an error logged while the stored list is read at start-up
    // is caught.
    ErrorLog errors;
    StageScene s(Edition::Designer, &store);
    s.frames(1);
    EXPECT_EQ(s.cube().mySpinnerProperties_Custom->size(), 20u);
    EXPECT_TRUE(errors.lines.empty());
}

TEST(Storage, AnUnreadableDocumentIsKeptAsideBeforeAnythingIsSaved) {
    TempFolder folder;
    // Cut off inside the first name, as a partly written document would be.
    const std::string damaged = "<ArrayOfMySpinner_Properties><MySpinner_Properties><myName>Mine";
    tv::SettingsStore store;
    store.setString(kKey, damaged);
    ErrorLog errors;
    StageScene s(Edition::Designer, &store);
    s.frames(1);
    EXPECT_EQ(s.cube().mySpinnerProperties_Custom->size(), 20u); // the defaults
    ASSERT_EQ(errors.lines.size(), 1u);
    const auto kept = folder.kept();
    ASSERT_EQ(kept.size(), 1u);
    // The one error names the full path of the copy, so the player's text can be found from the
    // log.
    EXPECT_NE(errors.lines[0].find(kept[0].string()), std::string::npos);
    EXPECT_EQ(kept[0].extension(), ".xml");
    // Opened as binary so the comparison sees the exact bytes, without any newline translation.
    std::ifstream in(kept[0], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), damaged);
    // Later saves write the list in use; the player's text stays in the copy.
    s.engine.pause(true);
    EXPECT_EQ(count(tv::Settings::getString(kKey), "<MySpinner_Properties>"), 20u);
}

TEST(Storage, AnUnreadableDocumentThatCannotBeKeptAsideIsNotOverwritten) {
    TempFolder folder;
    const auto notAFolder = folder.path / "file";
    std::ofstream(notAFolder) << "x";
    // The data folder is now a path to an ordinary file, and nothing can be created beneath a
    // file, so making the copy has to fail. The destructor of `folder` still resets the setting.
    tv::AppInfo::setDataFolder(notAFolder);
    const std::string damaged = "not a document";
    tv::SettingsStore store;
    store.setString(kKey, damaged);
    ErrorLog errors;
    StageScene s(Edition::Designer, &store);
    s.frames(1);
    EXPECT_EQ(s.cube().mySpinnerProperties_Custom->size(), 20u);
    ASSERT_EQ(errors.lines.size(), 1u);
    // Both occasions for saving are tried. With no copy made, the stored text is the only one
    // left, and neither may replace it.
    s.engine.pause(true);
    s.engine.quit();
    EXPECT_EQ(store.getString(kKey), damaged);
}

TEST(Storage, ResetDropsTheListAndEveryKey) {
    tv::SettingsStore store;
    // A key unrelated to the designs, to show that the reset clears the whole store.
    store.setInt("Best Score", 12);
    StageScene s(Edition::Designer, &store);
    s.frames(3);
    EXPECT_TRUE(s.cube().callOperation("MyResetData"));
    // The list is absent, not empty, after a reset. Code that uses it has to check for that first,
    // as MyCurrentCustomSpinnerProperty does by returning null.
    EXPECT_FALSE(s.cube().mySpinnerProperties_Custom.has_value());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(s.cube().MyCurrentCustomSpinnerProperty(), nullptr);
    // The stage keeps running, and nothing is saved until the next start.
    s.cube().myRotationSpeed = 20;
    s.frames(10);
    s.engine.pause(true);
    EXPECT_FALSE(store.hasKey(kKey));
}
