// The start scene's loader: asks for the main scene in the background and ends a frame later.
#include "game/MySceneLoader.h"

void MySceneLoader::start() {
    startRoutine(MyLoadMainScene());
}

tv::Task MySceneLoader::MyLoadMainScene() {
    tv::scene::loadScene(kMainSceneName);
    co_await tv::nextFrame();
}
