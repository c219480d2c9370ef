// Outside pages and the app's identity: opening web addresses through the desktop's URL opener, the
// running app's package identifier, and the platform's in-app review prompt. Main thread only.
#pragma once

#include <string>

namespace tv::links {

/// Hands `url` to the desktop's URL opener (the browser). Only http:// and https:// addresses with a
/// host are opened; any other address (app links such as "fb://...", files, commands) is refused and
/// logged. Without a URL opener (the driver) an accepted address is logged and recorded only. Returns
/// true when the address was accepted and handed over (or recorded).
bool openURL(const std::string& url);

/// The last address accepted by openURL in this app run, or empty.
std::string lastOpenedURL();

/// The running app's package identifier (such as "org.torvane.pro"); empty until set.
std::string packageIdentifier();
/// Sets the running app's package identifier (the edition decides it at start).
void setPackageIdentifier(std::string id);

/// Asks for the platform's in-app review prompt; true when the platform took the request. The desktop
/// has none and answers false, so the game shows its own rate screen.
bool requestReview();

} // namespace tv::links
