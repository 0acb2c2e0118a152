#pragma once

#include <cstdint>

namespace vyk {

struct AnimMotion;
struct AnimTransition;

// The stretch of a clip's time line over which a blended start leads into the clip: D seconds before
// its in point when it plays forwards, after its out point when it plays backwards. The machine's time
// runs through it at rate 1 whatever the clip's speed.
struct TransitionWindow {
    // The transition's events crossed between previous and now fire, on times relative to the window;
    // with a motion output, the transition's motion in proportion to the part of the window crossed.
    // True when a motion was given out; otherwise the output, when wanted, is the identity.
    bool Advance(float now, float previous, float speed, AnimMotion* motionOut, void* owner) const;

    const AnimTransition* transition = nullptr;
    float start = 0.0f;
    float end = 0.0f;
};

} // namespace vyk
