// Sharing the score: a screenshot of the drawn frame saved as PNG in the data folder, handed with the
// boast text to the platform's share request.
#include "services/MyCommon.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/share.h"
#include "presentation/MyToast.h"
#include "services/MyAppSpecific.h"

namespace {

/// The drawn frame as tightly packed RGB rows (bottom to top) of the screen's size; parts of the screen
/// the frame doesn't cover stay black.
std::vector<std::uint8_t> screenRGB(const tv::Texture2D& frame, int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3, 0);
    const int w = std::min(width, frame.width());
    const int h = std::min(height, frame.height());
    const auto& src = frame.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t from = (static_cast<size_t>(y) * frame.width() + x) * 4;
            const size_t to = (static_cast<size_t>(y) * width + x) * 3;
            rgb[to] = src[from];
            rgb[to + 1] = src[from + 1];
            rgb[to + 2] = src[from + 2];
        }
    return rgb;
}

} // namespace

std::string MyCommon::screenshotFileName(const std::tm& local) {
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d-%H%M%S", &local);
    return std::string(buf) + ".png";
}

std::string MyCommon::shareText(int score) const {
    const std::string gameName = myAppSpecific ? myAppSpecific->myGameName : std::string();
    return "I just got " + std::to_string(score) + " points playing " + gameName +
           "! Can you beat my score?\n" + MyAppURL();
}

void MyCommon::MyShare_Score(int score) {
    startRoutine(MyShare_TakeSnapshot(tv::Screen::width(), tv::Screen::height(), score));
}

tv::Task MyCommon::MyShare_TakeSnapshot(int width, int height, int score) {
    (void)width;
    (void)height;
    co_await tv::nextFrame();
    co_await tv::endOfFrame();
    MyShareImage_Android(score);
}

void MyCommon::MyShareImage_Android(int score) {
    // A share routine that was stopped (its object deactivated) holds no capture any more.
    if (isProcessing && !myRoutine_Share.running()) isProcessing = false;
    if (!isProcessing) myRoutine_Share = startRoutine(ShareScreenshot_Android(score));
}

tv::Task MyCommon::ShareScreenshot_Android(int score) {
    isProcessing = true;
    co_await tv::endOfFrame();

    const int width = tv::Screen::width();
    const int height = tv::Screen::height();
    std::filesystem::path destination, picture;
    if (auto frame = tv::frame::readPixels()) {
        const auto rgb = screenRGB(*frame, width, height);
        const auto png = tv::encodePNG(rgb.data(), width, height, 3);
        if (png.empty()) {
            tv::Log::error("Share: the screenshot could not be encoded as PNG");
        } else {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            destination = tv::share::writeDataFile(screenshotFileName(local), png);
            // A copy where the player keeps pictures; without such a folder, the data folder's is the one.
            picture = tv::share::writePicturesFile(screenshotFileName(local), png);
            if (picture.empty()) picture = destination;
        }
    } else {
        tv::Log::info("Share: no frame has been drawn, so no screenshot is saved");
    }

    const std::string text = shareText(score);
    bool copied = false;
    if (!tv::AppInfo::editor()) {
        const std::string subject = myAppSpecific ? myAppSpecific->myGameName : std::string();
        copied = tv::share::send({text, destination, subject, "image/png"});
    }
    std::string toast = picture.empty() ? "The picture could not be saved"
                                        : "Picture saved to " + MyPathForPlayer(picture.string());
    if (copied) toast += ", text copied";
    MyToast::MyShow(toast, MyToastPlace::Top); // the game over's buttons keep the bottom
    isProcessing = false;
}
