// The name panel of the first sign-in, built in code under the game's canvas.
#include "services/MyNameEntry.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/social.h"

namespace {

// Callers fetch the RectTransform straight after this call without a null check, so it has to be
// added here.
tv::GameObject& uiChild(tv::GameObject& parent, const std::string& name) {
    auto& g = tv::GameObject::create(name);
    g.transform().setParent(&parent.transform(), false);
    g.setLayer(tv::layers::byName("UI"));
    g.addComponent<tv::RectTransform>();
    return g;
}

/// Bytes of the UTF-8 character starting at `at` (1 for a stray byte).
size_t characterLength(const std::string& s, size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    // The lead byte's high bits give the length: 0xC3 shifted right by 5 is 6, so two bytes. A
    // continuation byte in lead position matches no pattern and counts as 1, so a caller stepping
    // by the result always advances.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // Text that ends in mid-character must not be read past its end; a broken sequence stops
    // before the first byte that doesn't continue it.
    n = std::min(n, s.size() - at);
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return k;
    return n;
}

// Counts the bytes that don't continue a character, so "é" (0xC3 0xA9) is one although it takes
// two bytes.
int characterCount(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// On equal sorting orders the later canvas wins, because of the >=. Null when no canvas is found.
tv::Canvas* frontCanvas() {
    tv::Canvas* best = nullptr;
    for (auto* c : tv::scene::findObjectsOfType<tv::Canvas>())
        if (!best || c->sortingOrder >= best->sortingOrder) best = c;
    return best;
}

// Takes the first font set on a text under the canvas, else a default one, so the result is never
// null and MyBuild can copy it for the bold face.
std::shared_ptr<tv::Font> canvasFont(const tv::Canvas& canvas) {
    for (auto* t : canvas.gameObject().getComponentsInChildren<tv::Text>(true))
        if (t->font) return t->font;
    return std::make_shared<tv::Font>();
}

// Hangs from the parent's top centre, so a negative y in `offset` moves the text down.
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

// `operation` must be a name the owner's constructor bound. Buttons are 220 wide and `x` is the
// distance from the panel's centre: at -125 and 125 they leave a gap of 30 between them.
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

// These strings must match the ones MyBuild passes to button().
MyNameEntry::MyNameEntry() {
    bindOperation("MyButtonAction_NameOK", &MyNameEntry::MyButtonAction_NameOK);
    bindOperation("MyButtonAction_NameLater", &MyNameEntry::MyButtonAction_NameLater);
}

namespace {
/// The panel built last (empty once destroyed with its scene): asked every frame, never searched for.
tv::Ref<MyNameEntry>& builtPanel() {
    // One reference shared by the whole program; MyBuild sets it when it creates a panel.
    static tv::Ref<MyNameEntry> panel;
    return panel;
}
} // namespace

bool MyNameEntry::MyIsShown() {
    MyNameEntry* entry = builtPanel().get();
    return entry && entry->gameObject().activeInHierarchy();
}

MyNameEntry* MyNameEntry::MyBuild() {
    // An existing panel is reused, hidden or not, so repeated calls don't stack overlays.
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
        auto& title = label(panel, "NameEntryTitle", "YOUR NAME", bold, 48, {520, 70}, {0, -30});
        auto& hint = label(panel, "NameEntryHint", "", font, 24, {500, 60}, {0, -100});
        auto& fieldBox = uiChild(panel, "NameEntryField");
        fieldBox.getComponent<tv::RectTransform>()->setAnchored({0.5f, 1}, {500, 70}, {0, -170});
        fieldBox.addComponent<tv::Image>().color = tv::Color{0.05f, 0.05f, 0.07f, 1};
        auto& field = label(fieldBox, "NameEntryText", "", bold, 40, {480, 70}, {0, 0});
        // Replaces the top anchoring label() gave it, so the text fills the field's box.
        field.gameObject().getComponent<tv::RectTransform>()->setStretch();
        auto& message = label(panel, "NameEntryMessage", "", font, 24, {500, 60}, {0, -250});
        message.color = tv::Color{1, 0.55f, 0.5f, 1};
        // Added before the buttons, since they bind to it.
        auto& e = root.addComponent<MyNameEntry>();
        e.myText_Name = &field;
        e.myText_Message = &message;
        e.myText_Title = &title;
        e.myText_Hint = &hint;
        e.myButton_OK = &button(panel, e, "NameEntryOK", "OK", bold, tv::Color{0.3f, 0.75f, 0.45f, 1}, -125,
                                "MyButtonAction_NameOK");
        e.myButton_Later = &button(panel, e, "NameEntryLater", "LATER", bold,
                                   tv::Color{0.95f, 0.35f, 0.3f, 1}, 125, "MyButtonAction_NameLater");
        // Kept because the same button reads LATER for a name and CANCEL for an address.
        e.myText_Later = e.myButton_Later->gameObject().getComponentInChildren<tv::Text>();
        entry = &e;
        builtPanel() = entry;
    }
    return entry;
}

// Resets whatever the last use left: the address mode, texts, callbacks, a pending send and the
// message. A name typed earlier stays in the field. Returns null when there is no canvas to build
// in, and then neither callback is kept.
MyNameEntry* MyNameEntry::MyShow(std::function<void(const std::string&)> onSend,
                                 std::function<void()> onLater) {
    MyNameEntry* entry = MyBuild();
    if (!entry) return nullptr;
    if (entry->myAddress) entry->myName.clear(); // the address asked for last is not a name
    entry->myAddress = false;
    if (entry->myText_Title) entry->myText_Title->text = "YOUR NAME", entry->myText_Title->fontSize = 48;
    if (entry->myText_Hint)
        entry->myText_Hint->text = "For the online leaderboard. Type it, then press Return.";
    if (entry->myText_Later) entry->myText_Later->text = "LATER";
    entry->myOnSend = std::move(onSend);
    entry->myOnLater = std::move(onLater);
    entry->mySending = false;
    if (entry->myText_Message) entry->myText_Message->text = "";
    entry->gameObject().setActive(true);
    entry->transform().setAsLastSibling();
    entry->MyRefresh();
    return entry;
}

MyNameEntry* MyNameEntry::MyShowServer(const std::string& current,
                                       std::function<void(const std::string&)> onSet) {
    // MyShow comes first because it puts the panel in name mode; everything after it overrides
    // that for an address. The empty callbacks make CANCEL only hide the panel.
    MyNameEntry* entry = MyShow({}, {});
    if (!entry) return nullptr;
    entry->myAddress = true;
    entry->myName = current;
    if (entry->myText_Title)
        entry->myText_Title->text = "LEADERBOARD SERVER", entry->myText_Title->fontSize = 36;
    if (entry->myText_Hint)
        entry->myText_Hint->text = "http://HOST:PORT, or nothing for none. Return sets it.";
    if (entry->myText_Later) entry->myText_Later->text = "CANCEL";
    entry->myOnSend = [entry, onSet = std::move(onSet)](const std::string& url) {
        // Hides the panel before reporting the address, so if `onSet` shows it again it stays
        // open.
        entry->MyDone(true, {});
        if (onSet) onSet(url);
    };
    entry->MyRefresh();
    return entry;
}

void MyNameEntry::update() {
    // While a name is being sent the text is frozen, until MyDone clears the flag.
    if (mySending) return;
    bool changed = false;
    const std::string& typed = tv::Input::inputString();
    if (!typed.empty()) {
        // The text the keyboard typed, a character at a time: printable ones, while there is room.
        for (size_t i = 0; i < typed.size();) {
            size_t n = characterLength(typed, i);
            const std::string ch = typed.substr(i, n);
            i += n;
            const auto first = static_cast<unsigned char>(ch[0]);
            // Control characters such as the carriage return of Return are dropped, and a name
            // can't begin with a space.
            if (first < 0x20 || first == 0x7f || (ch == " " && myName.empty())) continue;
            if (myAddress && (first >= 0x80 || ch == " ")) continue;
            // Addresses are limited in bytes, names in characters. For an address the two are
            // equal, as the line above lets only ASCII through.
            if (myAddress ? static_cast<int>(myName.size()) >= kMaxAddressLength
                          : characterCount(myName) >= kMaxLength)
                continue;
            myName += ch;
            changed = true;
        }
    } else {
        // No text came (a driver pressing keys): letters, digits and spaces by their keys.
        auto room = [&] { return characterCount(myName) < (myAddress ? kMaxAddressLength : kMaxLength); };
        for (char c = 'A'; c <= 'Z'; ++c)
            if (tv::Input::keyDown(std::string(1, c)) && room())
                myName.push_back(myAddress ? c - 'A' + 'a' : c), changed = true;
        for (char c = '0'; c <= '9'; ++c)
            if (tv::Input::keyDown(std::string(1, c)) && room()) myName.push_back(c), changed = true;
        if (tv::Input::keyDown("Space") && room() && !myName.empty() && !myAddress)
            myName.push_back(' '), changed = true;
    }
    if (tv::Input::keyDown("Backspace") && !myName.empty()) {
        // A whole character, however many bytes it took.
        size_t at = myName.size() - 1;
        // Steps back over continuation bytes to the lead byte: for "é" from 0xA9 to 0xC3, so both
        // bytes go.
        while (at > 0 && (static_cast<unsigned char>(myName[at]) & 0xC0) == 0x80)
            --at;
        myName.erase(at);
        changed = true;
    }
    if (changed) {
        if (myText_Message) myText_Message->text = "";
        MyRefresh();
    }
    // Comes last, so characters typed in the same frame are part of what is sent.
    if (tv::Input::keyDown("Return")) MyButtonAction_NameOK();
}

void MyNameEntry::MyRefresh() {
    if (!myText_Name) return;
    // The underscore is the typing cursor, absent while sending.
    std::string shown = mySending ? myName : myName + "_";
    // An address is ASCII; a long one shows its end, where the typing is.
    if (myAddress && shown.size() > kShownAddressLength)
        shown = "..." + shown.substr(shown.size() - kShownAddressLength + 3);
    myText_Name->fontSize = myAddress ? 26 : 40;
    // Escaped after the shortening, so the cut can't split an escape.
    myText_Name->text = tv::escapeMarkup(shown);
}

void MyNameEntry::MyButtonAction_NameOK() {
    if (mySending) return;
    // Trailing spaces go before the check, so the name checked is the name sent.
    while (!myName.empty() && myName.back() == ' ')
        myName.pop_back();
    // An empty problem means the text is valid; otherwise the message shows and the panel stays
    // open for a correction.
    if (auto problem =
            myAddress ? tv::social::serverUrlProblem(myName) : tv::social::playerNameProblem(myName);
        !problem.empty()) {
        if (myText_Message) myText_Message->text = problem;
        MyRefresh();
        return;
    }
    // A copy: what it does may show the panel again with another one.
    const auto send = myOnSend;
    // An address is handed over at once without the sending state; the callback from MyShowServer
    // closes the panel.
    if (myAddress) {
        if (send) send(myName);
        return;
    }
    // Set before the call: if `send` reports back through MyDone at once, setting it afterwards
    // would lock the panel again.
    mySending = true;
    if (myText_Message) myText_Message->text = "Signing in...";
    MyRefresh();
    if (send) send(myName);
}

void MyNameEntry::MyButtonAction_NameLater() {
    if (mySending) return;
    // Hidden first, so a callback that shows the panel again isn't undone; the callback is copied
    // for the same reason as in MyButtonAction_NameOK.
    gameObject().setActive(false);
    const auto later = myOnLater;
    if (later) later();
}

// Ends the sending state that MyButtonAction_NameOK began, so whoever handles the name must call
// it on success and failure alike; until then typing and both buttons are ignored. On failure the
// typed name stays for another try, with `message` below it.
void MyNameEntry::MyDone(bool success, const std::string& message) {
    mySending = false;
    if (success) {
        gameObject().setActive(false);
        return;
    }
    if (myText_Message) myText_Message->text = message;
    MyRefresh();
}
