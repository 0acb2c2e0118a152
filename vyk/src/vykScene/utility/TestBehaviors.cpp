/*
 * Moves a creature from the frame time alone, in two ways: one falls and spins, the other drives
 * along its heading while turning. Both pass their init record through CheckedInitRecord, the
 * first keeping a pointer into it and the second a copy.
 */
#include "vykScene/utility/TestBehaviors.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/utility/UtilityBehaviors.h"

#include <cstring>

namespace vyk {

String TeapotBehavior::Name()
{
    return String::FromText("teapot");
}

void TeapotBehavior::Init(const void* initData)
{
    m_initData = CheckedInitRecord(*this, initData, int32_t(sizeof(int16_t)), "teapot");
    m_velocity.Zero();
}

void TeapotBehavior::HandleProcess(ProcessMsg& msg)
{
    Creature* creature = CreatureOf(*this);
    if (!creature)
        return;
    const float dt = msg.dt;
    // Velocity changes before the position uses it: from rest, a dt of 0.5 gives -392 and moves
    // the creature down 196 units in that same frame.
    m_velocity.z -= kGravity * dt;
    creature->SetPosition(creature->Position() + m_velocity * dt);
    int16_t spinRate = 0;
    if (m_initData)
        std::memcpy(&spinRate, m_initData, sizeof(spinRate));
    Vec3 rotation = creature->Rotation();
    rotation.z += dt * float(spinRate);
    creature->SetRotation(rotation);
}

void TestCollisionBehavior::Init(const void* initData)
{
    if (const void* record = CheckedInitRecord(*this, initData, int32_t(sizeof(TestCollisionInitData)), "testcollision"))
        std::memcpy(&m_record, record, sizeof(m_record));
}

void TestCollisionBehavior::HandleProcess(ProcessMsg& msg)
{
    Creature* creature = CreatureOf(*this);
    if (!creature)
        return;
    Vec3 rotation = creature->Rotation();
    Vec3 step{m_record.speed * msg.dt, 0.0f, 0.0f};
    // The step follows the heading from before this frame's turn, which is added afterwards.
    step.RotateZ(rotation.z);
    creature->SetPosition(creature->Position() + step);
    rotation.z += msg.dt * m_record.turnRate;
    creature->SetRotation(rotation);
}

} // namespace vyk
