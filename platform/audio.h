// Audio clips and the audio sources that play them (play, stop, is-playing, volume, loop). Sources are
// state models: the audio device plays them, and without a device (the driver) they still keep time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace tv {

/// Sound samples in memory: mono floats in -1..1 at `sampleRate` per second.
class AudioClip {
public:
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
    /// Length in seconds.
    float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0; }
};

/// The ears of the game: one volume over every source (the player's volume settings).
class AudioListener {
public:
    /// 0..1, default 1; values outside are limited. Sources that are playing follow at once.
    static float volume();
    static void setVolume(float v);
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    /// 0..1; values outside are limited. The device plays it times the listener's volume.
    float volume() const { return volume_; }
    void setVolume(float v);
    bool loop = false;
    /// Starts the clip from its beginning (restarts it when it is playing).
    void play();
    void stop();
    /// Playing and not yet at the end of a non-looping clip.
    bool isPlaying() const { return playing_; }
    /// Seconds into the clip.
    float time() const { return time_; }
    /// Number of times play() was called.
    int playCount() const { return playCount_; }
    /// Identifies this source to the audio device (one channel per source).
    std::uint64_t channelId() const { return channelId_; }
    std::unique_ptr<Component> clone() const override;

protected:
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    float volume_ = 1;
    bool playing_ = false;
    float time_ = 0;
    int playCount_ = 0;
    std::uint64_t channelId_ = 0;
};

} // namespace tv
