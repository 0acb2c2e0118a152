#pragma once

#include "game/player/behaviors/PlayerBehavior.h"

#include <cstdint>

namespace malrek {

// What a b_ name makes until its own player behaviour exists: a player behaviour that runs the reaction of
// its stem each frame (b_run the running one, every other the ready one) and takes the rest of the frame,
// so that the root behaviour's slicing of the frame's time ends with it. It knows the b_ table number it
// was made for.
class StandInBehavior : public MalrekBehavior {
public:
    static constexpr int32_t kRunReaction = 21;
    static constexpr int32_t kReadyReaction = 19;

    explicit StandInBehavior(int32_t tableNumber) : m_tableNumber(tableNumber) {}

    int32_t TableNumber() const { return m_tableNumber; }
    // The reaction this stand-in runs.
    int32_t Reaction() const;
    void HandleProcess(vyk::ProcessMsg& msg) override;

private:
    int32_t m_tableNumber;
};

} // namespace malrek
