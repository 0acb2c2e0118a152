#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/world/_Spushgridscript.h"
#include "game/world/interact/PushGridBehavior.h"

// The engine side of "pushgridscript", a grid of pushable objects: its natives tell the grid's behaviour
// (PushGridBehavior, which raises the script's events) which pushables join it, leave every grid or move
// to another grid.
class Spushgridscript : public _Spushgridscript {
public:
    explicit Spushgridscript(vyk::ScriptType* type) : _Spushgridscript(type) {}

    // Natives.
    void DropPushable(scriptwords::NativeSlot<Creature> other, scriptwords::NativeSlot<Creature> pushable);
    void MovePushableToGrid(scriptwords::NativeSlot<Creature> grid, scriptwords::NativeSlot<Creature> pushable);
    void InitPushable(const vyk::String& name, scriptwords::NativeSlot<GridPosition> position);

private:
    void RemovePushable(int32_t code, Creature* other, Creature* pushable);
};
