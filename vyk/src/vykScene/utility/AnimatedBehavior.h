#pragma once

#include "vykScene/behavior/CreatureBehavior.h"

#include <cstdint>

namespace vyk {

// Plays the creature's animation from its start state and moves the creature by the animation's root
// motion, for ever: it would stop at the end of a clip were loop clear, and loop is always set.
class AnimatedBehavior final : public CreatureBehavior {
public:
    // The advance result bit of a clip that reached its end.
    static constexpr uint32_t kClipEnded = 4;
    // The state every creature's animation starts in.
    static constexpr int32_t kStartState = 0;

    // Requests the start state on machine 0, when the creature has an animation.
    void Init(const void*) override;
    void HandleProcess(ProcessMsg& msg) override;

    // The advance result bits of the last frame.
    int32_t LastEndedMask() const { return m_lastEndedMask; }

private:
    uint8_t m_loop = 1;
    uint8_t m_done = 0;
    float m_speed = 1.0f;
    int32_t m_startState = kStartState;
    int32_t m_lastEndedMask = 0;
};

// Plays the creature's animation from its start state without moving the creature.
class DumbAnimatedBehavior final : public CreatureBehavior {
public:
    void Init(const void*) override;
    void HandleProcess(ProcessMsg& msg) override;
};

} // namespace vyk
