// The game's sound clips, synthesized in memory: a click, a two-note chime, a whoosh and a looping hum.
#include "scene/Sounds.h"

#include <cmath>
#include <cstdint>
#include <future>
#include <mutex>
#include <vector>

namespace torvane::sounds {

namespace {

// Synthesizes four clips sample by sample and hands them out through one function per sound. Each
// request goes through take(), which uses a clip made ahead by prepareClips() if one is left and
// otherwise runs the maker on the calling thread. The worker's future and its finished clips are
// shared state under one mutex. Calling prepareClips() is optional and changes only when the work
// is done, since the makers are deterministic.
constexpr int kRate = 44100;
constexpr float kTwoPi = 6.28318530717958f;

std::shared_ptr<tv::AudioClip> makeClip(const char* name, float seconds) {
    auto clip = std::make_shared<tv::AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    // The sample count is cut to a whole number: 0.75 s gives 33075 samples.
    clip->samples.assign(static_cast<size_t>(seconds * kRate), 0.0f);
    return clip;
}

/// Deterministic white noise in -1..1.
class Noise {
public:
    float next() {
        // The multiplication wraps modulo 2^64 by design. The top 53 bits, divided by 2^52, span 0
        // to 2 before the 1 is taken off; the low bits of such a generator repeat too soon to use.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>(static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0);
    }

private:
    // A fixed seed, so each new Noise repeats the same sequence and a clip comes out the same each
    // time it is made.
    std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

std::shared_ptr<tv::AudioClip> makeClick() {
    auto clip = makeClip("Click", 0.03f);
    Noise noise;
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Down to about 0.0004 by the clip's end at 0.03 s, so the cut there is not heard.
        const float envelope = std::exp(-t * 260);
        clip->samples[i] = envelope * (0.55f * std::sin(kTwoPi * 2200 * t) + 0.25f * noise.next());
    }
    return clip;
}

std::shared_ptr<tv::AudioClip> makeChime() {
    auto clip = makeClip("Chime", 0.75f);
    struct Note {
        float start, frequency;
    };
    const Note notes[] = {{0.0f, 1318.51f}, {0.14f, 1760.0f}}; // E6 then A6
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0;
        for (const Note& n : notes) {
            if (t < n.start) continue;
            const float u = t - n.start;
            // A 4 ms ramp from zero; a note starting at full level would add a click.
            const float attack = std::min(1.0f, u / 0.004f);
            const float envelope = attack * std::exp(-u * 6);
            v += envelope * (0.6f * std::sin(kTwoPi * n.frequency * u) +
                             0.2f * std::sin(kTwoPi * 2.76f * n.frequency * u));
        }
        // The first note has decayed to about 0.43 when the second starts, so the sum stays below
        // about 0.45 * 0.8 * 1.43 = 0.52.
        clip->samples[i] = 0.45f * v;
    }
    return clip;
}

std::shared_ptr<tv::AudioClip> makeWhoosh() {
    const float length = 0.6f;
    auto clip = makeClip("Whoosh", length);
    Noise noise;
    float low = 0, band = 0;
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float x = t / length;
        const float envelope = std::sin(3.14159265f * x) * std::sin(3.14159265f * x);
        // A state-variable filter whose centre sweeps up and back down.
        const float centre = 300 + 1500 * std::sin(3.14159265f * x);
        const float f = 2 * std::sin(3.14159265f * centre / kRate);
        // `low` and `band` carry over from the previous sample, so the order of these three
        // updates matters; 0.6 is the damping, and a smaller value rings more.
        const float high = noise.next() - low - 0.6f * band;
        band += f * high;
        low += f * band;
        clip->samples[i] = 0.7f * envelope * band;
    }
    return clip;
}

std::shared_ptr<tv::AudioClip> makeHum() {
    // Every partial and the wobble complete whole cycles in one second, so the loop has no seam.
    auto clip = makeClip("Hum", 1.0f);
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float wobble = 1 + 0.25f * std::sin(kTwoPi * 6 * t);
        const float v = 0.5f * std::sin(kTwoPi * 110 * t) + 0.25f * std::sin(kTwoPi * 220 * t) +
                        0.12f * std::sin(kTwoPi * 330 * t) + 0.06f * std::sin(kTwoPi * 550 * t);
        clip->samples[i] = 0.4f * wobble * v;
    }
    return clip;
}

using Maker = std::shared_ptr<tv::AudioClip> (*)();
// Same order as Which, whose values index both this table and the clips made from it.
constexpr Maker kMakers[] = {makeClick, makeChime, makeWhoosh, makeHum};
enum Which { kClick, kChime, kWhoosh, kHum };

/// The clips made ahead on a worker thread (prepareClips); each is handed out once, later calls make their
/// own.
struct Prepared {
    std::mutex mutex;
    std::future<std::vector<std::shared_ptr<tv::AudioClip>>> making;
    std::vector<std::shared_ptr<tv::AudioClip>> made;
};

Prepared& prepared() {
    static Prepared p;
    return p;
}

std::shared_ptr<tv::AudioClip> take(Which which) {
    Prepared& p = prepared();
    {
        std::lock_guard lock(p.mutex);
        // get() waits until all four clips are done and leaves the future invalid, so this happens
        // once per preparation. The worker never takes the mutex, so waiting with it held cannot
        // deadlock.
        if (p.making.valid()) p.made = p.making.get();
        // The move leaves a null entry, which sends the next request for this sound to its maker.
        if (static_cast<size_t>(which) < p.made.size() && p.made[which]) return std::move(p.made[which]);
    }
    return kMakers[which]();
}

} // namespace

void prepareClips() {
    Prepared& p = prepared();
    std::lock_guard lock(p.mutex);
    // `made` keeps its size after its clips are handed out, so a later call still finds it
    // non-empty and starts nothing.
    if (p.making.valid() || !p.made.empty()) return;
    p.making = std::async(std::launch::async, [] {
        std::vector<std::shared_ptr<tv::AudioClip>> made;
        for (Maker make : kMakers)
            made.push_back(make());
        return made;
    });
}

std::shared_ptr<tv::AudioClip> click() {
    return take(kClick);
}
std::shared_ptr<tv::AudioClip> chime() {
    return take(kChime);
}
std::shared_ptr<tv::AudioClip> whoosh() {
    return take(kWhoosh);
}
std::shared_ptr<tv::AudioClip> hum() {
    return take(kHum);
}

} // namespace torvane::sounds
