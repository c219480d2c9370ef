// The designs kept across restarts: the spinner list as one XML document under "Custom Spinner
// Properties" in the settings store, written on pause and quit and read while the catalogue is built.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/log.h"
#include "platform/settings.h"
#include "platform/xml.h"
#include "stage/MyCube.h"

namespace {

constexpr const char* kRootName = "ArrayOfMySpinner_Properties";
constexpr const char* kRecordName = "MySpinner_Properties";
const std::vector<std::string> kFieldNames = {"myName", "myName_Shape", "myName_Color_Main",
                                              "myName_Color_Thumb", "myName_Color_Weights"};

// Writes `text` to a new file in the data folder named after the local time; the path, or empty when
// there is no data folder or the file could not be written.
std::filesystem::path keepAside(const std::string& text) {
    const std::filesystem::path& folder = tv::AppInfo::dataFolder();
    if (folder.empty()) return {};
    const std::string stem = "unreadable-designs-" + tv::localTimestamp();
    std::filesystem::path path = folder / (stem + ".xml");
    std::error_code ec;
    // Never replace an earlier copy made in the same second.
    for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n)
        path = folder / (stem + "-" + std::to_string(n) + ".xml");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return {};
    out << text;
    out.close();
    if (!out) {
        std::filesystem::remove(path, ec);
        return {};
    }
    return path;
}

} // namespace

std::string MyCube::MySerialize(const std::vector<MySpinner_Properties>& obj) {
    std::vector<tv::XmlRecord> records;
    records.reserve(obj.size());
    for (const auto& p : obj) {
        tv::XmlRecord r;
        r.fields = {{"myName", p.myName},
                    {"myName_Shape", p.myName_Shape},
                    {"myName_Color_Main", p.myName_Color_Main},
                    {"myName_Color_Thumb", p.myName_Color_Thumb},
                    {"myName_Color_Weights", p.myName_Color_Weights}};
        records.push_back(std::move(r));
    }
    return tv::serializeRecordList(kRootName, kRecordName, records);
}

template <> std::vector<MySpinner_Properties> MyCube::MyDeserialize(const std::string& xml) {
    tv::XmlReadResult read = tv::deserializeRecordList(xml, kRootName, kRecordName, kFieldNames);
    if (!read.ok) throw std::runtime_error(read.error);
    std::vector<MySpinner_Properties> list;
    list.reserve(read.records.size());
    for (const auto& r : read.records) {
        MySpinner_Properties p;
        p.myName = r.get("myName");
        p.myName_Shape = r.get("myName_Shape");
        p.myName_Color_Main = r.get("myName_Color_Main");
        p.myName_Color_Thumb = r.get("myName_Color_Thumb");
        p.myName_Color_Weights = r.get("myName_Color_Weights");
        list.push_back(std::move(p));
    }
    return list;
}

void MyCube::MySaveData() {
    if (!mySpinnerProperties_Custom || myStoredDesignsAreWithheld) return;
    tv::Settings::setString(kCustomSpinnerPropertiesKey, MySerialize(*mySpinnerProperties_Custom));
    tv::Settings::flush();
}

void MyCube::MyLoadData() {
    if (myApp != MyApp::TorvaneDesigner) return;
    const std::string stored = tv::Settings::getString(kCustomSpinnerPropertiesKey);
    if (stored.empty()) return;
    try {
        mySpinnerProperties_Custom = MyDeserialize<std::vector<MySpinner_Properties>>(stored);
    } catch (const std::runtime_error& e) {
        // The defaults stay. The stored text is the player's designs: keep it before any save replaces it.
        const std::filesystem::path kept = keepAside(stored);
        if (!kept.empty()) {
            tv::Log::error("The stored designs (\"" + std::string(kCustomSpinnerPropertiesKey) +
                           "\") could not be read: " + e.what() +
                           "; starting with the default designs. The stored " + "text was copied to " +
                           kept.string() + ".");
        } else {
            myStoredDesignsAreWithheld = true;
            tv::Log::error(
                "The stored designs (\"" + std::string(kCustomSpinnerPropertiesKey) +
                "\") could not be read: " + e.what() + "; starting with the default designs. The text " +
                "could not be copied to the data folder, so designs are not saved in this run and the " +
                "stored text stays as it is.");
        }
    }
}

void MyCube::MyResetData() {
    mySpinnerProperties_Custom.reset();
    tv::Settings::deleteAll();
    tv::Settings::flush();
}
