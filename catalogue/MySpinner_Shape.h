// A shape entry of the catalogue: a name and the spinner model of that shape (which carries a rig).
#pragma once

#include <string>

#include "platform/scene.h"

class MySpinner_Shape : public tv::Component {
public:
    std::string myName;
    tv::Ref<tv::GameObject> mySpinner;
};
