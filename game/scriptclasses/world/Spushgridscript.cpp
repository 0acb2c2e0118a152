/*
 * Turns script calls into grid messages, sent in two directions. Dropping and moving share
 * RemovePushable, which messages the grid's own creature and varies only the code and the
 * creatures named. InitPushable instead finds the pushable by name and asks it to join, naming
 * this creature as the grid. Without a creature behind the script, nothing is sent.
 */
#include "game/scriptclasses/world/Spushgridscript.h"

#include "game/messages/ZR2Msg.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/log/DebugLog.h"

void Spushgridscript::DropPushable(scriptwords::NativeSlot<Creature> other, scriptwords::NativeSlot<Creature> pushable)
{
    RemovePushable(PushGridBehavior::kDropCode, other.Value(), pushable.Value());
}

void Spushgridscript::MovePushableToGrid(scriptwords::NativeSlot<Creature> grid,
                                         scriptwords::NativeSlot<Creature> pushable)
{
    RemovePushable(PushGridBehavior::kMoveCode, grid.Value(), pushable.Value());
}

void Spushgridscript::RemovePushable(int32_t code, Creature* other, Creature* pushable)
{
    Creature* creature = GetCreatureOf();
    if (!creature)
        return;
    RemovePushableFromGridMsg msg;
    msg.code = code;
    msg.other = other;
    msg.pushable = pushable;
    // The result is dropped; only InitPushable reports a message that was not taken.
    creature->HandleMsg(msg);
}

void Spushgridscript::InitPushable(const vyk::String& name, scriptwords::NativeSlot<GridPosition> position)
{
    Creature* creature = GetCreatureOf();
    const vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!creature || !tick)
        return;
    Creature* pushable = tick->FindCreatureByName(name, creature->HomeRegion());
    if (!pushable) {
        DebugPrint("%s:InitPushable() could not find '%s'", creature->Name().CText(), name.CText());
        return;
    }
    GridMembershipMsg msg;
    msg.pushable = pushable;
    msg.code = PushGridBehavior::kInitCode;
    msg.join = 1;
    msg.answer = 0;
    msg.grid = creature;
    // A Null position is allowed: the join is still sent, with no cell chosen here.
    if (const GridPosition* at = position.Value()) {
        msg.x = at->first;
        msg.y = at->second;
    }
    if (!pushable->HandleMsg(msg))
        DebugPrint("%s:InitPushable() failed to init '%s'", creature->Name().CText(), name.CText());
}
