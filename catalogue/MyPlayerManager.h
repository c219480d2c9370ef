// A carousel's controller: asks the stage for its names, choices and preview models, builds the
// choices under the scroller's content, and selects whichever choice comes nearest the middle,
// telling the stage at once. It knows nothing of spinners.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/MyCallbackList.h"
#include "platform/scene.h"

class MyBallChoice;
class MyCube;
class MyGameManager;
class MyHorizontalScrollSnap;
class MyPlayerData;

/// A callback list whose handlers answer with a value: the list's answer is the last handler's, and
/// a value-initialised R when the list is empty (an empty list is not called).
template <class R, class... Args> class MyAnsweringCallbackList {
public:
    using Handler = std::function<R(Args...)>;
    void add(Handler h) { handlers_.push_back(std::move(h)); }
    MyAnsweringCallbackList& operator+=(Handler h) {
        add(std::move(h));
        return *this;
    }
    void clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    std::size_t size() const { return handlers_.size(); }
    R invoke(Args... args) const {
        auto copy = handlers_;
        R answer{};
        for (auto& h : copy)
            answer = h(args...);
        return answer;
    }
    R operator()(Args... args) const { return invoke(args...); }

private:
    std::vector<Handler> handlers_;
};

class MyPlayerManager : public tv::Component {
public:
    /// The scroll view object that carries this carousel's MyHorizontalScrollSnap (set in the scene).
    tv::Ref<tv::GameObject> myScrollSnap;
    tv::Ref<MyGameManager> myGameManager;
    tv::Ref<MyCube> myCube;
    tv::Ref<MyHorizontalScrollSnap> myScrollSnapScript;
    tv::Ref<MyPlayerData> myPlayerData;
    /// Index of the focused choice, updated every active frame.
    int myCurrentBallTry = 0;
    /// The choices, in name order, one entry per name; only those within kBuildReach pages of the page
    /// in view are built, the others are empty.
    std::vector<tv::Ref<MyBallChoice>> myBallChoices;

    /// Pages either side of the page in view whose choices are built, and beyond which built ones go
    /// again: a carousel of 20,000 names holds a few hundred objects, not 20,000 previews.
    static constexpr int kBuildReach = 50;
    static constexpr int kKeepReach = 75;

    /// Supplies the names, one per choice.
    MyAnsweringCallbackList<std::vector<std::string>, MyPlayerManager*> myPlayerDelegate_MyPlayerNames;
    /// Supplies a new choice object for one index.
    MyAnsweringCallbackList<tv::GameObject*, MyPlayerManager*, int> myPlayerDelegate_MyPlayerChoice;
    /// Supplies the preview model of one index, or none.
    MyAnsweringCallbackList<tv::GameObject*, MyPlayerManager*, int> myPlayerDelegate_MyPlayerBall;
    /// Told when the selection changes.
    MyCallbackList<MyPlayerManager*, int> myPlayerDelegate_MyPlayerChanged;

    /// Starts the carousel: names, choices, then the scroller on page 0 with the first name selected.
    void MyStart();
    /// Makes one (empty) entry per name and builds the choices near page 0 under the scroller's content.
    void MyCreateBalls();
    /// Builds the missing choices within kBuildReach pages of `page` and lets go of those farther than
    /// kKeepReach.
    void MyBuildChoicesAround(int page);
    /// Selects the focused choice if it is not the selected one, and reports the change.
    void MyCreatePlayer();

    /// Whether MyStart has run.
    bool MyIsStarted() const { return myStarted; }
    /// The stage lets one carousel react at a time (through its scroller).
    bool MyGateIsOpen();

    /// Caption of a name: drawn as written (its markup escaped), every blank a line break.
    static std::string MyCaptionForName(const std::string& name);

    /// Keeps only the choices near the screen switched on, and every choice's distance from the middle
    /// up to date. A far choice takes no frame steps or hit tests, so that a frame with 2,000 names costs
    /// little more than one with 20.
    void MyShowChoicesNearTheScreen();

protected:
    void update() override;

private:
    /// Builds the choice of name `num` (its object, caption and preview) on its page.
    void MyBuildChoice(int num);
    bool myStarted = false;
    /// Every built choice lies within [myBuiltFrom, myBuiltTo) (an empty range when none is).
    int myBuiltFrom = 0, myBuiltTo = 0;
};
