// Reports MyCommon and MyAppSpecific: what the player's last share, link and leaderboard actions did.
#include "report/Report.h"

#include <nlohmann/json.hpp>

#include "platform/links.h"
#include "platform/scene.h"
#include "platform/share.h"
#include "platform/social.h"
#include "services/MyAppSpecific.h"
#include "services/MyCommon.h"
#include "services/MyLeaderboardOverlay.h"

namespace torvane {

void registerServicesReport() {
    addReportSection("services", [](nlohmann::json& out) {
        MyCommon* common = tv::scene::findObjectOfType<MyCommon>();
        // Without MyCommon the whole section is left out, including the leaderboard and
        // MyAppSpecific parts below.
        if (!common) return;
        // May be empty; the entry count below is then 0 and the scores are not asked for.
        const std::string board = common->leaderboardId();
        // Stays null until there is a share request, so "lastShareRequest" is present either way.
        nlohmann::json share = nullptr;
        if (auto last = tv::share::lastRequest())
            share = {{"text", last->text}, {"file", last->file.string()}, {"subject", last->subject}};
        auto* overlay = tv::scene::findObjectOfType<MyLeaderboardOverlay>(true);
        // Assigns the whole object, so keys put under "MyCommon" by a section that ran earlier
        // would be lost.
        out["MyCommon"] = {
            {"myShouldShowDebugMessages", common->myShouldShowDebugMessages},
            {"isProcessing", common->isProcessingNow()},
            {"signedIn", tv::social::LocalUser::authenticated()},
            {"lastURL", tv::links::lastOpenedURL()},
            {"lastShareRequest", share},
            {"leaderboardEntries", board.empty() ? 0 : tv::social::scoresNow(board).size()},
            {"leaderboardShown", overlay && overlay->gameObject().activeInHierarchy()},
        };
        // The board shown last (at sign-in or on the scores screen); absent until one has loaded.
        if (auto b = tv::social::lastBoard()) {
            // Both start as arrays, so a board without entries gives [] and not null.
            nlohmann::json top = nlohmann::json::array(), mine = nlohmann::json::array();
            for (const auto& e : b->top)
                top.push_back({{"name", e.userId}, {"score", e.value}});
            // The player's own rows carry a date in place of the name that the top rows have.
            for (const auto& e : b->mine)
                mine.push_back({{"score", e.value}, {"date", e.dateText()}});
            // A rank of 0 or less means no rank and is written as null; rank 3 is written as 3.
            out["leaderboard"] = {{"signedIn", b->signedIn},
                                  {"online", b->online},
                                  {"name", b->name},
                                  {"rank", b->rank > 0 ? nlohmann::json(b->rank) : nlohmann::json(nullptr)},
                                  {"top", top},
                                  {"mine", mine}};
        }
        // Without an app-specific object the key "MyAppSpecific" is absent, not null.
        if (auto* app = common->appSpecific())
            out["MyAppSpecific"] = {
                {"myGameName", app->myGameName},
                {"myAppNumber", app->myAppNumber},
                {"myLeaderboard", app->myLeaderboard},
            };
    });
}

} // namespace torvane
