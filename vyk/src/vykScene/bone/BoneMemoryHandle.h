#pragma once

#include "vykScene/bone/BoneHandle.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/Map.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class PhysAnimEntity;
}

// Records the transform of one joint of a creature over time and places other bones at that transform as
// it was some time ago: a trail of ghost bones for a blur. Each bone's delay is zero or negative seconds;
// the history keeps what the earliest delay ever given still reaches. A step of 0 or less records nothing.
class BoneMemoryHandle : public BoneHandle<vyk::boneControlAFSEntity> {
public:
    struct Record {
        // On the handle's clock.
        float time = 0.0f;
        vyk::Quat rotation;
        vyk::Vec3 scale{1.0f, 1.0f, 1.0f};
        vyk::Vec3 translation;
    };

    // Takes the machine with the bone-control function state; data is its priority table (owned, may be
    // null). The creature is the one whose joint is recorded.
    BoneMemoryHandle(vyk::PhysAnimEntity* creature, int32_t recordJoint, int32_t machine, vyk::AnimationInst* instance,
                     vyk::AnimPriority* data);

    // Once per animation update; the whole step is consumed. 0.
    int32_t Update(float* step, void* extra) override;

    // The bone of the joint follows the recorded joint delay seconds (0 or less) behind; a joint the
    // skeleton lacks is ignored.
    void AddBone(int32_t joint, float delay);
    // As AddBone, for a bone whose placement is already under way.
    void SetBoneDelay(int32_t joint, float delay);
    // Forgets the history and has the instance evaluate its bones afresh.
    void ClearHistory();

    float GetClock() const { return m_clock; }
    float GetEarliestDelay() const { return m_earliestDelay; }
    // Newest first.
    const vyk::List<Record>& History() const { return m_history; }

private:
    // The index of the joint's bone, false when the skeleton lacks the joint or the handle has no entity.
    bool BoneIndexOf(int32_t joint, int32_t* index) const;
    // Drops the records the earliest delay no longer reaches, but for the newest of them.
    void Prune();
    // Puts the recorded joint's transform now at the front of the history.
    void RecordJoint();
    // The recorded transform at time t: the newest record at or before it, blended toward the next newer
    // one; the oldest when t lies before the history.
    Record RecordAt(float t) const;
    // Maps p to ((p - offset) turned by the rotation) x scale + translation.
    static vyk::Matrix MatrixFrom(const Record& record, const vyk::Vec3& offset);

    vyk::PhysAnimEntity* m_creature;
    int32_t m_recordJoint;
    float m_clock = 0.0f;
    // Never grows back.
    float m_earliestDelay = 0.0f;
    // By bone index: how long ago (negative seconds) the bone's transform is taken.
    vyk::Map<int32_t, float> m_delays;
    vyk::List<Record> m_history;
};
