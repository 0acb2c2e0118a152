/*
 * Keeps a gate creature's collision in step with the active flag of its script, and rates how near
 * the player and the script's watched creatures are. Each step compares the script's flag with
 * m_active and switches the collision only when the two differ. Strength and the debug drawing
 * both go through Measured and Share, so the lines drawn show the same shares that are rated.
 */
#include "game/world/wardgates/WardgateBehavior.h"

#include "game/messages/GameDebugFlags.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/math/Vec4.h"

#include <algorithm>

namespace {

// One creature's share of the gate's reaction: 1 at the gate, falling to 0 at the reach and beyond.
float Share(const Creature& gate, const Creature& creature)
{
    // At 64 units the share is 1 - 64 / 256 = 0.75; at 300 the difference is negative and max
    // makes it 0.
    const float distance = (creature.Position() - gate.Position()).Length();
    return std::max(0.0f, 1.0f - distance / WardgateBehavior::kDetectionRadius);
}

} // namespace

vyk::String WardgateBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

const WardgateScriptHook* WardgateBehavior::Hook() const
{
    const auto* gate = dynamic_cast<const Creature*>(GetCreature());
    return gate ? dynamic_cast<const WardgateScriptHook*>(gate->Script()) : nullptr;
}

void WardgateBehavior::HandleProcess(vyk::ProcessMsg&)
{
    auto* gate = dynamic_cast<Creature*>(GetCreature());
    const WardgateScriptHook* script = Hook();
    if (!gate || !script)
        return;
    const bool active = script->IsGateActive();
    // m_active starts true, so a script that is inactive from the start has its collision switched
    // off on the first step.
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        vyk::EnableCollideable(gate);
    else
        vyk::DisableCollideable(gate);
}

vyk::Array<Creature*> WardgateBehavior::Measured() const
{
    const WardgateScriptHook* script = Hook();
    // Without a gate script the list starts empty, and the player is still measured.
    vyk::Array<Creature*> measured =
        script ? script->DetectedCreatures() : vyk::Array<Creature*>(vyk::AllocKind::Creature);
    if (Creature* player = vyk::FindPlayerCreature())
        measured.Insert(0, player);
    return measured;
}

float WardgateBehavior::Strength() const
{
    const auto* gate = dynamic_cast<const Creature*>(GetCreature());
    if (!gate)
        return 0.0f;
    // Shares are not added up: 0.75 and 0.5 together give 0.75.
    float strength = 0.0f;
    for (const Creature* creature : Measured())
        strength = std::max(strength, Share(*gate, *creature));
    return strength;
}

bool WardgateBehavior::HandleDraw(vyk::DrawMsg&)
{
    const auto* gate = dynamic_cast<const Creature*>(GetCreature());
    if (!gate || !DebugFlags::IsSet(kDebugGame, GameDebugFlag::DrawWardgateDetectionFields))
        return false;
    const vyk::Vec4 reach{0.2f, 0.4f, 1.0f, 1.0f};
    vyk::DebugDraw::Circle(gate->Position(), kDetectionRadius, reach);
    // Each measured creature joined to the gate, redder the stronger its own share.
    for (const Creature* creature : Measured()) {
        const float share = Share(*gate, *creature);
        vyk::DebugDraw::Line(gate->Position(), creature->Position(), vyk::Vec4{share, 0.2f, 1.0f - share, 1.0f});
    }
    return false;
}
