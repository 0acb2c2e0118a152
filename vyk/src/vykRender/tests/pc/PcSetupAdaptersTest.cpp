/*
 * Builds a setup table from a graphics device's adapters and checks what reaches it. A recording
 * device is given two adapters, a capable one and a copy with its abilities cut down, and
 * PcSetupAdapters fills the table in one call. The test then reads back identifiers, capability
 * flags and filtered modes, and compares the stored settings with a copy taken before the call.
 */
#include "vykRender/pc/PcSetupAdapters.h"

#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedService.h"
#include "vykApp/system/PcSettings.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vyk;

namespace {

// The setup step sees each adapter as the device enumerates it: the same identifier, description, modes
// (doubles and non-display formats left out) and the capabilities that decide what may be chosen.
TEST(PcSetupAdaptersTest, TheSetupTableIsTheDevicesEnumeration)
{
    RecordingGfxDevice gfx;
    RecordingGfxDevice::Adapter good = gfx.adapters[0];
    good.caps.nPatches = true;
    std::snprintf(good.identifier.description, sizeof good.identifier.description, "%s", "good card");
    std::memset(good.identifier.guid, 0x5A, sizeof good.identifier.guid);
    good.modes.Clear();
    // Of these four modes the second repeats the first and the third has a format that is not for
    // display, so two are left. The 800 by 600 R5G6B5 mode, at index 3 here, is therefore read
    // back as mode 1.
    good.modes.Add(GfxDisplayMode{640, 480, kFormatX8R8G8B8, 60});
    good.modes.Add(GfxDisplayMode{640, 480, kFormatX8R8G8B8, 60});
    good.modes.Add(GfxDisplayMode{800, 600, kFormatA4R4G4B4, 60});
    good.modes.Add(GfxDisplayMode{800, 600, kFormatR5G6B5, 0});
    // Copied only after the modes and capabilities are filled in, so both adapters offer the same
    // four modes and differ just in what is switched off below.
    RecordingGfxDevice::Adapter poor = good;
    poor.hardwareCaps = false;
    poor.multisample = false;
    poor.caps.maxTextureWidth = 256;
    poor.caps.canRenderWindowed = poor.caps.mipmaps = poor.caps.fullScreenGamma = false;
    poor.caps.nPatches = false;
    gfx.adapters.Clear();
    gfx.adapters.Add(good);
    gfx.adapters.Add(poor);

    vyktest::ScopedService<PcSettings> stored;
    stored->SetDefaults();
    const PcSettings before = *stored;
    SetupAdapterTable table;
    // With this entry left in place the count below would be 3, not 2.
    table.Add(SetupAdapter{}, nullptr, 0); // replaced, not added to
    PcSetupAdapters(&gfx).EnumerateAdapters(&table);

    ASSERT_EQ(table.AdapterCount(), 2);
    const SetupAdapter& first = table.Adapter(0);
    EXPECT_STREQ(first.Description, "good card");
    EXPECT_EQ(first.Identifier[15], 0x5A);
    EXPECT_FALSE(first.NotCapable);
    EXPECT_FALSE(first.NoWindowed);
    EXPECT_TRUE(first.HasMipmaps && first.HasFullScreenEffects && first.HasNPatches && first.HasGamma);
    EXPECT_FALSE(first.NeedsReducedTextures);
    ASSERT_EQ(first.ModeCount, 2);
    const SetupMode& mode = table.Mode(0, 1);
    EXPECT_EQ(mode.Width, 800);
    EXPECT_EQ(mode.Format, int32_t(kFormatR5G6B5));
    EXPECT_EQ(mode.Bpp, 16);
    EXPECT_EQ(mode.RefreshRate, 0);
    EXPECT_EQ(mode.CanAntialias, 1);

    const SetupAdapter& second = table.Adapter(1);
    EXPECT_TRUE(second.NotCapable);
    EXPECT_TRUE(second.NoWindowed);
    EXPECT_TRUE(second.NeedsReducedTextures);
    EXPECT_FALSE(second.HasMipmaps || second.HasFullScreenEffects || second.HasNPatches || second.HasGamma);
    ASSERT_EQ(second.ModeCount, 2);
    EXPECT_EQ(table.Mode(1, 0).CanAntialias, 0);
    EXPECT_EQ(std::memcmp(stored.Get(), &before, sizeof before), 0) << "enumerating changes no setting";
}

} // namespace
