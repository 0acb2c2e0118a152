/*
 * Keeps a registry of weakly held creatures and tells those that are walking when to hold and when
 * to go on. Update gathers frame time until an interval has passed, then SpacingPass asks the live
 * members for velocity and goal distance, compares the answers in pairs and sends the results back
 * as speed factors. Nothing about a pass is kept, so a hold lasts only until a later pass decides
 * again.
 */
#include "game/ai/states/CrowdControl.h"

#include "game/messages/ZR2Msg.h"
#include "vykScene/creature/Creature.h"

#include <cfloat>

namespace {

// A member that answered where it walks.
struct Walker {
    Creature* creature;
    vyk::Vec3 position;
    vyk::Vec3 velocity;
    float distance;
};

// Whether the two come closer than the distance within the time, moving as they do now.
bool WillMeet(const Walker& a, const Walker& b, float time, float distance)
{
    // The closest approach is found from b's motion relative to a and clamped to the time span.
    // With b 100 units ahead and closing at 200 a second, t is 0.5, cut to 0.25; 50 units remain,
    // which is under 60.
    const vyk::Vec3 offset = b.position - a.position;
    const vyk::Vec3 closing = b.velocity - a.velocity;
    const float speedSq = closing.x * closing.x + closing.y * closing.y + closing.z * closing.z;
    float t = 0.0f;
    if (speedSq > 0.0f) {
        t = -(offset.x * closing.x + offset.y * closing.y + offset.z * closing.z) / speedSq;
        t = t < 0.0f ? 0.0f : (t > time ? time : t);
    }
    return (offset + closing * t).Length() < distance;
}

} // namespace

void CrowdControl::AddCreature(Creature* creature)
{
    CrowdControl* crowd = Instance();
    if (!crowd || !creature || crowd->IndexOf(creature) >= 0)
        return;
    crowd->m_members.Add(WeakCreature(creature));
}

void CrowdControl::RemoveCreature(Creature* creature)
{
    CrowdControl* crowd = Instance();
    if (!crowd || !creature)
        return;
    // Members that went without leaving (their handles read null) go too.
    for (int32_t i = crowd->m_members.Count() - 1; i >= 0; --i) {
        // Counting down keeps the indexes still to be visited valid after a removal.
        Creature* member = crowd->m_members[i].Get();
        if (!member || member == creature)
            crowd->m_members.RemoveAt(i);
    }
}

bool CrowdControl::Contains(const Creature* creature) const
{
    return creature && IndexOf(creature) >= 0;
}

// A null creature would match a member that has gone, so callers rule out null first.
int32_t CrowdControl::IndexOf(const Creature* creature) const
{
    for (int32_t i = 0; i < m_members.Count(); ++i)
        if (m_members[i].Get() == creature)
            return i;
    return -1;
}

void CrowdControl::Update(float dt)
{
    CrowdControl* crowd = Instance();
    if (!crowd)
        return;
    crowd->m_sincePass += dt;
    if (crowd->m_sincePass < kPassInterval)
        return;
    // The excess is dropped, so a long frame still gives one pass.
    crowd->m_sincePass = 0.0f;
    crowd->SpacingPass();
}

void CrowdControl::SpacingPass()
{
    vyk::Array<Walker> walkers{vyk::AllocKind::Game};
    for (int32_t i = 0; i < m_members.Count(); ++i) {
        Creature* creature = m_members[i].Get();
        GetDesiredVelMsg ask;
        if (creature && creature->HandleMsg(ask))
            walkers.Add({creature, creature->Position(), ask.velocity, ask.distance});
    }
    vyk::Array<uint8_t> holds{vyk::AllocKind::Game};
    for (int32_t i = 0; i < walkers.Count(); ++i)
        holds.Add(0);
    // A hold once set stays set for the pass. With goal distances 300 and 120 the first holds; on
    // a tie the later entry does.
    for (int32_t i = 0; i < walkers.Count(); ++i)
        for (int32_t j = i + 1; j < walkers.Count(); ++j)
            if (WillMeet(walkers[i], walkers[j], kPassInterval, kPersonalSpace))
                holds[walkers[i].distance > walkers[j].distance ? i : j] = 1;
    for (int32_t i = 0; i < walkers.Count(); ++i) {
        CrowdControlInstructionsMsg instruct;
        instruct.instruction = 0;
        instruct.speedFactor = holds[i] ? 0.0f : 1.0f;
        walkers[i].creature->HandleMsg(instruct);
    }
}
