// The identifiers that differ between the two editions: game name, app package identifier and
// leaderboard identifier. Sits on the game manager's object next to MyCommon.
#pragma once

#include <string>

#include "platform/scene.h"

class MyAppSpecific : public tv::Component {
public:
    /// Shown in the share text: "Torvane Pro" or "Torvane Designer".
    std::string myGameName;
    /// The edition's app package identifier ("org.torvane.pro" / "org.torvane.designer"); held for
    /// reference, the store link uses the running app's own identifier.
    std::string myAppNumber;
    /// The edition's leaderboard identifier (opaque to the game).
    std::string myLeaderboard;

    /// Fills the fields for an edition: 0 is TorvanePro, 1 is TorvaneDesigner (anything else keeps the
    /// fields as they are).
    void MySetEdition(int app);

    /// The identifiers of each edition.
    static constexpr const char* kGameNamePro = "Torvane Pro";
    static constexpr const char* kGameNameDesigner = "Torvane Designer";
    static constexpr const char* kAppNumberPro = "org.torvane.pro";
    static constexpr const char* kAppNumberDesigner = "org.torvane.designer";
    static constexpr const char* kLeaderboardPro = "torvane.pro.spins";
    static constexpr const char* kLeaderboardDesigner = "torvane.designer.spins";

protected:
    /// Reads the edition from the stage singleton and fills the fields.
    void awake() override;
};
