/*
 * Checks how PixmapImpl turns an image description into a device texture. A helper builds a DDS
 * file or a plain image in memory, the PixmapImpl constructor asks a recording PixmapTextures for
 * a slot and uploads texels to it, and the destructor frees the slot. The tests compare the
 * recorded allocation, bytes and frees with the source image. The description is used as a
 * temporary in most tests, so the allocation and upload they check have to happen within the
 * constructor.
 */
#include "vykRender/pc/PixmapImpl.h"

#include "tests/support/LogCapture.h"
#include "vykRender/tests/texture/TextureFixture.h"
#include "vykRender/texture/ImageDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using texturetest::Bytes;
using texturetest::Dds;
using texturetest::Put32;
using texturetest::DescribeWholeDds;
using vyk::ImageDescription;
using vyk::PixmapImpl;

namespace {

// Texture slots that keep what they were asked: allocations, the uploaded bytes, frees.
class RecordingTextures : public vyk::PixmapTextures {
public:
    struct Allocation {
        int32_t width, height, format, levels, bank;
    };
    int32_t AllocTextureSlot(int32_t width, int32_t height, int32_t format, int32_t levels, int32_t bank) override
    {
        allocations.push_back({width, height, format, levels, bank});
        // Keys count from 1, so a real slot is never 0, the key a pixmap without a texture
        // answers. Bank 1 adds 2048: the first allocation gives 1 in bank 0 and 2049 in bank 1.
        return int32_t(allocations.size()) + (bank == 1 ? 2048 : 0);
    }
    void UploadTexturePixels(int32_t key, const uint8_t* pixels, size_t bytes, int32_t width,
                             int32_t height) override
    {
        uploadKey = key;
        // The bytes are copied because the caller's buffer need not outlive the call. Each upload
        // replaces the one before, so a test with several pixmaps must check the texels before it
        // makes the next.
        uploaded.assign(pixels, pixels + bytes);
        uploadWidth = width;
        uploadHeight = height;
    }
    void FreeTextureSlot(int32_t key) override { freed.push_back(key); }
    bool ReducedTextures() const override { return reduced; }

    uint32_t Texel(size_t i) const
    {
        // Reads four bytes as one little-endian number: the bytes 10 20 30 ff give 0xff302010. The
        // copy avoids reading a byte buffer through a uint32_t pointer.
        uint32_t value;
        std::memcpy(&value, uploaded.data() + i * 4, 4);
        return value;
    }

    std::vector<Allocation> allocations;
    std::vector<uint8_t> uploaded;
    std::vector<int32_t> freed;
    int32_t uploadKey = 0, uploadWidth = 0, uploadHeight = 0;
    bool reduced = false;
};

using Image = std::unique_ptr<ImageDescription>;

// The file is taken by non-const reference because a pixmap may write a corrected mip count back
// into its bytes. The buffer must therefore live as long as the image is used.
Image DdsImage(Bytes& file)
{
    Image image(new ImageDescription);
    DescribeWholeDds(*image, file);
    return image;
}

// A DDS of 24-bit RGB pixels without alpha.
Bytes Rgb24Dds(uint32_t width, uint32_t height)
{
    // The empty code gives a 32-bit RGBA header, which is then changed. In the DDS header, offset
    // 80 holds the pixel format flags, where 0x40 means RGB with no alpha, and offset 88 holds the
    // bits per pixel.
    Bytes file = Dds(width, height, 1, "", width * height * 3);
    Put32(file, 80, 0x40);
    Put32(file, 88, 24);
    return file;
}

// Only the pointers are stored, so the caller's pixel and palette arrays must outlive the image. A
// palette is described as having 32-bit entries; without one the entry size is 0.
Image Plain(uint8_t depth, uint16_t width, uint16_t height, const uint8_t* pixels, const uint8_t* palette = nullptr,
            uint16_t entries = 0)
{
    Image image(new ImageDescription);
    image->bitsPerPixel = depth;
    image->width = width;
    image->height = height;
    image->pixels = pixels;
    image->palette = palette;
    image->paletteEntries = entries;
    image->paletteEntryBits = palette ? 32 : 0;
    return image;
}

TEST(PixmapImplTest, DdsFormatsGiveTheirDeviceFormatAndFlags)
{
    // Each file is 4 by 4 texels, a single compressed block: 8 bytes for DXT1, 16 for the other
    // DXT formats, and 16 texels of 4 bytes, 64, for RGBA. Blending and depth writing are separate
    // answers: DXT3 gives both, while DXT2 and DXT4 do not blend.
    const struct {
        const char* fourCC;
        int32_t format;
        bool translucent, depthWriting;
        size_t levelBytes;
    } rows[] = {
        {"DXT1", 5, false, true, 8}, {"DXT2", 6, false, true, 16}, {"DXT3", 7, true, true, 16},
        {"DXT4", 8, false, true, 16}, {"DXT5", 9, true, false, 16}, {"", 3, true, false, 64},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(*row.fourCC ? row.fourCC : "RGBA");
        Bytes file = Dds(4, 4, 1, row.fourCC, row.levelBytes);
        RecordingTextures textures;
        {
            PixmapImpl pixmap(textures, *DdsImage(file), "t");
            ASSERT_EQ(textures.allocations.size(), 1u);
            EXPECT_EQ(textures.allocations[0].format, row.format);
            EXPECT_EQ(textures.allocations[0].bank, 0);
            EXPECT_EQ(pixmap.TextureKey(), 1);
            EXPECT_EQ(pixmap.IsTranslucent(), row.translucent);
            EXPECT_EQ(pixmap.WritesDepth(), row.depthWriting);
            // Everything after the 128-byte header is uploaded unchanged.
            EXPECT_EQ(textures.uploaded, Bytes(file.begin() + 128, file.end()));
        }
        // The inner block has ended the pixmap by now, and its one slot must have been freed
        // exactly once.
        EXPECT_EQ(textures.freed, std::vector<int32_t>{1});
    }
}

TEST(PixmapImplTest, DdsRgbIsWidenedToOpaque32BitAndWritesDepth)
{
    Bytes file = Rgb24Dds(2, 1);
    const uint8_t texels[6] = {0x10, 0x20, 0x30, 0x01, 0x02, 0x03};
    std::memcpy(file.data() + 128, texels, 6);
    RecordingTextures textures;
    PixmapImpl pixmap(textures, *DdsImage(file));
    ASSERT_EQ(textures.allocations.size(), 1u);
    EXPECT_EQ(textures.allocations[0].format, 3);
    EXPECT_FALSE(pixmap.IsTranslucent());
    EXPECT_TRUE(pixmap.WritesDepth());
    ASSERT_EQ(textures.uploaded.size(), 8u);
    // The source bytes keep their order and 0xff is added as the fourth, so 10 20 30 becomes 10 20
    // 30 ff in memory.
    EXPECT_EQ(textures.Texel(0), 0xff302010u);
    EXPECT_EQ(textures.Texel(1), 0xff030201u);
}

TEST(PixmapImplTest, DdsMipCountZeroIsOneWrittenBackAndLevelsAreOneFewerThanTheFile)
{
    Bytes file = Dds(16, 16, 0, "DXT1", 128);
    RecordingTextures textures;
    PixmapImpl single(textures, *DdsImage(file));
    // Offset 28 of the DDS header is the mip count. The zero given above is now 1 in the file's
    // own bytes, and the slot is asked for 1 - 1 = 0 levels; the chain of four below asks for 3.
    EXPECT_EQ(file[28], 1);
    EXPECT_EQ(textures.allocations.at(0).levels, 0);

    // 16 by 16 DXT1 in four levels: 128 + 32 + 8 + 8 bytes.
    Bytes chain = Dds(16, 16, 4, "DXT1", 176);
    PixmapImpl mipped(textures, *DdsImage(chain));
    EXPECT_EQ(textures.allocations.at(1).levels, 3);
    EXPECT_EQ(textures.uploaded.size(), 176u);
}

TEST(PixmapImplTest, DamagedOrUnknownDdsGivesNoTextureAndAMessageNamingIt)
{
    // 0x1 is the flag for alpha alone, with neither the four-character code flag nor the RGB flag,
    // so nothing says how to read the pixels.
    const auto withFlags = [](uint32_t flags) {
        Bytes file = Dds(4, 4, 1, "DXT1", 8);
        Put32(file, 80, flags);
        return file;
    };
    const auto rgbBits = [](uint32_t bits) {
        Bytes file = Rgb24Dds(4, 4);
        Put32(file, 88, bits);
        return file;
    };
    // Each case breaks one rule, some by the smallest step. The four-level chain needs 176 bytes
    // and has 175; 8 by 8 DXT5 is four blocks of 16 bytes, 64, and has 63. A 4 by 4 image has only
    // three levels (4, 2, 1), so a count of four is refused although its 64 bytes would be plenty.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"short data", Dds(16, 16, 4, "DXT1", 175)},
        {"short level", Dds(8, 8, 1, "DXT5", 63)},
        {"header only", Bytes(Dds(4, 4, 1, "DXT1", 0))},
        {"cut header", Bytes(100, 0)},
        {"unknown fourcc", Dds(4, 4, 1, "ATI2", 16)},
        {"neither flag", withFlags(0x1)},
        {"too many levels", Dds(4, 4, 4, "DXT1", 64)},
        {"zero side", Dds(0, 4, 1, "DXT1", 64)},
        {"rgb of 16 bits", rgbBits(16)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The table is const and DdsImage needs a file it may write to, hence the copy.
        Bytes file = test.file;
        LogCapture log;
        RecordingTextures textures;
        {
            PixmapImpl pixmap(textures, *DdsImage(file), "broken.dds");
            EXPECT_EQ(pixmap.TextureKey(), 0);
            EXPECT_TRUE(textures.allocations.empty());
            EXPECT_TRUE(log.Has({"broken.dds"})) << log.All();
        }
        // A pixmap that never got a slot must not free key 0 when it is destroyed.
        EXPECT_TRUE(textures.freed.empty());
    }
}

TEST(PixmapImplTest, PlainImagesBecomeOpaqueOr32BitTexturesThatNeitherBlendNorWriteDepth)
{
    const uint8_t rgb[3] = {0x10, 0x20, 0x30};
    const uint8_t argb[4] = {1, 2, 3, 0x80};
    RecordingTextures textures;
    PixmapImpl wide(textures, *Plain(24, 1, 1, rgb));
    EXPECT_EQ(textures.Texel(0), 0xff302010u);
    PixmapImpl as(textures, *Plain(32, 1, 1, argb));
    // A 32-bit image keeps its own alpha, here 0x80, and still answers that it does not blend. The
    // same RGBA texels from a DDS file would.
    EXPECT_EQ(textures.Texel(0), 0x80030201u);
    for (const PixmapImpl* pixmap : {&wide, &as}) {
        EXPECT_FALSE(pixmap->IsTranslucent());
        EXPECT_FALSE(pixmap->WritesDepth());
    }
    for (const auto& allocation : textures.allocations) {
        EXPECT_EQ(allocation.format, 3);
        EXPECT_EQ(allocation.bank, 0);
    }
}

// Widening takes four texels at a time and the rest one by one: every texel of a row of seven keeps its
// own bytes, made opaque.
TEST(PixmapImplTest, EveryTexelOfAWideRowIsWidenedInPlace)
{
    uint8_t rgb[7 * 3];
    // Gives 21 different values, 0x00, 0x11 up to 0xee and then 0x01, 0x12 up to 0x56, so a byte
    // taken from the wrong place shows up. Seven texels make one group of four and a rest of
    // three.
    for (uint8_t i = 0; i < sizeof rgb; ++i)
        rgb[i] = uint8_t(0x11 * (i % 15) + i / 15);
    RecordingTextures textures;
    PixmapImpl wide(textures, *Plain(24, 7, 1, rgb));
    ASSERT_EQ(textures.uploaded.size(), 7u * 4);
    for (int32_t i = 0; i < 7; ++i) {
        const uint32_t expected = 0xff000000u | uint32_t(rgb[3 * i + 2]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 |
                                  rgb[3 * i];
        EXPECT_EQ(textures.Texel(i), expected) << i;
    }
}

TEST(PixmapImplTest, FourBitPaletteIndicesBecomeGreyOfTheInvertedAlphaInTheSecondBank)
{
    // Palette alphas 0, 255 and 0x40; three columns in one row, the first two in the low then high
    // nibble of byte 0, the third in the low nibble of byte 1.
    const uint8_t palette[12] = {9, 9, 9, 0, 9, 9, 9, 255, 9, 9, 9, 0x40};
    const uint8_t pixels[2] = {0x10, 0x02};
    RecordingTextures textures;
    PixmapImpl pixmap(textures, *Plain(4, 3, 1, pixels, palette, 3));
    ASSERT_EQ(textures.allocations.size(), 1u);
    EXPECT_EQ(textures.allocations[0].levels, 1);
    EXPECT_EQ(textures.allocations[0].bank, 1);
    EXPECT_EQ(pixmap.TextureKey(), 2049);
    // Each colour byte is 255 minus the palette alpha: 0 gives 0xff, 255 gives 0 and 0x40 gives
    // 255 - 64 = 191, which is 0xbf. The texel's own alpha is full, and the palette's colour bytes
    // of 9 appear nowhere.
    EXPECT_EQ(textures.Texel(0), 0xffffffffu);
    EXPECT_EQ(textures.Texel(1), 0xff000000u);
    EXPECT_EQ(textures.Texel(2), 0xffbfbfbfu);
    EXPECT_FALSE(pixmap.IsTranslucent());
    EXPECT_FALSE(pixmap.WritesDepth());
}

TEST(PixmapImplTest, ReducedTexturesSampleFourBitSidesDownTo256WithinTheRow)
{
    // Each texel's palette index is its column modulo 2, so a sample's grey tells its column's parity.
    const uint8_t palette[8] = {0, 0, 0, 0, 0, 0, 0, 255};
    // 512 is an exact halving: the sampled columns are 0, 2, 4 and so on, all white. 300 steps
    // unevenly: texel 5 reads column 5 and texel 6 reads column 7, so a fixed step of one or two
    // would fail.
    for (const int32_t width : {512, 300}) {
        SCOPED_TRACE(width);
        // Two rows at two pixels a byte. 0x10 puts index 0 in the low nibble, the even column, and
        // index 1 in the high nibble, the odd one.
        std::vector<uint8_t> pixels(size_t(width) * 2 / 2, 0x10);
        RecordingTextures textures;
        textures.reduced = true;
        PixmapImpl pixmap(textures, *Plain(4, uint16_t(width), 2, pixels.data(), palette, 2));
        ASSERT_EQ(textures.allocations.size(), 1u);
        EXPECT_EQ(textures.allocations[0].width, 256);
        EXPECT_EQ(textures.allocations[0].height, 2);
        ASSERT_EQ(textures.uploaded.size(), 256u * 2 * 4);
        for (int32_t x = 0; x < 256; ++x) {
            // The integer division rounds down, so the last sample, 255 * 300 / 256 = 298, stays
            // inside the row. Only the first of the two rows is compared.
            const int32_t column = x * width / 256;
            ASSERT_EQ(textures.Texel(size_t(x)), column % 2 ? 0xff000000u : 0xffffffffu) << x;
        }
    }
    // Without the reduced setting the same kind of image keeps its full 512 columns.
    RecordingTextures full;
    std::vector<uint8_t> pixels(256, 0);
    PixmapImpl unreduced(full, *Plain(4, 512, 1, pixels.data(), palette, 2));
    EXPECT_EQ(full.allocations.at(0).width, 512);
}

} // namespace
