// Helpers that build the main scene's user interface: rectangles, texts, buttons and the procedural
// pictures they show.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scene/Icons.h"
#include "scene/SceneContext.h"

namespace torvane::ui {

/// A UI-layer object under `parent` with a rectangle anchored at `anchor` (pivot at the anchor unless
/// given), `size` canvas units, placed at `position` from the anchor.
tv::GameObject& rect(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
                     tv::Vec2 position, std::optional<tv::Vec2> pivot = std::nullopt);
/// A UI-layer object filling its parent.
tv::GameObject& stretch(const std::string& name, tv::GameObject* parent);

/// A text that is not a raycast target, styled from the theme by a MyText.
tv::Text& text(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
               tv::Vec2 position, int fontSize, bool bold, const SceneContext& ctx,
               tv::TextAnchor alignment = tv::TextAnchor::MiddleCenter);

enum class ButtonLook { Primary, Secondary, Round };
/// A button named `name` tagged "MyUI": an image (rounded box or disc) in its look's colour and
/// themed by a MyButton, a label, and a click bound to operation `operation` of `target`. With an
/// icon, a round button shows the icon on its disc and its label under it; a box shows the icon
/// before its label.
tv::Button& button(const std::string& name, tv::GameObject* parent, tv::Vec2 anchor, tv::Vec2 size,
                   tv::Vec2 position, const std::string& label, ButtonLook look, tv::Component& target,
                   const std::string& operation, const SceneContext& ctx,
                   std::optional<icons::Icon> icon = std::nullopt);

/// White pictures tinted by their image's colour: the sliders' track and handle.
std::shared_ptr<tv::Sprite> roundedBoxSprite();
std::shared_ptr<tv::Sprite> discSprite();
/// The pictures of the button looks, in their own colours.
std::shared_ptr<tv::Sprite> primaryBoxSprite();
std::shared_ptr<tv::Sprite> secondaryBoxSprite();
std::shared_ptr<tv::Sprite> roundSprite();
/// The keyboard focus's outline: a rounded frame, white, sliced so that it fits any control.
std::shared_ptr<tv::Sprite> focusRingSprite();

} // namespace torvane::ui
