#include "game/world/missiles/MissileBehavior.h"

#include "game/world/missiles/MissileLauncher.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"

#include <algorithm>
#include <bit>

namespace {

// A missile's probe meets every kind of collision, from either side.
constexpr uint32_t kFlightMask = 0xFFFFFFFFu;
constexpr uint32_t kFlightProbeOptions = 2;
// How far past an owner or launcher it met the probe starts again.
constexpr float kProbeStep = 0.01f;
// Owner, launcher and one more: a probe starts again at most this often in a frame.
constexpr int32_t kMaxProbes = 3;
// How near the point aimed at a flight passes to strike the creature fired at.
constexpr float kBodyRadius = 24.0f;

} // namespace

vyk::String MissileBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void MissileBehavior::Start(const void* initData, const void* classData)
{
    auto* creature = static_cast<Creature*>(GetCreature());
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    if (classData && factory && factory->GetTuneData() == classData)
        m_tune = MissileTune(classData, factory->TuneDataSize());
    m_lifeLeft = m_tune.Life();
    // A missile flies as fast out of view as in it: it steps every frame.
    if (creature)
        creature->SetFlags(Creature::kUpdateRateAlways);
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);
    if (!initData)
        return;
    const auto& record = *static_cast<const MissileSpawnRecord*>(initData);
    m_owner.Set(record.owner);
    m_launcher.Set(record.launcher);
    m_target.Set(record.target);
    m_words[0] = record.words[0];
    m_words[1] = record.words[1];
    m_velocity = record.velocity;
    m_flying = true;
}

void MissileBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    auto* creature = static_cast<Creature*>(GetCreature());
    if (!creature)
        return;
    m_lifeLeft -= msg.dt;
    if (m_lifeLeft <= 0.0f && !m_stuckIn.Get()) {
        Demolish();
        return;
    }
    if (!m_flying)
        return;
    const vyk::Vec3 start = creature->Position();
    const vyk::Vec3 end = start + m_velocity * msg.dt;
    vyk::Vec3 hit;
    Creature* struck = nullptr;
    int16_t joint = 0;
    if (!ProbeFlight(start, end, &hit, &struck, &joint)) {
        creature->SetPosRot(end, creature->Rotation());
        return;
    }
    creature->SetPosRot(hit, creature->Rotation());
    m_flying = false;
    if (struck)
        Strike(struck, joint);
}

bool MissileBehavior::ProbeFlight(const vyk::Vec3& start, const vyk::Vec3& end, vyk::Vec3* hit, Creature** struck,
                                  int16_t* joint) const
{
    const vyk::Vec3 step = (end - start).Normalized() * kProbeStep;
    vyk::Vec3 reach = end;
    bool met = false;
    vyk::Vec3 from = start;
    for (int32_t probe = 0; probe < kMaxProbes && !met; ++probe) {
        vyk::Vec3 at = end;
        vyk::ProbeResult result;
        result.Clear();
        if (!vyk::ProbeLine(from, &at, static_cast<Creature*>(GetCreature()), &result, kFlightMask,
                            kFlightProbeOptions))
            break;
        Creature* creature = result.collideable ? Creature::AsCreature(result.collideable) : nullptr;
        if (creature && (creature == m_owner.Get() || creature == m_launcher.Get())) {
            from = at + step;
            continue;
        }
        met = true;
        reach = at;
        *hit = at;
        *struck = creature;
        *joint = result.jointId;
    }
    // The creature fired at is struck where the flight, up to what it met, passes within its body of the
    // point aimed at, whether or not its model gives it a collision body.
    Creature* target = m_target.Get();
    if (!target || target == m_owner.Get() || target == m_launcher.Get() || target == *struck)
        return met;
    const vyk::Vec3 aim = target->GetBonePosition(MissileLauncher::kAimBone, false);
    const vyk::Vec3 flight = reach - start;
    const float length = flight.LengthSquared();
    const float along = length > 0.0f ? std::clamp((aim - start).Dot(flight) / length, 0.0f, 1.0f) : 0.0f;
    const vyk::Vec3 nearest = start + flight * along;
    if ((aim - nearest).LengthSquared() > kBodyRadius * kBodyRadius)
        return met;
    *hit = nearest;
    *struck = target;
    *joint = MissileLauncher::kAimBone;
    return true;
}

void MissileBehavior::Strike(Creature* struck, int16_t joint)
{
    MissileImpactMsg impact;
    impact.source = m_owner.Get();
    impact.words[0] = m_words[0];
    impact.words[1] = m_words[1];
    impact.damage = std::bit_cast<float>(m_words[0]);
    impact.strength = kImpactStrength;
    impact.target = struck;
    if (!struck->HandleMsg(impact) || !m_tune.Sticks())
        return;
    auto* creature = static_cast<Creature*>(GetCreature());
    AttachMissileMsg attach;
    attach.missile = creature;
    attach.bone = joint;
    struck->HandleMsg(attach);
    AttachedMissileRegistry::Attach(creature, struck);
    m_stuckIn.Set(struck);
}

void MissileBehavior::ReleaseAttachment()
{
    m_stuckIn.Set(nullptr);
    auto* creature = static_cast<Creature*>(GetCreature());
    if (vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr)
        animation->Unlink();
    Demolish();
}

void MissileBehavior::Demolish()
{
    m_flying = false;
    if (m_demolished)
        return;
    m_demolished = true;
    auto* creature = static_cast<Creature*>(GetCreature());
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance(); tick && creature)
        tick->ScheduleCreatureForDemolition(creature);
}
