// A screen's panel group: moves the screen's top, bottom, left and right panels in or out together,
// each from its own side.
#pragma once

#include "platform/scene.h"
#include "presentation/MyAnimate.h"

class MyAnimations : public tv::Component {
public:
    /// The four side panels, set in the scene; each may be empty.
    tv::Ref<tv::GameObject> myTop, myBottom, myLeft, myRight;
    /// Their MyAnimate components, fetched when the screen wakes.
    tv::Ref<MyAnimate> myAnimate_Top, myAnimate_Bottom, myAnimate_Left, myAnimate_Right;

    /// Activates the screen and its panels and brings every panel in (at once unless `animated`).
    void MyAnimateIn(bool animated);
    /// Every panel out (moving out is always instant).
    void MyAnimateOut();
    void MyMoveOut();
    /// One slot only; the screen object is activated first.
    void MyAnimateInOrOut_Top(MyAnimate::MyInOrOut inOrOut, bool immediately);
    void MyAnimateInOrOut_Bottom(MyAnimate::MyInOrOut inOrOut, bool immediately);
    void MyAnimateInOrOut_Left(MyAnimate::MyInOrOut inOrOut, bool immediately);
    void MyAnimateInOrOut_Right(MyAnimate::MyInOrOut inOrOut, bool immediately);

protected:
    void awake() override;

private:
    void MyAnimateInOrOut(MyAnimate::MyInOrOut inOrOut, bool immediately);
    void MyAnimateSlot(const tv::Ref<tv::GameObject>& slot, const tv::Ref<MyAnimate>& panel,
                       MyAnimate::MyDirection direction, MyAnimate::MyInOrOut inOrOut, bool immediately);
};
