#pragma once

#include "vykScene/behavior/CreatureBehavior.h"

#include <cstdint>

namespace vyk {

// What a TurnToFaceBehavior turns to: the heading given, or, with faceTarget set, the heading of the
// point (targetX, targetY) from the creature. Angles in radians, the rate in radians a second.
struct TurnToFaceInitData {
    float targetHeading = 0.0f;
    float turnRate = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    // Copied with the record, never read.
    uint32_t spare = 0;
    uint8_t faceTarget = 0;
};

// Turns the creature's heading the short way round towards a target heading at the record's rate, and
// finishes once the heading is on target at the start of a frame.
class TurnToFaceBehavior final : public CreatureBehavior {
public:
    String Name() override;
    // Takes the target heading and wraps the creature's heading into [0, 2pi). Without a record it
    // finishes.
    void Init(const void* initData) override;
    void HandleProcess(ProcessMsg& msg) override;

    float TargetHeading() const { return m_targetHeading; }

private:
    TurnToFaceInitData m_record;
    float m_targetHeading = 0.0f;
};

} // namespace vyk
