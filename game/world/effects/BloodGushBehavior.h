#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

// Places an object stretched from a bone of the source creature toward a bone of the target: at the source
// bone, heading along the horizontal direction to the target bone turned half round (the object's length
// runs along its negative x axis), pitched by the rise between them, scaled uniformly by their distance
// over the length unit. With no target only the position is set; with no source nothing is.
void PlaceStretchedBetweenBones(vyk::Vec3* position, vyk::Vec3* rotation, vyk::Vec3* scale, Creature* source,
                                int32_t sourceBone, Creature* target, int32_t targetBone, float lengthUnit);

// The record of a blood gush: the creature and bone it streams from, the creature and bone it streams to.
struct BloodGushInitData {
    Creature* source;
    int32_t sourceBone;
    Creature* target;
    int32_t targetBone;
};

// A stream of blood ("BloodGush") kept stretched between its two bones each frame, its model one length
// unit long. It stops following a creature that went away.
class BloodGushBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "BloodGush";
    static constexpr float kLengthUnit = 100.0f;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

private:
    void Place();

    WeakCreature m_source;
    int32_t m_sourceBone = 0;
    WeakCreature m_target;
    int32_t m_targetBone = 0;
};
