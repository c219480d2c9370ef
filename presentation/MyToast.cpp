// The toast: one message at a time, hidden after kSeconds of real time.
#include "presentation/MyToast.h"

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
    toast->myMoved = false;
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

void MyToast::MyPlace(MyToastPlace place) {
    myPlace = place;
    if (auto* rect = gameObject().getComponent<tv::RectTransform>()) {
        const bool top = place == MyToastPlace::Top;
        rect->setAnchored({0.5f, top ? 1.0f : 0.0f}, rect->sizeDelta(), {0, top ? -kTopY : kBottomY});
        rect->setPivot({0.5f, 0.5f});
    }
}

bool MyToast::MyCoversAControl() const {
    const auto* rect = gameObject().getComponent<tv::RectTransform>();
    if (!rect) return false;
    const tv::Vec4 me = rect->screenRect();
    for (const tv::Button* b : tv::scene::findObjectsOfType<tv::Button>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        const auto* r = b->gameObject().getComponent<tv::RectTransform>();
        if (!r) continue;
        const tv::Vec4 o = r->screenRect();
        if (me.x < o.x + o.z && o.x < me.x + me.z && me.y < o.y + o.w && o.y < me.y + me.w) return true;
    }
    return false;
}

void MyToast::update() {
    if (!myPanel || !myPanel->activeSelf()) return;
    if (tv::Time::realtime() >= myHideAt) {
        myPanel->setActive(false);
        return;
    }
    // Once: a control under the toast sends it to the other edge.
    if (!myMoved && MyCoversAControl()) {
        myMoved = true;
        MyPlace(myPlace == MyToastPlace::Top ? MyToastPlace::Bottom : MyToastPlace::Top);
    }
}

std::string MyPathForPlayer(const std::string& path) {
    const std::string home = tv::AppInfo::homeFolder().string();
    if (!home.empty() && home != "/" && path.size() > home.size() &&
        path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}
