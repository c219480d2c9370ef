// The Animator: named procedural states played on layers, advanced by scaled time.
#include <cmath>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/time.h"

namespace tv {

void Animator::addState(const std::string& name, AnimationState state) {
    // Written as a negation so that NaN is caught along with zero and negative lengths; update()
    // divides by this value.
    if (!(state.length > 0)) state.length = 1;
    states_[name] = std::move(state);
}

void Animator::play(const std::string& state, int layer, float normalizedTime) {
    if (!hasState(state)) {
        Log::warning("Animator on '" + gameObject().name() + "' has no state '" + state + "'.");
        return;
    }
    // Creates the layer if it does not exist yet, or replaces the state playing on it.
    Layer& l = layers_[layer];
    l.state = state;
    l.time = normalizedTime;
    // Applied at once, so the new pose does not wait for the next update().
    apply(l);
}

void Animator::stop() {
    // The states stay registered, so play() can start them again.
    layers_.clear();
}

std::string Animator::currentState(int layer) const {
    auto it = layers_.find(layer);
    return it == layers_.end() ? std::string() : it->second.state;
}

float Animator::normalizedTime(int layer) const {
    auto it = layers_.find(layer);
    return it == layers_.end() ? 0.0f : it->second.time;
}

void Animator::apply(const Layer& l) {
    auto it = states_.find(l.state);
    if (it == states_.end() || !it->second.apply) return;
    float t = l.time;
    if (it->second.loop) {
        // Wraps into 0 to 1: 2.25 becomes 0.25 and -0.25 becomes 0.75. The layer's own time is not
        // wrapped and keeps growing.
        t -= std::floor(t);
    } else {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    it->second.apply(gameObject(), t);
}

void Animator::update() {
    float k = speed < 0 ? 0 : speed;
    float dt = Time::deltaTime() * k;
    for (auto& [index, l] : layers_) {
        auto it = states_.find(l.state);
        if (it == states_.end()) continue;
        // Time counts in state lengths: 0.5 seconds of a state 2 long adds 0.25.
        l.time += dt / it->second.length;
        apply(l);
    }
}

} // namespace tv
