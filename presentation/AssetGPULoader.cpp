// Renders an object once, off screen, through a dedicated camera into a tiny render texture, so that
// its meshes, materials and textures are on the graphics processor before the object is first shown.
#include "presentation/AssetGPULoader.h"

void AssetGPULoader::awake() {
    // Render textures come with a 24-bit depth buffer; the renderer makes the GPU side on first use.
    _rt = std::make_shared<tv::RenderTexture>(32, 32);
    if (activeCamera) activeCamera->targetTexture = _rt;
}

void AssetGPULoader::PreLoadObject(tv::GameObject& obj) {
    SnapshotObject(obj);
}

void AssetGPULoader::SnapshotObject(tv::GameObject& obj) {
    tv::Camera* cam = activeCamera.get();
    if (!cam) return;
    const tv::Vec3 target = obj.transform().position();
    const tv::Vec3 eye = target + tv::Vec3{0, 0.5f, 0};
    cam->transform().setPosition(eye);
    // A camera looks along its local -z, so its +z points away from the target.
    cam->transform().setRotation(tv::math::lookRotation(eye - target));
    cam->render();
    cam->targetTexture = nullptr;
}
