// The RPM gauge's scale: its numbers run from 0 on the left to the rig's maximum on the right, and
// follow the maximum when the rig changes.
#include <gtest/gtest.h>

#include "scene/Gauge.h"
#include "stage/StageFixture.h"

using stage_test::StageScene;

namespace {

std::vector<std::string> labels(const torvane::UiGaugeScale& scale) {
    std::vector<std::string> out;
    for (const auto& label : scale.myLabels)
        out.push_back(label ? label->text : "?");
    return out;
}

} // namespace

TEST(Gauge, TheScaleRunsFromZeroToTheRigsMaximum) {
    StageScene s(torvane::Edition::Pro);
    s.frames(2);
    MyCube& cube = s.cube();
    ASSERT_TRUE(cube.myRPM_Needle);
    auto* scale = tv::scene::findObjectOfType<torvane::UiGaugeScale>();
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(labels(*scale), (std::vector<std::string>{"0", "156", "313", "469", "625"}));
    // Left to right along the dial, as the needle sweeps it.
    for (int k = 1; k < torvane::UiGaugeScale::kLabels; ++k)
        EXPECT_GT(scale->myLabels[k]->transform().localPosition().x,
                  scale->myLabels[k - 1]->transform().localPosition().x);

    cube.MyStyleSpinnerForDescription(cube.mySpinnerForReal.get(),
                                      cube.mySpinnerProperties_Custom->at(9)); // Duo
    s.frames(2);
    EXPECT_EQ(labels(*scale), (std::vector<std::string>{"0", "234", "469", "703", "938"}));
}
