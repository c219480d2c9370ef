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
    /// Opens the audio output now, or with `openNow` false when open() is called (opening a sound server
    /// can take a while: the window app does it once its first frame shows). When it can't be opened, logs
    /// once and plays nothing. Until it opens, what the sources ask for is kept: each source's last clip,
    /// volume and loop, and whether it was stopped since.
    explicit MixerAudio(bool openNow = true);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    /// Opens the output (does nothing after the first call) and starts what the sources asked to play
    /// before: their loops, and the sounds that haven't been stopped.
    void open();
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

    struct Asked {
        std::shared_ptr<AudioClip> clip;
        float volume = 1;
        bool loop = false;
    };
    bool opened_ = false; ///< open() has run, whether or not the output opened
    bool open_ = false;
    /// Before open(): what each source asked to play and still plays (by source).
    std::map<std::uint64_t, Asked> asked_;
    int rate_ = 44100;
    SDL_AudioFormat format_ = AUDIO_S16SYS;
    int channels_ = 2;
    std::map<std::uint64_t, int> sourceChannels_;
    std::map<const AudioClip*, Cached> chunks_;
};

} // namespace tv::sdl
