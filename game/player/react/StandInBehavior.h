#pragma once

#include "game/messages/ZR2CreatureBehavior.h"

#include <cstdint>

namespace malrek {

// What a b_ name makes until its player behaviour exists: a creature behaviour that does nothing and
// takes the whole frame, so that the root behaviour's slicing of the frame's time ends with it. It knows
// the b_ table number it was made for.
class StandInBehavior : public ZR2CreatureBehavior {
public:
    explicit StandInBehavior(int32_t tableNumber) : m_tableNumber(tableNumber) {}

    int32_t TableNumber() const { return m_tableNumber; }
    void HandleProcess(vyk::ProcessMsg& msg) override;

private:
    int32_t m_tableNumber;
};

} // namespace malrek
