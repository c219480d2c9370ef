// Merges the single-material parts of a model into one mesh per material name when the scene starts,
// so the model draws with one draw per material. The parts stay in the scene but stop drawing.
#include "presentation/MyMeshCombine.h"

#include <map>
#include <string>
#include <vector>

#include "platform/render.h"

namespace {
/// One part's geometry placed in the combining object's space.
struct MeshInstance {
    std::shared_ptr<tv::Mesh> mesh;
    tv::Mat4 matrix;
};
} // namespace

void MyMeshCombine::start() {
    const tv::Mat4 toLocal = transform().worldToLocalMatrix();

    // Groups by material name, in the order the names are first met; two materials with one name
    // share a group and draw with the first of them. A renderer here holds a single material.
    std::vector<std::string> names;
    std::map<std::string, std::vector<MeshInstance>> instances;
    std::map<std::string, std::shared_ptr<tv::Material>> materials;
    for (tv::MeshRenderer* r : gameObject().getComponentsInChildren<tv::MeshRenderer>()) {
        if (!r->material || materials.count(r->material->name)) continue;
        names.push_back(r->material->name);
        instances[r->material->name];
        materials[r->material->name] = r->material;
    }

    for (tv::MeshFilter* f : gameObject().getComponentsInChildren<tv::MeshFilter>()) {
        if (!f->mesh) continue;
        auto* r = f->gameObject().getComponent<tv::MeshRenderer>();
        if (!r || !r->material) continue;
        auto group = instances.find(r->material->name);
        if (group == instances.end()) continue;
        group->second.push_back({f->mesh, toLocal * f->transform().localToWorldMatrix()});
        tv::GameObject::destroy(r);
    }

    for (const std::string& name : names) {
        tv::GameObject& combined = tv::GameObject::create("Combined mesh");
        combined.transform().setParent(&transform(), false);
        combined.transform().setLocalPosition({0, 0, 0});
        combined.transform().setLocalRotation(tv::Quat{1, 0, 0, 0});
        combined.transform().setLocalScale({1, 1, 1});
        auto& filter = combined.addComponent<tv::MeshFilter>();
        filter.mesh = std::make_shared<tv::Mesh>();
        filter.mesh->name = "Combined mesh";
        for (const MeshInstance& inst : instances[name])
            filter.mesh->append(*inst.mesh, inst.matrix);
        combined.addComponent<tv::MeshRenderer>().material = materials[name];
    }
}
