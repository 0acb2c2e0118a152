#pragma once

#include "vykScene/collision/TargetTest.h"

#include <cstdint>

class Creature;

namespace vyk {
class Behavior;
} // namespace vyk

// A world object's test of whether a creature stands where the object wants it (in front of a lever, at a
// crate's side), and the value the object answers when it does.
struct TargetCheck {
    int32_t value = 0;
    vyk::TargetTest test;

    void Init(int32_t checkValue, const vyk::TargetTestTuneBlock& tuneBlock);
    // value when the creature passes the test against the owner's creature: its animated model's bone
    // when it has one, else its transform; 0 otherwise and without an owner creature.
    int32_t Check(Creature* creature, vyk::Behavior* owner) const;
};
