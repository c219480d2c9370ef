// The name panel of the first sign-in, built in code under the game's canvas.
#include "services/MyNameEntry.h"

#include "platform/input.h"
#include "platform/log.h"
#include "platform/social.h"

namespace {

tv::GameObject& uiChild(tv::GameObject& parent, const std::string& name) {
    auto& g = tv::GameObject::create(name);
    g.transform().setParent(&parent.transform(), false);
    g.setLayer(tv::layers::byName("UI"));
    g.addComponent<tv::RectTransform>();
    return g;
}

tv::Canvas* frontCanvas() {
    tv::Canvas* best = nullptr;
    for (auto* c : tv::scene::findObjectsOfType<tv::Canvas>())
        if (!best || c->sortingOrder >= best->sortingOrder) best = c;
    return best;
}

std::shared_ptr<tv::Font> canvasFont(const tv::Canvas& canvas) {
    for (auto* t : canvas.gameObject().getComponentsInChildren<tv::Text>(true))
        if (t->font) return t->font;
    return std::make_shared<tv::Font>();
}

tv::Text& label(tv::GameObject& parent, const std::string& name, const std::string& text,
                std::shared_ptr<tv::Font> font, int size, tv::Vec2 rect, tv::Vec2 offset) {
    auto& g = uiChild(parent, name);
    g.getComponent<tv::RectTransform>()->setAnchored({0.5f, 1}, rect, offset);
    auto& t = g.addComponent<tv::Text>();
    t.text = text;
    t.font = std::move(font);
    t.fontSize = size;
    return t;
}

tv::Button& button(tv::GameObject& parent, MyNameEntry& owner, const std::string& name,
                   const std::string& text, std::shared_ptr<tv::Font> font, tv::Color color, float x,
                   const char* operation) {
    auto& g = uiChild(parent, name);
    g.getComponent<tv::RectTransform>()->setAnchored({0.5f, 0}, {220, 84}, {x, 36});
    auto& image = g.addComponent<tv::Image>();
    image.color = color;
    auto& l = uiChild(g, name + "Label");
    l.getComponent<tv::RectTransform>()->setStretch();
    auto& t = l.addComponent<tv::Text>();
    t.text = text;
    t.font = std::move(font);
    t.fontSize = 38;
    auto& b = g.addComponent<tv::Button>();
    b.targetGraphic = &image;
    b.bind(owner, operation);
    return b;
}

} // namespace

MyNameEntry::MyNameEntry() {
    bindOperation("MyButtonAction_NameOK", &MyNameEntry::MyButtonAction_NameOK);
    bindOperation("MyButtonAction_NameLater", &MyNameEntry::MyButtonAction_NameLater);
}

bool MyNameEntry::MyIsShown() {
    auto* entry = tv::scene::findObjectOfType<MyNameEntry>(true);
    return entry && entry->gameObject().activeInHierarchy();
}

MyNameEntry* MyNameEntry::MyShow(std::function<void(const std::string&)> onSend,
                                 std::function<void()> onLater) {
    MyNameEntry* entry = tv::scene::findObjectOfType<MyNameEntry>(true);
    if (!entry) {
        tv::Canvas* canvas = frontCanvas();
        if (!canvas) {
            tv::Log::info("Leaderboard: no canvas to ask for the player's name in");
            return nullptr;
        }
        auto font = canvasFont(*canvas);
        auto bold = std::make_shared<tv::Font>(*font);
        bold->bold = true;
        auto& root = uiChild(canvas->gameObject(), "NameEntryOverlay");
        root.setTag("MyUI");
        root.getComponent<tv::RectTransform>()->setStretch();
        root.addComponent<tv::Image>().color = tv::Color{0, 0, 0, 0.7f};
        auto& panel = uiChild(root, "NameEntryPanel");
        panel.getComponent<tv::RectTransform>()->setAnchored({0.5f, 0.5f}, {560, 440});
        panel.addComponent<tv::Image>().color = tv::Color{0.12f, 0.13f, 0.16f, 0.96f};
        label(panel, "NameEntryTitle", "YOUR NAME", bold, 48, {520, 70}, {0, -30});
        label(panel, "NameEntryHint", "For the online leaderboard. Type it, then press Return.", font, 24,
              {500, 60}, {0, -100});
        auto& fieldBox = uiChild(panel, "NameEntryField");
        fieldBox.getComponent<tv::RectTransform>()->setAnchored({0.5f, 1}, {500, 70}, {0, -170});
        fieldBox.addComponent<tv::Image>().color = tv::Color{0.05f, 0.05f, 0.07f, 1};
        auto& field = label(fieldBox, "NameEntryText", "", bold, 40, {480, 70}, {0, 0});
        field.gameObject().getComponent<tv::RectTransform>()->setStretch();
        auto& message = label(panel, "NameEntryMessage", "", font, 24, {500, 60}, {0, -250});
        message.color = tv::Color{1, 0.55f, 0.5f, 1};
        auto& e = root.addComponent<MyNameEntry>();
        e.myText_Name = &field;
        e.myText_Message = &message;
        e.myButton_OK = &button(panel, e, "NameEntryOK", "OK", bold, tv::Color{0.3f, 0.75f, 0.45f, 1}, -125,
                                "MyButtonAction_NameOK");
        e.myButton_Later = &button(panel, e, "NameEntryLater", "LATER", bold,
                                   tv::Color{0.95f, 0.35f, 0.3f, 1}, 125, "MyButtonAction_NameLater");
        entry = &e;
    }
    entry->myOnSend = std::move(onSend);
    entry->myOnLater = std::move(onLater);
    entry->mySending = false;
    if (entry->myText_Message) entry->myText_Message->text = "";
    entry->gameObject().setActive(true);
    entry->transform().setAsLastSibling();
    entry->MyRefresh();
    return entry;
}

void MyNameEntry::update() {
    if (mySending) return;
    bool changed = false;
    auto room = [&] { return static_cast<int>(myName.size()) < kMaxLength; };
    for (char c = 'A'; c <= 'Z'; ++c)
        if (tv::Input::keyDown(std::string(1, c)) && room()) myName.push_back(c), changed = true;
    for (char c = '0'; c <= '9'; ++c)
        if (tv::Input::keyDown(std::string(1, c)) && room()) myName.push_back(c), changed = true;
    if (tv::Input::keyDown("Space") && room() && !myName.empty()) myName.push_back(' '), changed = true;
    if (tv::Input::keyDown("Backspace") && !myName.empty()) myName.pop_back(), changed = true;
    if (changed) {
        if (myText_Message) myText_Message->text = "";
        MyRefresh();
    }
    if (tv::Input::keyDown("Return")) MyButtonAction_NameOK();
}

void MyNameEntry::MyRefresh() {
    if (myText_Name) myText_Name->text = mySending ? myName : myName + "_";
}

void MyNameEntry::MyButtonAction_NameOK() {
    if (mySending) return;
    while (!myName.empty() && myName.back() == ' ')
        myName.pop_back();
    if (auto problem = tv::social::playerNameProblem(myName); !problem.empty()) {
        if (myText_Message) myText_Message->text = problem;
        MyRefresh();
        return;
    }
    mySending = true;
    if (myText_Message) myText_Message->text = "Signing in...";
    MyRefresh();
    if (myOnSend) myOnSend(myName);
}

void MyNameEntry::MyButtonAction_NameLater() {
    if (mySending) return;
    gameObject().setActive(false);
    if (myOnLater) myOnLater();
}

void MyNameEntry::MyDone(bool success, const std::string& message) {
    mySending = false;
    if (success) {
        gameObject().setActive(false);
        return;
    }
    if (myText_Message) myText_Message->text = message;
    MyRefresh();
}
