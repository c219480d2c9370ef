// A carousel's controller.
#include "catalogue/MyPlayerManager.h"

#include <cmath>

#include "catalogue/MyBallChoice.h"
#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerData.h"
#include "game/MyGameManager.h"
#include "game/Singleton.h"
#include "platform/ui.h"
#include "stage/MyCube.h"

std::string MyPlayerManager::MyCaptionForName(const std::string& name) {
    std::string caption = name;
    for (char& c : caption)
        if (c == ' ') c = '\n';
    return caption;
}

bool MyPlayerManager::MyGateIsOpen() {
    if (!myStarted) return false;
    if (!myCube) myCube = Singleton<MyCube>::Instance();
    return myCube && myCube->MyScrollSnapShouldBeActive(myScrollSnapScript.get());
}

void MyPlayerManager::MyStart() {
    myGameManager = Singleton<MyGameManager>::Instance();
    myCube = Singleton<MyCube>::Instance();
    if (myScrollSnap) myScrollSnapScript = myScrollSnap->getComponent<MyHorizontalScrollSnap>();
    myPlayerData = gameObject().getComponent<MyPlayerData>();
    if (!myScrollSnapScript || !myPlayerData) return;

    std::vector<std::string> names;
    if (!myPlayerDelegate_MyPlayerNames.empty()) names = myPlayerDelegate_MyPlayerNames(this);
    myPlayerData->MySetPlayerNamesAndLoad(names);
    MyCreateBalls();
    myScrollSnapScript->MyStart();
    myStarted = true;
    MyShowChoicesNearTheScreen();
}

void MyPlayerManager::MyShowChoicesNearTheScreen() {
    if (!myScrollSnapScript || !myScrollSnapScript->myContent) return;
    auto* view = myScrollSnapScript->gameObject().getComponent<tv::RectTransform>();
    tv::Canvas* canvas = view ? view->canvas() : nullptr;
    if (!canvas) return;
    // Half the screen and two pages either side of the carousel's middle, in world units.
    const float middle = view->transform().position().x;
    const float reach = canvas->size().x * 0.5f * canvas->transform().lossyScale().x +
                        2.0f * view->size().x * view->transform().lossyScale().x;
    const tv::Mat4 toWorld = myScrollSnapScript->myContent->transform().localToWorldMatrix();
    for (const auto& ref : myBallChoices) {
        MyBallChoice* choice = ref.get();
        if (!choice) continue;
        const tv::Transform& t = choice->transform();
        const float x = (toWorld * tv::Vec4(t.localPosition() + t.layoutOffset(), 1)).x;
        const bool near = std::fabs(x - middle) <= reach;
        // The same distance the choice keeps for itself: a choice switched back on has no stale one.
        choice->myDistanceFromZero = std::fabs(x);
        if (choice->gameObject().activeSelf() != near) choice->gameObject().setActive(near);
    }
}

void MyPlayerManager::MyCreateBalls() {
    if (!myPlayerData || !myScrollSnapScript || !myScrollSnapScript->myContent) return;
    tv::Transform& content = myScrollSnapScript->myContent->transform();
    const int count = static_cast<int>(myPlayerData->MyPlayerNames().size());
    for (int i = 0; i < count; ++i) {
        tv::GameObject* choiceObject =
            myPlayerDelegate_MyPlayerChoice.empty() ? nullptr : myPlayerDelegate_MyPlayerChoice(this, i);
        if (!choiceObject) continue;
        choiceObject->transform().setParent(&content, false);
        MyBallChoice* choice = choiceObject->getComponent<MyBallChoice>();
        if (!choice) continue;
        const std::string name = myPlayerData->MyPlayerName(i);
        choiceObject->setName("Choice " + name);
        choice->myPlayerManager = this;
        choice->myBallNum = i;
        if (tv::Text* caption = choice->myTextDescription.get()) caption->text = MyCaptionForName(name);
        choice->MyChangeBall(myPlayerDelegate_MyPlayerBall.empty() ? nullptr
                                                                   : myPlayerDelegate_MyPlayerBall(this, i));
        myBallChoices.emplace_back(choice);
    }
}

void MyPlayerManager::MyCreatePlayer() {
    if (!myPlayerData || myCurrentBallTry < 0 ||
        myCurrentBallTry >= static_cast<int>(myPlayerData->MyPlayerNames().size()))
        return;
    if (myPlayerData->MySelectedPlayerMatchesPlayer(myCurrentBallTry)) return;
    myPlayerData->MySetSelectedPlayer(myCurrentBallTry);
    if (!myPlayerDelegate_MyPlayerChanged.empty()) myPlayerDelegate_MyPlayerChanged(this, myCurrentBallTry);
}

void MyPlayerManager::update() {
    if (!MyGateIsOpen()) return;
    MyShowChoicesNearTheScreen();
    MyBallChoice* focused = nullptr;
    for (const auto& ref : myBallChoices) {
        MyBallChoice* choice = ref.get();
        if (choice && (!focused || choice->myDistanceFromZero < focused->myDistanceFromZero))
            focused = choice;
    }
    if (!focused) return;
    myCurrentBallTry = focused->myBallNum;
    MyCreatePlayer();
}
