#include "game/world/missiles/MissileBehavior.h"

#include "game/world/missiles/MissileLauncher.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"

#include <bit>

namespace {

// A missile's probe meets every kind of collision, from either side.
constexpr uint32_t kFlightMask = 0xFFFFFFFFu;
constexpr uint32_t kFlightProbeOptions = 2;
// How far past an owner or launcher it met the probe starts again.
constexpr float kProbeStep = 0.01f;
// Owner, launcher and one more: a probe starts again at most this often in a frame.
constexpr int32_t kMaxProbes = 3;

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
    vyk::Vec3 from = start;
    for (int32_t probe = 0; probe < kMaxProbes; ++probe) {
        vyk::Vec3 at = end;
        vyk::ProbeResult result;
        result.Clear();
        if (!vyk::ProbeLine(from, &at, static_cast<Creature*>(GetCreature()), &result, kFlightMask,
                            kFlightProbeOptions))
            return false;
        Creature* met = result.collideable ? Creature::AsCreature(result.collideable) : nullptr;
        if (met && (met == m_owner.Get() || met == m_launcher.Get())) {
            from = at + step;
            continue;
        }
        *hit = at;
        *struck = met;
        *joint = result.jointId;
        return true;
    }
    return false;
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
