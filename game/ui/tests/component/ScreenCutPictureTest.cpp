// The screen cut drawn on the machine's OpenGL over a grey frame, read back pixel by pixel.

#include "game/ui/component/ScreenCut.h"

#include "tests/support/GlScene.h"
#include "vykRender/device/RenderDevice.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class ScreenCutPictureTest : public GlSceneFixture {
protected:
    void SetUpScene() override
    {
        vyk::RenderDevice::SetInstance(render.get());
        cut.Init(Component::InitArgs());
        // Grey 64 everywhere the cut does not cover.
        render->SetBackgroundColor(vyk::Vec3{0.5f, 0.5f, 0.5f});
    }
    void ReleaseDeviceObjects() override { vyk::RenderDevice::SetInstance(nullptr); }

    // Runs a one-key fade to the colour to its end, then draws the cut as the UI tree draws it.
    void FadeToAndDraw(const vyk::Vec4& colour)
    {
        vyk::Array<float> durations;
        durations.Add(0.5f);
        vyk::Array<vyk::Vec4> colours;
        colours.Add(colour);
        cut.Start(durations, colours, false);
        cut.Update(0.25f);
        cut.Update(0.5f);
        cut.DrawTree();
        DrawFrame();
    }

    // The pixels whose red, green or blue differ from the colour by more than the tolerance.
    int32_t CountOtherThan(uint32_t rgb, int32_t tolerance) const
    {
        int32_t count = 0;
        for (uint32_t pixel : frame) {
            for (int32_t shift : {16, 8, 0}) {
                if (std::abs(int32_t(pixel >> shift & 255) - int32_t(rgb >> shift & 255)) > tolerance) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }

    ScreenCut cut;
};

TEST_F(ScreenCutPictureTest, OpaqueBlackCoversEveryPixel)
{
    FadeToAndDraw(vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(cut.IsShown());
    EXPECT_EQ(CountOtherThan(0x000000, 0), 0);
}

TEST_F(ScreenCutPictureTest, AFadeOutToAlphaZeroHidesTheCutAndTheFrameShowsThrough)
{
    FadeToAndDraw(vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    FadeToAndDraw(vyk::Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(cut.IsShown());
    EXPECT_EQ(CountOtherThan(0x404040, 2), 0);
}

TEST_F(ScreenCutPictureTest, HalfAlphaWhiteLightensTheWholeFrameEvenly)
{
    FadeToAndDraw(vyk::Vec4{1.0f, 1.0f, 1.0f, 0.5f});
    ASSERT_TRUE(cut.IsShown());
    // Half of white over grey 64, within the blend's rounding.
    const uint32_t first = frame[0] & 0xFFFFFF;
    EXPECT_GT(first & 255, 0x40u);
    EXPECT_LT(first & 255, 0xFFu);
    EXPECT_EQ(CountOtherThan(first, 1), 0);
}

} // namespace
