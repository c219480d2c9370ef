// The store page and the maker's social pages.
#include "services/MyCommon.h"

#include "platform/links.h"
#include "platform/time.h"
#include "presentation/MyToast.h"

std::string MyCommon::MyAppURL() const {
    return std::string("http://") + kStoreHost + "/store/apps/details?id=" + tv::links::packageIdentifier();
}

namespace {
void toastOpened(bool opened) {
    MyToast::MyShow(opened ? "Opened in your browser" : "Could not open a browser");
}
} // namespace

void MyCommon::MyRate() {
    toastOpened(tv::links::openURL(MyAppURL()));
}

void MyCommon::MyOpenFacebook() {
    MyOpenSocial(std::string("fb://profile/") + kFacebookPageNumber, kFacebookWebPage);
}

void MyCommon::MyOpenTwitter() {
    MyOpenSocial(std::string("twitter://user?screen_name=") + kTwitterAccount, kTwitterWebPage);
}

void MyCommon::MyOpenSocial(const std::string& appLink, const std::string& webPage) {
    // A player whom the app link took to the other app comes back later; within a second, the app link
    // went nowhere and the web page is opened as well. (The desktop opener refuses app links outright.)
    const float before = tv::Time::timeSinceLevelLoad();
    bool opened = tv::links::openURL(appLink);
    const float after = tv::Time::timeSinceLevelLoad();
    if (after - before <= 1.0f) opened = tv::links::openURL(webPage) || opened;
    toastOpened(opened);
}
