// The SSE2 path: the palettes as the scalar path makes them, each texel's palette entry chosen by
// comparing its index with every entry's in all lanes at once.

#if defined(__x86_64__)

#include "vykRender/texture/DxtBlocks.h"

#include <emmintrin.h>

namespace vyk {

namespace {

// Picks, in each lane, the palette entry whose number (shifted to the lane's index bits) equals the
// lane's masked index bits.
inline __m128i SelectEntries(__m128i laneBits, const __m128i entries[4], __m128i one, __m128i two, __m128i three)
{
    // A comparison gives all ones or all zeros in a lane. Masked index bits match just one of the
    // four numbers, so ORing the masked entries leaves the chosen one.
    __m128i out = _mm_and_si128(entries[0], _mm_cmpeq_epi32(laneBits, _mm_setzero_si128()));
    out = _mm_or_si128(out, _mm_and_si128(entries[1], _mm_cmpeq_epi32(laneBits, one)));
    out = _mm_or_si128(out, _mm_and_si128(entries[2], _mm_cmpeq_epi32(laneBits, two)));
    return _mm_or_si128(out, _mm_and_si128(entries[3], _mm_cmpeq_epi32(laneBits, three)));
}

// The same choice over eight 16-bit lanes, which covers two rows of a 16-bit format.
inline __m128i SelectEntries16(__m128i laneBits, const __m128i entries[4], __m128i one, __m128i two, __m128i three)
{
    __m128i out = _mm_and_si128(entries[0], _mm_cmpeq_epi16(laneBits, _mm_setzero_si128()));
    out = _mm_or_si128(out, _mm_and_si128(entries[1], _mm_cmpeq_epi16(laneBits, one)));
    out = _mm_or_si128(out, _mm_and_si128(entries[2], _mm_cmpeq_epi16(laneBits, two)));
    return _mm_or_si128(out, _mm_and_si128(entries[3], _mm_cmpeq_epi16(laneBits, three)));
}

template <class T>
struct BlockWriter {
    // Writes one full block, 4 rows of 4 pixels, with stride counted in pixels. A vector holds one
    // row of the 32-bit format or two rows of a 16-bit one.
    static void Write(const uint8_t* block, int32_t kind, typename T::Pixel* first, int32_t stride)
    {
        using Pixel = typename T::Pixel;
        const uint8_t* colourBlock = kind == 1 ? block : block + 8;
        uint32_t colours[4];
        if constexpr (!T::kVectorPalette)
            DxtColourPalette<T>(colourBlock, kind == 1, colours);
        const uint32_t indices = DxtRead32(colourBlock + 4);
        // Aligned for the _mm_load_si128 calls below. The zeros matter for DXT1 and for formats
        // without alpha, since the rows are ORed with this array regardless.
        alignas(16) Pixel alphas[16] = {};
        if (kind != 1 && T::kHasAlpha)
            DxtTexelAlphas<T>(block, kind, alphas);

        if constexpr (T::kVectorPalette) {
            const __m128i palette = DxtColourPaletteVector(colourBlock, kind == 1);
            const __m128i entries[4] = {_mm_shuffle_epi32(palette, 0x00), _mm_shuffle_epi32(palette, 0x55),
                                        _mm_shuffle_epi32(palette, 0xAA), _mm_shuffle_epi32(palette, 0xFF)};
            // Lane x tests bits 2x and 2x + 1 in place, as SSE2 has no per-lane shift counts. For
            // an index byte of 0xE4 the lanes keep 0, 0x04, 0x20 and 0xC0, which match zero, one,
            // two and mask, choosing entries 0, 1, 2 and 3. The mask doubles as the number three.
            const __m128i mask = _mm_setr_epi32(3, 3 << 2, 3 << 4, 3 << 6);
            const __m128i one = _mm_setr_epi32(1, 1 << 2, 1 << 4, 1 << 6);
            const __m128i two = _mm_setr_epi32(2, 2 << 2, 2 << 4, 2 << 6);
            for (int y = 0; y < 4; ++y) {
                const __m128i bits = _mm_and_si128(_mm_set1_epi32(int((indices >> (8 * y)) & 0xFF)), mask);
                __m128i row = SelectEntries(bits, entries, one, two, mask);
                row = _mm_or_si128(row, _mm_load_si128(reinterpret_cast<const __m128i*>(alphas + 4 * y)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(first + int64_t(y) * stride), row);
            }
        } else {
            const __m128i entries[4] = {_mm_set1_epi16(short(colours[0])), _mm_set1_epi16(short(colours[1])),
                                        _mm_set1_epi16(short(colours[2])), _mm_set1_epi16(short(colours[3]))};
            // The same scheme over 16 index bits. The casts make the top lane negative, which does
            // not matter because only equality is tested.
            const __m128i mask = _mm_setr_epi16(3, 3 << 2, 3 << 4, 3 << 6, 3 << 8, 3 << 10, 3 << 12, short(3 << 14));
            const __m128i one = _mm_setr_epi16(1, 1 << 2, 1 << 4, 1 << 6, 1 << 8, 1 << 10, 1 << 12, 1 << 14);
            const __m128i two = _mm_setr_epi16(2, 2 << 2, 2 << 4, 2 << 6, 2 << 8, 2 << 10, 2 << 12, short(2 << 14));
            for (int pair = 0; pair < 2; ++pair) {
                const __m128i bits = _mm_and_si128(_mm_set1_epi16(short((indices >> (16 * pair)) & 0xFFFF)), mask);
                __m128i rows = SelectEntries16(bits, entries, one, two, mask);
                rows = _mm_or_si128(rows, _mm_load_si128(reinterpret_cast<const __m128i*>(alphas + 8 * pair)));
                Pixel* top = first + int64_t(2 * pair) * stride;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(top), rows);
                // Texels 4 to 7 of the pair sit in the upper 8 bytes and are moved down, because
                // this store writes only the low half.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(top + stride), _mm_srli_si128(rows, 8));
            }
        }
    }
};

} // namespace

void DxtDecodeSse2(const uint8_t* blocks, int32_t width, int32_t height, GfxFormat format, uint8_t* pixels,
                   int32_t kind)
{
    // Edge blocks do not reach BlockWriter: DxtDecodeLevel sends them through the scalar block, so
    // Write may store whole rows.
    DxtDecodeThrough<BlockWriter>(blocks, width, height, format, pixels, kind);
}

} // namespace vyk

#endif
