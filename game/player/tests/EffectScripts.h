#pragma once

// The scripts of effect creatures as the player's tests give them: one without the effect side, and one
// that ends when the test says so.

#include "game/player/state/EffectCreatureSlot.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScript/runtime/ScriptObject.h"

#include <string>
#include <vector>

// A creature script without the effect side.
class PlainScript : public vyk::ScriptObject, public CreatureScript {
public:
    PlainScript() : ScriptObject(nullptr) {}

    void SetOwnerCreature(Creature* creature) override { owner = creature; }
    Creature* GetOwnerCreature() const override { return owner; }
    bool HandleMsg(vyk::Msg&) override { return false; }
    void ForgetBehavior(vyk::Behavior*) override {}

    Creature* owner = nullptr;
};

// An effect script that ends when the test says so and keeps who asked it to.
class EndingScript final : public PlainScript, public EffectScript {
public:
    void StopEffect(const vyk::String& ownerName) override { askedBy.push_back(ownerName.CText()); }
    bool IsEffectFinished() const override { return finished; }

    std::vector<std::string> askedBy;
    bool finished = false;
};
