/*
 * Exercises the texture slot table of a PcDevice over a recording graphics device: choosing a
 * format for each pixel kind, converting uploads, handing out slot numbers and bringing slots back
 * after the device is recreated. A test first sets its settings and supported formats, then calls
 * Slots(), which opens the device on first use, so later changes to them come too late for the
 * format choice. Uploaded pixels end up in textures of the recording device, where Level reads
 * them back for comparison. The last tests cover tiled images, which spread one picture over
 * several slots.
 */
#include "vykRender/pc/TextureSlots.h"

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/pc/TiledImage.h"
#include "vykRender/tests/DeviceTestSettings.h"
#include "vykRender/texture/DxtDecoder.h"
#include "vykRender/texture/TextureFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vyk;

namespace {

// Slots on a device opened from the settings, over a recording device whose formats the test chose.
class TextureSlotsTest : public testing::Test {
protected:
    // Opens the device on the first call only. The check is an EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    TextureSlots& Slots()
    {
        if (!m_device) {
            m_device = std::make_unique<PcDevice>(gfx, settings);
            EXPECT_TRUE(m_device->OpenDevice());
        }
        return m_device->Textures();
    }
    // Goes through Slots() first, so the device exists whichever accessor a test calls first.
    PcDevice& Device()
    {
        Slots();
        return *m_device;
    }
    // Has to run before the first Slots() or Device() call, since formats are picked when the
    // device opens.
    void SupportOnly(std::initializer_list<GfxFormat> formats) { gfx.SupportOnly(formats); }
    // Level 0 of a slot's texture as pixels of the given type.
    template <typename Pixel>
    std::vector<Pixel> Level(int32_t slot, int32_t level = 0)
    {
        // The texture is looked up through the slot on each call, so after NewDevice this reads
        // the replacement and not the old texture. Pixel has to match the stored format's size, or
        // be uint8_t to compare raw bytes.
        int32_t bytes = 0;
        const uint8_t* p = gfx.TextureLevel(Slots().Slot(slot).texture, level, &bytes);
        std::vector<Pixel> out(size_t(bytes) / sizeof(Pixel));
        std::memcpy(out.data(), p, size_t(bytes));
        return out;
    }
    // A failed assertion here leaves only this helper; the calling test carries on with its own
    // checks.
    void NewDevice()
    {
        ASSERT_TRUE(Device().RecreateDevice());
    }

    RecordingGfxDevice gfx;
    PcSettings settings = DeviceTestSettings();
    LogCapture log;

private:
    // Declared last so that it is destroyed first, while the recording device and the settings it
    // was opened with still exist.
    std::unique_ptr<PcDevice> m_device;
};

// One device set-up and the destination format expected for each kind. The initializer_list member
// does not own its elements; that works here because the table is a namespace-scope aggregate,
// whose backing arrays live as long as it does.
struct FormatCase {
    const char* name;
    std::initializer_list<GfxFormat> supported;
    int32_t disableHwDxt, reduceMovies;
    GfxFormat expected[12]; // by kind; kind 4 is not used
};

// The rows move from full support to a single format. In the third row Dxt1 and Dxt3 are supported
// but switched off by the setting, so the block kinds must still get uncompressed formats, and the
// reduced movies drop from X8R8G8B8 to R5G6B5.
const FormatCase kFormatCases[] = {
    {"everything", {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5, kFormatA1R5G5B5, kFormatA4R4G4B4, kFormatDxt1,
                    kFormatDxt2, kFormatDxt3, kFormatDxt4, kFormatDxt5}, 0, 0,
     {kFormatA1R5G5B5, kFormatR5G6B5, kFormatA4R4G4B4, kFormatA8R8G8B8, 0, kFormatDxt1, kFormatDxt2, kFormatDxt3,
      kFormatDxt4, kFormatDxt5, kFormatX8R8G8B8, kFormatX8R8G8B8}},
    {"no R5G6B5, no block formats, no X8R8G8B8", {kFormatA8R8G8B8, kFormatA1R5G5B5, kFormatA4R4G4B4}, 0, 0,
     {kFormatA1R5G5B5, kFormatA1R5G5B5, kFormatA4R4G4B4, kFormatA8R8G8B8, 0, kFormatA1R5G5B5, kFormatA8R8G8B8,
      kFormatA8R8G8B8, kFormatA8R8G8B8, kFormatA8R8G8B8, kFormatA8R8G8B8, kFormatA8R8G8B8}},
    {"block formats switched off, movies reduced", {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5, kFormatA1R5G5B5,
                                                    kFormatA4R4G4B4, kFormatDxt1, kFormatDxt3}, 1, 1,
     {kFormatA1R5G5B5, kFormatR5G6B5, kFormatA4R4G4B4, kFormatA8R8G8B8, 0, kFormatA1R5G5B5, kFormatA8R8G8B8,
      kFormatA8R8G8B8, kFormatA8R8G8B8, kFormatA8R8G8B8, kFormatR5G6B5, kFormatR5G6B5}},
    {"only four bits", {kFormatA4R4G4B4}, 0, 0,
     {kFormatA4R4G4B4, kFormatA4R4G4B4, kFormatA4R4G4B4, kFormatA4R4G4B4, 0, kFormatA4R4G4B4, kFormatA4R4G4B4,
      kFormatA4R4G4B4, kFormatA4R4G4B4, kFormatA4R4G4B4, kFormatA4R4G4B4, kFormatA4R4G4B4}},
};

TEST_F(TextureSlotsTest, EachKindGetsItsFirstSupportedCandidateOrItsFallbackKindsFormat)
{
    for (const FormatCase& c : kFormatCases) {
        // Each row needs its own device, since the fixture opens just one and its formats are
        // settled from then on.
        RecordingGfxDevice device;
        device.SupportOnly(c.supported);
        PcSettings s = DeviceTestSettings();
        s.DisableHWDXTC = c.disableHwDxt;
        s.ReduceMovieQuality = c.reduceMovies;
        PcDevice pc(device, s);
        ASSERT_TRUE(pc.OpenDevice()) << c.name;
        // The expected table has twelve entries, so it has to grow along with kKindCount or this
        // loop would read past its end.
        for (int32_t kind = 0; kind < TextureSlots::kKindCount; ++kind) {
            if (kind != 4) {
                EXPECT_EQ(pc.Textures().KindInfo(kind).destination.format, c.expected[kind])
                    << c.name << ", kind " << kind;
            }
        }
    }
}

// The two supported formats serve kinds 1555 and 565 but are not accepted for 4444. The exit
// happens inside Slots() in the death test's child process, so the fixture in this process still
// has no device.
TEST_F(TextureSlotsTest, AKindWithoutAnyFormatEndsTheProgram)
{
    SupportOnly({kFormatA1R5G5B5, kFormatR5G6B5});
    EXPECT_EXIT(Slots(), testing::ExitedWithCode(255), "No texture-format available to pick for 4444 input!");
}

// A single pixel before and after conversion. The source of a 16-bit kind sits in the low two
// bytes.
struct ConversionCase {
    const char* name;
    int32_t kind;
    std::initializer_list<GfxFormat> supported;
    uint32_t source;
    uint32_t expected;
};

// The factor of a channel is (destination maximum << 16) / source maximum, rounded down, and the product is
// truncated: a channel at its maximum may land one below the destination's.
const ConversionCase kConversionCases[] = {
    // Five bits at 31 give 254, 16 gives 131, the alpha bit 255.
    {"1555 to 8888", TextureSlots::k1555, {kFormatA8R8G8B8}, 0x8000 | 31 << 10 | 16 << 5 | 1, 0xFFFE8308},
    {"1555 without alpha to 8888", TextureSlots::k1555, {kFormatA8R8G8B8}, 31, 0x000000FE},
    // Opaque; six bits at 63 give 30 of five.
    {"565 to 1555", TextureSlots::k565, {kFormatA1R5G5B5, kFormatA8R8G8B8, kFormatA4R4G4B4}, 0xF800 | 63 << 5 | 31,
     0xFFDF},
    // Six bits at 63: 63 * (255 * 65536 / 63) >> 16 is 254.
    {"565 to 8888", TextureSlots::k565, {kFormatA8R8G8B8, kFormatA4R4G4B4}, 63 << 5, 0xFF00FE00},
    // Four bits at 15 give 255 exactly; 8 gives 136.
    {"4444 to 8888", TextureSlots::k4444, {kFormatA8R8G8B8}, 0xF0F8, 0xFF00FF88},
    {"8888 to 4444", TextureSlots::k8888, {kFormatA4R4G4B4}, 0x80FF7F10, 0x7E70},
};

// Traced for the last row: the factor from eight bits to four is 15 * 65536 / 255 = 3855. Alpha
// 0x80 gives 128 * 3855 >> 16 = 7, red 0xFF gives 14, green 0x7F gives 7 and blue 0x10 gives 0,
// hence 0x7E70.
TEST_F(TextureSlotsTest, ConversionScalesEachChannelAndTruncates)
{
    for (const ConversionCase& c : kConversionCases) {
        RecordingGfxDevice device;
        device.SupportOnly(c.supported);
        PcSettings s = DeviceTestSettings();
        PcDevice pc(device, s);
        ASSERT_TRUE(pc.OpenDevice());
        TextureSlots& slots = pc.Textures();
        const int32_t slot = slots.AllocTexture(1, 1, c.kind, 1, false);
        // Four bytes hold one pixel of any kind in the table; for 16-bit kinds the upper two are
        // just not used.
        uint8_t source[4];
        std::memcpy(source, &c.source, 4);
        slots.UploadTexturePixels(slot, source, 1, 1);
        const GfxFormat format = slots.KindInfo(c.kind).destination.format;
        // Cleared first, because a two-byte destination format fills only the low half and the
        // comparison covers all 32 bits.
        uint32_t result = 0;
        std::memcpy(&result, device.TextureLevel(slots.Slot(slot).texture, 0), size_t(GfxBytesPerPixel(format)));
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

TEST_F(TextureSlotsTest, BlockPixelsAreDecodedWhereTheDeviceMayNotTakeThem)
{
    // The device supports block formats by default here, so it is the setting alone that forces
    // the decoding.
    settings.DisableHWDXTC = 1;
    const uint8_t block[16] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    const int32_t slot = Slots().AllocTexture(4, 4, TextureSlots::kDxt3, 1, false);
    Slots().UploadTexturePixels(slot, block, 4, 4);
    EXPECT_EQ(gfx.TextureFormat(Slots().Slot(slot).texture), kFormatA8R8G8B8);
    // Room for 4 by 4 texels of four bytes.
    std::vector<uint8_t> expected(64);
    DxtDecode(block, 4, 4, kFormatA8R8G8B8, expected.data(), 3);
    EXPECT_EQ(Level<uint8_t>(slot), expected);
    // A fixed value beside the decoder's own output, so an error shared by both sides above would
    // still show. Block decoding shifts channels up and leaves the low bits zero: a full four-bit
    // alpha becomes 0xF0, whereas the 4444 conversion gives 0xFF.
    EXPECT_EQ(Level<uint32_t>(slot)[0], 0xF0F80000u);
}

// Slot 0 is never handed out, because 0 is the answer for failure. The last argument picks the
// pool: the first pool starts at 1 and the other at 2049.
TEST_F(TextureSlotsTest, SlotsComeFromTheirPoolAndGivenNumbersMustBeFree)
{
    EXPECT_EQ(Slots().AllocTexture(8, 8, TextureSlots::k8888, 0, false), 1);
    EXPECT_EQ(Slots().AllocTexture(8, 8, TextureSlots::k8888, 0, false), 2);
    EXPECT_EQ(Slots().AllocTexture(8, 8, TextureSlots::k8888, 0, true), 2049);
    // Numbers outside the table, 0 and 4096, are refused quietly with 0, unlike a number already
    // taken, which ends the program below.
    EXPECT_EQ(Slots().AllocTextureSlot(8, 8, TextureSlots::k8888, 0, 1, false), 0);
    EXPECT_EQ(Slots().AllocTextureSlot(8, 8, TextureSlots::k8888, 4096, 1, false), 0);
    EXPECT_EQ(Slots().AllocTextureSlot(8, 8, TextureSlots::k8888, 100, 1, false), 100);
    EXPECT_EQ(Slots().Slot(100).levels, 1);
    EXPECT_EXIT(Slots().AllocTextureSlot(8, 8, TextureSlots::k8888, 100, 1, false), testing::ExitedWithCode(255),
                "Forced texture-slot not free!");
    Slots().FreeTextureSlot(1);
    // The lowest free number is used first, so the slot just freed comes back before 3.
    EXPECT_EQ(Slots().AllocTexture(8, 8, TextureSlots::k8888, 0, false), 1);
    // Fills the rest of the first pool in order. Slots 1 and 2 are in use and 100 was claimed by
    // number, so the search has to step over it.
    for (int32_t n = 3; n < TextureSlots::kPoolSize; ++n) {
        if (n != 100) {
            ASSERT_EQ(Slots().AllocTexture(1, 1, TextureSlots::k8888, 0, false), n);
        }
    }
    EXPECT_EQ(Slots().AllocTexture(1, 1, TextureSlots::k8888, 0, false), 0) << "the pool is full";
}

// A mip chain of a square texture in kind 3, every texel of level l holding l + 1 in every byte.
std::vector<uint8_t> MipChain(int32_t side, int32_t levels)
{
    std::vector<uint8_t> chain;
    // The side halves per level and stops at 1, so 256 with 9 levels runs from 256 down to 1. The
    // differing fill values tell a test which source level a texture was fed from.
    for (int32_t l = 0; l < levels; ++l, side = side > 1 ? side / 2 : 1)
        chain.insert(chain.end(), size_t(side) * side * 4, uint8_t(l + 1));
    return chain;
}

TEST_F(TextureSlotsTest, ReducedTexturesHalveLargeChainsFromTheirSecondLevelAndKeepThatAfterANewDevice)
{
    settings.ReducedTextures = 1;
    const std::vector<uint8_t> chain = MipChain(256, 9);
    const int32_t big = Slots().AllocTexture(256, 256, TextureSlots::k8888, 9, false);
    // A side of 64 is left alone by the setting, while 128 is halved in a later test.
    const int32_t small = Slots().AllocTexture(64, 64, TextureSlots::k8888, 7, false);
    Slots().UploadTexturePixels(big, chain.data(), 256, 256);
    // The first round checks the slot as uploaded, the second the same slot after a new device;
    // halving the saved copy again would give 64 and 7 levels.
    for (int round = 0; round < 2; ++round) {
        const TextureSlot& s = Slots().Slot(big);
        EXPECT_EQ(s.width, 128) << round;
        EXPECT_EQ(s.levels, 8) << round;
        EXPECT_TRUE(s.halved);
        EXPECT_EQ(gfx.TextureLevelCount(s.texture), 8);
        EXPECT_EQ(Level<uint8_t>(big, 0), std::vector<uint8_t>(128 * 128 * 4, 2)) << "fed from the second level";
        // The 1 by 1 end of the chain: level 7 here is source level 8, which holds 9.
        EXPECT_EQ(Level<uint8_t>(big, 7), std::vector<uint8_t>(4, 9));
        EXPECT_EQ(Slots().Slot(small).width, 64);
        EXPECT_FALSE(Slots().Slot(small).halved);
        NewDevice();
    }
}

TEST_F(TextureSlotsTest, AHalvedSlotWithoutMipmapsIsHalvedAgainAfterANewDevice)
{
    // One level is made, but the slot asked for three: it comes back by what it asked for, not by the two
    // levels its copy holds (which would no longer be halved).
    settings.ReducedTextures = 1;
    // Without mipmaps a slot gets one level whatever number it asked for.
    settings.MipMap = 0;
    const std::vector<uint8_t> chain = MipChain(256, 3);
    const int32_t slot = Slots().AllocTexture(256, 256, TextureSlots::k8888, 3, false);
    Slots().UploadTexturePixels(slot, chain.data(), 256, 256);
    NewDevice();
    EXPECT_EQ(Slots().Slot(slot).width, 128);
    EXPECT_EQ(Slots().Slot(slot).levels, 1);
    // The value 2 marks the source's second level, so the pixels have survived along with the
    // size.
    EXPECT_EQ(Level<uint8_t>(slot), std::vector<uint8_t>(128 * 128 * 4, 2));
}

TEST_F(TextureSlotsTest, ANewDeviceBringsEverySlotBackAtItsNumber)
{
    // With A1R5G5B5 left out, slot a is stored in a format other than its own kind's. Its saved
    // copy therefore must not be converted a second time on the way back.
    SupportOnly({kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatA4R4G4B4});
    const uint16_t converted[4] = {0x8000 | 31 << 10, 0x001F, 0x03E0, 0x8000};
    const uint32_t same[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    const int32_t a = Slots().AllocTexture(2, 2, TextureSlots::k1555, 1, false);
    const int32_t b = Slots().AllocTextureSlot(2, 2, TextureSlots::k8888, 700, 1, true);
    const int32_t movie = Slots().AllocTexture(16, 16, TextureSlots::kMovieDevice, 1, false);
    Slots().UploadTexturePixels(a, reinterpret_cast<const uint8_t*>(converted), 2, 2);
    Slots().UploadTexturePixels(b, reinterpret_cast<const uint8_t*>(same), 2, 2);
    GfxLockedRect frame;
    ASSERT_TRUE(Slots().LockTextureSlot(movie, &frame, nullptr));
    // Fills the first of the 16 rows, enough to tell a movie slot that kept its pixels from an
    // empty one.
    std::memset(frame.bits, 0x7F, 16 * 4);
    ASSERT_TRUE(Slots().UnlockTextureSlot(movie));
    const std::vector<uint32_t> before = Level<uint32_t>(a);

    NewDevice();
    // One creation for the first opening and one for the recreation.
    EXPECT_EQ(gfx.creations.Count(), 2);
    EXPECT_EQ(b, 700);
    EXPECT_EQ(Level<uint32_t>(a), before);
    EXPECT_EQ(Level<uint32_t>(b), std::vector<uint32_t>(same, same + 4));
    EXPECT_EQ(gfx.TexturePool(Slots().Slot(movie).texture), GfxPool::Default);
    EXPECT_EQ(Level<uint32_t>(movie), std::vector<uint32_t>(16 * 16, 0)) << "movie slots come back empty";

    NewDevice();
    EXPECT_EQ(Level<uint32_t>(b), std::vector<uint32_t>(same, same + 4)) << "read back again from the new device";
    Slots().FreeTextureSlot(a);
    NewDevice();
    EXPECT_EQ(Slots().Slot(a).state, TextureSlot::kFree);
    // Of the three slots only b and the movie are left; the freed one must not get a texture
    // again.
    EXPECT_EQ(gfx.LiveTextures(), 2);
}

TEST_F(TextureSlotsTest, ASlotNeverFilledComesBackEmptyAtItsAskedSize)
{
    // 8888 pixels are kept as A4R4G4B4 here; reading them back and uploading them as 8888 would read past
    // the copy. With reduced textures a read-back slot would also be halved twice.
    SupportOnly({kFormatA4R4G4B4, kFormatA1R5G5B5});
    settings.ReducedTextures = 1;
    const int32_t slot = Slots().AllocTexture(128, 128, TextureSlots::k8888, 4, false);
    EXPECT_EQ(Slots().Slot(slot).width, 64);
    NewDevice();
    // Twice, because an error that halves the size on each return would have reached 16 by now.
    NewDevice();
    const TextureSlot& s = Slots().Slot(slot);
    EXPECT_EQ(s.state, TextureSlot::kInUse);
    EXPECT_EQ(s.width, 64);
    // Four levels were asked for, and halving drops the largest.
    EXPECT_EQ(s.levels, 3);
    EXPECT_EQ(Level<uint16_t>(slot), std::vector<uint16_t>(64 * 64, 0));
}

TEST_F(TextureSlotsTest, AFailedLockWhileSavingSkipsOnlyThatSlot)
{
    const uint32_t first[1] = {0xAABBCCDD}, second[1] = {0x01020304};
    const int32_t a = Slots().AllocTexture(1, 1, TextureSlots::k8888, 1, false);
    const int32_t b = Slots().AllocTexture(1, 1, TextureSlots::k8888, 1, false);
    Slots().UploadTexturePixels(a, reinterpret_cast<const uint8_t*>(first), 1, 1);
    Slots().UploadTexturePixels(b, reinterpret_cast<const uint8_t*>(second), 1, 1);
    // The recording device counts locks, so the current count is the number of the next one.
    // Saving starts with the lower slot, which is a.
    gfx.failLockAt = gfx.locks; // the read-back of slot a
    NewDevice();
    EXPECT_TRUE(log.Has({"Can't Lock surface!!!"}));
    EXPECT_EQ(Level<uint32_t>(a), std::vector<uint32_t>{0}) << "back, but empty";
    EXPECT_EQ(Level<uint32_t>(b), std::vector<uint32_t>{0x01020304});
}

TEST_F(TextureSlotsTest, WithoutADeviceUploadsAreKeptAndBuiltWhenTheNextDeviceComes)
{
    const uint32_t pixels[4] = {1, 2, 3, 4};
    // Opens the device once, so that the slot table exists before the device is closed.
    Slots();
    // The PcDevice object stays, so later Slots() calls do not reopen it and the upload below
    // really happens without a device.
    Device().CloseDevice();
    const int32_t slot = Slots().AllocTexture(2, 2, TextureSlots::k8888, 1, false);
    ASSERT_NE(slot, 0);
    Slots().UploadTexturePixels(slot, reinterpret_cast<const uint8_t*>(pixels), 2, 2);
    // The pixels wait in the saved copy: 2 by 2 texels of four bytes.
    EXPECT_EQ(Slots().Saved(slot).pixels.Count(), 16);
    ASSERT_TRUE(Device().OpenDevice());
    EXPECT_EQ(Level<uint32_t>(slot), std::vector<uint32_t>(pixels, pixels + 4));
}

TEST_F(TextureSlotsTest, MovieSlotsRefusePixelsAndCopyRectangles)
{
    // Movies use a pair of slots: frames are written into the system memory one and copied to the
    // one that is shown.
    const int32_t system = Slots().AllocTexture(4, 4, TextureSlots::kMovieSystem, 1, false);
    const int32_t shown = Slots().AllocTexture(4, 4, TextureSlots::kMovieDevice, 1, false);
    GfxFormat format;
    int32_t w, h;
    ASSERT_TRUE(Slots().GetTextureSlotInfo(system, &format, &w, &h));
    EXPECT_EQ(format, kFormatX8R8G8B8);
    EXPECT_EQ(gfx.TexturePool(Slots().Slot(system).texture), GfxPool::SystemMemory);
    GfxLockedRect locked;
    const GfxRect rect{1, 1, 3, 3};
    // Locking a rectangle returns a pointer to its top left corner, so index 0 below is the texel
    // at column 1, row 1.
    ASSERT_TRUE(Slots().LockTextureSlot(system, &locked, &rect));
    reinterpret_cast<uint32_t*>(locked.bits)[0] = 0xFF123456;
    ASSERT_TRUE(Slots().UnlockTextureSlot(system));
    ASSERT_TRUE(Slots().CopyTextureSlot(system, shown, rect));
    // The copy lands at the same place in the target, row 1 of four texels plus column 1, and the
    // texel outside the rectangle stays 0.
    EXPECT_EQ(Level<uint32_t>(shown)[1 * 4 + 1], 0xFF123456u);
    EXPECT_EQ(Level<uint32_t>(shown)[0], 0u);
    const uint8_t pixels[64] = {};
    EXPECT_EXIT(Slots().UploadTexturePixels(shown, pixels, 4, 4), testing::ExitedWithCode(255),
                "Can't convert pixels for a BINK-texture!");
}

TEST_F(TextureSlotsTest, SurfaceSizesCountBlocksOrPixels)
{
    // Blocks are rounded up in both directions: 6 by 5 needs 2 by 2 blocks of 8 bytes, 32 in all.
    // The 565 case has no blocks and is 3 * 5 * 2 = 30.
    EXPECT_EQ(TextureSlots::SurfaceByteSize(Slots().KindInfo(TextureSlots::kDxt1).source, 6, 5), 2u * 2 * 8);
    EXPECT_EQ(TextureSlots::SurfaceByteSize(Slots().KindInfo(TextureSlots::kDxt5).source, 4, 4), 16u);
    EXPECT_EQ(TextureSlots::SurfaceByteSize(Slots().KindInfo(TextureSlots::k565).source, 3, 5), 30u);
}

// A raw image header of the given type and size, the pixels right after it.
std::vector<uint8_t> RawImage(uint32_t type, int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    constexpr uint32_t kRawHeaderSize = vyk::TextureFile::kRawHeaderSize;
    std::vector<uint8_t> file(kRawHeaderSize + pixels.size(), 0);
    const auto put32 = [&](int32_t at, uint32_t v) { std::memcpy(&file[size_t(at)], &v, 4); };
    // The size fields are 16 bits wide, so width and height have to stay below 32768.
    const auto put16 = [&](int32_t at, int32_t v) {
        const int16_t s = int16_t(v);
        std::memcpy(&file[size_t(at)], &s, 2);
    };
    put32(0, vyk::TextureFile::kRawMagic);
    put32(4, kRawHeaderSize);
    put32(12, type);
    put16(20, width);
    put16(24, height);
    // With no pixels the index kRawHeaderSize would lie one past the end of the vector.
    if (!pixels.empty())
        std::memcpy(&file[kRawHeaderSize], pixels.data(), pixels.size());
    return file;
}

TEST_F(TextureSlotsTest, TiledImagesCoverThePictureWithZeroOutside)
{
    // Type 0 has two bytes to a pixel.
    std::vector<uint8_t> pixels(size_t(700) * 300 * 2);
    for (size_t i = 0; i < pixels.size(); i += 2)
        pixels[i] = pixels[i + 1] = 0xFF; // every texel opaque white
    const std::vector<uint8_t> file = RawImage(0, 700, 300, pixels);
    TiledImage* image = TiledImageFromRaw(Slots(), file.data(), int32_t(file.size()), "menu/back.raw");
    ASSERT_NE(image, nullptr);
    // 700 pixels need 3 tiles of 256 and 300 need 2. The last column covers 700 - 512 = 188 texels
    // and the last row 300 - 256 = 44, which the texture coordinates and the corner tile below
    // rely on.
    EXPECT_EQ(image->across, 3);
    EXPECT_EQ(image->down, 2);
    EXPECT_FLOAT_EQ(image->vertices[0][2][0].u, 0.0f);
    EXPECT_FLOAT_EQ(image->vertices[0][2][1].u, 188.0f / 256.0f);
    EXPECT_FLOAT_EQ(image->vertices[1][0][3].v, 44.0f / 256.0f);
    EXPECT_FLOAT_EQ(image->vertices[0][0][3].v, 1.0f);
    int32_t w, h;
    GetTiledImageSize(image, &w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 300);
    // The bottom right tile is partly covered in both directions, so it shows both borders: column
    // 187 and row 43 are the last inside the picture.
    const std::vector<uint16_t> corner = Level<uint16_t>(image->slots[1][2]);
    EXPECT_EQ(corner[0], 0xFFFF);
    EXPECT_EQ(corner[187], 0xFFFF);
    EXPECT_EQ(corner[188], 0) << "right of the picture";
    EXPECT_EQ(corner[43 * 256], 0xFFFF);
    EXPECT_EQ(corner[44 * 256], 0) << "below the picture";
    // The slot number is taken out first, since the image must not be read once it has been freed.
    const int32_t tile = image->slots[0][0];
    FreeTiledImage(Slots(), image);
    EXPECT_EQ(Slots().Slot(tile).state, TextureSlot::kFree);
}

TEST_F(TextureSlotsTest, TiledImagesDrawOneQuadPerTileScaledToTheirCoveredPart)
{
    TiledImage* image = MakeTiledImage(Slots(), 700, 300, TextureSlots::k1555, "menu/back");
    ASSERT_NE(image, nullptr);
    struct Quad {
        TiledVertex corners[4];
        int32_t slot;
    };
    std::vector<Quad> quads;
    // The lambda captures nothing and reaches the vector through the context pointer handed to
    // DrawTiledImage.
    const ScreenQuadSink sink = [](void* context, const TiledVertex quad[4], int32_t slot) {
        static_cast<std::vector<Quad>*>(context)->push_back({{quad[0], quad[1], quad[2], quad[3]}, slot});
    };
    // The whole screen: the picture's 700 pixels across span 2 units, so a full tile is 2 * 256 / 700 wide.
    ASSERT_TRUE(DrawTiledImage(image, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 10, 20, 30, 255, sink, &quads));
    ASSERT_EQ(quads.size(), 6u);
    const float tileWidth = 2.0f * 256.0f / 700.0f, tileHeight = 2.0f * 256.0f / 300.0f;
    // Quads arrive row by row, so the sixth is the second row's third tile.
    EXPECT_EQ(quads[0].slot, image->slots[0][0]);
    EXPECT_EQ(quads[5].slot, image->slots[1][2]);
    EXPECT_FLOAT_EQ(quads[0].corners[0].x, -1.0f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].y, -1.0f);
    EXPECT_FLOAT_EQ(quads[0].corners[3].x, -1.0f + tileWidth);
    EXPECT_FLOAT_EQ(quads[0].corners[3].y, -1.0f + tileHeight);
    // Two full tiles and the 188 covered texels add up to 2 * 700 / 700 = 2 units from -1; drawing
    // the last tile at full width would overshoot the edge.
    EXPECT_FLOAT_EQ(quads[5].corners[3].x, 1.0f) << "the last column ends at the right edge";
    EXPECT_FLOAT_EQ(quads[5].corners[3].y, 1.0f) << "the last row ends at the bottom edge";
    EXPECT_FLOAT_EQ(quads[5].corners[3].u, 188.0f / 256.0f);
    // The arguments 10, 20, 30 and 255 are red, green, blue and alpha, packed with alpha in the
    // top byte.
    EXPECT_EQ(quads[2].corners[1].color, 0xFF0A141Eu);
    EXPECT_FLOAT_EQ(quads[2].corners[1].z, 0.5f);

    // A copy with its identifier cleared, which is how the drawing code recognises a tiled image.
    // It names the same slots, so only the original is freed.
    TiledImage other = *image;
    other.identifier = 0;
    LogCapture refusals;
    EXPECT_FALSE(DrawTiledImage(&other, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0, 0, 0, 255, sink, &quads));
    EXPECT_TRUE(refusals.Has({"not a tiled image"}));
    FreeTiledImage(Slots(), image);
}

TEST_F(TextureSlotsTest, TiledImagesBeyondTheTileTableOrDamagedAreRefusedNamingTheFile)
{
    // Each file breaks one rule. The short one needs 16 * 16 * 4 = 1024 bytes and has 100, while
    // the palette one has its full 1024, so it is the type that gets it refused.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {"wide.raw", RawImage(0, 9 * 256, 10, std::vector<uint8_t>(size_t(9 * 256) * 10 * 2)), "9 by 1 tiles"},
        {"tall.raw", RawImage(3, 10, 4 * 256, std::vector<uint8_t>(size_t(10) * 4 * 256 * 4)), "1 by 4 tiles"},
        {"short.raw", RawImage(3, 16, 16, std::vector<uint8_t>(100)), "damaged"},
        {"palette.raw", RawImage(4, 16, 16, std::vector<uint8_t>(1024)), "type 4"},
        {"header.raw", std::vector<uint8_t>(40, 0), "not a raw image"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TiledImageFromRaw(Slots(), c.file.data(), int32_t(c.file.size()), c.name), nullptr) << c.name;
        EXPECT_TRUE(log.Has({c.name, c.message})) << c.name;
    }
    // A refusal must not leave behind slots it had already filled.
    EXPECT_EQ(gfx.LiveTextures(), 0);
}

} // namespace
