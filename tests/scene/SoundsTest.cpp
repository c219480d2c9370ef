// The game's sound clips: made ahead on a worker thread they are the clips made in place, each taken once.
#include <gtest/gtest.h>

#include <vector>

#include "scene/Sounds.h"

namespace {

std::vector<std::shared_ptr<tv::AudioClip>> everyClip() {
    using namespace torvane::sounds;
    return {click(), chime(), whoosh(), hum()};
}

} // namespace

TEST(Sounds, ClipsMadeAheadOnAWorkerAreTheOnesMadeInPlaceAndServeOneCallEach) {
    const auto inPlace = everyClip();
    torvane::sounds::prepareClips();
    const auto ahead = everyClip();
    // The clips made ahead are all taken: the next calls make theirs again.
    const auto again = everyClip();
    for (size_t i = 0; i < inPlace.size(); ++i) {
        SCOPED_TRACE(inPlace[i]->name);
        ASSERT_FALSE(inPlace[i]->samples.empty());
        for (const auto& clip : {ahead[i], again[i]}) {
            EXPECT_EQ(clip->name, inPlace[i]->name);
            EXPECT_EQ(clip->sampleRate, inPlace[i]->sampleRate);
            EXPECT_EQ(clip->samples, inPlace[i]->samples);
        }
        EXPECT_NE(ahead[i], inPlace[i]);
        EXPECT_NE(again[i], ahead[i]) << "a clip made ahead served two calls";
    }
}
