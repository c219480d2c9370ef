// Cut gems on the UI layer.
#include "scene/Diamonds.h"

#include "scene/Models.h"
#include "stage/MyBall.h"

namespace torvane::diamonds {

tv::GameObject& gem(tv::GameObject& holder, float size, std::shared_ptr<tv::Material> material, float rpm) {
    static const std::shared_ptr<tv::Mesh> mesh = models::gem(1, 1.15f, 10);
    const int ui = tv::layers::byName("UI");
    // In front of the canvas (the UI camera looks along -z), tipped forward, turning about its axis.
    auto& tilt = tv::GameObject::create("Gem");
    tilt.setLayer(ui);
    tilt.transform().setParent(&holder.transform(), false);
    tilt.transform().setLocalPosition({0, 0, size});
    tilt.transform().setLocalEulerAngles({16, 0, 0});
    tilt.transform().setLocalScale({size / 2, size / 2, size / 2});

    auto& turner = tv::GameObject::create("Gem Turner");
    turner.setLayer(ui);
    turner.transform().setParent(&tilt.transform(), false);
    auto& turn = turner.addComponent<MyBall>();
    turn.mySpinZ = false;
    turn.rpm = rpm;
    turner.addComponent<tv::MeshFilter>().mesh = mesh;
    auto& renderer = turner.addComponent<tv::MeshRenderer>();
    renderer.material = std::move(material);
    renderer.castShadows = false;
    return tilt;
}

} // namespace torvane::diamonds
