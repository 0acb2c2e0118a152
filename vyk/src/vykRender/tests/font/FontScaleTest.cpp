/*
 * Checks that a font's size stays the same share of the screen at several resolutions.
 */
#include "vykRender/font/FontScale.h"

#include <gtest/gtest.h>

namespace {

TEST(FontScaleTest, FontScaleKeepsTheShareOfTheScreenHeight)
{
    struct Case {
        int32_t width;
        int32_t height;
        float aspect;
    };
    // Aspect is measured against 5:4: 800 / 600 / 1.25 is 1.0666667, and 1280 / 1024 gives 1.
    for (const Case& c : {Case{800, 600, 1.0666667f}, Case{1024, 768, 1.0666667f}, Case{1280, 1024, 1.0f}}) {
        const vyk::FontScale scale = vyk::ScaleFontToScreen(48.0f, c.width, c.height);
        EXPECT_FLOAT_EQ(scale.aspect, c.aspect) << c.width;
        EXPECT_FLOAT_EQ(scale.size, 0.125f) << c.width;
    }
}

} // namespace
