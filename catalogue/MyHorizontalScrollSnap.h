// The snapping scroller of a carousel: lays the choices out one viewport apart, records the content
// position that centres each page, glides to the nearest page after a drag or a fling, and glides to
// a choice the player taps. It sits on the scroll view's object beside the ScrollRect and gets the same
// drag callbacks.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

class MyGameManager;
class MyCube;

class MyHorizontalScrollSnap : public tv::Component, public tv::PointerHandler {
public:
    /// The scroll view's content; its children are the pages, one per choice (a carousel builds only the
    /// choices near the view, so some pages may have no child).
    tv::Ref<tv::RectTransform> myContent;
    /// Number of pages; given to MyStart, or the child count of the content.
    int myNumberOfScreens = 1;
    /// Width of a page (the viewport's), taken when the pages are laid out.
    float myPageWidth = 0;
    tv::Ref<MyGameManager> myGameManager;
    /// Content local position that centres each page, by page index.
    std::vector<tv::Vec3> myPositions;
    tv::Ref<tv::ScrollRect> myScrollRect;
    /// The content position being glided to.
    tv::Vec3 myTarget{0, 0, 0};
    bool myShouldScrollToTarget = false;
    bool myDragInProgress = false;
    bool myDragNotEnded = false;
    bool myDragEndedMoveToClosest = false;
    /// Distance from the content to the target at the last glide step.
    float myDistance = 0;
    /// Absolute horizontal speed of the content (canvas units per second), sampled every active frame:
    /// the scroll view's speed (drag and inertia), or the glide's when a glide moves the content.
    float myVelocity = 0;

    /// Takes the scroll view, lays out `pages` pages (the content's child count when negative) and records
    /// their positions; shows page 0.
    void MyStart(int pages = -1);
    /// Pages one viewport width apart, centred on the content's origin; the content as wide as them all.
    /// A child that is a carousel choice goes to the page of its number, any other to its sibling index.
    void DistributePages();
    /// Local position of page `page` within the content, as DistributePages lays it out.
    tv::Vec3 MyPageLocalPosition(int page) const;
    /// Tap to choose: a release on a choice glides to it.
    void MyGetTouchedObject();
    /// Glides to page `screen`, unless a drag or glide is still moving the content.
    void MyScrollTo(int screen);
    /// One choice to the left (-1) or right (+1) of the one chosen or being glided to, for keys and the
    /// wheel: glides there even while a glide runs (a key press is a choice of its own). False at either
    /// end, before the start, or while another carousel is the one that reacts.
    bool MyStep(int direction);
    /// Shows page `screen` at once, without a glide.
    void MyMoveTo(int screen);
    /// Chooses the nearest page once the content has slowed under 10 units per second.
    void OnValueChanged();

    /// The page whose position is nearest the content's position now (lower page on a tie).
    int MyNearestPage() const;
    /// Whether MyStart has run.
    bool MyIsStarted() const { return myStarted; }

    bool handlesDrag() const override { return true; }
    void onBeginDrag(const tv::PointerEvent&) override;
    void onDrag(const tv::PointerEvent&) override {}
    void onEndDrag(const tv::PointerEvent&) override;

    std::unique_ptr<tv::Component> clone() const override {
        return std::make_unique<MyHorizontalScrollSnap>(*this);
    }
    void remapReferences(const tv::CloneMap& m) override {
        m.apply(myContent);
        m.apply(myScrollRect);
    }

protected:
    void awake() override;
    void update() override;

private:
    /// The stage lets one carousel react at a time.
    bool MyGateIsOpen();
    tv::Ref<MyCube> myCube;
    bool myStarted = false;
    /// Speed at which the last glide step moved the content; 0 when no glide moved it.
    float myGlideSpeed = 0;
};
