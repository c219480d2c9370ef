// The toast: one message at a time, hidden after kSeconds of real time.
#include "presentation/MyToast.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/time.h"

void MyToast::MyShow(const std::string& text, MyToastPlace place) {
    MyToast* toast = tv::scene::findObjectOfType<MyToast>(true);
    if (!toast || !toast->myPanel) {
        tv::Log::info("Toast: " + text);
        return;
    }
    if (toast->myText) toast->myText->text = text;
    toast->MyPlace(place);
    toast->myPanel->setActive(true);
    toast->gameObject().transform().setAsLastSibling();
    toast->myHideAt = tv::Time::realtime() + kSeconds;
}

std::string MyToast::MyShownText() const {
    if (!myPanel || !myPanel->activeInHierarchy() || !myText) return {};
    return myText->text;
}

void MyToast::start() {
    if (myPanel && myHideAt == 0) myPanel->setActive(false);
}

namespace {
bool overlaps(const tv::Vec4& a, const tv::Vec4& b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}
/// Canvas units kept free between the toast and what it makes room for.
constexpr float kClearance = 10;
} // namespace

void MyToast::MyPlaceAtEdge(MyToastPlace place) {
    if (auto* rect = gameObject().getComponent<tv::RectTransform>()) {
        const bool top = place == MyToastPlace::Top;
        rect->setAnchored({0.5f, top ? 1.0f : 0.0f}, rect->sizeDelta(), {0, top ? -kTopY : kBottomY});
        rect->setPivot({0.5f, 0.5f});
        rect->layout();
    }
}

void MyToast::MySetWidth(float width) {
    if (auto* rect = gameObject().getComponent<tv::RectTransform>())
        rect->setSizeDelta({width, rect->sizeDelta().y});
    if (myText)
        if (auto* t = myText->gameObject().getComponent<tv::RectTransform>())
            t->setSizeDelta({width - kTextInset, t->sizeDelta().y});
}

bool MyToast::MyPlaceInABand(MyToastPlace place, const std::vector<tv::Vec4>& obstacles) {
    auto* rect = gameObject().getComponent<tv::RectTransform>();
    const tv::Transform* parent = gameObject().transform().parent();
    const auto* area = parent ? parent->gameObject().getComponent<tv::RectTransform>() : nullptr;
    if (!rect || !area || rect->sizeDelta().y <= 0) return false;
    rect->layout();
    const tv::Vec4 me = rect->screenRect(), canvas = area->screenRect();
    const float scale = me.w / rect->sizeDelta().y, clear = kClearance * scale;
    if (!(scale > 0) || canvas.w <= 0) return false;

    // The free bands across the toast's width, between what is shown, bottom to top.
    std::vector<tv::Vec2> taken; // (bottom, top) in screen pixels
    for (const tv::Vec4& o : obstacles)
        if (me.x < o.x + o.z && o.x < me.x + me.z) taken.push_back({o.y - clear, o.y + o.w + clear});
    std::sort(taken.begin(), taken.end(), [](const tv::Vec2& a, const tv::Vec2& b) { return a.x < b.x; });
    std::vector<tv::Vec2> free;
    float from = canvas.y + clear;
    for (const tv::Vec2& t : taken) {
        if (t.x - from >= me.w) free.push_back({from, t.x});
        from = std::max(from, t.y);
    }
    if (canvas.y + canvas.w - clear - from >= me.w) free.push_back({from, canvas.y + canvas.w - clear});
    if (free.empty()) return false;
    // The band nearest the asked edge, the toast against that side of it.
    const bool top = place == MyToastPlace::Top;
    const tv::Vec2 band = top ? free.back() : free.front();
    const float middle = top ? band.y - me.w / 2 : band.x + me.w / 2;
    rect->setAnchored({0.5f, 0}, rect->sizeDelta(), {0, (middle - canvas.y) / scale});
    rect->setPivot({0.5f, 0.5f});
    rect->layout();
    return true;
}

void MyToast::MyPlace(MyToastPlace place) {
    myPlace = place;
    const tv::Transform* parent = gameObject().transform().parent();
    const auto* area = parent ? parent->gameObject().getComponent<tv::RectTransform>() : nullptr;
    // No wider than the canvas leaves room for, on a narrow phone.
    const float width =
        area && area->size().x > 0 ? std::min(kWidth, area->size().x - 2 * kClearance) : kWidth;
    MySetWidth(width);
    const std::vector<tv::Vec4> obstacles = MyObstacles();
    const MyToastPlace other = place == MyToastPlace::Top ? MyToastPlace::Bottom : MyToastPlace::Top;
    for (MyToastPlace edge : {place, other}) {
        MyPlaceAtEdge(edge);
        if (!MyCovers(obstacles)) return;
    }
    // Both edges hold something: a band between, narrower where side columns stand beside it.
    for (float narrower : {1.0f, 0.85f, 0.7f}) {
        MySetWidth(width * narrower);
        if (MyPlaceInABand(place, obstacles)) return;
    }
    MySetWidth(width); // nowhere clear: the asked edge
    MyPlaceAtEdge(place);
}

std::vector<tv::Vec4> MyToast::MyObstacles() const {
    std::vector<tv::Vec4> out;
    const auto mine = [this](const tv::GameObject& object) {
        for (const tv::Transform* t = &object.transform(); t; t = t->parent())
            if (t == &gameObject().transform()) return true;
        return false;
    };
    const auto add = [&](const tv::GameObject& object) {
        if (!object.activeInHierarchy() || mine(object)) return;
        const auto* r = object.getComponent<tv::RectTransform>();
        if (!r) return;
        const tv::Vec4 o = r->screenRect();
        if (o.z > 0 && o.w > 0) out.push_back(o);
    };
    for (const tv::Selectable* c : tv::scene::findObjectsOfType<tv::Selectable>())
        add(c->gameObject());
    for (const tv::ScrollRect* c : tv::scene::findObjectsOfType<tv::ScrollRect>())
        add(c->gameObject());
    for (const tv::Text* t : tv::scene::findObjectsOfType<tv::Text>())
        if (t->drawColor().a > 0.05f && !t->plainText().empty()) add(t->gameObject());
    return out;
}

bool MyToast::MyCovers(const std::vector<tv::Vec4>& obstacles) const {
    const auto* rect = gameObject().getComponent<tv::RectTransform>();
    if (!rect) return false;
    const tv::Vec4 me = rect->screenRect();
    for (const tv::Vec4& o : obstacles)
        if (overlaps(me, o)) return true;
    return false;
}

void MyToast::update() {
    if (!myPanel || !myPanel->activeSelf()) return;
    if (tv::Time::realtime() >= myHideAt) {
        myPanel->setActive(false);
        return;
    }
    // Something that came to lie under the toast (a screen sliding in) sends it to a clear spot; it
    // keeps clear of a screen still sliding, frame by frame.
    if (MyCovers(MyObstacles())) MyPlace(myPlace);
}

std::string MyPathForPlayer(const std::string& path) {
    const std::string home = tv::AppInfo::homeFolder().string();
    if (!home.empty() && home != "/" && path.size() > home.size() &&
        path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}
