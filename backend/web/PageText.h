// Typing on a phone: while the game shows a text field, a page with touch keeps a hidden text input of its
// own focused, so that the phone's keyboard opens; what that keyboard types reaches the game as SDL's
// typed text (Input::inputString) and its erase key as Backspace, the same path a hardware keyboard's
// text takes.
#pragma once

namespace tv::web {

/// Called once a frame: whether a text field of the game takes typed text now. On a page with touch the
/// hidden input is focused while it does (and again at each touch, which lets the browser open the
/// keyboard), and let go when it no longer does.
void wantText(bool wanted);

} // namespace tv::web
