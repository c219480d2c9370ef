// The start scene's only component: loads the main scene when its scene starts.
#pragma once

#include "platform/scene.h"
#include "platform/tasks.h"

class MySceneLoader : public tv::Component {
public:
    /// Name of the scene loaded in place of the start scene.
    static constexpr const char* kMainSceneName = "MainScene";

protected:
    void start() override;

private:
    tv::Task MyLoadMainScene();
};
