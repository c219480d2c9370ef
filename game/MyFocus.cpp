// Focus between the buttons in view, pressed by Enter or A; carousels moved by Left, Right and the wheel.
#include "game/MyFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "catalogue/MyHorizontalScrollSnap.h"
#include "game/MyGameManager.h"
#include "game/MySettings.h"
#include "platform/input.h"
#include "services/MyNameEntry.h"

namespace {

tv::Vec2 centreOf(tv::GameObject* o) {
    const auto* r = o->getComponent<tv::RectTransform>();
    const tv::Vec4 rect = r ? r->screenRect() : tv::Vec4{0, 0, 0, 0};
    return {rect.x + rect.z / 2, rect.y + rect.w / 2};
}

bool isUnder(const tv::GameObject* child, const tv::GameObject* ancestor) {
    for (const tv::Transform* t = &child->transform(); t; t = t->parent())
        if (&t->gameObject() == ancestor) return true;
    return false;
}

bool insideScrollView(const tv::GameObject* o) {
    for (const tv::Transform* t = o->transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<tv::ScrollRect>()) return true;
    return false;
}

/// The middle of its rectangle on the screen, when it has one.
std::optional<tv::Vec2> middleOnScreen(tv::GameObject* o) {
    const auto* r = o->getComponent<tv::RectTransform>();
    if (!r) return std::nullopt;
    const tv::Vec4 rect = r->screenRect();
    if (rect.z <= 0 || rect.w <= 0) return std::nullopt;
    const tv::Vec2 c{rect.x + rect.z / 2, rect.y + rect.w / 2};
    if (c.x < 0 || c.y < 0 || c.x > static_cast<float>(tv::Screen::width()) ||
        c.y > static_cast<float>(tv::Screen::height()))
        return std::nullopt;
    return c;
}

bool onScreen(tv::GameObject* o) {
    return middleOnScreen(o).has_value();
}

/// Shown on screen and not covered: the hit test at its middle finds it (or something inside it).
bool inView(tv::GameObject* o) {
    const std::optional<tv::Vec2> c = middleOnScreen(o);
    if (!c) return false;
    tv::GameObject* hit = tv::ui::raycast(*c);
    return hit && isUnder(hit, o);
}

} // namespace

std::string MyFocus::MyFocusName() const {
    return myFocused ? myFocused->name() : std::string();
}

MyHorizontalScrollSnap* MyFocus::MyCarouselOf(tv::GameObject* object) {
    return object ? object->getComponent<MyHorizontalScrollSnap>() : nullptr;
}

std::vector<tv::GameObject*> MyFocus::MyCandidates() const {
    std::vector<tv::GameObject*> out;
    tv::scene::forEachComponent(false, [&](tv::Component& c) {
        if (!c.isActiveAndEnabled()) return true;
        if (auto* b = dynamic_cast<tv::Button*>(&c)) {
            if (b->interactable() && !insideScrollView(&b->gameObject()) && inView(&b->gameObject()))
                out.push_back(&b->gameObject());
        } else if (auto* slider = dynamic_cast<tv::Slider*>(&c)) {
            if (slider->interactable() && inView(&slider->gameObject())) out.push_back(&slider->gameObject());
        } else if (auto* carousel = dynamic_cast<MyHorizontalScrollSnap*>(&c)) {
            if (carousel->MyIsStarted() && inView(&carousel->gameObject()))
                out.push_back(&carousel->gameObject());
        }
        return true;
    });
    return out;
}

tv::GameObject* MyFocus::MyNearestIn(const std::vector<tv::GameObject*>& candidates, tv::GameObject* from,
                                     tv::Vec2 direction) {
    const tv::Vec2 origin = centreOf(from);
    // Only controls within 45 degrees of the way: a press toward nothing leaves the focus where it is.
    tv::GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    for (tv::GameObject* c : candidates) {
        if (c == from) continue;
        const tv::Vec2 v = centreOf(c) - origin;
        const float along = glm::dot(v, direction);
        if (along <= 1) continue;
        const float across = std::abs(v.x * direction.y - v.y * direction.x);
        // Straight ahead beats off to the side: a control beside the way counts twice its offset.
        const float score = along + 2 * across;
        if (across > along) continue;
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

tv::GameObject* MyFocus::MyDefault(const std::vector<tv::GameObject*>& candidates) const {
    for (const auto& name : myDefaultButtons)
        for (tv::GameObject* c : candidates)
            if (c->name() == name && c->getComponent<tv::Button>()) return c;
    return nullptr;
}

bool MyFocus::MyStillFocusable(tv::GameObject* object, bool lookForCover) {
    if (!object || !object->activeInHierarchy()) return false;
    if (auto* b = object->getComponent<tv::Button>()) {
        if (!b->isActiveAndEnabled() || !b->interactable()) return false;
    } else if (auto* slider = object->getComponent<tv::Slider>()) {
        if (!slider->isActiveAndEnabled() || !slider->interactable()) return false;
    } else if (auto* carousel = object->getComponent<MyHorizontalScrollSnap>()) {
        if (!carousel->isActiveAndEnabled() || !carousel->MyIsStarted()) return false;
    } else {
        return false;
    }
    if (lookForCover) return inView(object);
    return onScreen(object);
}

void MyFocus::update() {
    MyGameManager* manager = MyGameManager::InstanceOrNull();
    if (!manager || manager->myGameStatus == MyGameStatus::PreloadingStart ||
        manager->myGameStatus == MyGameStatus::PreloadingEnd)
        return;
    if (MySettings* settings = MySettings::InstanceOrNull(); settings && settings->MyIsListening()) return;

    // In a round that runs, the arrows spin the spinner; the D-pad still moves the focus.
    const bool arrowsSpin = manager->myGameStatus == MyGameStatus::Playing && !manager->myIsPaused;
    auto pressed = [&](const char* key, const char* pad) {
        return (!arrowsSpin && tv::Input::keyDown(key)) || tv::Input::gamepadButtonDown(pad);
    };
    tv::Vec2 direction{0, 0};
    if (pressed("Up", "DPadUp"))
        direction = {0, 1};
    else if (pressed("Down", "DPadDown"))
        direction = {0, -1};
    else if (pressed("Left", "DPadLeft"))
        direction = {-1, 0};
    else if (pressed("Right", "DPadRight"))
        direction = {1, 0};
    const float wheel = tv::Input::mouseWheel();
    // Return in the name or server field sends what was typed (the field takes it itself).
    const bool press =
        (tv::Input::keyDown("Return") && !MyNameEntry::MyIsShown()) || tv::Input::gamepadButtonDown("A");

    // Most frames bring no focus input: then only the focused control is looked at (a focus that left
    // the screen or went behind something is dropped), and the controls in view are not gathered.
    // Whether something came in front of it (an overlay) takes a hit test, made every few frames.
    if (direction == tv::Vec2{0, 0} && wheel == 0 && !press) {
        if (!myFocused) return;
        const bool lookForCover = ++myFramesSinceCoverCheck >= kCoverCheckFrames;
        if (lookForCover) myFramesSinceCoverCheck = 0;
        if (!MyStillFocusable(myFocused.get(), lookForCover)) myFocused = nullptr;
        return;
    }
    myFramesSinceCoverCheck = 0;

    const std::vector<tv::GameObject*> candidates = MyCandidates();
    if (myFocused && std::find(candidates.begin(), candidates.end(), myFocused.get()) == candidates.end())
        myFocused = nullptr;

    MyHorizontalScrollSnap* carousel = nullptr;
    for (tv::GameObject* c : candidates)
        if (auto* snap = MyCarouselOf(c)) carousel = snap;

    // The wheel turns the carousel in view whatever has the focus: away from the player is back.
    if (wheel != 0 && carousel) carousel->MyStep(wheel > 0 ? -1 : 1);

    tv::Slider* slider = myFocused ? myFocused->getComponent<tv::Slider>() : nullptr;
    if (direction.x != 0 && slider) {
        // A focused slider takes Left and Right: a tenth of its range a press.
        slider->setValue(slider->value() + direction.x * (slider->maxValue - slider->minValue) * 0.1f);
    } else if (direction.x != 0 && carousel && (!myFocused || myFocused.get() == &carousel->gameObject())) {
        carousel->MyStep(direction.x < 0 ? -1 : 1);
    } else if (direction != tv::Vec2{0, 0}) {
        if (!myFocused) {
            tv::GameObject* first = MyDefault(candidates);
            if (!first && !candidates.empty()) first = candidates.front();
            myFocused = first;
        } else if (tv::GameObject* next = MyNearestIn(candidates, myFocused.get(), direction)) {
            myFocused = next;
        }
    }

    if (press) {
        tv::GameObject* target = myFocused.get();
        if (!target || MyCarouselOf(target)) target = MyDefault(candidates);
        if (target)
            if (auto* button = target->getComponent<tv::Button>()) button->click();
        // A press that opened an overlay over the focused control, or took its screen away, drops it.
        if (myFocused && !MyStillFocusable(myFocused.get(), true)) myFocused = nullptr;
    }
}

void MyFocus::lateUpdate() {
    if (!myFocusRing) return;
    auto* ring = myFocusRing->getComponent<tv::RectTransform>();
    const auto* target =
        myFocused && myFocused->activeInHierarchy() ? myFocused->getComponent<tv::RectTransform>() : nullptr;
    if (!target || !ring || !myCanvas) {
        if (myFocusRing->activeSelf()) myFocusRing->setActive(false);
        return;
    }
    const tv::Vec4 r = target->screenRect();
    const float scale = myCanvas->scaleFactor();
    if (!myFocusRing->activeSelf()) myFocusRing->setActive(true);
    // In front of everything on the canvas (an overlay opened later comes after it).
    const tv::Transform& ringTransform = myFocusRing->transform();
    if (const tv::Transform* parent = ringTransform.parent();
        parent && parent->child(parent->childCount() - 1) != &ringTransform)
        myFocusRing->transform().setAsLastSibling();
    ring->setAnchored({0.5f, 0.5f}, tv::Vec2{r.z, r.w} / scale + tv::Vec2{14, 14},
                      myCanvas->screenToCanvas({r.x + r.z / 2, r.y + r.w / 2}));
    ring->setPivot({0.5f, 0.5f});
}
