// Playing audio sources through SDL_mixer.
#include "backend/sdl/MixerAudio.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/audio.h"
#include "platform/log.h"

namespace tv::sdl {

namespace {

/// SDL_mixer's functions the device uses. On the desktop the library is loaded when the output opens
/// (after the game's first frame): linked to the program, it and the decoders it brings (about twenty
/// libraries) would be loaded and linked before `main`, 3 ms of every start. The browser links it.
struct Mixer {
    // These types must match SDL_mixer's own declarations exactly: the desktop branch casts loaded
    // addresses to them, and the compiler can't check that.
    int (*openAudio)(int, Uint16, int, int);
    int (*querySpec)(int*, Uint16*, int*);
    void (*closeAudio)();
    int (*allocateChannels)(int);
    Mix_Chunk* (*getChunk)(int);
    void (*freeChunk)(Mix_Chunk*);
    Mix_Chunk* (*quickLoadRaw)(Uint8*, Uint32);
    int (*volume)(int, int);
    int (*playChannelTimed)(int, Mix_Chunk*, int, int);
    int (*haltChannel)(int);
};

/// The functions, or nullptr with `why` set when the library can't be loaded.
const Mixer* mixer(std::string* why = nullptr) {
#ifdef __EMSCRIPTEN__
    (void)why;
    // Filled by position, so the order must follow the fields of Mixer.
    static const Mixer linked{Mix_OpenAudio,        Mix_QuerySpec,  Mix_CloseAudio,    Mix_AllocateChannels,
                              Mix_GetChunk,         Mix_FreeChunk,  Mix_QuickLoad_RAW, Mix_Volume,
                              Mix_PlayChannelTimed, Mix_HaltChannel};
    return &linked;
#else
    // Loading is tried once, on the first call. The reason is kept, so later calls that pass `why`
    // get it too.
    static std::string failure;
    static const Mixer* loaded = []() -> const Mixer* {
        void* lib = SDL_LoadObject(TORVANE_MIXER_LIBRARY);
        if (!lib) {
            failure = SDL_GetError();
            return nullptr;
        }
        // Static because its address is handed out and used after this function has ended. The
        // library isn't unloaded here, so the pointers stay good.
        static Mixer m;
        bool ok = true;
        auto get = [&](auto& f, const char* name) {
            // Takes the pointer type from the field itself. A missing function clears `ok`, and it
            // stays cleared whatever is found after it.
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(SDL_LoadFunction(lib, name));
            ok = ok && f;
        };
        get(m.openAudio, "Mix_OpenAudio");
        get(m.querySpec, "Mix_QuerySpec");
        get(m.closeAudio, "Mix_CloseAudio");
        get(m.allocateChannels, "Mix_AllocateChannels");
        get(m.getChunk, "Mix_GetChunk");
        get(m.freeChunk, "Mix_FreeChunk");
        get(m.quickLoadRaw, "Mix_QuickLoad_RAW");
        get(m.volume, "Mix_Volume");
        get(m.playChannelTimed, "Mix_PlayChannelTimed");
        get(m.haltChannel, "Mix_HaltChannel");
        if (!ok) failure = std::string(TORVANE_MIXER_LIBRARY) + " lacks a function: " + SDL_GetError();
        // All or nothing: callers use the functions without testing each one for null.
        return ok ? &m : nullptr;
    }();
    if (!loaded && why) *why = failure;
    return loaded;
#endif
}

} // namespace

std::vector<std::uint8_t> convertClip(const AudioClip& clip, SDL_AudioFormat format, int channels, int rate) {
    // An empty result tells chunkFor() that there is nothing to play.
    if (clip.samples.empty() || clip.sampleRate <= 0) return {};
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, clip.sampleRate, format, static_cast<Uint8>(channels),
                          rate) < 0)
        return {};
    const size_t bytes = clip.samples.size() * sizeof(float);
    // SDL converts in place, so the buffer must hold the largest stage, not just the input. For
    // 1000 samples, 4000 bytes, a len_mult of 4 takes 16000.
    std::vector<std::uint8_t> buf(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
    // Samples outside -1..1 would wrap in integer formats.
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        float v = std::clamp(clip.samples[i], -1.0f, 1.0f);
        std::memcpy(buf.data() + i * sizeof(float), &v, sizeof(float));
    }
    cvt.buf = buf.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return {};
    // When the formats already match, no conversion runs and the input length is the result's.
    // Otherwise the spare room is cut off, or it would be played as sound.
    buf.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
    return buf;
}

int mixerVolume(float volume) {
    // Rounds to the nearest step: 0.5 gives 64, and 0.3 gives 38 (from 38.4). Values outside 0..1
    // are clamped first.
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

MixerAudio::MixerAudio(bool openNow) {
    if (openNow) open();
}

void MixerAudio::open() {
    if (opened_) return;
    // Set before anything can fail, so a failed opening isn't tried again and play() stops
    // collecting requests.
    opened_ = true;
    std::map<std::uint64_t, Asked> asked;
    // Taken into a local, so the clips kept for these requests are let go on every way out,
    // failures included.
    asked.swap(asked_);
    std::string why;
    if (!mixer(&why)) {
        Log::warning("Audio is off: SDL_mixer can't be loaded: " + why);
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("Audio is off: ") + SDL_GetError());
        return;
    }
    if (mixer()->openAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::warning(std::string("Audio is off: ") + SDL_GetError());
        // Undoes the successful start above, as the destructor does nothing when open_ is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    int ch = 2;
    // The device may run with other values than those asked for; clips are converted to what it
    // reports.
    mixer()->querySpec(&rate_, &format_, &ch);
    channels_ = ch;
    open_ = true;
    // Comes after open_ is set and the format is known: play() needs both.
    for (const auto& [source, a] : asked)
        play(source, a.clip, a.volume, a.loop);
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    // Channel -1 means all of them. Playback stops first, then the chunks go, and the mixer closes
    // last because freeing chunks still calls it.
    mixer()->haltChannel(-1);
    for (auto& [key, c] : chunks_)
        free(c);
    chunks_.clear();
    mixer()->closeAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::free(Cached& c) {
    if (!c.chunk) return;
    // Asking for -1 channels changes nothing and returns the present count. A channel still on
    // this chunk is halted, since the sound data goes away with the entry.
    for (int ch = 0; ch < mixer()->allocateChannels(-1); ++ch)
        if (mixer()->getChunk(ch) == c.chunk) mixer()->haltChannel(ch);
    mixer()->freeChunk(c.chunk); // the data is ours (quick-loaded), freed with the entry
    c.chunk = nullptr;
}

void MixerAudio::dropExpired() {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        // The cache holds clips weakly: it doesn't keep them alive, and an entry goes once its
        // clip has no owner left.
        if (it->second.clip.expired()) {
            free(it->second);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

// Channels are numbered in the order sources first play, so the third source gets 2. Entries are
// never removed, which keeps the map's size a free number.
int MixerAudio::mixerChannel(std::uint64_t source) {
    auto it = sourceChannels_.find(source);
    if (it != sourceChannels_.end()) return it->second;
    int ch = static_cast<int>(sourceChannels_.size());
    // Grows to about double, so it happens rarely: needing channel 8 when there are 8 asks for (8
    // + 1) * 2 = 18.
    if (ch >= mixer()->allocateChannels(-1)) mixer()->allocateChannels(std::max(8, (ch + 1) * 2));
    sourceChannels_[source] = ch;
    return ch;
}

Mix_Chunk* MixerAudio::chunkFor(const std::shared_ptr<AudioClip>& clip) {
    // Must come before the lookup. The key is the clip's address, and a new clip can get the
    // address of a deleted one; it would then play the old sound.
    dropExpired();
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) return it->second.chunk;
    Cached c;
    c.clip = clip;
    c.data = convertClip(*clip, format_, channels_, rate_);
    // The chunk points into c.data without copying it, so that vector must not be resized or
    // replaced. Moving the entry into the map is fine, as a moved vector keeps its buffer.
    if (!c.data.empty()) c.chunk = mixer()->quickLoadRaw(c.data.data(), static_cast<Uint32>(c.data.size()));
    if (!c.chunk) Log::warning("The sound '" + clip->name + "' can't be played on this audio device.");
    // Kept even when it failed, so the warning comes once per clip.
    return chunks_.emplace(clip.get(), std::move(c)).first->second.chunk;
}

void MixerAudio::play(std::uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    // A later request replaces the source's earlier one, and the clip is kept alive until open()
    // takes it.
    if (!opened_ && clip) asked_[source] = {clip, volume, loop};
    if (!open_ || !clip) return;
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return;
    int ch = mixerChannel(source);
    // The volume is set first, so the sound doesn't begin at the channel's earlier level.
    mixer()->volume(ch, mixerVolume(volume));
    // A loop count of -1 repeats without end and 0 plays once; the last -1 sets no time limit.
    mixer()->playChannelTimed(ch, chunk, loop ? -1 : 0, -1);
}

void MixerAudio::stop(std::uint64_t source) {
    // A sound stopped before the output opens is forgotten, so open() won't start it.
    if (!opened_) asked_.erase(source);
    if (!open_) return;
    auto it = sourceChannels_.find(source);
    // The source keeps its channel for its next sound. One that never played has none, and nothing
    // happens.
    if (it != sourceChannels_.end()) mixer()->haltChannel(it->second);
}

void MixerAudio::setVolume(std::uint64_t source, float volume) {
    // Changes a waiting request but never makes one; play() brings its own volume.
    if (auto it = asked_.find(source); !opened_ && it != asked_.end()) it->second.volume = volume;
    if (!open_) return;
    auto it = sourceChannels_.find(source);
    if (it != sourceChannels_.end()) mixer()->volume(it->second, mixerVolume(volume));
}

} // namespace tv::sdl
