#pragma once

#include <cstdint>

namespace vyk {

struct AnimReelWindow;

// A source of channel values that arrive while a reel plays instead of being stored in it. Streamed
// channels of a reel hold only their channel number in the stream; the play window points at the stream
// that feeds them.
class AnimStream {
public:
    virtual ~AnimStream() = default;

    // The value of stream channel `channel` for the window's play position. time and state are passed on
    // as the channel received them.
    virtual float EvaluateChannel(float time, int32_t channel, int32_t state, const AnimReelWindow* window) = 0;
};

} // namespace vyk
