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
    /// The choices, in name order.
    std::vector<tv::Ref<MyBallChoice>> myBallChoices;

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
    /// Builds one choice per name under the scroller's content.
    void MyCreateBalls();
    /// Selects the focused choice if it is not the selected one, and reports the change.
    void MyCreatePlayer();

    /// Whether MyStart has run.
    bool MyIsStarted() const { return myStarted; }
    /// The stage lets one carousel react at a time (through its scroller).
    bool MyGateIsOpen();

    /// Caption of a name: every blank becomes a line break.
    static std::string MyCaptionForName(const std::string& name);

    /// Keeps only the choices near the screen switched on, and every choice's distance from the middle
    /// up to date. A far choice takes no frame steps or hit tests, so that a frame with 2,000 names costs
    /// little more than one with 20.
    void MyShowChoicesNearTheScreen();

protected:
    void update() override;

private:
    bool myStarted = false;
};
