// Merges the single-material parts of a model into one mesh per material name when the scene starts,
// so the model draws with one draw per material. The parts stay in the scene but stop drawing.
#pragma once

#include <memory>

#include "platform/scene.h"

class MyMeshCombine : public tv::Component {
public:
    std::unique_ptr<tv::Component> clone() const override { return std::make_unique<MyMeshCombine>(*this); }

protected:
    void start() override;
};
