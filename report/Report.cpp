// The driver's report: the frame counter and scene time, then every section the scene builders
// registered, called in the order they were first registered.
#include <utility>
#include <vector>

#include "platform/time.h"
#include "report/Report.h"

#include <nlohmann/json.hpp>

namespace torvane {

namespace {
struct NamedSection {
    std::string name;
    ReportSection section;
};
std::vector<NamedSection>& sections() {
    static std::vector<NamedSection> list;
    return list;
}
} // namespace

void addReportSection(const std::string& name, ReportSection section) {
    // A rebuilt scene registers its sections again: replace in place so the order stays the first one.
    for (auto& s : sections()) {
        if (s.name == name) {
            s.section = std::move(section);
            return;
        }
    }
    sections().push_back({name, std::move(section)});
}

nlohmann::json buildReport() {
    nlohmann::json report = nlohmann::json::object();
    report["frame"] = tv::Time::frameCount();
    report["time"] = tv::Time::timeSinceLevelLoad();
    // A section may register another while it runs; iterate over a copy.
    auto list = sections();
    for (auto& s : list)
        if (s.section) s.section(report);
    return report;
}

} // namespace torvane
