// The snapping scroller of a carousel.
#include "catalogue/MyHorizontalScrollSnap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalogue/MyBallChoice.h"
#include "game/MyGameManager.h"
#include "game/Singleton.h"
#include "platform/input.h"
#include "platform/time.h"
#include "stage/MyCube.h"

namespace {

/// Moves the upper-right corner of a rectangle relative to its anchors, keeping the lower-left corner.
void setOffsetMax(tv::RectTransform& rect, const tv::Vec2& offsetMax) {
    // Worked case: width 300, pivot 0.5, anchored at 0 puts the right edge at 150. Asking for 400
    // gives a change of 250, so the width becomes 550 and the anchored x 125. The left edge is
    // then 125 - 275 = -150, exactly where it was.
    tv::Vec2 anchored = rect.anchoredPosition();
    tv::Vec2 current = anchored + rect.sizeDelta() * (tv::Vec2{1, 1} - rect.pivot());
    tv::Vec2 change = offsetMax - current;
    rect.setSizeDelta(rect.sizeDelta() + change);
    rect.setAnchoredPosition(anchored + change * rect.pivot());
}

} // namespace

void MyHorizontalScrollSnap::awake() {
    myGameManager = Singleton<MyGameManager>::Instance();
}

bool MyHorizontalScrollSnap::MyGateIsOpen() {
    // Looked up on demand and retried on each call until the stage exists; without a stage the
    // gate stays shut.
    if (!myCube) myCube = Singleton<MyCube>::Instance();
    return myCube && myCube->MyScrollSnapShouldBeActive(this);
}

void MyHorizontalScrollSnap::MyStart(int pages) {
    myScrollRect = gameObject().getComponent<tv::ScrollRect>();
    if (!myScrollRect || !myContent) return;
    // The listener holds a reference that can go empty instead of a bare pointer, so a scroll view
    // that outlives this component calls nothing.
    tv::Ref<MyHorizontalScrollSnap> self(this);
    myScrollRect->onValueChanged.add([self](tv::Vec2) {
        if (auto* s = self.get()) s->OnValueChanged();
    });
    myNumberOfScreens = pages >= 0 ? pages : myContent->transform().childCount();
    // The content must have its final width before the loop below, because the scroll range that
    // the normalized positions refer to depends on it.
    DistributePages();
    myShouldScrollToTarget = false;
    myPositions.clear();
    myPositions.reserve(static_cast<size_t>(std::max(myNumberOfScreens, 0)));
    // With one page the normalized position has no range; that page sits at the left end.
    for (int i = 0; i < myNumberOfScreens; ++i) {
        float v =
            myNumberOfScreens > 1 ? static_cast<float>(i) / static_cast<float>(myNumberOfScreens - 1) : 0.0f;
        // The scroll view itself is moved to each page and the resulting content position read
        // back, so the glide targets agree with its own scrolling. Five pages are visited at 0,
        // 0.25, 0.5, 0.75 and 1.
        myScrollRect->setHorizontalNormalizedPosition(v);
        myPositions.push_back(myContent->transform().localPosition());
    }
    myScrollRect->setHorizontalNormalizedPosition(0);
    // Set last: update() and MyStep() do nothing until the positions exist, and an early return
    // above leaves them idle.
    myStarted = true;
}

void MyHorizontalScrollSnap::DistributePages() {
    auto* own = gameObject().getComponent<tv::RectTransform>();
    if (!own || !myContent) return;
    myPageWidth = own->size().x;
    tv::Transform& content = myContent->transform();
    setOffsetMax(*myContent, {myPageWidth * static_cast<float>(myNumberOfScreens - 1), 0});
    for (int i = 0; i < content.childCount(); ++i) {
        // With unbuilt pages the sibling index is not the page number: if the content holds only
        // choices 7 and 8, child 0 belongs on page 7.
        tv::Transform* page = content.child(i);
        const MyBallChoice* choice = page->gameObject().getComponent<MyBallChoice>();
        page->setLocalPosition(MyPageLocalPosition(choice ? choice->myBallNum : i));
    }
}

tv::Vec3 MyHorizontalScrollSnap::MyPageLocalPosition(int page) const {
    const float w = myPageWidth;
    // With 5 pages of width 400 page 0 lies at 400 * (0.5 - 2.5) = -800, page 2 at 0 and page 4 at
    // 800. With 4 pages the middle falls between pages 1 and 2, at -200 and 200.
    return {w * (0.5f - 0.5f * static_cast<float>(myNumberOfScreens)) + w * static_cast<float>(page), 0, 0};
}

void MyHorizontalScrollSnap::update() {
    if (!myStarted || !MyGateIsOpen()) return;
    // The scroll view knows only the motion it makes itself (drag, inertia); a glide moves the content
    // directly, and a glide that still moves must count as motion too, or a tap would interrupt it.
    myVelocity = std::max(myScrollRect ? std::fabs(myScrollRect->velocity().x) : 0.0f, myGlideSpeed);
    // Cleared after being read, so a glide's speed counts for one frame only and the frame after
    // its last step sees just the scroll view's speed.
    myGlideSpeed = 0;
    MyGetTouchedObject();
    if (myShouldScrollToTarget) {
        tv::Transform& content = myContent->transform();
        myDistance = glm::distance(content.localPosition(), myTarget);
        // The glide ends within half a unit of the target and leaves the content there. Clearing
        // the flags lets taps and OnValueChanged() choose again.
        if (myDistance < 0.5f) {
            myDragEndedMoveToClosest = false;
            myShouldScrollToTarget = false;
            myDragNotEnded = false;
        } else {
            const float dt = tv::Time::deltaTime();
            const tv::Vec3 before = content.localPosition();
            // Each step covers a share of what remains, so the glide slows as it arrives: at 60
            // frames per second the share is 0.125, and 400 units shrink to 350 after one frame.
            content.setLocalPosition(tv::math::lerp(before, myTarget, dt * 7.5f));
            // A frame without time, as when the time scale is 0, would divide by zero.
            if (dt > 0) myGlideSpeed = std::fabs(content.localPosition().x - before.x) / dt;
        }
    }
}

void MyHorizontalScrollSnap::MyGetTouchedObject() {
    tv::Vec2 point;
    if (tv::Input::mouseButtonUp(0)) {
        point = tv::Input::mousePosition();
    } else if (int n = tv::Input::touchCount();
               n > 0 && tv::Input::touch(n - 1).phase == tv::TouchPhase::Ended) {
        point = tv::Input::touch(n - 1).position;
    } else {
        return;
    }
    tv::GameObject* hit = tv::ui::raycast(point);
    if (!hit) return;
    MyBallChoice* choice = nullptr;
    // The ray may strike a child of the choice, such as a part of its model, so the search climbs
    // through the parents.
    for (tv::Transform* t = &hit->transform(); t && !choice; t = t->parent())
        choice = t->gameObject().getComponent<MyBallChoice>();
    if (!choice) return;
    MyScrollTo(choice->myBallNum);
}

void MyHorizontalScrollSnap::MyScrollTo(int screen) {
    // The flags alone do not block a tap: myDragNotEnded outlasts the drag until a glide arrives,
    // so a tap on content at rest still goes through.
    if ((myDragNotEnded || myDragInProgress || myDragEndedMoveToClosest) && myVelocity != 0) return;
    if (screen < 0 || screen >= static_cast<int>(myPositions.size())) return;
    myDragEndedMoveToClosest = true;
    myShouldScrollToTarget = true;
    myTarget = myPositions[static_cast<size_t>(screen)];
}

bool MyHorizontalScrollSnap::MyStep(int direction) {
    if (!myStarted || myPositions.empty() || !MyGateIsOpen()) return false;
    int from = MyNearestPage();
    // While gliding, the step counts from the target and not from the page in view: two quick
    // presses to the right from page 2 lead to page 4. Exact comparison works because the target
    // was copied from this list.
    if (myShouldScrollToTarget) {
        for (size_t i = 0; i < myPositions.size(); ++i)
            if (myPositions[i].x == myTarget.x) from = static_cast<int>(i);
    }
    const int to = from + (direction < 0 ? -1 : 1);
    if (from < 0 || to < 0 || to >= static_cast<int>(myPositions.size())) return false;
    // Leftover inertia would pull the content away from the glide.
    if (myScrollRect) myScrollRect->setVelocity({0, 0});
    myDragInProgress = false;
    myDragNotEnded = false;
    // Also keeps OnValueChanged() from swapping the target for the nearest page while the content
    // is on its way.
    myDragEndedMoveToClosest = true;
    myShouldScrollToTarget = true;
    myTarget = myPositions[static_cast<size_t>(to)];
    return true;
}

void MyHorizontalScrollSnap::MyMoveTo(int screen) {
    // A running glide is cancelled even when `screen` is out of range; in that case the content
    // stays where it is.
    myShouldScrollToTarget = false;
    myDragInProgress = false;
    myDragNotEnded = false;
    myDragEndedMoveToClosest = false;
    if (screen < 0 || screen >= static_cast<int>(myPositions.size()) || !myContent) return;
    myTarget = myPositions[static_cast<size_t>(screen)];
    myContent->transform().setLocalPosition(myTarget);
}

int MyHorizontalScrollSnap::MyNearestPage() const {
    if (!myContent) return -1;
    float x = myContent->transform().localPosition().x;
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < myPositions.size(); ++i) {
        float d = std::fabs(myPositions[i].x - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void MyHorizontalScrollSnap::OnValueChanged() {
    // Once a page is chosen, myDragEndedMoveToClosest blocks further choices until the glide
    // arrives or a new drag starts. The speed is the one sampled by the last active update().
    if (myDragInProgress || myDragEndedMoveToClosest || myVelocity >= 10) return;
    int page = MyNearestPage();
    if (page < 0) return;
    myDragEndedMoveToClosest = true;
    myShouldScrollToTarget = true;
    myTarget = myPositions[static_cast<size_t>(page)];
}

void MyHorizontalScrollSnap::onBeginDrag(const tv::PointerEvent&) {
    myShouldScrollToTarget = false;
    myDragInProgress = true;
    myDragNotEnded = true;
    myDragEndedMoveToClosest = false;
}

void MyHorizontalScrollSnap::onEndDrag(const tv::PointerEvent&) {
    myDragInProgress = false;
    // After a slow release the scroll view may report no further change, so the page is chosen
    // here. After a fling the speed is still 10 or more and a later value change chooses it.
    OnValueChanged();
}
