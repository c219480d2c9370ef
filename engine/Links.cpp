// Outside pages on the desktop: only web addresses reach the URL opener.
#include "platform/links.h"

#include <cctype>

#include "engine/Engine.h"
#include "platform/log.h"

namespace tv::links {

namespace {

struct RunState {
    std::string lastURL;
};

RunState& run() {
    return perEngineState<RunState>();
}

std::string& package() {
    static std::string id;
    return id;
}

bool startsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

/// An http or https address with a host, and nothing a shell or terminal could take as more than one
/// word (no spaces or control characters).
bool isWebAddress(const std::string& url) {
    size_t rest;
    if (startsWithNoCase(url, "http://"))
        rest = 7;
    else if (startsWithNoCase(url, "https://"))
        rest = 8;
    else
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    const size_t hostEnd = url.find_first_of("/?#", rest);
    return (hostEnd == std::string::npos ? url.size() : hostEnd) > rest;
}

} // namespace

bool openURL(const std::string& url) {
    if (!isWebAddress(url)) {
        Log::info("Links: not opening \"" + url + "\": only http and https addresses are opened");
        return false;
    }
    auto* e = Engine::currentOrNull();
    SystemDevice* system = e ? e->systemDevice() : nullptr;
    if (system) {
        if (!system->openURL(url)) {
            Log::warning("Links: could not open " + url);
            return false;
        }
    } else {
        Log::info("Links: open " + url);
    }
    run().lastURL = url;
    return true;
}

std::string lastOpenedURL() {
    return run().lastURL;
}

std::string packageIdentifier() {
    return package();
}
void setPackageIdentifier(std::string id) {
    package() = std::move(id);
}

bool requestReview() {
    return false;
}

} // namespace tv::links
