#include "platform/audio/MixKernels.h"

namespace vyk {

namespace MixKernels {

namespace {

constexpr int32_t kFullScale = 255 * 255;

// Rounded to the nearest: with a floor, a recirculating echo would never decay below -1.
inline int32_t Scale(int32_t sample, int32_t gain)
{
    return (sample * gain + 0x8000) >> 16;
}

int32_t RoundedQ16(int32_t numerator, int32_t denominator)
{
    return int32_t((int64_t(numerator) * 65536 + denominator / 2) / denominator);
}

} // namespace

int32_t PanGainLeft(int32_t volume, int32_t pan)
{
    return RoundedQ16(volume * (255 - pan), kFullScale);
}

int32_t PanGainRight(int32_t volume, int32_t pan)
{
    return RoundedQ16(volume * pan, kFullScale);
}

int32_t LevelGain(int32_t level)
{
    return RoundedQ16(level, 255);
}

void AddMono(int32_t* accumulator, int32_t frames, const int16_t* data, uint64_t position, uint64_t step,
             int32_t gainLeft, int32_t gainRight)
{
    for (int32_t i = 0; i < frames; ++i) {
        const uint64_t index = position >> 32;
        const int32_t sample = Interpolate(data[index], data[index + 1], position);
        accumulator[2 * i] += Scale(sample, gainLeft);
        accumulator[2 * i + 1] += Scale(sample, gainRight);
        position += step;
    }
}

void AddFrame(int32_t* accumulator, int32_t left, int32_t right, int32_t gainLeft, int32_t gainRight)
{
    accumulator[0] += Scale(left, gainLeft);
    accumulator[1] += Scale(right, gainRight);
}

void Widen(int32_t* accumulator, const int16_t* block, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        accumulator[i] = block[i];
}

void Saturate(int16_t* block, const int32_t* accumulator, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t value = accumulator[i];
        block[i] = int16_t(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
    }
}

void MixIntoBlock(int16_t* destination, const int16_t* source, int32_t frames, int32_t volume, int32_t pan)
{
    const int32_t gainLeft = PanGainLeft(volume, pan);
    const int32_t gainRight = PanGainRight(volume, pan);
    for (int32_t i = 0; i < frames; ++i) {
        int32_t pair[2] = {destination[2 * i], destination[2 * i + 1]};
        AddFrame(pair, source[2 * i], source[2 * i + 1], gainLeft, gainRight);
        Saturate(destination + 2 * i, pair, 2);
    }
}

} // namespace MixKernels

} // namespace vyk
