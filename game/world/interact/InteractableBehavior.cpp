#include "game/world/interact/InteractableBehavior.h"

#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>

namespace {

template <class Tune>
Tune TuneOf(const vyk::BehaviorHost* host)
{
    const auto* creature = dynamic_cast<const Creature*>(host);
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    return factory ? Tune(factory->GetTuneData(), factory->TuneDataSize()) : Tune();
}

// The interaction answers every object shares: the test that places the user and the flag.
void AnswerInteract(StartInteractMsg& msg, bool usesTest, vyk::TargetTest& test, uint8_t flag)
{
    msg.targetTest = usesTest ? &test : nullptr;
    msg.flag = flag;
}

} // namespace

vyk::String InteractableBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void InteractableBehavior::Init(const void*)
{
    m_tune = TuneOf<InteractableTune>(GetCreature());
    m_targetTest.Reset();
    m_tune.ReadTargetTest(m_targetTest);
    m_locked = m_tune.StartsLocked();
}

bool InteractableBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    msg.type = kUseType;
    return true;
}

// The message's priority starts below every candidate's; an object that leaves it so is never chosen.
bool InteractableBehavior::HandleInteractTest(InteractTestMsg& msg)
{
    msg.priority = 0;
    msg.interactable = 1;
    if (m_tune.UsesTargetTest())
        msg.alignment = &m_targetTest;
    return true;
}

bool InteractableBehavior::HandleStartInteract(StartInteractMsg& msg)
{
    vyk::String key = vyk::String::FromText(IsLocked() ? kLockedSequencePrefix : kSequencePrefix);
    key.AppendCText(m_tune.Name());
    if (Creature* user = msg.interactor) {
        vyk::RequestAnimSeqMsg request(key.CText());
        user->HandleMsg(request);
        if (request.sequence && request.sequence->sequence)
            msg.sequence = request.sequence;
    }
    AnswerInteract(msg, m_tune.UsesTargetTest(), m_targetTest, m_tune.Flag());
    return true;
}

bool InteractableBehavior::HandleActivateInteractable(ActivateInteractableMsg& msg)
{
    if (!m_script) {
        const auto* creature = dynamic_cast<const Creature*>(GetCreature());
        DebugPrint("Interactablescript object '%s' has no script\n", creature ? creature->Name().CText() : "");
        return true;
    }
    if (!m_script->IsEnabled()) {
        const vyk::String name = m_script->Name();
        switch (msg.kind) {
        case kCharmedActivator:
            DebugPrint("Interactablescript object '%s' was activated when not enabled; tell a programmer\n",
                       name.CText());
            break;
        case kCreatureActivator:
            DebugPrint("%s : object '%s' cannot be activated because it is not enabled\n",
                       msg.activator ? msg.activator->Name().CText() : "", name.CText());
            return true;
        default:
            DebugPrint("Interactablescript object '%s' was activated when not enabled\n", name.CText());
            break;
        }
    }
    m_script->InvokeActivate();
    return true;
}

vyk::String PushableBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void PushableBehavior::Init(const void*)
{
    m_tune = TuneOf<PushableTune>(GetCreature());
    m_targetTest.Reset();
    m_tune.ReadTargetTest(m_targetTest);
}

bool PushableBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    msg.type = kPushType;
    return true;
}

bool PushableBehavior::HandleInteractTest(InteractTestMsg& msg)
{
    msg.priority = 0;
    msg.interactable = 1;
    return true;
}

bool PushableBehavior::HandleStartInteract(StartInteractMsg& msg)
{
    AnswerInteract(msg, m_tune.UsesTargetTest(), m_targetTest, m_tune.Flag());
    return true;
}

vyk::Vec3 PushableBehavior::NextCell(const Creature& mover, int32_t value) const
{
    const auto* block = dynamic_cast<const Creature*>(GetCreature());
    if (!block)
        return {};
    const vyk::Vec3 at = block->Position();
    const vyk::Vec3 d = at - mover.Position();
    if (d.x == 0.0f && d.y == 0.0f)
        return at;
    // The grid's axes are the world's: the move runs along the one nearest to the line from the mover.
    vyk::Vec3 step;
    if (std::fabs(d.x) >= std::fabs(d.y))
        step.x = d.x > 0.0f ? 1.0f : -1.0f;
    else
        step.y = d.y > 0.0f ? 1.0f : -1.0f;
    const float cell = m_tune.CellSize() * (value == kToward ? -1.0f : 1.0f);
    return {at.x + step.x * cell, at.y + step.y * cell, at.z};
}

bool PushableBehavior::IsCellClear(const vyk::Vec3& cell) const
{
    const auto* block = dynamic_cast<const Creature*>(GetCreature());
    vyk::CollisionManager* collision = vyk::CollisionManager::Instance();
    if (!block || !collision)
        return true;
    const vyk::Vec3 lift{0.0f, 0.0f, kCheckHeight};
    const vyk::Vec3 from = block->Position() + lift;
    vyk::Vec3 end = cell + lift;
    const vyk::Vec3 delta = end - from;
    // The way to the cell and on past its middle by half a cell, so that something filling the cell is met.
    const float length = delta.Length();
    const vyk::Vec3 reach = length > 0.0f ? delta * ((length + m_tune.CellSize() * 0.5f) / length) : delta;
    vyk::ProbeResult result;
    return !collision->Probe(from, reach, &end, 0.0f, block, &result, m_tune.MoveMask(), vyk::ProbeOptions{});
}

bool PushableBehavior::HandleGridMoveQuery(GridMoveQueryMsg& msg)
{
    msg.canMove = msg.mover && m_tune.CellSize() > 0.0f && IsCellClear(NextCell(*msg.mover, msg.direction));
    return true;
}

bool PushableBehavior::HandlePushPull(PushPullMsg& msg)
{
    auto* block = dynamic_cast<Creature*>(GetCreature());
    if (!block || !msg.player || !(m_tune.CellSize() > 0.0f))
        return true;
    const vyk::Vec3 cell = NextCell(*msg.player, msg.value);
    if (IsCellClear(cell))
        block->SetPosition(cell);
    return true;
}
