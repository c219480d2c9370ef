// The driver's report: the game's state as one JSON object, built from sections that the scene builders
// register when they build, each keyed by the component and field names the code uses.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace torvane {

/// The state of the game as the driver reports it: one JSON object keyed by component and field names,
/// with "frame" (the frame counter) and "time" (seconds since the main scene loaded).
nlohmann::json buildReport();

/// A part of the report: adds its keys (e.g. "MyGameManager") to the object it is given.
using ReportSection = std::function<void(nlohmann::json&)>;
/// Adds or replaces the section called `name`; the scene builders register theirs when they build.
void addReportSection(const std::string& name, ReportSection section);

/// The sections of report/: each registers itself under its name ("game", "stage", "carousels",
/// "services"); the main scene's builders call them once the objects they read are built.
/// "game": the game manager's records, status, texts and screens, the input recognizer, the sound switch.
void registerGameReport();
/// "stage": the stage's numbers, readouts, shown objects, needle and spinner angles, and the catalogue.
void registerStageReport();
/// "carousels": each carousel's state and geometry on screen, and the day and night lights.
void registerCarouselReport();
/// "services": MyCommon's state (capture, sign-in, last address opened, last share request, leaderboard
/// entries) and the edition identifiers.
void registerServicesReport();
/// "layout": "rects" (name: [x, y, w, h] in pixels, bottom-left origin, of every shown control and text;
/// a repeated name as "parent/name"), "swipeCentre" ([x, y]) and "spinner" (the big spinner's [x, y,
/// w, h]).
void registerLayoutReport();

} // namespace torvane
