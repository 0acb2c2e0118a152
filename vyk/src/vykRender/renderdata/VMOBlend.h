#pragma once

#include "vykRender/renderdata/RenderModelElements.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-entry blends of vertex/material overrides: from an entry's base toward its direction by weight w.
// Colour bytes are taken to [0, 1] by x 0.003921569, mixed, and brought back by x 255 with truncation. The
// colour blend has a vector form where the processor has one; it gives the scalar form's bytes exactly.

namespace vyk::VMOBlend {

inline Vec3 Position(const Vec3& base, const Vec3& direction, float w)
{
    float u = 1.0f - w;
    return {direction.x * w + base.x * u, direction.y * w + base.y * u, direction.z * w + base.z * u};
}

inline TexCoord TexCoords(const TexCoord& base, const TexCoord& direction, float w)
{
    float u = 1.0f - w;
    return {u * base.u + w * direction.u, u * base.v + w * direction.v};
}

constexpr float kByteToUnit = 0.003921569f;

inline uint8_t ColorChannel(uint8_t base, uint8_t direction, float w, float u)
{
    float value = 255.0f * (static_cast<float>(direction) * kByteToUnit * w + static_cast<float>(base) * kByteToUnit * u);
    // A weight outside [0, 1], possible only with curve samples read from a file, saturates the channel
    // rather than wrapping it (NaN reads 0); weights inside keep the plain truncation.
    value = value > 0.0f ? value : 0.0f;
    value = value < 255.0f ? value : 255.0f;
    return static_cast<uint8_t>(value);
}

inline ModelColor ColorScalar(const ModelColor& base, const ModelColor& direction, float w)
{
    float u = 1.0f - w;
    return {ColorChannel(base.r, direction.r, w, u), ColorChannel(base.g, direction.g, w, u),
            ColorChannel(base.b, direction.b, w, u), ColorChannel(base.a, direction.a, w, u)};
}

#if defined(__SSE2__)
// The four channels at once, in the scalar form's order of operations.
inline ModelColor ColorSSE2(const ModelColor& base, const ModelColor& direction, float w)
{
    static_assert(sizeof(ModelColor) == 4);
    int32_t baseBits = std::bit_cast<int32_t>(base);
    int32_t directionBits = std::bit_cast<int32_t>(direction);
    const __m128i zero = _mm_setzero_si128();
    auto toUnit = [&](int32_t bits) {
        __m128i bytes = _mm_cvtsi32_si128(bits);
        __m128i words = _mm_unpacklo_epi8(bytes, zero);
        return _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)), _mm_set1_ps(kByteToUnit));
    };
    __m128 weight = _mm_set1_ps(w);
    __m128 rest = _mm_set1_ps(1.0f - w);
    __m128 mixed = _mm_add_ps(_mm_mul_ps(toUnit(directionBits), weight), _mm_mul_ps(toUnit(baseBits), rest));
    __m128 value = _mm_mul_ps(_mm_set1_ps(255.0f), mixed);
    // maxps answers its second operand when either is NaN: NaN reads 0, as in the scalar form.
    value = _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    __m128i channels = _mm_cvttps_epi32(value);
    __m128i packed = _mm_packus_epi16(_mm_packs_epi32(channels, zero), zero);
    return std::bit_cast<ModelColor>(_mm_cvtsi128_si32(packed));
}
#endif

inline ModelColor Color(const ModelColor& base, const ModelColor& direction, float w)
{
#if defined(__SSE2__)
    return ColorSSE2(base, direction, w);
#else
    return ColorScalar(base, direction, w);
#endif
}

} // namespace vyk::VMOBlend
