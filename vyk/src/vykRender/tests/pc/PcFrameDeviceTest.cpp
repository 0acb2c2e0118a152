// The frame device over the machine's OpenGL (headless on Mesa's software rasteriser in CI).

#include "vykRender/pc/PcFrameDevice.h"

#include "platform/gfx/GlGfxDevice.h"
#include "tests/support/DriverLeakScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/GlRenderDevice.h"
#include "vykRender/pc/PcDevice.h"

#include <gtest/gtest.h>

using namespace vyk;

namespace {

// The defaults, for a window of 320 by 240 pixels.
void SetSmallWindow(PcSettings& settings)
{
    settings.SetDefaults();
    settings.ScreenWidth = 320;
    settings.ScreenHeight = 240;
}

// Ends a frame cleared to the background colour and answers the back buffer's pixel at (10, 10).
uint32_t ClearedPixel(PcFrameDevice& frames, const Vec3& background)
{
    frames.Render()->SetBackgroundColor(background);
    frames.EndFrame();
    uint32_t pixel = 0;
    EXPECT_TRUE(frames.Device()->Gfx().ReadBackBuffer(10, 10, 1, 1, &pixel));
    return pixel;
}

TEST(PcFrameDeviceTest, AnAdapterNotThereFallsBackToTheFirstAndTheRenderDeviceIsInstalledWhileOpen)
{
    DriverLeakScope driverLeaks;
    vyktest::ScopedService<PcSettings> stored;
    PcSettings& settings = *stored;
    SetSmallWindow(settings);
    settings.RenderDeviceID = 7;
    LogCapture log;
    PcFrameDevice frames;
    if (!frames.Open())
        GTEST_SKIP() << "no OpenGL 3.3 context can be made on this machine";
    DriverLeakScope::KeepDriverLoaded();
    EXPECT_EQ(log.Count("there is no adapter 7; the first is used"), 1) << log.All();
    EXPECT_EQ(settings.RenderDeviceID, 0);
    ASSERT_NE(frames.Render(), nullptr);
    EXPECT_EQ(RenderDevice::Instance(), frames.Render());
    EXPECT_EQ(DebugTextDevice::Current(), frames.Render());

    const uint32_t pixel = ClearedPixel(frames, Vec3{1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(int32_t(pixel >> 16 & 255), 128, 2) << "the frame is cleared to the background, full at 128";

    frames.Close();
    EXPECT_EQ(RenderDevice::Instance(), nullptr);
}

TEST(PcFrameDeviceTest, WithoutThePcSettingsNoDeviceIsOpened)
{
    LogCapture log;
    PcFrameDevice frames;
    EXPECT_FALSE(frames.Open());
    EXPECT_EQ(frames.Render(), nullptr);
    EXPECT_TRUE(log.Has({"PcFrameDevice::Open: there are no PC settings"})) << log.All();
}

// As the setup step's adapter source the frame device lists the adapters on a graphics device without a
// window, and opens, with no window, on that device and the GL context it listed them with: one context
// in all. Opened again after closing, it makes a device of its own.
TEST(PcFrameDeviceTest, ListingTheAdaptersAndOpeningMakeOneGlContext)
{
    DriverLeakScope driverLeaks;
    vyktest::ScopedService<PcSettings> stored;
    PcSettings& settings = *stored;
    SetSmallWindow(settings);
    const int32_t before = GlGfxDevice::ContextsMade();
    PcFrameDevice frames;
    SetupAdapterTable adapters;
    frames.EnumerateAdapters(&adapters);
    if (adapters.AdapterCount() == 0)
        GTEST_SKIP() << "no OpenGL 3.3 context can be made on this machine";
    DriverLeakScope::KeepDriverLoaded();
    EXPECT_EQ(GlGfxDevice::ContextsMade() - before, 1);
    ASSERT_TRUE(frames.Open());
    EXPECT_EQ(GlGfxDevice::ContextsMade() - before, 1);

    EXPECT_NEAR(int32_t(ClearedPixel(frames, Vec3{0.0f, 1.0f, 0.0f}) >> 8 & 255), 128, 2);

    frames.Close();
    ASSERT_TRUE(frames.Open());
    EXPECT_EQ(GlGfxDevice::ContextsMade() - before, 2);
    frames.Close();
}

} // namespace
