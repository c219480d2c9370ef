// A carousel's names, one per choice, and the name now selected.
#include "catalogue/MyPlayerData.h"

void MyPlayerData::MySetPlayerNamesAndLoad(const std::vector<std::string>& names) {
    myPlayers = names;
    // front() needs at least one element, so an empty list selects the empty string instead.
    mySelectedPlayer = myPlayers.empty() ? std::string() : myPlayers.front();
}

std::string MyPlayerData::MyPlayerName(int num) const {
    if (num < 0 || num >= static_cast<int>(myPlayers.size())) return {};
    return myPlayers[static_cast<size_t>(num)];
}

bool MyPlayerData::MySelectedPlayerMatchesPlayer(int num) const {
    if (num < 0 || num >= static_cast<int>(myPlayers.size())) return false;
    // Names are compared by text, not by index, so every entry that shares the selected name
    // matches.
    return myPlayers[static_cast<size_t>(num)] == mySelectedPlayer;
}

void MyPlayerData::MySetSelectedPlayer(int num) {
    // An index outside the list leaves the previous selection in place.
    if (num < 0 || num >= static_cast<int>(myPlayers.size())) return;
    mySelectedPlayer = myPlayers[static_cast<size_t>(num)];
}
