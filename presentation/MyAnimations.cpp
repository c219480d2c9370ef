// A screen's four side panels moved in or out together, each from its own side.
#include "presentation/MyAnimations.h"

// Brings up to four side panels in or out as one group, or one side at a time. Group calls run
// through MyAnimateInOrOut and single-side calls go straight to MyAnimateSlot, which hands the
// move and its side to the panel's MyAnimate. The components fetched here spare later calls the
// lookup. Empty slots are skipped, so a screen may use fewer than four panels.
void MyAnimations::awake() {
    gameObject().setActive(true);
    if (myTop) myAnimate_Top = myTop->getComponent<MyAnimate>();
    if (myBottom) myAnimate_Bottom = myBottom->getComponent<MyAnimate>();
    if (myLeft) myAnimate_Left = myLeft->getComponent<MyAnimate>();
    if (myRight) myAnimate_Right = myRight->getComponent<MyAnimate>();
}

// The flag is inverted on the way down: animated = true is passed on as immediately = false.
void MyAnimations::MyAnimateIn(bool animated) {
    gameObject().setActive(true);
    // Switches the panel objects on before their move begins; the other calls in this class
    // activate only the screen object itself.
    for (const auto* slot : {&myTop, &myBottom, &myLeft, &myRight})
        if (*slot) (*slot)->setActive(true);
    MyAnimateInOrOut(MyAnimate::MyInOrOut::In, !animated);
}

void MyAnimations::MyAnimateOut() {
    MyAnimateInOrOut(MyAnimate::MyInOrOut::Out, false);
}

// Sends the same Out move as MyAnimateOut, but with immediately set to true.
void MyAnimations::MyMoveOut() {
    MyAnimateInOrOut(MyAnimate::MyInOrOut::Out, true);
}

void MyAnimations::MyAnimateInOrOut(MyAnimate::MyInOrOut inOrOut, bool immediately) {
    gameObject().setActive(true);
    MyAnimateSlot(myTop, myAnimate_Top, MyAnimate::MyDirection::Top, inOrOut, immediately);
    MyAnimateSlot(myBottom, myAnimate_Bottom, MyAnimate::MyDirection::Bottom, inOrOut, immediately);
    MyAnimateSlot(myLeft, myAnimate_Left, MyAnimate::MyDirection::Left, inOrOut, immediately);
    MyAnimateSlot(myRight, myAnimate_Right, MyAnimate::MyDirection::Right, inOrOut, immediately);
}

void MyAnimations::MyAnimateInOrOut_Top(MyAnimate::MyInOrOut inOrOut, bool immediately) {
    gameObject().setActive(true);
    MyAnimateSlot(myTop, myAnimate_Top, MyAnimate::MyDirection::Top, inOrOut, immediately);
}

void MyAnimations::MyAnimateInOrOut_Bottom(MyAnimate::MyInOrOut inOrOut, bool immediately) {
    gameObject().setActive(true);
    MyAnimateSlot(myBottom, myAnimate_Bottom, MyAnimate::MyDirection::Bottom, inOrOut, immediately);
}

void MyAnimations::MyAnimateInOrOut_Left(MyAnimate::MyInOrOut inOrOut, bool immediately) {
    gameObject().setActive(true);
    MyAnimateSlot(myLeft, myAnimate_Left, MyAnimate::MyDirection::Left, inOrOut, immediately);
}

void MyAnimations::MyAnimateInOrOut_Right(MyAnimate::MyInOrOut inOrOut, bool immediately) {
    gameObject().setActive(true);
    MyAnimateSlot(myRight, myAnimate_Right, MyAnimate::MyDirection::Right, inOrOut, immediately);
}

void MyAnimations::MyAnimateSlot(const tv::Ref<tv::GameObject>& slot, const tv::Ref<MyAnimate>& panel,
                                 MyAnimate::MyDirection direction, MyAnimate::MyInOrOut inOrOut,
                                 bool immediately) {
    // Tested first because the fallback below dereferences the slot.
    if (!slot) return;
    // A screen that was built inactive has not fetched its panels yet.
    MyAnimate* animate = panel ? panel.get() : slot->getComponent<MyAnimate>();
    // A panel object without a MyAnimate yields null here and is passed over, while the other
    // sides still move.
    if (animate) animate->MyAnimateInOrOut(inOrOut, direction, immediately);
}
