// The charm haze's warp drawn on the machine's OpenGL over a checkerboard, read back pixel by pixel.

#include "game/hud/HUDElements.h"

#include "tests/support/GlScene.h"
#include "tests/support/ScopedService.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/device/RenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// White squares of kCell pixels on the black frame, laid so that the haze's centre lies in the middle of a
// square.
constexpr int32_t kCell = 64;

class HUDCharmHazePictureTest : public GlSceneFixture {
protected:
    static constexpr int32_t kCentreX = int32_t(HUDCharmHaze::kCentreU * kFrameWidth);
    static constexpr int32_t kCentreY = int32_t(HUDCharmHaze::kCentreV * kFrameHeight);

    void SetUpScene() override
    {
        vyk::RenderDevice::SetInstance(render.get());
        pcSettings->MotionBlur = 1;
    }
    void ReleaseDeviceObjects() override
    {
        haze.SetMode(0);
        vyk::RenderDevice::SetInstance(nullptr);
    }

    void Square(int32_t left, int32_t top)
    {
        DrawWhiteRectangle(render->Batcher(), float(left), float(top), float(left + kCell), float(top + kCell));
    }

    // One frame of the checkerboard, through whatever full-screen effect the device holds.
    std::vector<uint32_t> Checkerboard()
    {
        render->SetView(nullptr);
        const int32_t left0 = kCentreX - kCell / 2 - 6 * kCell;
        const int32_t top0 = kCentreY - kCell / 2 - 6 * kCell;
        for (int32_t row = 0; row < 13; ++row)
            for (int32_t column = 0; column < 13; ++column)
                if ((row + column) % 2 == 0)
                    Square(left0 + column * kCell, top0 + row * kCell);
        DrawFrame();
        return frame;
    }

    static bool Differ(uint32_t a, uint32_t b)
    {
        for (int32_t shift : {16, 8, 0})
            if (std::abs(int32_t(a >> shift & 255) - int32_t(b >> shift & 255)) > 48)
                return true;
        return false;
    }

    vyktest::ScopedService<PcSettings> pcSettings;
    HUDCharmHaze haze;
};

// With the device's full-screen effects on, the first charm phase swirls the picture about the haze's
// centre: the pixels about the centre stay as they were and a good share of those farther out change; the
// end of the charm gives the picture back unwarped.
TEST_F(HUDCharmHazePictureTest, TheWarpSwirlsThePictureAwayFromItsCentreAndTheCharmsEndUndoesIt)
{
    ASSERT_NE(device->BlurTarget(), nullptr);
    const std::vector<uint32_t> plain = Checkerboard();
    ASSERT_EQ(plain[size_t(kCentreY * kFrameWidth + kCentreX)] & 0xFFFFFF, 0xFFFFFFu) << "the centre's square";

    haze.SetMode(1);
    const std::vector<uint32_t> warped = Checkerboard();
    int32_t near = 0;
    int32_t far = 0;
    int32_t farChanged = 0;
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const float du = float(x - kCentreX) / float(kFrameWidth);
            const float dv = float(y - kCentreY) / float(kFrameHeight);
            const float r = std::sqrt(du * du + dv * dv);
            const size_t at = size_t(y * kFrameWidth + x);
            if (r < 0.01f)
                near += Differ(plain[at], warped[at]);
            else if (r > 0.15f && r < 0.45f && ++far)
                farChanged += Differ(plain[at], warped[at]);
        }
    }
    EXPECT_EQ(near, 0) << "the centre stays put";
    ASSERT_GT(far, 0);
    EXPECT_GT(farChanged, far / 5) << "the swirl moves the picture farther out";

    haze.SetMode(0);
    const std::vector<uint32_t> again = Checkerboard();
    int32_t changed = 0;
    for (size_t at = 0; at < again.size(); ++at)
        changed += Differ(plain[at], again[at]);
    EXPECT_EQ(changed, 0) << "the charm's end clears the warp";
}

} // namespace
