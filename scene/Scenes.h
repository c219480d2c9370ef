// The game's scenes: the start scene and the main scene, built in code, and the driver's report.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace torvane {

enum class Edition { Pro = 0, Designer = 1 };

struct SceneOptions {
    Edition edition = Edition::Pro;
};

/// Registers "StartScene" and "MainScene" with the current engine.
void registerScenes(const SceneOptions& options);
/// Name of the scene the app loads first ("StartScene", which loads "MainScene").
inline const char* startSceneName() { return "StartScene"; }

/// The state of the game as the driver reports it: one JSON object keyed by component and field names,
/// with "frame" (the frame counter) and "time" (seconds since the main scene loaded).
nlohmann::json buildReport();

/// A part of the report: adds its keys (e.g. "MyGameManager") to the object it is given.
using ReportSection = std::function<void(nlohmann::json&)>;
/// Adds or replaces the section called `name`; the scene builders register theirs when they build.
void addReportSection(const std::string& name, ReportSection section);

} // namespace torvane
