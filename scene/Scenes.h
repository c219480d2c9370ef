// The game's scenes: the start scene and the main scene, built in code.
#pragma once

namespace torvane {

enum class Edition { Pro = 0, Designer = 1 };

struct SceneOptions {
    Edition edition = Edition::Pro;
};

/// Registers "StartScene" and "MainScene" with the current engine.
void registerScenes(const SceneOptions& options);
/// Starts the part of the main scene's making that can run ahead on a worker thread (its models' slow
/// meshes, its sound clips), for an app that has other work before the scene loads (opening its window);
/// the scene comes out the same with or without it.
void prepareMainScene();
/// Name of the scene the app loads first ("StartScene", which loads "MainScene").
inline const char* startSceneName() {
    return "StartScene";
}

} // namespace torvane
