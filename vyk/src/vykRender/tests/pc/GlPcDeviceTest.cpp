// The graphics device over the machine's OpenGL (headless: Mesa's software rasteriser in CI): made from
// the settings, a texture of every kind uploaded and read back as the device holds it, and every slot back
// after a new device.

#include "platform/gfx/GlGfxDevice.h"
#include "tests/support/RecordingGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/tests/DeviceTestSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace vyk;

namespace {

// Level 0 of a slot as the device holds it.
std::vector<uint8_t> ReadSlot(GfxDevice& gfx, const TextureSlots& slots, int32_t slot)
{
    const TextureSlot& s = slots.Slot(slot);
    const PixelFormatDesc& d = slots.KindInfo(s.kind).destination;
    GfxLockedRect locked;
    // An empty vector stands for a slot without a texture or a failed lock. Two empty vectors
    // compare equal, so a caller that compares two devices must rule out emptiness separately.
    if (!s.texture || !gfx.LockTexture(s.texture, 0, nullptr, true, &locked))
        return {};
    // The size comes from the destination format, since the device may hold a kind in another
    // format than its source. The copy is one block, so it relies on the locked rows being packed
    // without gaps.
    std::vector<uint8_t> bytes(TextureSlots::SurfaceByteSize(d, s.width, s.height));
    std::memcpy(bytes.data(), locked.bits, bytes.size());
    gfx.UnlockTexture(s.texture, 0);
    return bytes;
}

struct KindCase {
    int32_t kind;
    int32_t bytes; // of the source, for 8 by 8 texels
};

// 64 texels at 2 bytes make 128 and at 4 bytes 256. The block formats have four 4 by 4 blocks
// here: 8 bytes each for DXT1 makes 32, 16 bytes each for the others makes 64.
const KindCase kKinds[] = {
    {TextureSlots::k1555, 128}, {TextureSlots::k565, 128}, {TextureSlots::k4444, 128}, {TextureSlots::k8888, 256},
    {TextureSlots::kDxt1, 32},  {TextureSlots::kDxt2, 64}, {TextureSlots::kDxt3, 64},  {TextureSlots::kDxt4, 64},
    {TextureSlots::kDxt5, 64},
};

TEST(GlPcDeviceTest, TexturesOfEveryKindMatchTheRecordingDevicesAndComeBackAfterANewDevice)
{
    GlGfxDevice gl(nullptr);
    if (!gl.Usable())
        GTEST_SKIP() << "no OpenGL 3.3 context can be made on this machine: " << gl.LastError();
    for (int32_t disableBlocks : {0, 1}) {
        PcSettings glSettings = DeviceTestSettings(320, 240, false);
        PcSettings recordedSettings = glSettings;
        glSettings.DisableHWDXTC = recordedSettings.DisableHWDXTC = disableBlocks;
        PcDevice device(gl, glSettings);
        ASSERT_EQ(device.EnumerateAdapters(), gl.AdapterCount());
        ASSERT_TRUE(device.OpenDevice()) << gl.LastError();
        EXPECT_TRUE(device.Flags().DeviceOpen);
        std::vector<uint32_t> frame(320 * 240);
        ASSERT_TRUE(gl.ReadBackBuffer(0, 0, 320, 240, frame.data()));
        EXPECT_EQ(frame[0] & 0xFFFFFF, 0u) << "a new device shows a black frame";

        // The same uploads on a recording device with the GL device's formats give the expected bytes.
        RecordingGfxDevice recording;
        // The default list is emptied first so that both devices choose among the same formats.
        // With a format the GL device lacks, the recording device could pick another destination
        // and the bytes would differ for that reason alone.
        recording.textureFormats.Clear();
        for (GfxFormat f : {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5, kFormatX1R5G5B5, kFormatA1R5G5B5,
                            kFormatA4R4G4B4, kFormatDxt1, kFormatDxt2, kFormatDxt3, kFormatDxt4, kFormatDxt5})
            if (gl.IsTextureFormatSupported(0, GfxDeviceType::Hardware, kFormatX8R8G8B8, f))
                recording.textureFormats.Add(f);
        PcDevice expected(recording, recordedSettings);
        ASSERT_TRUE(expected.OpenDevice());

        // The seed is fixed for each round, 11 and then 12, so a failing kind fails again with the
        // same pixels.
        std::mt19937 random(uint32_t(11 + disableBlocks));
        std::vector<int32_t> slots;
        for (const KindCase& k : kKinds) {
            std::vector<uint8_t> pixels(size_t(k.bytes));
            for (uint8_t& b : pixels)
                b = uint8_t(random());
            const int32_t slot = device.Textures().AllocTexture(8, 8, k.kind, 1, false);
            const int32_t same = expected.Textures().AllocTexture(8, 8, k.kind, 1, false);
            // Equal numbers on both devices let the one list of slots address either device after
            // the new device is made.
            ASSERT_EQ(slot, same);
            device.Textures().UploadTexturePixels(slot, pixels.data(), 8, 8);
            expected.Textures().UploadTexturePixels(same, pixels.data(), 8, 8);
            EXPECT_EQ(device.Textures().KindInfo(k.kind).destination.format,
                      expected.Textures().KindInfo(k.kind).destination.format);
            EXPECT_EQ(ReadSlot(gl, device.Textures(), slot), ReadSlot(recording, expected.Textures(), same))
                << "kind " << k.kind << (disableBlocks ? ", decoded in software" : "");
            slots.push_back(slot);
        }

        // The source pixels went out of scope with each pass of the loop, so the contents must
        // come back without another upload from the caller.
        ASSERT_TRUE(device.RecreateDevice());
        ASSERT_TRUE(expected.RecreateDevice());
        for (size_t i = 0; i < slots.size(); ++i) {
            const std::vector<uint8_t> back = ReadSlot(gl, device.Textures(), slots[i]);
            // Checked before the comparison, because a texture lost on both devices would read
            // back as two equal empty vectors.
            EXPECT_FALSE(back.empty()) << "kind " << kKinds[i].kind;
            EXPECT_EQ(back, ReadSlot(recording, expected.Textures(), slots[i])) << "kind " << kKinds[i].kind;
        }
    }
}

} // namespace
