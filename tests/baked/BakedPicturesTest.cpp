// The pictures embedded in the game at build time are the ones their painters paint now.
#include <gtest/gtest.h>

#include "scene/Pictures.h"

TEST(BakedPictures, EveryPictureWithAKeyIsEmbeddedAsItsPainterPaintsIt) {
    const auto pictures = torvane::pictures::baked();
    ASSERT_FALSE(pictures.empty());
    for (const auto& tex : pictures) {
        SCOPED_TRACE(tex->bakedAs);
        const tv::BakedPicture* baked = tv::findBakedPicture(tex->bakedAs, tex->width(), tex->height());
        ASSERT_NE(baked, nullptr);
        ASSERT_TRUE(tex->paintPending());
        // The embedded copy, and the painter's picture: a texture without its key runs its painter.
        tv::Texture2D copy(tex->width(), tex->height(), [](tv::Texture2D&) {});
        copy.bakedAs = tex->bakedAs;
        tex->bakedAs.clear();
        EXPECT_TRUE(copy.data() == tex->data());
        EXPECT_FALSE(copy.paintPending());
    }
}
