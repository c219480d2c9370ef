// Procedural icons for the buttons, drawn from signed-distance shapes: white pictures that the button
// theme tints, alone or set on a round button's disc.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"

namespace torvane::icons {

enum class Icon {
    Play,
    Endless,
    Home,
    End,
    Retry,
    Continue,
    Help,
    Facebook,
    Twitter,
    SoundOn,
    SoundOff,
    ShadowsOn,
    ShadowsOff,
    Leaderboard,
    Rate,
    Share,
    Design,
    Random,
    Check,
    Settings,
    Stats,
    Pause,
};

/// Every icon, in the order above.
const std::vector<Icon>& all();
std::string nameOf(Icon icon);

/// The icon alone: white on transparent, square. One picture per icon, made on first use.
std::shared_ptr<tv::Sprite> icon(Icon icon);
/// A round button's picture: a faint white disc with the icon on it in solid white. One per icon.
std::shared_ptr<tv::Sprite> roundButton(Icon icon);

/// The directions' picture of a circular swipe: a wide ring of arrows turning counter-clockwise, white
/// on transparent, to lay over the spinner.
std::shared_ptr<tv::Sprite> swipeHint();

/// The icon's shape: signed distance (negative inside) at a point of the square [-1, 1] x [-1, 1].
float distance(Icon icon, float x, float y);

} // namespace torvane::icons
