#pragma once

#include <cstdint>

namespace vyk {

// The inner loops of the software mixer. Sources are 16-bit; channels are added into two float
// accumulators of a block (left and right, one float a frame), which are rounded and saturated into the
// 16-bit stereo block once per unit, so that the sum of many channels is rounded and clipped once.
//
// Positions are 32.32 fixed point in source frames and advance by step per output frame. A sample
// between two source frames is interpolated linearly with 14-bit weights: first x (16384 - w) +
// second x w, w being the top 14 bits of the fraction (a "weighted" value, 16384 times the sample).
// Gains are plain factors: 1 passes a sample unchanged.
namespace MixKernels {

constexpr float kWeightScale = 1.0f / 16384.0f;

// The gains of the volume (0..255) and pan (0 full left, 128 centre, 255 full right) pair: a linear
// law, left = volume x (255 - pan) / 255², right = volume x pan / 255².
float PanGainLeft(int32_t volume, int32_t pan);
float PanGainRight(int32_t volume, int32_t pan);
// The gain of a level 0..255 (255 = unchanged).
float LevelGain(int32_t level);

// 16384 times the source frame between first and second at the position's fraction.
inline int32_t Weighted(int32_t first, int32_t second, uint64_t position)
{
    const int32_t weight = int32_t(uint32_t(position) >> 18);
    return first * (16384 - weight) + second * weight;
}

// Adds frames output frames of a mono source. The caller guarantees that every frame read, the one
// at the position and the one after it, lies inside data, for all frames.
void AddMono(float* left, float* right, int32_t frames, const int16_t* data, uint64_t position, uint64_t step,
             float gainLeft, float gainRight);

// Adds one output frame from weighted values of its two sides.
inline void AddFrame(float* left, float* right, int32_t weightedLeft, int32_t weightedRight, float gainLeft,
                     float gainRight)
{
    *left += float(weightedLeft) * (gainLeft * kWeightScale);
    *right += float(weightedRight) * (gainRight * kWeightScale);
}

// The accumulators from a block, and the block from the accumulators: rounded to the nearest (ties to
// even) and clipped to -32768..32767.
void Widen(float* left, float* right, const int16_t* block, int32_t frames);
void Saturate(int16_t* block, const float* left, const float* right, int32_t frames);

// Adds frames 16-bit stereo frames of source into destination with a volume and pan (the linear law
// above, each side of the source scaled by its gain), rounded and saturated.
void MixIntoBlock(int16_t* destination, const int16_t* source, int32_t frames, int32_t volume, int32_t pan);

} // namespace MixKernels

} // namespace vyk
