/*
 * Adds 16-bit sources into float accumulators, turns those back into clipped stereo blocks and
 * works out the gains. Where SSE2 is there, AddMono and Saturate take four frames at a time and
 * leave the last 0 to 3 to the scalar loops, which do the whole job elsewhere. Both paths share
 * the 14-bit weights and the way of rounding, so a change to one has to be made in the other.
 * Nothing is kept between calls: a caller that goes on with a source advances the position itself.
 */
#include "platform/audio/MixKernels.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyk {

namespace MixKernels {

namespace {

// The largest product of volume and side, 65025, so that a gain lies in 0..1 for arguments in
// 0..255.
constexpr float kFullScale = 255.0f * 255.0f;

// Clips before rounding, because a value past the 16-bit range would wrap in the cast: 40000 would
// come out as -25536.
int16_t RoundAndClip(float value)
{
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return int16_t(std::lrint(value));
}

void AddMonoFrames(float* left, float* right, int32_t frames, const int16_t* data, uint64_t position,
                   uint64_t step, float gainLeft, float gainRight)
{
    for (int32_t i = 0; i < frames; ++i) {
        const uint64_t index = position >> 32;
        const int32_t weighted = Weighted(data[index], data[index + 1], position);
        AddFrame(left + i, right + i, weighted, weighted, gainLeft, gainRight);
        position += step;
    }
}

// The output is walked by pointer: indexed as block[2 * i], GCC at -O3 (once the frame count is a known
// constant) takes the doubled index for one that may overflow and stops the build.
void SaturateFrames(int16_t* block, const float* left, const float* right, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i) {
        *block++ = RoundAndClip(left[i]);
        *block++ = RoundAndClip(right[i]);
    }
}

} // namespace

// Volume 255 at pan 128 gives 255 x 127 / 65025 = 0.498 here and 0.502 on the right, so the centre
// passes about half to both sides.
float PanGainLeft(int32_t volume, int32_t pan)
{
    return float(volume * (255 - pan)) / kFullScale;
}

float PanGainRight(int32_t volume, int32_t pan)
{
    return float(volume * pan) / kFullScale;
}

float LevelGain(int32_t level)
{
    return float(level) / 255.0f;
}

#if defined(__SSE2__)

// Four frames at a time. The two source frames of an output frame lie next to each other, so one
// 32-bit load fetches the pair, and a multiply-add of 16-bit pairs weighs both at once.
void AddMono(float* left, float* right, int32_t frames, const int16_t* data, uint64_t position, uint64_t step,
             float gainLeft, float gainRight)
{
    const __m128 scaleLeft = _mm_set1_ps(gainLeft * kWeightScale);
    const __m128 scaleRight = _mm_set1_ps(gainRight * kWeightScale);
    const __m128i whole = _mm_set1_epi32(16384);
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const uint64_t p0 = position;
        const uint64_t p1 = p0 + step;
        const uint64_t p2 = p1 + step;
        const uint64_t p3 = p2 + step;
        position = p3 + step;
        int32_t pair0, pair1, pair2, pair3;
        // Copied with memcpy since a source frame is aligned to two bytes, not four; on
        // little-endian x86 the frame at the index lands in the low half.
        memcpy(&pair0, data + (p0 >> 32), sizeof pair0);
        memcpy(&pair1, data + (p1 >> 32), sizeof pair1);
        memcpy(&pair2, data + (p2 >> 32), sizeof pair2);
        memcpy(&pair3, data + (p3 >> 32), sizeof pair3);
        const __m128i pairs = _mm_set_epi32(pair3, pair2, pair1, pair0);
        const __m128i fractions = _mm_set_epi32(int32_t(uint32_t(p3)), int32_t(uint32_t(p2)),
                                                int32_t(uint32_t(p1)), int32_t(uint32_t(p0)));
        const __m128i second = _mm_srli_epi32(fractions, 18);
        // The low half holds the first frame's weight and the high half the second's, in the order
        // of the loaded pair. Both lie in 0..16384 and fit a signed 16-bit lane: a fraction of one
        // half gives 8192 and 8192.
        const __m128i weights = _mm_or_si128(_mm_sub_epi32(whole, second), _mm_slli_epi32(second, 16));
        const __m128 values = _mm_cvtepi32_ps(_mm_madd_epi16(pairs, weights));
        _mm_storeu_ps(left + i, _mm_add_ps(_mm_loadu_ps(left + i), _mm_mul_ps(values, scaleLeft)));
        _mm_storeu_ps(right + i, _mm_add_ps(_mm_loadu_ps(right + i), _mm_mul_ps(values, scaleRight)));
    }
    AddMonoFrames(left + i, right + i, frames - i, data, position, step, gainLeft, gainRight);
}

void Saturate(int16_t* block, const float* left, const float* right, int32_t frames)
{
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        // Clamped while still float: the conversion turns anything beyond 32 bits into the most
        // negative integer, so a huge positive sum would come out as -32768.
        const __m128 l = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(left + i), high), low);
        const __m128 r = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(right + i), high), low);
        const __m128i first = _mm_cvtps_epi32(_mm_unpacklo_ps(l, r));
        const __m128i second = _mm_cvtps_epi32(_mm_unpackhi_ps(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 2 * i), _mm_packs_epi32(first, second));
    }
    SaturateFrames(block + 2 * i, left + i, right + i, frames - i);
}

#else

void AddMono(float* left, float* right, int32_t frames, const int16_t* data, uint64_t position, uint64_t step,
             float gainLeft, float gainRight)
{
    AddMonoFrames(left, right, frames, data, position, step, gainLeft, gainRight);
}

void Saturate(int16_t* block, const float* left, const float* right, int32_t frames)
{
    SaturateFrames(block, left, right, frames);
}

#endif

void Widen(float* left, float* right, const int16_t* block, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = block[2 * i];
        right[i] = block[2 * i + 1];
    }
}

void MixIntoBlock(int16_t* destination, const int16_t* source, int32_t frames, int32_t volume, int32_t pan)
{
    const float gainLeft = PanGainLeft(volume, pan);
    const float gainRight = PanGainRight(volume, pan);
    for (int32_t i = 0; i < frames; ++i) {
        // Rounded and clipped on every call, so several sources mixed in turn clip after each of
        // them, not once on the sum.
        destination[2 * i] = RoundAndClip(float(destination[2 * i]) + float(source[2 * i]) * gainLeft);
        destination[2 * i + 1] = RoundAndClip(float(destination[2 * i + 1]) + float(source[2 * i + 1]) * gainRight);
    }
}

} // namespace MixKernels

} // namespace vyk
