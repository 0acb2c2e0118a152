#pragma once

#include <cstdint>
#include <limits>

namespace vyk {

class AnimReel;
class AnimStream;

// The play window of one reel in the runtime: it clamps evaluation times to the frames being played and
// caches the frame position of the last sampled time, so that the many channels of one frame share it.
// The cache holds for exactly cachedTime; every sampled channel still clamps the cached frame to its own
// last sample. Only the runtime writes stream, stepFlag and channelState.
struct AnimReelWindow {
    // start and end in seconds; a negative end plays up to each channel's last sample.
    void SetRange(float startTime, float endTime, const AnimReel& reel);
    // Caches the frame position of time unless it is the time already cached.
    void Sample(float time, const AnimReel& reel);

    float startFrame = 0.0f;
    // Negative: the channel's last sample.
    float endFrame = -1.0f;
    int32_t cachedFrame = 0;
    float cachedFraction = 0.0f;
    // NaN equals no time, so a fresh window has no valid cache.
    float cachedTime = std::numeric_limits<float>::quiet_NaN();
    AnimStream* stream = nullptr;
    // 1 turns interpolation off for uncompressed channels and the raw channels of a stream.
    int32_t stepFlag = 0;
    // One entry per index position of the reel, or null.
    const int32_t* channelState = nullptr;
};

} // namespace vyk
