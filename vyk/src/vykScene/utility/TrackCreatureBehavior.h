#pragma once

#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

namespace vyk {

class PhysAnimEntity;

// What a TrackCreatureBehavior follows: the target's bone of that joint id, offset in the bone's model
// space and turned by the angles (radians).
struct TrackCreatureInitData {
    Creature* target = nullptr;
    Vec3 offset;
    Vec3 angles;
    int32_t boneId = 0;
};

// Keeps the creature on a bone of another creature: at the end of every tick the creature takes the
// bone's world matrix, moved to the offset point and turned by the angles. The target is held through
// its weak handle, so a target that goes leaves the creature where it was last placed. It never finishes.
class TrackCreatureBehavior final : public CreatureBehavior {
public:
    // Subscribes the creature to the end-of-tick message; without a record it finishes.
    void Init(const void* initData) override;
    void HandleEndOfTickProcess(EndOfTickProcessMsg& msg) override;

    // Null once the target is gone.
    PhysAnimEntity* Target() const { return m_tracked ? m_tracked->Get() : nullptr; }

private:
    RefCountPtr<Handle<PhysAnimEntity>> m_tracked;
    Vec3 m_offset;
    Vec3 m_angles;
    int32_t m_boneId = 0;
    Matrix m_rotation;
};

} // namespace vyk
