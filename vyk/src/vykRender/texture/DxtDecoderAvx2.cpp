// The AVX2 path, compiled for that processor alone and run only where it is present: the palettes as the
// scalar path makes them, spread over eight texels at a time by a lane permute, the alpha index bits
// pulled apart by per-lane shifts.

#if defined(__x86_64__)

#include "vykRender/texture/DxtBlocks.h"

#include <immintrin.h>

namespace vyk {

namespace {

// The interpolated alpha values as weights of alpha 0 and alpha 1, an added rounding term and the
// divisor as a multiplier over 2^18 (exact for these sums); row 0 for alpha 0 above alpha 1, row 1 else.
alignas(32) const int32_t kAlphaTerms[2][4][8] = {
    {{1, 0, 6, 5, 4, 3, 2, 1}, {0, 1, 1, 2, 3, 4, 5, 6}, {0, 0, 3, 3, 3, 3, 3, 3},
     {1 << 18, 1 << 18, 37450, 37450, 37450, 37450, 37450, 37450}},
    {{1, 0, 4, 3, 2, 1, 0, 0}, {0, 1, 1, 2, 3, 4, 0, 0}, {0, 0, 2, 2, 2, 2, 0, 255},
     {1 << 18, 1 << 18, 52429, 52429, 52429, 52429, 0, 1 << 18}},
};

// DxtAlphaPalette in one vector.
template <class T>
__m256i AlphaPalette(const uint8_t* block)
{
    const int32_t(&terms)[4][8] = kAlphaTerms[block[0] > block[1] ? 0 : 1];
    const auto load = [](const int32_t* row) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(row)); };
    __m256i sum = _mm256_mullo_epi32(_mm256_set1_epi32(block[0]), load(terms[0]));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_set1_epi32(block[1]), load(terms[1])));
    sum = _mm256_add_epi32(sum, load(terms[2]));
    const __m256i values = _mm256_srli_epi32(_mm256_mullo_epi32(sum, load(terms[3])), 18);
    return _mm256_slli_epi32(_mm256_srli_epi32(values, T::kAlphaDown), T::kAlphaUp);
}

// Each texel's alpha bits for two rows (texels first to first + 7) of an alpha block.
template <class T>
__m256i TwoRowsOfAlpha(const uint8_t* block, int32_t kind, const __m256i& palette, int first)
{
    if (kind <= 3) {
        const uint32_t nibbles = DxtRead32(block + first / 2);
        const __m256i shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
        __m256i alpha = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(int(nibbles)), shifts),
                                         _mm256_set1_epi32(15));
        alpha = _mm256_slli_epi32(alpha, 4);
        return _mm256_slli_epi32(_mm256_srli_epi32(alpha, T::kAlphaDown), T::kAlphaUp);
    }
    const uint32_t bits = uint32_t(DxtAlphaIndices(block) >> (3 * first)) & 0xFFFFFF;
    const __m256i shifts = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
    const __m256i index = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(int(bits)), shifts),
                                           _mm256_set1_epi32(7));
    return _mm256_permutevar8x32_epi32(palette, index);
}

template <class T>
__m256i ColourPalette(const uint8_t* colourBlock, bool dxt1)
{
    if constexpr (T::kVectorPalette) {
        return _mm256_broadcastsi128_si256(DxtColourPaletteVector(colourBlock, dxt1));
    } else {
        uint32_t c[4];
        DxtColourPalette<T>(colourBlock, dxt1, c);
        return _mm256_setr_epi32(int(c[0]), int(c[1]), int(c[2]), int(c[3]), int(c[0]), int(c[1]), int(c[2]),
                                 int(c[3]));
    }
}

template <class T>
struct BlockWriter {
    static void Write(const uint8_t* block, int32_t kind, typename T::Pixel* first, int32_t stride)
    {
        using Pixel = typename T::Pixel;
        const uint8_t* colourBlock = kind == 1 ? block : block + 8;
        const __m256i palette = ColourPalette<T>(colourBlock, kind == 1);
        const __m256i indices = _mm256_set1_epi32(int(DxtRead32(colourBlock + 4)));
        const __m256i three = _mm256_set1_epi32(3);
        const bool withAlpha = kind != 1 && T::kHasAlpha;
        const __m256i alphaPalette = withAlpha && kind >= 4 ? AlphaPalette<T>(block) : _mm256_setzero_si256();
        for (int half = 0; half < 2; ++half) {
            const __m256i shifts = _mm256_add_epi32(_mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14),
                                                    _mm256_set1_epi32(16 * half));
            const __m256i index = _mm256_and_si256(_mm256_srlv_epi32(indices, shifts), three);
            __m256i rows = _mm256_permutevar8x32_epi32(palette, index);
            if (withAlpha)
                rows = _mm256_or_si256(rows, TwoRowsOfAlpha<T>(block, kind, alphaPalette, 8 * half));
            Pixel* top = first + int64_t(2 * half) * stride;
            if constexpr (sizeof(Pixel) == 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(top), _mm256_castsi256_si128(rows));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(top + stride), _mm256_extracti128_si256(rows, 1));
            } else {
                const __m256i packed = _mm256_packus_epi32(rows, rows);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(top), _mm256_castsi256_si128(packed));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(top + stride), _mm256_extracti128_si256(packed, 1));
            }
        }
    }
};

} // namespace

void DxtDecodeAvx2(const uint8_t* blocks, int32_t width, int32_t height, GfxFormat format, uint8_t* pixels,
                   int32_t kind)
{
    DxtDecodeThrough<BlockWriter>(blocks, width, height, format, pixels, kind);
}

} // namespace vyk

#endif
