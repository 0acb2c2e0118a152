/*
 * Builds, links and tears down chains of behaviours. A new behaviour gets its creature before Init
 * and Start run, and the chain it replaces is deleted before that. Deletion goes through
 * DeleteBehaviorChain, which works on the parent's own pointer so that the link is cleared along
 * with its target.
 */
#include "vykScene/behavior/Behavior.h"

#include "vykSys/log/DebugLog.h"

#include <cinttypes>

namespace vyk {

Behavior::~Behavior()
{
    // Null in an orderly teardown, since DeleteBehaviorChain clears this link before it deletes
    // the parent.
    if (!m_subBehavior)
        return;
    DebugPrint("attempting to destroy behavior with non-null subbehavior 0x%08" PRIxPTR "\n",
               reinterpret_cast<uintptr_t>(m_subBehavior));
    DeleteBehaviorChain(m_subBehavior);
}

void Behavior::Stop()
{
    // A behaviour without an owner is a creature's top-level one or a sub-behaviour: its parent or its
    // creature still points to it, so deleting it here would leave them a dangling link.
    if (!m_owner) {
        DebugPrint("Behavior::Stop: '%s' has no owner; it is deleted with its creature's chain\n", Name().CText());
        return;
    }
    m_owner->ForgetBehavior(this);
    // DeleteBehaviorChain nulls the pointer it is given, which "this" cannot be, so a local copy
    // serves. The object is gone afterwards: nothing that touches a member may follow.
    Behavior* self = this;
    DeleteBehaviorChain(self);
}

void Behavior::SetSubBehavior(Behavior* behavior, const void* initData)
{
    DeleteBehaviorChain(m_subBehavior);
    m_subBehavior = behavior;
    if (!behavior)
        return;
    behavior->SetCreature(m_creature);
    behavior->Init(initData);
    behavior->Start(initData, m_creature ? m_creature->GetClassData() : nullptr);
}

void Behavior::ChangeSubBehavior(BehaviorCreator creator, const void* initData)
{
    Behavior* behavior = creator();
    // The kind is set first so that Init and Start can already read it. A creator that made
    // nothing still clears the old chain.
    if (behavior)
        behavior->SetKind(creator);
    SetSubBehavior(behavior, initData);
}

bool Behavior::IsSubBehaviorFinished()
{
    return !m_subBehavior || m_subBehavior->m_finished;
}

bool Behavior::IsSubBehaviorOfKind(BehaviorCreator creator)
{
    return m_subBehavior && m_subBehavior->m_kind == creator;
}

int32_t Behavior::ChainSize()
{
    return int32_t(sizeof(Behavior)) + SubChainSize();
}

int32_t Behavior::SubChainSize()
{
    return m_subBehavior ? m_subBehavior->ChainSize() : 0;
}

String Behavior::Name()
{
    return String::FromText("NO NAME");
}

Behavior* CreateBehavior(BehaviorHost* creature, BehaviorCreator creator, const void* initData,
                         BehaviorOwner* owner)
{
    Behavior* behavior = creator();
    if (!behavior)
        return nullptr;
    if (!owner && creature)
        creature->SetTopBehavior(behavior);
    behavior->SetCreature(creature);
    behavior->SetOwner(owner);
    behavior->SetKind(creator);
    behavior->Init(initData);
    behavior->Start(initData, creature ? creature->GetClassData() : nullptr);
    return behavior;
}

void DeleteBehaviorChain(Behavior*& behavior)
{
    if (!behavior)
        return;
    // For A owning B owning C, the deletes run C, B, A.
    DeleteBehaviorChain(behavior->m_subBehavior);
    delete behavior;
    behavior = nullptr;
}

} // namespace vyk
