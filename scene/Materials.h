// The materials of the main scene: the catalogue's 25 colours, the LED and diamond materials, the empty
// slot, and the background's day and night looks.
#pragma once

#include <memory>
#include <string>

#include "platform/render.h"

class MyCube;

namespace torvane::materials {

/// Creates the stage's colour, LED and diamond materials and sets them on its fields.
void makeSpinnerMaterials(MyCube& cube);

/// A colour material of the catalogue by its colour name ("Black" ... "Glow Pink"), made fresh; nullptr
/// for a name the catalogue doesn't have.
std::shared_ptr<tv::Material> colour(const std::string& name);
/// The rainbow colours' texture: hues round its middle. One picture, made on first use.
std::shared_ptr<tv::Texture2D> rainbowTexture();

/// The faint see-through grey of an empty design slot's outline.
std::shared_ptr<tv::Material> emptySlot();
/// The dark disc behind a night-mode spinner's caps.
std::shared_ptr<tv::Material> blackCircle();

/// The background quad's day gradient and night colour (unlit: they show as they are, with the
/// spinner's shadow on them).
std::shared_ptr<tv::Material> backgroundDay();
std::shared_ptr<tv::Material> backgroundNight();

} // namespace torvane::materials
