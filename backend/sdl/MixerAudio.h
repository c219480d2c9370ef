// The audio device on SDL_mixer: one mixer channel per audio source, clips converted once from mono
// floats to the device's format and kept per clip.
#pragma once

#include <SDL2/SDL.h> // by path: users of this header need not know the SDL include folder

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/Engine.h"

struct Mix_Chunk;

namespace tv::sdl {

/// `clip` as sound data in the device format (`format`, `channels`, `rate`); empty when SDL can't convert.
std::vector<std::uint8_t> convertClip(const AudioClip& clip, SDL_AudioFormat format, int channels, int rate);
/// A source volume 0..1 as a mixer volume 0..128.
int mixerVolume(float volume);

class MixerAudio : public AudioDevice {
public:
    /// Opens the audio output; when it can't, logs once and plays nothing.
    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool isOpen() const { return open_; }
    void play(std::uint64_t channel, const std::shared_ptr<AudioClip>& clip, float volume,
              bool loop) override;
    void stop(std::uint64_t channel) override;
    void setVolume(std::uint64_t channel, float volume) override;

private:
    struct Cached {
        std::weak_ptr<AudioClip> clip;
        std::vector<std::uint8_t> data;
        Mix_Chunk* chunk = nullptr;
    };
    int mixerChannel(std::uint64_t source);
    Mix_Chunk* chunkFor(const std::shared_ptr<AudioClip>& clip);
    /// Frees the chunks of clips that no longer exist (halting channels that still play them).
    void dropExpired();
    void free(Cached& c);

    bool open_ = false;
    int rate_ = 44100;
    SDL_AudioFormat format_ = AUDIO_S16SYS;
    int channels_ = 2;
    std::map<std::uint64_t, int> sourceChannels_;
    std::map<const AudioClip*, Cached> chunks_;
};

} // namespace tv::sdl
