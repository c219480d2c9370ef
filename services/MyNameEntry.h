// The first sign-in with a leaderboard server asks the player for a name: a panel over the game's canvas
// with the name as typed (letters, digits, spaces; Backspace erases, Return sends), an OK and a LATER
// button, and a line saying what went wrong. It swallows touches (tag "MyUI") while it is shown.
#pragma once

#include <functional>
#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

class MyNameEntry : public tv::Component {
public:
    MyNameEntry();

    /// Longest name, in characters.
    static constexpr int kMaxLength = 24;

    /// The name typed so far.
    std::string myName;
    tv::Ref<tv::Text> myText_Name, myText_Message;
    tv::Ref<tv::Button> myButton_OK, myButton_Later;
    /// Waiting for the server's answer: typing and the buttons wait too.
    bool mySending = false;

    /// Called with the name when the player sends it; the caller answers with MyDone.
    std::function<void(const std::string&)> myOnSend;
    /// Called when the player leaves without a name (LATER, Escape).
    std::function<void()> myOnLater;

    /// Shows the panel (built under the front-most canvas the first time).
    static MyNameEntry* MyShow(std::function<void(const std::string&)> onSend, std::function<void()> onLater);
    /// The panel is shown.
    static bool MyIsShown();
    /// The server's answer: success hides the panel; a failure shows `message` and lets the player retry.
    void MyDone(bool success, const std::string& message);

    void MyButtonAction_NameOK();
    void MyButtonAction_NameLater();

protected:
    void update() override;

private:
    void MyRefresh();
};
