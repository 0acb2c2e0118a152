/*
 * Checks the DXT decoder against palettes worked out by hand, against its own scalar path and
 * against libsquish. Small blocks are assembled byte by byte, decoded into a buffer prefilled with
 * a marker, and read back pixel by pixel. The hand-made cases fix the rounding of each format; the
 * scalar path then serves as the reference for the SSE2 and AVX2 paths on random and systematic
 * blocks. DecodeDxt1Block, which writes 16-bit pixels at a stride of its own, is tested
 * separately.
 */
#include "vykRender/texture/DxtDecoder.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace vyk;

namespace {

std::vector<uint8_t> Decode(const std::vector<uint8_t>& blocks, int32_t width, int32_t height, GfxFormat format,
                            int32_t kind, DxtPath path = DxtPath::Scalar)
{
    // Bytes the decoder leaves alone keep the value 0xCD, which the tests for unsupported input
    // rely on.
    std::vector<uint8_t> pixels(size_t(width) * height * GfxBytesPerPixel(format), 0xCD);
    DxtDecodeWith(path, blocks.data(), width, height, format, pixels.data(), kind);
    return pixels;
}

// Widens 16-bit pixels to 32 bits, so one table of expected values serves both pixel sizes. The
// index counts pixels, not bytes, and memcpy reads them without any demand on alignment.
uint32_t PixelAt(const std::vector<uint8_t>& pixels, GfxFormat format, int32_t index)
{
    if (GfxBytesPerPixel(format) == 4) {
        uint32_t value;
        std::memcpy(&value, &pixels[size_t(index) * 4], 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, &pixels[size_t(index) * 2], 2);
    return value;
}

// A colour block: colour 0, colour 1 and every texel's 2-bit index.
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    // Both colours and the index word are stored low byte first, whatever the byte order of the
    // machine.
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
            uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

// Texels 0 to 3 take palette entries 0 to 3.
constexpr uint32_t kEntries0123 = 0 | 1 << 2 | 2 << 4 | 3 << 6;

struct PaletteCase {
    const char* name;
    uint16_t c0, c1;
    GfxFormat format;
    // Entry n is the pixel expected at texel n, because the indices used with this table give
    // texels 0 to 3 the palette entries 0 to 3.
    uint32_t expected[4];
};

const PaletteCase kPaletteCases[] = {
    // Equal colours are the three-colour mode: the third is their average, the fourth transparent black.
    {"equal colours, A8R8G8B8", 0xF800, 0xF800, kFormatA8R8G8B8, {0xFFF80000, 0xFFF80000, 0xFFF80000, 0}},
    {"three colours, A1R5G5B5", 0x0000, 0xFFFF, kFormatA1R5G5B5, {0x8000, 0xFFFF, 0x8000 | 15 << 10 | 15 << 5 | 15, 0}},
    {"three colours, A4R4G4B4", 0x001F, 0xF800, kFormatA4R4G4B4, {0xF00F, 0xFF00, 0xF707, 0}},
    {"three colours, R5G6B5", 0x07E0, 0xF81F, kFormatR5G6B5, {0x07E0, 0xF81F, 15 << 11 | 31 << 5 | 15, 0}},
    // Red of A8R8G8B8 divides exactly: (2 * 248 + 1) / 3 = 165, (248 + 1) / 3 = 83.
    {"pure red to black, A8R8G8B8", 0xF800, 0x0000, kFormatA8R8G8B8, {0xFFF80000, 0xFF000000, 0xFFA50000, 0xFF530000}},
    // Green and blue take the product rule: (2 * 252 + 1) * 21845 >> 16 = 168, one below 505 / 3.
    {"green and blue, A8R8G8B8", 0x07FF, 0x0000, kFormatA8R8G8B8, {0xFF00FCF8, 0xFF000000, 0xFF00A8A5, 0xFF005452}},
    // (126 + 0 + 1) * 21845 >> 16 = 42 and (63 + 1) * 21845 >> 16 = 21.
    {"green 63 to 0, R5G6B5", 0x07E0, 0x0000, kFormatR5G6B5, {0x07E0, 0x0000, 42 << 5, 21 << 5}},
    // A sum that is a multiple of 3 rounds one below: 63 * 21845 >> 16 = 20.
    {"white to black, A1R5G5B5", 0xFFFF, 0x0000, kFormatA1R5G5B5,
     {0xFFFF, 0x8000, 0x8000 | 20 << 10 | 20 << 5 | 20, 0x8000 | 10 << 10 | 10 << 5 | 10}},
    {"white to black, A4R4G4B4", 0xFFFF, 0x0000, kFormatA4R4G4B4, {0xFFFF, 0xF000, 0xFAAA, 0xF555}},
};

TEST(DxtDecoderTest, Dxt1PalettesFollowTheModeAndTheRoundingOfEachFormat)
{
    for (const PaletteCase& c : kPaletteCases) {
        for (DxtPath path : {DxtPath::Scalar, DxtPath::Sse2, DxtPath::Avx2}) {
            // The first row of the decoded block is the palette itself; the other twelve texels
            // all take entry 0 and are not examined.
            const std::vector<uint8_t> pixels = Decode(ColourBlock(c.c0, c.c1, kEntries0123), 4, 4, c.format, 1, path);
            for (int entry = 0; entry < 4; ++entry)
                EXPECT_EQ(PixelAt(pixels, c.format, entry), c.expected[entry])
                    << c.name << ", entry " << entry << ", path " << int(path);
        }
    }
}

TEST(DxtDecoderTest, TexelsTakeTheirIndexFromTheLowBitsUpRowByRow)
{
    // Texel (x, y) has index (x + y) & 3.
    uint32_t indices = 0;
    // Texel t sits at column t % 4 and row t / 4, with its index at bits 2t. Texel 5, for
    // instance, is (1, 1), gets index 2 and stores it at bit 10.
    for (int t = 0; t < 16; ++t)
        indices |= uint32_t(((t % 4) + (t / 4)) & 3) << (2 * t);
    const std::vector<uint8_t> pixels = Decode(ColourBlock(0xFFFF, 0x0000, indices), 4, 4, kFormatR5G6B5, 1);
    // Decoding the same colours with known indices supplies the expected pixels, so this test
    // depends on the order of the texels and not on how the palette is rounded.
    const std::vector<uint8_t> palette = Decode(ColourBlock(0xFFFF, 0x0000, kEntries0123), 4, 4, kFormatR5G6B5, 1);
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(PixelAt(pixels, kFormatR5G6B5, t), PixelAt(palette, kFormatR5G6B5, ((t % 4) + (t / 4)) & 3)) << t;
}

TEST(DxtDecoderTest, ColourBlocksOfTheAlphaKindsHaveFourColoursAndNoAlphaOfTheirOwn)
{
    // Colour 0 below colour 1 would be three-colour DXT1; in DXT3 it still interpolates.
    std::vector<uint8_t> block(8, 0);
    const std::vector<uint8_t> colours = ColourBlock(0x0000, 0xF800, kEntries0123);
    block.insert(block.end(), colours.begin(), colours.end());
    const std::vector<uint8_t> pixels = Decode(block, 4, 4, kFormatA8R8G8B8, 3);
    // Entry 2 is (2 * 0 + 248 + 1) / 3 = 83 = 0x53 and entry 3 is (0 + 2 * 248 + 1) / 3 = 165 =
    // 0xA5. The top byte is 0 because the explicit alpha block is all zeros; three-colour mode
    // would have made entry 3 black.
    EXPECT_EQ(PixelAt(pixels, kFormatA8R8G8B8, 2), 0x00530000u);
    EXPECT_EQ(PixelAt(pixels, kFormatA8R8G8B8, 3), 0x00A50000u);
}

struct AlphaCase {
    const char* name;
    int32_t kind;
    // Bytes not listed in a case are zero, so the texels they cover have alpha 0 or index 0.
    uint8_t alphaBlock[8];
    int32_t texel;
    GfxFormat format;
    // The complete expected pixel, since the colours are black. Index 2 between 255 and 0 gives (6
    // * 255 + 3) / 7 = 219 = 0xDB: the whole byte in A8R8G8B8, 0xD in A4R4G4B4 and a set bit in
    // A1R5G5B5.
    uint32_t expectedAlphaBits;
};

// Explicit alphas: texel t's nibble at bits 4t. Interpolated: alpha 0, alpha 1, then 3-bit indices; the
// alpha blocks below give texel 0 index 6 and texel 1 index 7 (bits 0-5 0b111110), texel 2 index 2 (bits 6-8 0b010).
const AlphaCase kAlphaCases[] = {
    {"explicit 15 is 240", 3, {0x0F}, 0, kFormatA8R8G8B8, 0xF0000000},
    {"explicit 7 clears the bit", 3, {0x07}, 0, kFormatA1R5G5B5, 0},
    {"explicit 8 sets the bit", 3, {0x08}, 0, kFormatA1R5G5B5, 0x8000},
    {"explicit nibble", 3, {0x90}, 1, kFormatA4R4G4B4, 0x9000},
    {"explicit as DXT2", 2, {0x0F}, 0, kFormatA8R8G8B8, 0xF0000000},
    {"six values: index 6 is 0", 5, {0, 255, 0xBE, 0x00}, 0, kFormatA8R8G8B8, 0},
    {"six values: index 7 is 255", 5, {0, 255, 0xBE, 0x00}, 1, kFormatA8R8G8B8, 0xFF000000},
    {"six values: index 2 is (4a0 + a1 + 2) / 5", 5, {0, 255, 0xBE, 0x00}, 2, kFormatA8R8G8B8, 51u << 24},
    {"eight values: index 2 is (6a0 + a1 + 3) / 7", 5, {255, 0, 0xBE, 0x00}, 2, kFormatA8R8G8B8, 219u << 24},
    {"eight values: index 6 is (2a0 + 5a1 + 3) / 7", 4, {255, 0, 0xBE, 0x00}, 0, kFormatA8R8G8B8, 73u << 24},
    {"interpolated top bit", 5, {255, 0, 0xBE, 0x00}, 2, kFormatA1R5G5B5, 0x8000},
    {"interpolated upper nibble", 5, {255, 0, 0xBE, 0x00}, 2, kFormatA4R4G4B4, 0xD000},
    {"no alpha in R5G6B5", 5, {255, 0, 0xBE, 0x00}, 2, kFormatR5G6B5, 0},
};

TEST(DxtDecoderTest, AlphaBlocksGiveEachTexelItsAlphaInTheFormat)
{
    for (const AlphaCase& c : kAlphaCases) {
        std::vector<uint8_t> block(c.alphaBlock, c.alphaBlock + 8);
        const std::vector<uint8_t> colours = ColourBlock(0x0000, 0x0000, 0); // black: only alpha bits remain
        block.insert(block.end(), colours.begin(), colours.end());
        for (DxtPath path : {DxtPath::Scalar, DxtPath::Sse2, DxtPath::Avx2})
            EXPECT_EQ(PixelAt(Decode(block, 4, 4, c.format, c.kind, path), c.format, c.texel), c.expectedAlphaBits)
                << c.name << ", path " << int(path);
    }
}

// Draws from the caller's generator, so successive calls continue one sequence. With a fixed seed,
// mt19937 yields the same numbers on every run, and a failing block can be reproduced.
std::vector<uint8_t> RandomBlocks(std::mt19937& random, int32_t width, int32_t height, int32_t kind)
{
    // Sides are rounded up to whole blocks: 13 by 2 texels need 4 by 1 blocks. Kind 1 has 8 bytes
    // a block, the other kinds add 8 bytes of alpha in front.
    std::vector<uint8_t> blocks(size_t((width + 3) / 4) * ((height + 3) / 4) * (kind == 1 ? 8 : 16));
    for (uint8_t& b : blocks)
        b = uint8_t(random());
    return blocks;
}

TEST(DxtDecoderTest, EdgeBlocksWriteOnlyTheTexelsInsideThePicture)
{
    std::mt19937 random(7);
    const std::vector<uint8_t> blocks = RandomBlocks(random, 6, 6, 5); // 2 by 2 blocks of 16 bytes
    for (DxtPath path : {DxtPath::Scalar, DxtPath::Sse2, DxtPath::Avx2}) {
        // The extra 64 bytes behind the picture keep their marker unless a block at the bottom
        // edge writes its hidden rows.
        std::vector<uint8_t> picture(6 * 6 * 4 + 64, 0xCD);
        DxtDecodeWith(path, blocks.data(), 6, 6, kFormatA8R8G8B8, picture.data(), 5);
        for (size_t i = 6 * 6 * 4; i < picture.size(); ++i)
            ASSERT_EQ(picture[i], 0xCD) << "written past the picture at " << i << ", path " << int(path);
        for (int block = 0; block < 4; ++block) {
            const int bx = block % 2, by = block / 2;
            // Each block decoded alone as a full 4 by 4 picture shows what its visible texels must
            // be.
            const std::vector<uint8_t> whole = Decode(
                std::vector<uint8_t>(blocks.begin() + block * 16, blocks.begin() + block * 16 + 16), 4, 4,
                kFormatA8R8G8B8, 5);
            // Six texels are one whole block and two more, so the second column and the second row
            // of blocks show only two texels of their four.
            const int columns = bx == 1 ? 2 : 4, rows = by == 1 ? 2 : 4;
            // The picture is 6 pixels wide and the single block 4, hence the different row
            // factors. Texel (1, 1) of block 3 lands at (4 + 1) * 6 + 4 + 1 = 35, the last pixel.
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x)
                    EXPECT_EQ(PixelAt(picture, kFormatA8R8G8B8, (4 * by + y) * 6 + 4 * bx + x),
                              PixelAt(whole, kFormatA8R8G8B8, y * 4 + x))
                        << "block " << block << ", texel " << x << "," << y << ", path " << int(path);
        }
    }
}

TEST(DxtDecoderTest, EveryPathGivesTheScalarBytes)
{
    std::mt19937 random(42);
    const GfxFormat formats[] = {kFormatA8R8G8B8, kFormatR5G6B5, kFormatA1R5G5B5, kFormatA4R4G4B4};
    // Whole blocks come first, then sides that cut blocks on the right, at the bottom or both; 1
    // by 1 keeps a single texel of its block.
    const int32_t sizes[][2] = {{4, 4}, {64, 32}, {5, 7}, {13, 2}, {1, 1}};
    for (int32_t kind = 1; kind <= 5; ++kind)
        for (GfxFormat format : formats)
            for (const auto& size : sizes) {
                const std::vector<uint8_t> blocks = RandomBlocks(random, size[0], size[1], kind);
                const std::vector<uint8_t> scalar = Decode(blocks, size[0], size[1], format, kind);
                for (DxtPath path : {DxtPath::Sse2, DxtPath::Avx2})
                    EXPECT_EQ(Decode(blocks, size[0], size[1], format, kind, path), scalar)
                        << "kind " << kind << ", format " << format << ", " << size[0] << "x" << size[1]
                        << ", path " << int(path);
            }
}

// Every pair of alphas, each texel of a block taking another of the eight alpha indices, and colour pairs
// of both orders and equal ones: the vector paths build their palettes apart from the scalar one.
TEST(DxtDecoderTest, EveryAlphaPairAndColourOrderDecodesAsTheScalarPath)
{
    const int32_t side = 1024; // 65536 blocks
    std::vector<uint8_t> alphaBlocks;
    std::vector<uint8_t> colourBlocks;
    uint64_t alphaIndices = 0;
    // The first eight texels take indices 0 to 7 and the last eight take 1 to 7 and then 0. Every
    // index is thus used twice, at different places in the block.
    for (int t = 0; t < 16; ++t)
        alphaIndices |= uint64_t((t + t / 8) & 7) << (3 * t);
    for (uint32_t i = 0; i < 65536; ++i) {
        // The multiplier is odd, so modulo 65536 each 16-bit colour appears exactly once as colour
        // 0.
        const uint16_t c0 = uint16_t(i * 40503u);
        // Every fourth block has equal colours, which DXT1 decodes in three-colour mode; the
        // others mix in the upper half of a second product, giving both orders.
        const uint16_t c1 = i % 4 == 0 ? c0 : uint16_t(c0 ^ (i * 2654435761u >> 16));
        // As i stays below 65536, the XOR changes only the indices of the upper two rows. The
        // lower two keep 0xE4 each, entries 0 to 3, so no block leaves a palette entry unused.
        const std::vector<uint8_t> colours = ColourBlock(c0, c1, 0xE4E41B1B ^ i);
        // Low and high byte of i are the two alphas, so the loop runs through all 256 * 256 pairs
        // in both orders.
        alphaBlocks.push_back(uint8_t(i));
        alphaBlocks.push_back(uint8_t(i >> 8));
        // Sixteen 3-bit indices make 48 bits, stored as six bytes with the lowest first.
        for (int b = 0; b < 6; ++b)
            alphaBlocks.push_back(uint8_t(alphaIndices >> (8 * b)));
        alphaBlocks.insert(alphaBlocks.end(), colours.begin(), colours.end());
        colourBlocks.insert(colourBlocks.end(), colours.begin(), colours.end());
    }
    for (GfxFormat format : {kFormatA8R8G8B8, kFormatA1R5G5B5}) {
        for (int32_t kind : {1, 5}) {
            // DXT1 blocks are 8 bytes with no alpha half, so that kind needs its own array of the
            // same colours.
            const std::vector<uint8_t>& blocks = kind == 1 ? colourBlocks : alphaBlocks;
            const std::vector<uint8_t> scalar = Decode(blocks, side, side, format, kind);
            for (DxtPath path : {DxtPath::Sse2, DxtPath::Avx2})
                EXPECT_TRUE(Decode(blocks, side, side, format, kind, path) == scalar)
                    << "kind " << kind << ", format " << format << ", path " << int(path);
        }
    }
}

TEST(DxtDecoderTest, OtherKindsAndFormatsWriteNothing)
{
    const std::vector<uint8_t> blocks(16, 0xFF);
    // Kinds 0 and 6 lie just outside the supported 1 to 5. The expected 64 bytes are 4 * 4 pixels
    // of 4 bytes, all still at the marker.
    EXPECT_EQ(Decode(blocks, 4, 4, kFormatA8R8G8B8, 0), std::vector<uint8_t>(64, 0xCD));
    EXPECT_EQ(Decode(blocks, 4, 4, kFormatA8R8G8B8, 6), std::vector<uint8_t>(64, 0xCD));
    std::vector<uint8_t> pixels(64, 0xCD);
    DxtDecode(blocks.data(), 4, 4, kFormatX8R8G8B8, pixels.data(), 1);
    EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0xCD));
}

TEST(DxtDecoderTest, DecodeDxt1BlockWritesRowsAtTheStride)
{
    const std::vector<uint8_t> block = ColourBlock(0xFFFF, 0x0000, 0xE4E4E4E4); // every row: entries 0, 1, 2, 3
    uint16_t out[4 * 6];
    std::fill(std::begin(out), std::end(out), 0xABCD);
    // The stride is given in bytes: 12 for rows of six 16-bit pixels, of which the block fills the
    // first four.
    DecodeDxt1Block(block.data(), out, 6 * sizeof(uint16_t));
    const std::vector<uint8_t> reference = Decode(block, 4, 4, kFormatA1R5G5B5, 1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[y * 6 + x], PixelAt(reference, kFormatA1R5G5B5, y * 4 + x));
        // The pixel right behind each row must survive; a decoder that ignored the stride would
        // overwrite it.
        EXPECT_EQ(out[y * 6 + 4], 0xABCD);
    }
}

TEST(DxtDecoderTest, DecodeDxt1BlockPalettesByHand)
{
    const struct {
        const char* name;
        uint16_t c0, c1;
        // Thirds of a full 5-bit channel are 62 / 3 = 20 and 31 / 3 = 10 after truncation. For
        // blue 1 and 4 the average is 5 / 2 = 2, giving 0x8002 with the alpha bit.
        uint16_t palette[4];
    } cases[] = {
        // Red over blue: four colours, thirds of each 5-bit channel, truncated.
        {"four colours", 0xF800, 0x001F, {0xFC00, 0x801F, 0x8000 | 20 << 10 | 10, 0x8000 | 10 << 10 | 20}},
        // Equal colours: three-colour mode; green's lowest bit is dropped; index 3 is transparent black.
        {"equal colours", 0x07E0, 0x07E0, {0x83E0, 0x83E0, 0x83E0, 0x0000}},
        // c0 below c1: the average rounds down.
        {"three colours", 0x0001, 0x0004, {0x8001, 0x8004, 0x8002, 0x0000}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<uint8_t> block = ColourBlock(test.c0, test.c1, 0xE4E4E4E4); // each row: 0, 1, 2, 3
        uint16_t out[16];
        DecodeDxt1Block(block.data(), out, 4 * sizeof(uint16_t));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[i], test.palette[i % 4]) << i;
    }
}

// libsquish widens 5- and 6-bit channels by repeating their top bits and divides exactly; ours leaves
// the low bits clear, and alphas of 4 bits are a4 << 4. The results agree within those rules: a channel
// at most 7 (5 bits) or 3 (6 bits) below, scaled by the interpolation, and alphas as stated.
TEST(DxtDecoderTest, ImagesAgreeWithLibsquishWithinTheRoundingRule)
{
    std::mt19937 random(3);
    const int32_t width = 64, height = 64;
    for (int32_t kind : {1, 3, 5}) {
        const std::vector<uint8_t> blocks = RandomBlocks(random, width, height, kind);
        const std::vector<uint8_t> ours = Decode(blocks, width, height, kFormatA8R8G8B8, kind, BestDxtPath());
        std::vector<uint8_t> theirs(size_t(width) * height * 4);
        squish::DecompressImage(theirs.data(), width, height, blocks.data(),
                                kind == 1 ? squish::kDxt1 : kind == 3 ? squish::kDxt3 : squish::kDxt5);
        for (int32_t i = 0; i < width * height; ++i) {
            const uint32_t p = PixelAt(ours, kFormatA8R8G8B8, i);
            const uint8_t* q = &theirs[size_t(i) * 4]; // r, g, b, a
            // Our pixel is a 32-bit value with alpha on top and blue at the bottom, while
            // libsquish writes separate bytes starting with red, so channels are compared by name
            // and not by position.
            const int red = int(p >> 16 & 255), green = int(p >> 8 & 255), blue = int(p & 255), alpha = int(p >> 24);
            // A full 5-bit channel is 248 here and 255 there, 7 apart, and rounding adds one more.
            // For the 6-bit green it is 252 against 255, so 3 and one.
            ASSERT_LE(std::abs(red - q[0]), 8) << "kind " << kind << ", texel " << i;
            ASSERT_LE(std::abs(green - q[1]), 4) << "kind " << kind << ", texel " << i;
            ASSERT_LE(std::abs(blue - q[2]), 8) << "kind " << kind << ", texel " << i;
            ASSERT_LE(red, q[0] + 1) << "kind " << kind << ", texel " << i;
            // DXT1 alpha is 0 or 255 on both sides. An explicit nibble of 15 is 240 here and 255
            // there, equal once the low nibble is masked off. Interpolated alphas may differ by
            // one through rounding: 1533 / 7 is 219, but 1530 / 7 is 218.
            if (kind == 1)
                ASSERT_EQ(alpha, q[3]) << "texel " << i;
            else if (kind == 3)
                ASSERT_EQ(alpha, q[3] & 0xF0) << "texel " << i;
            else
                ASSERT_LE(std::abs(alpha - q[3]), 1) << "texel " << i;
        }
    }
}

} // namespace
