// The driver report's section for the platform services facade.
#pragma once

namespace torvane {

/// Adds the "services" section to the report: MyCommon's state (capture under way, signed in, last
/// address opened, last share request, leaderboard entries) and the edition identifiers.
void registerServicesReport();

} // namespace torvane
