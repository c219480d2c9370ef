// Renders an object once, off screen, through a dedicated camera into a tiny render texture, so that
// its meshes, materials and textures are on the graphics processor before the object is first shown.
#pragma once

#include <memory>

#include "platform/render.h"
#include "platform/scene.h"

class AssetGPULoader : public tv::Component {
public:
    /// The camera used for the snapshots (set in the scene).
    tv::Ref<tv::Camera> activeCamera;
    /// The snapshot target, 32 x 32 pixels: only the upload matters, not the image.
    std::shared_ptr<tv::RenderTexture> _rt;

    /// Renders `obj` once from half a unit above it. After the first snapshot the camera has no target
    /// texture any more, so later snapshots draw to the camera's default target.
    void PreLoadObject(tv::GameObject& obj);

    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<AssetGPULoader>(*this); }
    void remapReferences(const tv::CloneMap& m) override { m.apply(activeCamera); }

protected:
    void awake() override;

private:
    void SnapshotObject(tv::GameObject& obj);
};
