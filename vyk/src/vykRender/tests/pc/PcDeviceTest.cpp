#include "vykRender/pc/PcDevice.h"

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/tests/DeviceTestSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vyk;

namespace {

class PcDeviceTest : public testing::Test {
protected:
    // Built on first use, so a test can change gfx and settings beforehand. Enumeration runs once
    // here; a test that alters an adapter afterwards must call EnumerateAdapters again itself.
    PcDevice& Device()
    {
        if (!m_device) {
            m_device = std::make_unique<PcDevice>(gfx, settings);
            m_device->EnumerateAdapters();
        }
        return *m_device;
    }
    // Parameters of the newest recorded creation. At least one must exist, because an empty list
    // would give index -1.
    const GfxPresentParams& Made() const { return gfx.creations[gfx.creations.Count() - 1]; }

    RecordingGfxDevice gfx;
    PcSettings settings = DeviceTestSettings();
    LogCapture log;

private:
    // Declared last so that it is destroyed first, while the recorder and settings it was given
    // still exist.
    std::unique_ptr<PcDevice> m_device;
};

// Seven modes go in and five come out: the exact repeat and the A4R4G4B4 entry are dropped. The 75
// Hz entry stays, since a different refresh rate makes a different mode.
TEST_F(PcDeviceTest, AdapterTablesListEachAdaptersOwnModesOnceWithTheirBitsPerPixel)
{
    RecordingGfxDevice::Adapter& first = gfx.adapters[0];
    first.modes.Clear();
    for (const GfxDisplayMode& mode : {GfxDisplayMode{640, 480, kFormatX8R8G8B8, 60},
                                       GfxDisplayMode{640, 480, kFormatX8R8G8B8, 60}, // the same again
                                       GfxDisplayMode{640, 480, kFormatX8R8G8B8, 75},
                                       GfxDisplayMode{640, 480, kFormatR5G6B5, 60},
                                       GfxDisplayMode{640, 480, kFormatA4R4G4B4, 60}, // not a display format
                                       GfxDisplayMode{800, 600, kFormatX1R5G5B5, 60},
                                       GfxDisplayMode{800, 600, kFormatR8G8B8, 60}})
        first.modes.Add(mode);
    // The copy carries the same mode list, so both adapters must report the same five depths from
    // their own part of the mode table.
    RecordingGfxDevice::Adapter second = first;
    second.hardwareCaps = false;
    second.identifier.vendorId = 0x121A;
    second.caps.maxTextureWidth = 256;
    gfx.adapters.Add(second);

    // Device() has already enumerated once while being built, so this is a second pass. The count
    // must still be 2, which shows that the tables are rebuilt and not appended to.
    ASSERT_EQ(Device().EnumerateAdapters(), 2);
    const Array<AdapterInfo>& adapters = Device().Adapters();
    const Array<DisplayModeInfo>& modes = Device().Modes();
    // Order of the surviving modes: X8R8G8B8 at 60 and at 75, R5G6B5, X1R5G5B5, R8G8B8. X1R5G5B5
    // counts as 15 bits, not 16.
    const int32_t expectedBpp[] = {32, 32, 16, 15, 24};
    for (const AdapterInfo& adapter : adapters) {
        ASSERT_EQ(adapter.ModeCount, 5);
        for (int32_t m = 0; m < 5; ++m)
            EXPECT_EQ(modes[adapter.Modes + m].Bpp, expectedBpp[m]) << m;
        // Modes is an index into one table shared by the adapters. Each run ends with a record of
        // zero width, so the first adapter fills 0 to 4, its spare record is 5, and the second
        // adapter starts at 6.
        EXPECT_EQ(modes[adapter.Modes + 5].Width, 0) << "the spare record";
    }
    EXPECT_EQ(adapters[1].Modes, 6);
    EXPECT_EQ(adapters[0].NoHardwareDevice, 0);
    EXPECT_EQ(adapters[0].DeviceType, 1);
    EXPECT_EQ(adapters[0].MotionBlurCapable, 1);
    EXPECT_EQ(adapters[1].NoHardwareDevice, 1);
    EXPECT_EQ(adapters[1].DeviceType, 2);
    // Goes with the vendor id set above, which also produces the log line checked at the end.
    EXPECT_EQ(adapters[1].NoWBuffer32, 1);
    EXPECT_EQ(adapters[1].SmallTextures, 1);
    EXPECT_EQ(adapters[1].MotionBlurCapable, 0);
    EXPECT_STREQ(adapters[0].Description, "Recording adapter");
    EXPECT_TRUE(log.Has({"3DFX Card detected, disable 32bit wbuffer"}));
}

// One row: adapter edits the capabilities, before edits the settings, and the numbers are the
// settings expected after OpenDevice has written its corrections back.
struct ForcedCase {
    const char* name;
    void (*adapter)(RecordingGfxDevice::Adapter&);
    void (*before)(PcSettings&);
    int32_t reduced, mipMap, nPatches, motionBlur, antialias;
};

// The lambdas become plain function pointers, so they must not capture anything. The two rows with
// both motion blur and antialias on show opposite winners: normally antialias is cleared, but with
// the analyser mode on and no hardware transform motion blur goes and antialias stays.
const ForcedCase kForcedCases[] = {
    {"small textures reduce them", [](auto& a) { a.caps.maxTextureHeight = 256; }, [](PcSettings&) {}, 1, 1, 0, 0, 0},
    {"no mipmaps", [](auto& a) { a.caps.mipmaps = false; }, [](PcSettings&) {}, 0, 0, 0, 0, 0},
    {"N-patches kept where the card has them", [](auto& a) { a.caps.nPatches = true; }, [](PcSettings&) {}, 0, 1, 1, 0, 0},
    {"motion blur clears antialias", [](auto&) {}, [](PcSettings& s) { s.MotionBlur = s.Antialias = 1; }, 0, 1, 0, 1, 0},
    {"without hardware transform the analyser mode clears motion blur instead",
     [](auto& a) { a.caps.hardwareTransform = false; },
     [](PcSettings& s) { s.MotionBlur = s.Antialias = s.BrisalyzerMode = 1; }, 0, 1, 0, 0, 1},
    {"antialias on a mode that cannot", [](auto& a) { a.multisample = false; },
     [](PcSettings& s) { s.Antialias = 1; }, 0, 1, 0, 0, 0},
};

TEST_F(PcDeviceTest, CreationForcesTheSettingsTheAdapterForbids)
{
    for (const ForcedCase& c : kForcedCases) {
        RecordingGfxDevice device;
        // Capabilities have to be changed before EnumerateAdapters reads them into the adapter
        // table.
        c.adapter(device.adapters[0]);
        PcSettings s = DeviceTestSettings();
        c.before(s);
        PcDevice pc(device, s);
        pc.EnumerateAdapters();
        ASSERT_TRUE(pc.OpenDevice()) << c.name;
        EXPECT_EQ(s.ReducedTextures, c.reduced) << c.name;
        EXPECT_EQ(s.MipMap, c.mipMap) << c.name;
        EXPECT_EQ(s.UseNPatches, c.nPatches) << c.name;
        EXPECT_EQ(s.MotionBlur, c.motionBlur) << c.name;
        EXPECT_EQ(s.Antialias, c.antialias) << c.name;
        // The setting is a switch, not a sample count: 1 asks for two samples, 0 for none.
        EXPECT_EQ(device.creations[0].multisamples, c.antialias ? 2 : 0) << c.name;
    }
}

// In these rows a blur side is 512 where the display side is 512 or less, and 1024 otherwise. The
// depth surface takes the larger of target and display on each side: at 1280x1024 the target is
// 1024x1024, but depth must be 1280 wide to serve the display as well.
TEST_F(PcDeviceTest, MotionBlurTargetsAreHalvedOnSmallSidesAndTheirDepthCoversTheDisplay)
{
    const struct {
        int32_t width, height, blurWidth, blurHeight, depthWidth, depthHeight;
    } cases[] = {{640, 480, 1024, 512, 1024, 512}, {1280, 1024, 1024, 1024, 1280, 1024}, {512, 384, 512, 512, 512, 512}};
    for (const auto& c : cases) {
        RecordingGfxDevice device;
        PcSettings s = DeviceTestSettings();
        s.MotionBlur = 1;
        s.ScreenWidth = c.width;
        s.ScreenHeight = c.height;
        PcDevice pc(device, s);
        ASSERT_TRUE(pc.OpenDevice());
        int32_t w = 0, h = 0;
        ASSERT_NE(pc.BlurTarget(), nullptr);
        device.TextureSize(pc.BlurTarget(), &w, &h);
        EXPECT_EQ(w, c.blurWidth) << c.width;
        EXPECT_EQ(h, c.blurHeight) << c.width;
        EXPECT_EQ(device.depthSurfaceWidth, c.depthWidth) << c.width;
        EXPECT_EQ(device.depthSurfaceHeight, c.depthHeight) << c.width;
        // The depth surface is created separately at its own size, so the device must not make one
        // automatically.
        EXPECT_FALSE(device.creations[0].autoDepth);
        EXPECT_TRUE(device.creations[0].swapCopy);
    }
}

TEST_F(PcDeviceTest, AMovieDisplayHasNoBlurTargetAndOneLockableBuffer)
{
    settings.MotionBlur = settings.TripleBuffer = 1;
    // Must precede OpenDevice, which picks the buffers and depth format for the movie. Motion blur
    // and triple buffering are both requested above and must both be ignored.
    Device().SetMoviePlayback(true);
    ASSERT_TRUE(Device().OpenDevice());
    EXPECT_EQ(Device().BlurTarget(), nullptr);
    EXPECT_TRUE(Device().Flags().MovieFrame);
    EXPECT_FALSE(Device().Flags().Stencil);
    EXPECT_EQ(Made().backBufferCount, 1);
    EXPECT_TRUE(Made().lockableBackBuffer);
    // D16 has no stencil bits, which agrees with the Stencil flag being off.
    EXPECT_EQ(Made().depthFormat, kFormatD16);
    EXPECT_FALSE(Made().swapCopy);
}

TEST_F(PcDeviceTest, ARefusedFullScreenDeviceIsRetriedWithoutTripleBufferingAndAntialias)
{
    settings.TripleBuffer = settings.Antialias = 1;
    // Stays in force for the retry too, so the second attempt can succeed only with a single back
    // buffer.
    gfx.refuseTwoBackBuffers = true;
    ASSERT_TRUE(Device().OpenDevice());
    EXPECT_EQ(gfx.creationAttempts, 2);
    EXPECT_EQ(Made().backBufferCount, 1);
    EXPECT_EQ(Made().multisamples, 0);
    // The fallback is written back, so the settings describe the device that was really made.
    EXPECT_EQ(settings.TripleBuffer, 0);
    EXPECT_EQ(settings.Antialias, 0);
}

TEST_F(PcDeviceTest, AFullScreenDeviceThatCannotBeMadeEndsTheProgramWithAnError)
{
    // Two failures are needed: one for the first attempt and one for the retry without triple
    // buffering.
    gfx.createFailures = 2;
    settings.TripleBuffer = 1;
    // The death test runs the call in a child process, so the exit does not end the test program.
    EXPECT_EXIT(Device().OpenDevice(), testing::ExitedWithCode(255), "Direct3D Error: device refused");
}

TEST_F(PcDeviceTest, WindowedCreationFailuresAreReportedAndAnswerFalse)
{
    settings.Windowed = 1;
    // One failure is enough here, because a windowed creation is not retried.
    gfx.createFailures = 1;
    EXPECT_FALSE(Device().OpenDevice());
    EXPECT_TRUE(log.Has({"windowed device could not be made", "device refused"}));
    EXPECT_FALSE(Device().Flags().DeviceOpen);

    gfx.adapters[0].caps.canRenderWindowed = false;
    // The changed capability must be enumerated again before OpenDevice can see it. The attempt
    // count stays at 1 below, so the refusal comes before any creation is tried.
    Device().EnumerateAdapters();
    EXPECT_FALSE(Device().OpenDevice());
    EXPECT_EQ(gfx.creationAttempts, 1);
}

TEST_F(PcDeviceTest, AWindowedDeviceTakesTheWindowsSizeAndTheDesktopsDepth)
{
    settings.Windowed = 1;
    // In a window the size comes from DisplayWidth and DisplayHeight, and the back buffer follows
    // the desktop: 16 bits gives R5G6B5, while depth still takes D24S8.
    settings.DisplayWidth = 1024;
    settings.DisplayHeight = 700;
    gfx.desktopBitsPerPixel = 16;
    ASSERT_TRUE(Device().OpenDevice());
    EXPECT_TRUE(Made().windowed);
    EXPECT_TRUE(Made().multithreaded);
    EXPECT_EQ(Made().width, 1024);
    EXPECT_EQ(Made().height, 700);
    EXPECT_EQ(Made().backBufferFormat, kFormatR5G6B5);
    EXPECT_EQ(Made().depthFormat, kFormatD24S8);
    EXPECT_TRUE(Made().autoDepth);
    EXPECT_FALSE(Device().Flags().GammaRamp) << "no gamma ramp in a window";
}

TEST_F(PcDeviceTest, ANewDeviceHasTheFixedStateAClearedFrameAndFarBlackFog)
{
    ASSERT_TRUE(Device().OpenDevice());
    EXPECT_TRUE(Device().Flags().DeviceOpen);
    EXPECT_TRUE(Device().Flags().Stencil);
    EXPECT_EQ(Made().depthFormat, kFormatD24S8);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::CullMode), kCullClockwise);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::ZFunc), kCompareLessEqual);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::AlphaFunc), kCompareGreater);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::AlphaRef), 1u);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::Clipping), 1u);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::SrcBlend), kBlendSrcAlpha);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::DestBlend), kBlendInvSrcAlpha);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::StencilRef), 128u);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::StencilEnable), 1u);
    EXPECT_EQ(gfx.GetStageState(0, GfxStageState::ColorOp), kOpModulate);
    EXPECT_EQ(gfx.GetStageState(1, GfxStageState::TexCoordIndex), 1u);
    EXPECT_EQ(gfx.GetStageState(2, GfxStageState::AlphaOp), kOpDisable);
    float fogStart, fogEnd;
    const uint32_t start = gfx.GetRenderState(GfxRenderState::FogStart), end = gfx.GetRenderState(GfxRenderState::FogEnd);
    // Render states are stored as 32-bit integers, and these two hold the bit pattern of a float.
    // Copying the bytes recovers it, where a cast would convert the integer's value.
    std::memcpy(&fogStart, &start, 4);
    std::memcpy(&fogEnd, &end, 4);
    EXPECT_EQ(fogStart, 999999.0f);
    EXPECT_EQ(fogEnd, 1000000.0f);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::FogColor), 0u);
    // Stencil is part of the clear because this device has a D24S8 depth buffer.
    EXPECT_EQ(gfx.lastClearFlags, kClearTarget | kClearDepth | kClearStencil);
    EXPECT_EQ(gfx.presents, 1);
    EXPECT_EQ(gfx.viewport[2], 800);
    EXPECT_EQ(gfx.viewport[3], 600);
    EXPECT_FALSE(gfx.cursorShown);
    // Which message appears depends on the processor running the test, so either is accepted.
    EXPECT_TRUE(log.Has({"instructions supported."}) || log.Has({"No special supported processor detected."}));
}

TEST_F(PcDeviceTest, WithoutD24S8TheDeviceHasNoStencilAndTheAnalyserModeTurnsClippingOff)
{
    gfx.depthFormats.Clear();
    // D32 is now the sole depth format on offer. It has no stencil bits, so the device must open
    // with stencilling disabled and not fail.
    gfx.depthFormats.Add(kFormatD32);
    settings.SoftwareVP = settings.BrisalyzerMode = 1;
    ASSERT_TRUE(Device().OpenDevice());
    EXPECT_EQ(Made().depthFormat, kFormatD32);
    EXPECT_FALSE(Device().Flags().Stencil);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::StencilEnable), 0u);
    EXPECT_TRUE(Device().Flags().Unclipped);
    EXPECT_TRUE(Made().softwareVertexProcessing);
    EXPECT_EQ(gfx.GetRenderState(GfxRenderState::Clipping), 0u);
}

// The first row is the baseline and each later row changes one thing that must lead back to the
// z-buffer. In the last row the capability is present and the setting allows it, so the vendor id
// alone decides.
TEST_F(PcDeviceTest, TheWBufferIsUsedOnlyWhereNothingForbidsIt)
{
    const struct {
        const char* name;
        bool wBufferCap;
        int32_t noWBuffer;
        uint32_t vendor;
        uint32_t expected;
    } cases[] = {
        {"capable", true, 0, 0, kWBuffer},
        {"not capable", false, 0, 0, kZBuffer},
        {"switched off", true, 1, 0, kZBuffer},
        {"32-bit mode on a card without it", true, 0, 0x121A, kZBuffer},
    };
    for (const auto& c : cases) {
        RecordingGfxDevice device;
        device.adapters[0].caps.wBuffer = c.wBufferCap;
        device.adapters[0].identifier.vendorId = c.vendor;
        PcSettings s = DeviceTestSettings();
        s.NoWBuffer = c.noWBuffer;
        PcDevice pc(device, s);
        pc.EnumerateAdapters();
        ASSERT_TRUE(pc.OpenDevice());
        EXPECT_EQ(device.GetRenderState(GfxRenderState::ZEnable), c.expected) << c.name;
    }
}

// Filter 7 stands for a value outside the known range and must act like 0. Stage 1 keeps point mip
// filtering whatever the setting.
TEST_F(PcDeviceTest, FilterSettingsChooseTheStageFilters)
{
    const struct {
        int32_t filter;
        uint32_t mag, min, mip;
    } cases[] = {{0, kFilterPoint, kFilterPoint, kFilterPoint},
                 {1, kFilterLinear, kFilterLinear, kFilterPoint},
                 {2, kFilterLinear, kFilterLinear, kFilterLinear},
                 {3, kFilterAnisotropic, kFilterAnisotropic, kFilterLinear},
                 {7, kFilterPoint, kFilterPoint, kFilterPoint}};
    ASSERT_TRUE(Device().OpenDevice());
    // Changed after opening, so ApplyFilterSettings must read the settings afresh on each call and
    // needs no new device.
    settings.MaxAnisotropy = 16; // the card's most is 8
    settings.MipmapBias = -0.5f;
    for (const auto& c : cases) {
        settings.Filter = c.filter;
        Device().ApplyFilterSettings();
        EXPECT_EQ(gfx.GetStageState(0, GfxStageState::MagFilter), c.mag) << c.filter;
        EXPECT_EQ(gfx.GetStageState(0, GfxStageState::MinFilter), c.min) << c.filter;
        EXPECT_EQ(gfx.GetStageState(0, GfxStageState::MipFilter), c.mip) << c.filter;
        EXPECT_EQ(gfx.GetStageState(1, GfxStageState::MipFilter), kFilterPoint);
    }
    // Read after the row for filter 7, so the limited value must still be in place once filtering
    // is back to point.
    EXPECT_EQ(gfx.GetStageState(0, GfxStageState::MaxAnisotropy), 8u);
    const float bias = -0.5f;
    uint32_t bits;
    std::memcpy(&bits, &bias, 4);
    EXPECT_EQ(gfx.GetStageState(0, GfxStageState::MipBias), bits);
}

TEST_F(PcDeviceTest, GammaLevelsAreClampedAndLoadedOnlyWhereTheDeviceMay)
{
    ASSERT_TRUE(Device().OpenDevice());
    // Opening may load ramps of its own, so later counts are taken relative to this one.
    const int32_t rampsAtOpen = gfx.gammaRamps;
    // Levels run from 0 to 20, and the answer is the level after clamping. Both out-of-range calls
    // still load a ramp, hence the two extra below.
    EXPECT_EQ(Device().SetGammaLevel(25), 20);
    EXPECT_EQ(Device().SetGammaLevel(-3), 0);
    EXPECT_EQ(gfx.gammaRamps, rampsAtOpen + 2);
    // Level 0 raises the input to the power 2. Entry 64 is (64/255) squared times 65535, about
    // 4128.1, cut to 4128.
    for (int i : {0, 64, 128, 255})
        EXPECT_EQ(gfx.lastGammaRed[i], uint16_t(std::pow(i / 255.0, 2.0) * 65535.0)) << "level 0 squares, " << i;
    EXPECT_EQ(Device().SetGammaLevel(10), 10);
    // At level 10 the power is 1, and 65535 / 255 is 257, so entry 255 gives exactly 65535.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(gfx.lastGammaRed[i], i * 257) << "level 10 is the identity";
    uint16_t ramp[256];
    // The curve can be computed without a device. Level 20 is a square root, so entry 64 rises to
    // 32831 from the 16448 of level 10.
    PcDevice::GammaRamp(20, ramp);
    EXPECT_EQ(ramp[64], uint16_t(std::sqrt(64 / 255.0) * 65535.0));

    Device().CloseDevice();
    settings.Windowed = 1;
    ASSERT_TRUE(Device().OpenDevice());
    const int32_t rampsWindowed = gfx.gammaRamps;
    // In a window the level is still clamped and returned, but no ramp is loaded.
    EXPECT_EQ(Device().SetGammaLevel(30), 20);
    EXPECT_EQ(gfx.gammaRamps, rampsWindowed);
}

TEST_F(PcDeviceTest, ALostDeviceWaitsUntilItCanBeMadeAgainAndKeepsItsTextures)
{
    ASSERT_TRUE(Device().OpenDevice());
    TextureSlots& slots = Device().Textures();
    const int32_t slot = slots.AllocTexture(4, 4, TextureSlots::k8888, 1, false);
    const uint32_t pixels[16] = {0x11223344, 0x55667788};
    slots.UploadTexturePixels(slot, reinterpret_cast<const uint8_t*>(pixels), 4, 4);

    gfx.state = GfxDeviceState::Lost;
    // While the device is merely lost it cannot be remade, so Revive just records the loss and
    // returns. Creation waits for NotReset.
    Device().Revive();
    EXPECT_TRUE(Device().Flags().DeviceLost);
    EXPECT_EQ(gfx.creations.Count(), 1);

    gfx.state = GfxDeviceState::NotReset;
    Device().Revive();
    gfx.state = GfxDeviceState::Ok;
    EXPECT_FALSE(Device().Flags().DeviceLost);
    EXPECT_TRUE(Device().Flags().DeviceOpen);
    ASSERT_EQ(gfx.creations.Count(), 2);
    // The slot number stays valid across the new device. The texture pointer is fetched again
    // through the slot, because the old one belonged to the device that was replaced.
    ASSERT_NE(slots.Slot(slot).texture, nullptr);
    EXPECT_EQ(0, std::memcmp(gfx.TextureLevel(slots.Slot(slot).texture, 0), pixels, sizeof pixels));
}

TEST_F(PcDeviceTest, SeveralSizeRequestsInAFrameGiveOneNewDeviceAtTheLastSize)
{
    settings.Windowed = 1;
    ASSERT_TRUE(Device().OpenDevice());
    // A request is only remembered. Revive acts on it once, so a run of size changes costs a
    // single new device, made at 1200x800.
    Device().RequestDisplaySize(1000, 700);
    Device().RequestDisplaySize(1100, 750);
    Device().RequestDisplaySize(1200, 800);
    EXPECT_EQ(gfx.creations.Count(), 1) << "nothing before the frame";
    Device().Revive();
    ASSERT_EQ(gfx.creations.Count(), 2);
    EXPECT_EQ(Made().width, 1200);
    EXPECT_EQ(Made().height, 800);
    EXPECT_EQ(Device().DisplayWidth(), 1200);
    EXPECT_GE(gfx.presents, 3) << "two black frames before the old device goes";
    // The request has been used up, so another frame must not create a device again.
    Device().Revive();
    EXPECT_EQ(gfx.creations.Count(), 2);
}

TEST_F(PcDeviceTest, ADeviceThatCannotBeRevivedEndsTheProgram)
{
    ASSERT_TRUE(Device().OpenDevice());
    gfx.state = GfxDeviceState::NotReset;
    gfx.createFailures = 1;
    // Set after the full-screen open, so the remake is a windowed one, where a single failure is
    // final. Revive cannot go on without a device and must exit.
    settings.Windowed = 1;
    EXPECT_EXIT(Device().Revive(), testing::ExitedWithCode(255), "Failed to revive D3D Device");
}

} // namespace
