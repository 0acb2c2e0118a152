/*
 * Links the checkpoint and interactable scripts to the behaviours on their creatures. A hidden
 * checkpoint is reached by sending its creature a message. An interactable registers with the
 * behaviour in SetupLighting, answers its questions from script data and unregisters in the
 * destructor.
 */
#include "game/scriptclasses/world/WorldObjectScripts.h"

#include "game/messages/ZR2Msg.h"
#include "game/save/CheckpointID.h"
#include "game/script/binding/ScriptEvents.h"
#include "game/world/checkpoints/CheckpointBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"

void Scheckpointscript::HiddenTrigger()
{
    Creature* creature = GetCreatureOf();
    if (!creature)
        return;
    const char* name = creature->Name().CText();
    if (!DataHidden())
        DebugPrint("%s : can't use HiddenTrigger() on normal, un-hidden checkpoints", name);
    if (CurrentState() != scriptbind::StateIndex(*this, kWaitState))
        DebugPrint("%s : shouldn't try to call HiddenTrigger() on a hidden checkpoint that is already triggered.  "
                   "Checkpoint should be in Wait state.",
                   name);
    // The message only points at this local, so the id has to stay in scope until HandleMsg
    // returns.
    const CheckpointID id = CheckpointBehavior::IdOf(*creature);
    CheckpointMsg reached;
    reached.checkpoint = &id;
    creature->HandleMsg(reached);
}

Sinteractablescript::~Sinteractablescript()
{
    InteractableBehavior* behavior = Behavior();
    // Another script may have taken the hook since; clearing it then would cut that one off.
    if (behavior && behavior->Script() == this)
        behavior->SetScript(nullptr);
}

InteractableBehavior* Sinteractablescript::Behavior() const
{
    Creature* creature = GetCreatureOf();
    // Only the top behaviour is tried, so null also comes back when another kind is on top.
    return creature ? dynamic_cast<InteractableBehavior*>(creature->TopBehavior()) : nullptr;
}

void Sinteractablescript::SetupLighting(bool /*flag*/)
{
    if (InteractableBehavior* behavior = Behavior())
        behavior->SetScript(this);
}

bool Sinteractablescript::IsEnabled()
{
    return DataEnabled();
}

bool Sinteractablescript::IsLocked()
{
    return DataLocked();
}

vyk::String Sinteractablescript::Name()
{
    const Creature* creature = GetCreatureOf();
    return creature ? creature->Name() : vyk::String();
}
