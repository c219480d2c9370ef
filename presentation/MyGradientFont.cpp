// Two-colour gradient over a UI graphic's vertices.
#include "presentation/MyGradientFont.h"

#include <algorithm>
#include <limits>

#include "platform/math.h"

// Hooks a recolouring step into the graphic on the same object. ModifyMesh first measures the
// mesh's extent along the chosen axis, then blends each vertex between EndColor and StartColor by
// its place in that extent. The hook holds a Ref and checks it on each call, and onDestroy removes
// it.
void MyGradientFont::awake() {
    tv::Graphic* graphic = gameObject().getComponent<tv::Graphic>();
    if (!graphic) return;
    tv::Ref<MyGradientFont> self(this);
    graphic->meshEffect = [self](tv::UIMesh& mesh) {
        if (const MyGradientFont* effect = self.get()) effect->ModifyMesh(mesh);
    };
}

void MyGradientFont::onDestroy() {
    if (tv::Graphic* graphic = gameObject().getComponent<tv::Graphic>()) graphic->meshEffect = nullptr;
}

void MyGradientFont::ModifyMesh(tv::UIMesh& mesh) const {
    if (!isActiveAndEnabled() || mesh.vertices.empty()) return;
    int axis = 0;
    switch (GradientType) {
    case Type::Horizontal:
        axis = 0;
        break;
    case Type::Vertical:
        axis = 1;
        break;
    default:
        return;
    }

    // Starting from opposite infinities lets the first vertex set both bounds.
    float least = std::numeric_limits<float>::infinity();
    float greatest = -std::numeric_limits<float>::infinity();
    for (const tv::UIVertex& v : mesh.vertices) {
        least = std::min(least, v.position[axis]);
        greatest = std::max(greatest, v.position[axis]);
    }
    const float span = greatest - least;

    auto channel = [](std::uint8_t end, std::uint8_t start, float t) {
        const float value =
            static_cast<float>(end) + (static_cast<float>(start) - static_cast<float>(end)) * t;
        return static_cast<float>(static_cast<int>(value)) / 255.0f; // truncated to a whole 8-bit step
    };
    for (tv::UIVertex& v : mesh.vertices) {
        // With bounds 10 and 30 and no Offset, a vertex at 15 gets t = 0.25; a channel from 0 to
        // 255 then gives 63.75, cut to 63. A zero span takes 1 to avoid dividing by zero.
        const float along = span > 0 ? (v.position[axis] - least) * (1 / span) : 1.0f;
        const float t = tv::math::clamp01(along - Offset);
        v.color = tv::Color{channel(EndColor.r, StartColor.r, t), channel(EndColor.g, StartColor.g, t),
                            channel(EndColor.b, StartColor.b, t), channel(EndColor.a, StartColor.a, t)};
    }
}
