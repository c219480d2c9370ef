// A self-creating holder of values kept across scene loads.
#pragma once

#include <string>

#include "game/Singleton.h"

class MyManager : public MySingleton<MyManager> {
public:
    std::string myGlobalVar = "whatever";
    bool mySceneIsLoaded = false;
};
