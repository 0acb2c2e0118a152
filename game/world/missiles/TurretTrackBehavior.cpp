/*
 * Turns a turret about z towards its target on each process message, counts down to the next shot
 * and fires through its launcher. Start reads the tune before it calls SetTarget, because
 * SetTarget hands the launch description to the launcher. The target is held both here, for
 * turning, and in the launcher, for aiming, so it should change only through SetTarget.
 */
#include "game/world/missiles/TurretTrackBehavior.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykSys/math/MathUtil.h"

#include <algorithm>
#include <cstddef>

vyk::String TurretTrackBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void TurretTrackBehavior::Start(const void* initData, const void* classData)
{
    auto* creature = static_cast<Creature*>(GetCreature());
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    // The factory's size describes only its own tune data, so other class data is not read.
    if (classData && factory && factory->GetTuneData() == classData)
        m_tune = vyk::StructImageView(classData, factory->TuneDataSize());
    m_launch = LaunchDescription(m_tune, offsetof(TurretTuneRecord, launch));
    m_interval = m_tune.Float(offsetof(TurretTuneRecord, interval));
    m_turnRate = m_tune.Float(offsetof(TurretTuneRecord, turnRate));
    m_timer = m_interval;
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);
    SetTarget(initData ? static_cast<const InitData*>(initData)->target : nullptr);
}

void TurretTrackBehavior::SetTarget(Creature* target)
{
    m_target.Set(target);
    // With no launcher creature, the turret itself is the source and the description's spawn bone
    // is used.
    m_launcher.Init(static_cast<Creature*>(GetCreature()), target, nullptr, m_launch);
}

void TurretTrackBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    auto* creature = static_cast<Creature*>(GetCreature());
    Creature* target = m_target.Get();
    if (!creature || !target)
        return;
    const float turn = HeadingTo(target->Position());
    // At 90 degrees a second and a dt of 0.1 the step is 9 degrees, in radians. The clamp stops
    // the turn from overshooting, and needs a rate that is not negative.
    const float step = m_turnRate * vyk::kPi / 180.0f * msg.dt;
    vyk::Vec3 rotation = creature->Rotation();
    rotation.z += std::clamp(turn, -step, step);
    creature->SetPosRot(creature->Position(), rotation);

    m_timer -= msg.dt;
    // The timer runs on while the target is hidden, so an overdue shot goes off on the first step
    // that sees it.
    if (m_timer > 0.0f || !vyk::HasLineOfSight(creature, target))
        return;
    m_timer = m_interval;
    m_launcher.Launch();
}
