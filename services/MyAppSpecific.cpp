// The edition's identifiers, picked from the stage's edition when the component is created.
#include "services/MyAppSpecific.h"

#include "game/Singleton.h"
#include "platform/links.h"
#include "stage/MyCube.h"

void MyAppSpecific::MySetEdition(int app) {
    switch (app) {
    case 0:
        myGameName = kGameNamePro;
        myAppNumber = kAppNumberPro;
        myLeaderboard = kLeaderboardPro;
        break;
    case 1:
        myGameName = kGameNameDesigner;
        myAppNumber = kAppNumberDesigner;
        myLeaderboard = kLeaderboardDesigner;
        break;
    default:
        return;
    }
    // The desktop app has no installer manifest: the edition it runs is its identity.
    tv::links::setPackageIdentifier(myAppNumber);
}

void MyAppSpecific::awake() {
    if (MyCube* cube = Singleton<MyCube>::Instance()) MySetEdition(static_cast<int>(cube->myApp));
}
