#pragma once

// The block arithmetic every DXT decoding path shares, so that the paths differ only in how they spread
// a block's palettes over its texels. Everything here has internal linkage: the AVX2 path's file is
// compiled for that processor, and none of its copies may stand in for the others'.

#include "platform/gfx/GfxFormat.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyk {
namespace {

// Each destination format: its pixel type, how a 5:6:5 colour's channels enter it, how two of them are
// packed, how the thirds between two values round, and where a texel's 8-bit alpha goes (its top bits,
// kept by shifting down kAlphaDown, moved up to kAlphaUp).
struct DxtToA8R8G8B8 {
    using Pixel = uint32_t;
    static constexpr uint32_t kOpaque = 0xFF000000u;
    static constexpr bool kHasAlpha = true;
    static void Channels(uint32_t c, uint32_t out[3])
    {
        out[0] = (c >> 11) << 3;
        out[1] = ((c >> 5) & 63) << 2;
        out[2] = (c & 31) << 3;
    }
    static uint32_t Pack(const uint32_t ch[3]) { return ch[0] << 16 | ch[1] << 8 | ch[2]; }
    // Red divides exactly; the others take the cheaper product, one less where the sum is a multiple of 3.
    static uint32_t Third(uint32_t sum, int channel) { return channel == 0 ? sum / 3 : (sum * 21845) >> 16; }
    static constexpr int kAlphaDown = 0;
    static constexpr int kAlphaUp = 24;
    static uint32_t AlphaBits(uint32_t alpha) { return (alpha >> kAlphaDown) << kAlphaUp; }
    // The vector paths build this format's colour palette with DxtColourPaletteVector.
    static constexpr bool kVectorPalette = true;
};

struct DxtToR5G6B5 {
    using Pixel = uint16_t;
    static constexpr uint32_t kOpaque = 0;
    static constexpr bool kHasAlpha = false;
    static void Channels(uint32_t c, uint32_t out[3])
    {
        out[0] = c >> 11;
        out[1] = (c >> 5) & 63;
        out[2] = c & 31;
    }
    static uint32_t Pack(const uint32_t ch[3]) { return ch[0] << 11 | ch[1] << 5 | ch[2]; }
    static uint32_t Third(uint32_t sum, int) { return (sum * 21845) >> 16; }
    static constexpr int kAlphaDown = 0;
    static constexpr int kAlphaUp = 0;
    static uint32_t AlphaBits(uint32_t) { return 0; }
    static constexpr bool kVectorPalette = false;
};

struct DxtToA1R5G5B5 {
    using Pixel = uint16_t;
    static constexpr uint32_t kOpaque = 0x8000u;
    static constexpr bool kHasAlpha = true;
    static void Channels(uint32_t c, uint32_t out[3])
    {
        out[0] = c >> 11;
        out[1] = ((c >> 5) & 63) >> 1;
        out[2] = c & 31;
    }
    static uint32_t Pack(const uint32_t ch[3]) { return ch[0] << 10 | ch[1] << 5 | ch[2]; }
    static uint32_t Third(uint32_t sum, int) { return (sum * 21845) >> 16; }
    static constexpr int kAlphaDown = 7;
    static constexpr int kAlphaUp = 15;
    static uint32_t AlphaBits(uint32_t alpha) { return (alpha >> kAlphaDown) << kAlphaUp; }
    static constexpr bool kVectorPalette = false;
};

struct DxtToA4R4G4B4 {
    using Pixel = uint16_t;
    static constexpr uint32_t kOpaque = 0xF000u;
    static constexpr bool kHasAlpha = true;
    static void Channels(uint32_t c, uint32_t out[3])
    {
        out[0] = (c >> 11) >> 1;
        out[1] = ((c >> 5) & 63) >> 2;
        out[2] = (c & 31) >> 1;
    }
    static uint32_t Pack(const uint32_t ch[3]) { return ch[0] << 8 | ch[1] << 4 | ch[2]; }
    static uint32_t Third(uint32_t sum, int) { return (sum * 21845) >> 16; }
    static constexpr int kAlphaDown = 4;
    static constexpr int kAlphaUp = 12;
    static uint32_t AlphaBits(uint32_t alpha) { return (alpha >> kAlphaDown) << kAlphaUp; }
    static constexpr bool kVectorPalette = false;
};

inline uint32_t DxtRead16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline uint32_t DxtRead32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The four colours of a colour block in the destination format. A DXT1 block with colour 0 not above
// colour 1 has three colours and transparent black; its colours carry the format's opaque alpha. The
// colour block of the alpha formats always has four colours and no alpha.
template <class T>
[[gnu::always_inline]] inline void DxtColourPalette(const uint8_t* block, bool dxt1, uint32_t out[4])
{
    const uint32_t c0 = DxtRead16(block);
    const uint32_t c1 = DxtRead16(block + 2);
    uint32_t a[3], b[3], e2[3], e3[3];
    T::Channels(c0, a);
    T::Channels(c1, b);
    const uint32_t opaque = dxt1 ? T::kOpaque : 0;
    out[0] = T::Pack(a) | opaque;
    out[1] = T::Pack(b) | opaque;
    if (dxt1 && c0 <= c1) {
        for (int i = 0; i < 3; ++i)
            e2[i] = (a[i] + b[i]) >> 1;
        out[2] = T::Pack(e2) | opaque;
        out[3] = 0;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        e2[i] = T::Third(2 * a[i] + b[i] + 1, i);
        e3[i] = T::Third(a[i] + 2 * b[i] + 1, i);
    }
    out[2] = T::Pack(e2) | opaque;
    out[3] = T::Pack(e3) | opaque;
}

#if defined(__SSE2__)
// DxtColourPalette<DxtToA8R8G8B8> in one vector (entries 0 to 3 from the low lane up), computed in 16-bit
// lanes: the exact third of red is x * 43691 >> 17, and x * 43690 >> 17 is the product rule of the others.
[[gnu::always_inline]] inline __m128i DxtColourPaletteVector(const uint8_t* block, bool dxt1)
{
    const uint32_t c0 = DxtRead16(block);
    const uint32_t c1 = DxtRead16(block + 2);
    // Lanes: blue, green, red, 0 of colour 0, then of colour 1.
    __m128i c = _mm_set_epi16(0, short(c1), short(c1), short(c1), 0, short(c0), short(c0), short(c0));
    c = _mm_and_si128(c, _mm_setr_epi16(0x1F, 0x7E0, short(0xF800), 0, 0x1F, 0x7E0, short(0xF800), 0));
    // Blue moves up 3 bits, green down 3, red down 8.
    const __m128i ab = _mm_add_epi16(_mm_mullo_epi16(c, _mm_setr_epi16(8, 0, 0, 0, 8, 0, 0, 0)),
                                     _mm_mulhi_epu16(c, _mm_setr_epi16(0, 8192, 256, 0, 0, 8192, 256, 0)));
    const __m128i ba = _mm_shuffle_epi32(ab, _MM_SHUFFLE(1, 0, 3, 2));
    __m128i between;
    __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    if (dxt1 && c0 <= c1) {
        between = _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(ab, ba), 1), _mm_setr_epi32(-1, -1, 0, 0));
        opaque = _mm_setr_epi32(int(0xFF000000u), int(0xFF000000u), int(0xFF000000u), 0);
    } else {
        const __m128i sums = _mm_add_epi16(_mm_add_epi16(ab, ab), _mm_add_epi16(ba, _mm_set1_epi16(1)));
        const __m128i thirds = _mm_setr_epi16(short(43690), short(43690), short(43691), 0, short(43690),
                                              short(43690), short(43691), 0);
        between = _mm_srli_epi16(_mm_mulhi_epu16(sums, thirds), 1);
    }
    const __m128i palette = _mm_packus_epi16(ab, between);
    return dxt1 ? _mm_or_si128(palette, opaque) : palette;
}
#endif

// The eight alpha values of an interpolated alpha block (DXT4, DXT5), already placed as the format's
// alpha bits.
template <class T>
[[gnu::always_inline]] inline void DxtAlphaPalette(const uint8_t* block, uint32_t out[8])
{
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t values[8] = {a0, a1};
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (uint32_t i = 1; i <= 4; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    for (int i = 0; i < 8; ++i)
        out[i] = T::AlphaBits(values[i]);
}

inline uint64_t DxtRead64(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The 48 index bits of an interpolated alpha block (the machine is little-endian).
inline uint64_t DxtAlphaIndices(const uint8_t* block)
{
    return DxtRead64(block) >> 16;
}

// Each texel's alpha bits for the alpha formats: kind 2 and 3 from the explicit 4-bit alphas (a4 taken as
// a4 << 4), kind 4 and 5 through the interpolated palette. Zero for DXT1.
template <class T>
void DxtTexelAlphas(const uint8_t* block, int32_t kind, typename T::Pixel out[16])
{
    if (kind <= 3) {
        const uint64_t bits = DxtRead64(block);
        for (int t = 0; t < 16; ++t)
            out[t] = typename T::Pixel(T::AlphaBits(uint32_t((bits >> (4 * t)) & 15) << 4));
        return;
    }
    uint32_t palette[8];
    DxtAlphaPalette<T>(block, palette);
    const uint64_t indices = DxtAlphaIndices(block);
    for (int t = 0; t < 16; ++t)
        out[t] = typename T::Pixel(palette[(indices >> (3 * t)) & 7]);
}

// A whole block, texel by texel, into 16 pixels (4 rows of 4).
template <class T>
void DxtBlockScalar(const uint8_t* block, int32_t kind, typename T::Pixel out[16])
{
    using Pixel = typename T::Pixel;
    const uint8_t* colourBlock = kind == 1 ? block : block + 8;
    uint32_t colours[4];
    DxtColourPalette<T>(colourBlock, kind == 1, colours);
    const uint32_t indices = DxtRead32(colourBlock + 4);
    Pixel alphas[16] = {};
    if (kind != 1 && T::kHasAlpha)
        DxtTexelAlphas<T>(block, kind, alphas);
    for (int t = 0; t < 16; ++t)
        out[t] = Pixel(colours[(indices >> (2 * t)) & 3] | alphas[t]);
}

// Decodes a level: full blocks through writeBlock (block, kind, first pixel, row stride in pixels),
// edge blocks through the scalar block into a scratch block of which only the part inside the picture is
// copied.
template <class T, class WriteBlock>
void DxtDecodeLevel(const uint8_t* blocks, int32_t width, int32_t height, uint8_t* pixels, int32_t kind,
                    WriteBlock writeBlock)
{
    using Pixel = typename T::Pixel;
    const int32_t blockBytes = kind == 1 ? 8 : 16;
    const int32_t across = (width + 3) / 4;
    const int32_t down = (height + 3) / 4;
    Pixel* out = reinterpret_cast<Pixel*>(pixels);
    for (int32_t by = 0; by < down; ++by) {
        const int32_t rows = height - 4 * by < 4 ? height - 4 * by : 4;
        for (int32_t bx = 0; bx < across; ++bx, blocks += blockBytes) {
            Pixel* first = out + (int64_t(by) * 4 * width + bx * 4);
            const int32_t columns = width - 4 * bx < 4 ? width - 4 * bx : 4;
            if (rows == 4 && columns == 4) {
                writeBlock(blocks, kind, first, width);
                continue;
            }
            Pixel scratch[16];
            DxtBlockScalar<T>(blocks, kind, scratch);
            for (int32_t y = 0; y < rows; ++y)
                std::memcpy(first + int64_t(y) * width, scratch + 4 * y, size_t(columns) * sizeof(Pixel));
        }
    }
}

// Runs body with the format's traits; false for a format the decoder does not write.
template <class Body>
bool DxtWithFormat(GfxFormat format, Body body)
{
    switch (format) {
    case kFormatA8R8G8B8: body(DxtToA8R8G8B8{}); return true;
    case kFormatR5G6B5: body(DxtToR5G6B5{}); return true;
    case kFormatA1R5G5B5: body(DxtToA1R5G5B5{}); return true;
    case kFormatA4R4G4B4: body(DxtToA4R4G4B4{}); return true;
    default: return false;
    }
}

// The entry of a decoding path: each level of a format the decoder writes, its full blocks through the
// path's Writer<T>::Write (block, kind, first pixel, row stride in pixels).
template <template <class> class Writer>
void DxtDecodeThrough(const uint8_t* blocks, int32_t width, int32_t height, GfxFormat format, uint8_t* pixels,
                      int32_t kind)
{
    DxtWithFormat(format, [&](auto target) {
        using T = decltype(target);
        DxtDecodeLevel<T>(blocks, width, height, pixels, kind,
                          [](const uint8_t* block, int32_t blockKind, typename T::Pixel* first, int32_t stride) {
                              Writer<T>::Write(block, blockKind, first, stride);
                          });
    });
}

} // namespace
// The vector paths, each in a file of its own compiled for its instruction set. Same arguments as
// DxtDecode, the format and kind already checked.
void DxtDecodeSse2(const uint8_t* blocks, int32_t width, int32_t height, GfxFormat format, uint8_t* pixels,
                   int32_t kind);
void DxtDecodeAvx2(const uint8_t* blocks, int32_t width, int32_t height, GfxFormat format, uint8_t* pixels,
                   int32_t kind);

} // namespace vyk
