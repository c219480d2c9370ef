// Procedural animation: an Animator plays named states on layers. A state is a function of
// normalised time (0..1 over one cycle) applied to the animator's object, with a length in seconds.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/scene.h"

namespace tv {

/// One animation: `apply` poses the object for a normalised time in 0..1; `length` is one cycle in
/// seconds (> 0). A looping state wraps its time; a state that doesn't loop holds its end pose.
struct AnimationState {
    std::function<void(GameObject& target, float normalizedTime)> apply;
    float length = 1;
    bool loop = true;
};

/// Plays named states on layers (layer 0 first, then higher layers over it). Each frame a playing
/// layer advances by scaled delta time / length and applies its state to this object. Copies made by
/// instantiate keep the states and what plays; the state functions receive the copy's object.
class Animator : public Component {
public:
    /// Speed factor of every layer; 1 normal, 0 holds. Never negative.
    float speed = 1;

    /// Adds or replaces the state called `name`.
    void addState(const std::string& name, AnimationState state);
    bool hasState(const std::string& name) const { return states_.count(name) != 0; }
    /// Starts `state` on `layer` at `normalizedTime` (cycles; 0.25 is a quarter into the first cycle)
    /// and applies its pose at once. Unknown names are logged and ignored.
    void play(const std::string& state, int layer = 0, float normalizedTime = 0);
    /// Stops every layer (the object keeps its last pose).
    void stop();

    /// State playing on `layer`, empty when none.
    std::string currentState(int layer = 0) const;
    /// Cycles played on `layer` since its start (not wrapped); 0 when nothing plays.
    float normalizedTime(int layer = 0) const;

    std::unique_ptr<Component> clone() const override { return std::make_unique<Animator>(*this); }

protected:
    void update() override;

private:
    struct Layer {
        std::string state;
        float time = 0; // cycles
    };
    void apply(const Layer& layer);
    std::map<std::string, AnimationState> states_;
    std::map<int, Layer> layers_;
};

} // namespace tv
