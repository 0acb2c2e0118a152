/*
 * Turns a creature to a heading that Init settles once, so a target point is not followed if the
 * creature moves afterwards. HandleProcess measures the remaining angle anew each frame and steps
 * towards it.
 */
#include "vykScene/utility/TurnToFaceBehavior.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

namespace vyk {

namespace {

// A heading difference below this is on target.
constexpr float kOnTarget = 0.0001f;

} // namespace

String TurnToFaceBehavior::Name()
{
    return String::FromText("turntoface");
}

void TurnToFaceBehavior::Init(const void* initData)
{
    Creature* creature = CreatureOf(*this);
    if (!initData || !creature) {
        Finish();
        return;
    }
    m_record = *static_cast<const TurnToFaceInitData*>(initData);
    const Vec3& position = creature->Position();
    m_targetHeading = m_record.faceTarget
                          ? std::atan2(m_record.targetY - position.y, m_record.targetX - position.x)
                          : m_record.targetHeading;
    Vec3 rotation = creature->Rotation();
    WrapAngleTwoPi(&rotation.z);
    creature->SetRotation(rotation);
}

void TurnToFaceBehavior::HandleProcess(ProcessMsg& msg)
{
    Creature* creature = CreatureOf(*this);
    if (!creature)
        return;
    Vec3 rotation = creature->Rotation();
    float difference = m_targetHeading - rotation.z;
    WrapAnglePi(&difference);
    float step = difference;
    // At a rate of 2 and a dt of 0.1 the step is at most 0.2: a difference of 0.5 shrinks to 0.3,
    // 0.1 and 0, and the fourth frame finishes.
    ClampFloatAbs(&step, msg.dt * m_record.turnRate);
    rotation.z += step;
    creature->SetRotation(rotation);
    // This tests the difference from before the step.
    if (std::fabs(difference) < kOnTarget)
        Finish();
}

} // namespace vyk
