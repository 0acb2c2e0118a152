#pragma once

#include "game/messages/ZR2CreatureBehavior.h"

#include <cstdint>

class Creature;

// What an animated blocker plays: its closing animation, or its opening one.
struct AnimBlockableInitData {
    bool closing = false;
};

// Plays a door's or gate's "open" or "close" animation to its end, then lets the planning graph around it
// see the new way through, and finishes. A blocker that cannot play the animation finishes at once.
class AnimBlockableBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "animblockable";
    static constexpr const char* kOpenAnimation = "open";
    static constexpr const char* kCloseAnimation = "close";
    // The least half-size of the box the planning graph looks at again (units).
    static constexpr float kMinRefreshHalfSize = 240.0f;

    // The planning graph of the creature's region opens and blocks its links again inside a box about the
    // creature: half-size its collision radius, at least kMinRefreshHalfSize.
    static void RefreshPlanning(const Creature& creature);

    vyk::String Name() override;
    // Takes an AnimBlockableInitData.
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    bool Closing() const { return m_closing; }

private:
    bool m_closing = false;
};
