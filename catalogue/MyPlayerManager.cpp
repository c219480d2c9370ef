// A carousel's controller.
#include "catalogue/MyPlayerManager.h"

#include <algorithm>
#include <cmath>

#include "catalogue/MyBallChoice.h"
#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerData.h"
#include "game/MyGameManager.h"
#include "game/Singleton.h"
#include "platform/ui.h"
#include "stage/MyCube.h"

std::string MyPlayerManager::MyCaptionForName(const std::string& name) {
    // A stored design's name is outside text: drawn as written, never as markup.
    std::string caption = tv::escapeMarkup(name);
    // Blanks are replaced after escaping, so the line breaks are added to finished text: "Red Fox"
    // is drawn on two lines.
    for (char& c : caption)
        if (c == ' ') c = '\n';
    return caption;
}

bool MyPlayerManager::MyGateIsOpen() {
    // Stays closed until MyStart has completed, so update() does not touch a carousel that is only
    // partly set up.
    if (!myStarted) return false;
    if (!myCube) myCube = Singleton<MyCube>::Instance();
    return myCube && myCube->MyScrollSnapShouldBeActive(myScrollSnapScript.get());
}

void MyPlayerManager::MyStart() {
    myGameManager = Singleton<MyGameManager>::Instance();
    myCube = Singleton<MyCube>::Instance();
    if (myScrollSnap) myScrollSnapScript = myScrollSnap->getComponent<MyHorizontalScrollSnap>();
    myPlayerData = gameObject().getComponent<MyPlayerData>();
    // Without a scroller or a data component the carousel stays unstarted and its gate stays
    // closed.
    if (!myScrollSnapScript || !myPlayerData) return;

    std::vector<std::string> names;
    if (!myPlayerDelegate_MyPlayerNames.empty()) names = myPlayerDelegate_MyPlayerNames(this);
    myPlayerData->MySetPlayerNamesAndLoad(names);
    MyCreateBalls();
    // The full count is passed because the content holds only the choices near page 0. With 120
    // names, at most pages 0 to 50 have a child at this point.
    myScrollSnapScript->MyStart(static_cast<int>(myBallChoices.size()));
    // Set before the next call, which builds further choices only on a started carousel.
    myStarted = true;
    MyShowChoicesNearTheScreen();
}

void MyPlayerManager::MyShowChoicesNearTheScreen() {
    if (!myScrollSnapScript || !myScrollSnapScript->myContent) return;
    auto* view = myScrollSnapScript->gameObject().getComponent<tv::RectTransform>();
    tv::Canvas* canvas = view ? view->canvas() : nullptr;
    if (!canvas) return;
    // The nearest page may be -1 when no position is recorded; MyBuildChoicesAround clamps it to
    // 0.
    if (myStarted) MyBuildChoicesAround(myScrollSnapScript->MyNearestPage());
    // Half the screen and two pages either side of the carousel's middle, in world units.
    const float middle = view->transform().position().x;
    // With a canvas 1000 wide, a view 300 wide and both scales 1, the reach is 500 + 600 = 1100.
    const float reach = canvas->size().x * 0.5f * canvas->transform().lossyScale().x +
                        2.0f * view->size().x * view->transform().lossyScale().x;
    // Taken once for the whole loop, since all the choices are children of the same content.
    const tv::Mat4 toWorld = myScrollSnapScript->myContent->transform().localToWorldMatrix();
    for (int i = myBuiltFrom; i < myBuiltTo; ++i) {
        MyBallChoice* choice = myBallChoices[static_cast<size_t>(i)].get();
        if (!choice) continue;
        const tv::Transform& t = choice->transform();
        const float x = (toWorld * tv::Vec4(t.localPosition() + t.layoutOffset(), 1)).x;
        const bool near = std::fabs(x - middle) <= reach;
        // The same distance the choice keeps for itself: a choice switched back on has no stale one.
        choice->myDistanceFromZero = std::fabs(x);
        // Switches a choice only when its state has to change, not on every frame.
        if (choice->gameObject().activeSelf() != near) choice->gameObject().setActive(near);
    }
}

void MyPlayerManager::MyCreateBalls() {
    if (!myPlayerData || !myScrollSnapScript || !myScrollSnapScript->myContent) return;
    // Every name gets an empty entry, so an index into this list is also the page number and the
    // name's index.
    myBallChoices.assign(myPlayerData->MyPlayerNames().size(), {});
    myBuiltFrom = myBuiltTo = 0;
    MyBuildChoicesAround(0);
}

void MyPlayerManager::MyBuildChoicesAround(int page) {
    const int count = static_cast<int>(myBallChoices.size());
    if (count == 0) return;
    page = std::clamp(page, 0, count - 1);
    // Keeping reaches farther than building, so small moves back and forth do not destroy and
    // rebuild the same choices. Around page 100 of 1000, pages 50 to 150 are built and existing
    // ones from 25 to 175 are kept. The upper bounds are exclusive.
    const int keepFrom = std::max(0, page - kKeepReach), keepTo = std::min(count, page + kKeepReach + 1);
    for (int i = myBuiltFrom; i < myBuiltTo; ++i) {
        if (i >= keepFrom && i < keepTo) continue;
        auto& ref = myBallChoices[static_cast<size_t>(i)];
        if (MyBallChoice* choice = ref.get()) tv::GameObject::destroy(&choice->gameObject());
        // An empty entry marks the choice as missing, so it is built again when its page comes
        // near.
        ref.reset();
    }
    const int buildFrom = std::max(0, page - kBuildReach), buildTo = std::min(count, page + kBuildReach + 1);
    // An entry whose choice could not be built stays empty and is tried again on the next call.
    for (int i = buildFrom; i < buildTo; ++i)
        if (!myBallChoices[static_cast<size_t>(i)]) MyBuildChoice(i);
    if (myBuiltFrom >= myBuiltTo) {
        myBuiltFrom = buildFrom;
        myBuiltTo = buildTo;
    } else {
        // The old and new ranges are joined, then cut to what is kept. Going from page 100 to 110
        // turns [50, 151) into [50, 161). After a long jump the range may include empty entries,
        // so loops over it must check each one.
        myBuiltFrom = std::max(std::min(myBuiltFrom, buildFrom), keepFrom);
        myBuiltTo = std::min(std::max(myBuiltTo, buildTo), keepTo);
    }
}

void MyPlayerManager::MyBuildChoice(int i) {
    tv::Transform& content = myScrollSnapScript->myContent->transform();
    tv::GameObject* choiceObject =
        myPlayerDelegate_MyPlayerChoice.empty() ? nullptr : myPlayerDelegate_MyPlayerChoice(this, i);
    if (!choiceObject) return;
    choiceObject->transform().setParent(&content, false);
    MyBallChoice* choice = choiceObject->getComponent<MyBallChoice>();
    // An object without a MyBallChoice cannot serve as a page, so it is destroyed and the entry
    // stays empty.
    if (!choice) {
        tv::GameObject::destroy(choiceObject);
        return;
    }
    const std::string name = myPlayerData->MyPlayerName(i);
    choiceObject->setName("Choice " + name);
    choice->myPlayerManager = this;
    choice->myBallNum = i;
    // Choices built once the pages are laid out go straight to their page.
    if (myScrollSnapScript->MyIsStarted())
        choiceObject->transform().setLocalPosition(myScrollSnapScript->MyPageLocalPosition(i));
    if (tv::Text* caption = choice->myTextDescription.get()) caption->text = MyCaptionForName(name);
    // Without a handler for previews the choice is given nullptr.
    choice->MyChangeBall(myPlayerDelegate_MyPlayerBall.empty() ? nullptr
                                                               : myPlayerDelegate_MyPlayerBall(this, i));
    myBallChoices[static_cast<size_t>(i)] = choice;
}

void MyPlayerManager::MyCreatePlayer() {
    if (!myPlayerData || myCurrentBallTry < 0 ||
        myCurrentBallTry >= static_cast<int>(myPlayerData->MyPlayerNames().size()))
        return;
    // update() calls this on every active frame; returning here means the delegate hears of a
    // change once and not continually.
    if (myPlayerData->MySelectedPlayerMatchesPlayer(myCurrentBallTry)) return;
    // The selection is stored before the delegate runs, so a handler that reads it sees the new
    // name.
    myPlayerData->MySetSelectedPlayer(myCurrentBallTry);
    if (!myPlayerDelegate_MyPlayerChanged.empty()) myPlayerDelegate_MyPlayerChanged(this, myCurrentBallTry);
}

void MyPlayerManager::update() {
    if (!MyGateIsOpen()) return;
    // Must run before the search, which relies on the built range and the distances refreshed
    // here.
    MyShowChoicesNearTheScreen();
    MyBallChoice* focused = nullptr;
    for (int i = myBuiltFrom; i < myBuiltTo; ++i) {
        MyBallChoice* choice = myBallChoices[static_cast<size_t>(i)].get();
        // The strict comparison keeps the lower index when two choices are equally near.
        if (choice && (!focused || choice->myDistanceFromZero < focused->myDistanceFromZero))
            focused = choice;
    }
    if (!focused) return;
    myCurrentBallTry = focused->myBallNum;
    MyCreatePlayer();
}
