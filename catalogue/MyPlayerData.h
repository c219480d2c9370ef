// A carousel's names, one per choice, and the name now selected. The selection lives in memory only:
// every start begins with the first name selected.
#pragma once

#include <string>
#include <vector>

#include "platform/scene.h"

class MyPlayerData : public tv::Component {
public:
    std::vector<std::string> myPlayers;
    std::string mySelectedPlayer;

    /// Replaces the names with `names`, in order, and selects the first (none when `names` is empty).
    void MySetPlayerNamesAndLoad(const std::vector<std::string>& names);
    /// Name at `num`; empty outside the list.
    std::string MyPlayerName(int num) const;
    const std::vector<std::string>& MyPlayerNames() const { return myPlayers; }
    /// Whether name `num` equals the selected name.
    bool MySelectedPlayerMatchesPlayer(int num) const;
    /// Selects name `num`; nothing outside the list.
    void MySetSelectedPlayer(int num);
    const std::string& MySelectedPlayer() const { return mySelectedPlayer; }

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyPlayerData>(*this); }
};
