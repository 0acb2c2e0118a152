#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

namespace vyk {
class LipSyncSource;
class VoiceOverBeginsMsg;
} // namespace vyk

// The base of the behaviours that act for a creature in the world (the AI's top level, the dumb actor):
// plain helpers for lip sync, distances and headings. It adds no virtual operations.
class ActorBehavior : public ZR2CreatureBehavior {
public:
    // The lip-sync state machine of a creature's animation.
    static constexpr int32_t kLipSyncMachine = 10;

    ActorBehavior();
    ~ActorBehavior() override;

    // A voice line began: lip sync follows its stream on machine 10 ("lipsync"); a message without a
    // sound ends lip sync.
    void StartLipSync(const vyk::VoiceOverBeginsMsg& msg);
    // Horizontal distance from the creature to the point.
    float DistanceXYTo(const vyk::Vec3& point) const;
    // The point's direction less the creature's heading, in (-pi, pi].
    float HeadingTo(const vyk::Vec3& point) const;
    void DistanceAndHeadingTo(float* distance, float* angle, const vyk::Vec3& point) const;

private:
    vyk::RefCountPtr<vyk::LipSyncSource> m_lipSync;
};
