#pragma once

#include <cstdint>

namespace vyk {

// The inner loops of the software mixer. Sources are 16-bit; a channel is mixed into a 32-bit stereo
// accumulator (interleaved left, right) and the accumulator is saturated into the 16-bit block once per
// unit, so that the sum of many channels clips once instead of after every channel.
//
// Positions are 32.32 fixed point in source frames and advance by step per output frame; samples between
// two source frames are interpolated linearly from the 15 top bits of the fraction. Gains are Q16:
// 65536 passes a sample unchanged.
namespace MixKernels {

// Q16 gains of the volume (0..255) and pan (0 full left, 128 centre, 255 full right) pair: a linear
// law, left = volume x (255 - pan) / 255², right = volume x pan / 255².
int32_t PanGainLeft(int32_t volume, int32_t pan);
int32_t PanGainRight(int32_t volume, int32_t pan);
// Q16 gain of a level 0..255 (255 = unchanged).
int32_t LevelGain(int32_t level);

// The source frame between first and second at the fraction (the position's low 32 bits).
inline int32_t Interpolate(int32_t first, int32_t second, uint64_t position)
{
    const int32_t fraction = int32_t((position >> 17) & 0x7FFF);
    return first + (((second - first) * fraction) >> 15);
}

// Adds frames output frames of a mono source. The caller guarantees that every frame read, the one
// at the position and the one after it, lies inside data, for all frames.
void AddMono(int32_t* accumulator, int32_t frames, const int16_t* data, uint64_t position, uint64_t step,
             int32_t gainLeft, int32_t gainRight);

// One output frame of a mono or stereo source whose two frames are given (the second may come from
// elsewhere: a loop start, silence after the end, the next chunk of a stream).
void AddFrame(int32_t* accumulator, int32_t left, int32_t right, int32_t gainLeft, int32_t gainRight);

// accumulator[i] = block[i] for count values.
void Widen(int32_t* accumulator, const int16_t* block, int32_t count);
// block[i] = accumulator[i] clipped to -32768..32767.
void Saturate(int16_t* block, const int32_t* accumulator, int32_t count);

// Adds frames 16-bit stereo frames of source into destination with a volume and pan (the linear law
// above, each side of the source scaled by its gain), saturating.
void MixIntoBlock(int16_t* destination, const int16_t* source, int32_t frames, int32_t volume, int32_t pan);

} // namespace MixKernels

} // namespace vyk
