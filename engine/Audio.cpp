// Audio sources as state models: they keep time and tell the audio device what to play.
#include <algorithm>

#include "engine/Engine.h"
#include "platform/audio.h"

namespace tv {

namespace {
// Starts at 1 because channel 0 marks a source that has never played.
std::uint64_t gNextChannel = 1;
AudioDevice* device() {
    auto* e = Engine::currentOrNull();
    return e ? e->audioDevice() : nullptr;
}
struct ListenerState {
    float volume = 1;
};
float listenerVolume() {
    return perEngineState<ListenerState>().volume;
}
} // namespace

float AudioListener::volume() {
    return listenerVolume();
}

void AudioListener::setVolume(float v) {
    perEngineState<ListenerState>().volume = std::clamp(v, 0.0f, 1.0f);
    auto* e = Engine::currentOrNull();
    if (!e) return;
    // Setting each source to its own volume again sends the new product to the device: a source at
    // 0.5 under a listener at 0.4 plays at 0.2.
    e->forEachComponent(true, [](Component& c) {
        if (auto* source = dynamic_cast<AudioSource*>(&c)) source->setVolume(source->volume());
        return true;
    });
}

void AudioSource::setVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (playing_)
        if (auto* d = device()) d->setVolume(channelId_, volume_ * listenerVolume());
}

void AudioSource::play() {
    // The channel is kept for later plays, so playing again reuses it.
    if (channelId_ == 0) channelId_ = gNextChannel++;
    ++playCount_;
    time_ = 0;
    // A missing or zero-length clip still counts as a play but leaves the source stopped.
    playing_ = clip && clip->length() > 0;
    if (!playing_) return;
    if (auto* d = device()) d->play(channelId_, clip, volume_ * listenerVolume(), loop);
}

void AudioSource::stop() {
    if (playing_)
        if (auto* d = device()) d->stop(channelId_);
    playing_ = false;
    time_ = 0;
}

void AudioSource::update() {
    if (!playing_ || !clip) return;
    // Unscaled time keeps the position moving while the game's time scale is 0.
    time_ += Engine::current().unscaledDeltaTime();
    float len = clip->length();
    if (time_ >= len) {
        if (loop && len > 0) {
            // Keeps the remainder, so a 2-second clip at 2.3 continues at 0.3; the loop covers
            // frames longer than the clip.
            while (time_ >= len)
                time_ -= len;
        } else {
            playing_ = false;
            time_ = 0;
        }
    }
}

void AudioSource::onDisable() {
    stop();
}
void AudioSource::onDestroy() {
    stop();
}

std::unique_ptr<Component> AudioSource::clone() const {
    // A shared channel would let the copy and the original stop each other's sound.
    auto c = std::make_unique<AudioSource>(*this);
    c->playing_ = false;
    c->time_ = 0;
    c->playCount_ = 0;
    c->channelId_ = 0;
    return c;
}

} // namespace tv
