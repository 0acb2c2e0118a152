#pragma once

#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/world/_Spushgridscript.h"

// The engine side of "pushgridscript", a grid of pushable objects: its natives tell the grid's behaviour
// which pushables join it, leave every grid or move to another grid.
class Spushgridscript : public _Spushgridscript {
public:
    // The codes of a pushable's removal, which the grid passes on to the pushable.
    static constexpr int32_t kDropCode = 3;
    static constexpr int32_t kMoveCode = 4;
    // The code of a pushable joining its first grid.
    static constexpr int32_t kInitCode = 2;

    explicit Spushgridscript(vyk::ScriptType* type) : _Spushgridscript(type) {}

    // Natives.
    void DropPushable(scriptwords::NativeSlot<Creature> other, scriptwords::NativeSlot<Creature> pushable);
    void MovePushableToGrid(scriptwords::NativeSlot<Creature> grid, scriptwords::NativeSlot<Creature> pushable);
    void InitPushable(const vyk::String& name, scriptwords::NativeSlot<GridPosition> position);

private:
    void RemovePushable(int32_t code, Creature* other, Creature* pushable);
};
