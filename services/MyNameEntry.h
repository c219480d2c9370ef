// The first sign-in with a leaderboard server asks the player for a name: a panel over the game's canvas
// with the name as typed (the text the keyboard types, or letters, digits and spaces by their keys where
// no text comes; Backspace erases, Return sends), an OK and a LATER button, and a line saying what went
// wrong. The settings screen asks for the leaderboard server's address with the same panel. It swallows
// touches (tag "MyUI") while it is shown.
#pragma once

#include <functional>
#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

class MyNameEntry : public tv::Component {
public:
    MyNameEntry();

    /// Longest name, in characters; longest server address.
    static constexpr int kMaxLength = 24;
    static constexpr int kMaxAddressLength = 200;
    /// The most characters of an address the field shows (its end).
    static constexpr size_t kShownAddressLength = 32;

    /// The name typed so far.
    std::string myName;
    tv::Ref<tv::Text> myText_Name, myText_Message, myText_Title, myText_Hint, myText_Later;
    tv::Ref<tv::Button> myButton_OK, myButton_Later;
    /// Waiting for the server's answer: typing and the buttons wait too.
    bool mySending = false;

    /// Called with the name when the player sends it; the caller answers with MyDone.
    std::function<void(const std::string&)> myOnSend;
    /// Called when the player leaves without a name (LATER, Escape).
    std::function<void()> myOnLater;

    /// Shows the panel for the player's name (built under the front-most canvas the first time).
    static MyNameEntry* MyShow(std::function<void(const std::string&)> onSend, std::function<void()> onLater);
    /// Shows the panel for the leaderboard server's address, starting from `current`; `onSet` gets an
    /// address without problems (empty: no server), CANCEL and Escape leave it.
    static MyNameEntry* MyShowServer(const std::string& current,
                                     std::function<void(const std::string&)> onSet);
    /// The panel is shown.
    static bool MyIsShown();
    /// The server's answer: success hides the panel; a failure shows `message` and lets the player retry.
    void MyDone(bool success, const std::string& message);

    void MyButtonAction_NameOK();
    void MyButtonAction_NameLater();

protected:
    void update() override;

private:
    static MyNameEntry* MyBuild();
    void MyRefresh();
    /// Asking for the server's address rather than a name.
    bool myAddress = false;
};
