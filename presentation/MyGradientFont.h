// A mesh effect on a UI graphic (usually a text): colours its vertices with a two-colour gradient,
// vertical (bottom to top) or horizontal (left to right).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/scene.h"
#include "platform/ui.h"

class MyGradientFont : public tv::Component {
public:
    enum class Type { Vertical = 0, Horizontal = 1 };
    /// An 8-bit RGBA colour.
    struct Color32 {
        std::uint8_t r = 255, g = 255, b = 255, a = 255;
        bool operator==(const Color32&) const = default;
    };

    /// The axis of the gradient.
    Type GradientType = Type::Vertical;
    /// Shifts the gradient toward the end colour (0: none, 1: all of it).
    float Offset = 0;
    /// Colour at the top (vertical) or right (horizontal) edge.
    Color32 StartColor{255, 255, 255, 255};
    /// Colour at the bottom or left edge.
    Color32 EndColor{0, 0, 0, 255};

    /// Rewrites the vertex colours of a graphic's mesh in place; positions and texture coordinates are
    /// kept. Does nothing while the effect is inactive or the mesh is empty. When every vertex lies on
    /// one line across the gradient's axis, each takes the colour of the top (or right) edge. The
    /// colours replace the graphic's own (its theme colour and any fade); a text's drop shadow is part
    /// of its mesh and is coloured too, so a gradient text is best given no shadow.
    void ModifyMesh(tv::UIMesh& mesh) const;

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyGradientFont>(*this); }

protected:
    /// Hooks the effect into the graphic on the same object.
    void awake() override;
    void onDestroy() override;
};
