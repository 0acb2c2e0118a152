#pragma once

#include "game/ai/actor/ActorBehavior.h"

#include <cstdint>

class Creature;

// "draw_weapon": the weapon kind to draw and the creature it is drawn against.
struct DrawWeaponInitData : CombatActorInitData {
    DrawWeaponInitData(CombatActorStateData* state, int32_t kind, Creature* target)
        : CombatActorInitData(state), kind(kind), target(target)
    {
    }
    int32_t kind;
    Creature* target;
};

// Asks the creature's top level to draw the weapon kind into the hand bone of its weapon description, then
// finishes.
class DrawWeaponBehavior : public CombatActorBehavior {
public:
    static constexpr const char* kBehaviorName = "draw_weapon";

    vyk::String Name() override;
    void Init(const void* initData) override;
};

// Asks the creature's top level to put the drawn weapon kind back at its own bone, then finishes. Its record
// is a plain CombatActorInitData.
class SheathWeaponBehavior : public CombatActorBehavior {
public:
    static constexpr const char* kBehaviorName = "sheath_weapon";

    vyk::String Name() override;
    void Init(const void* initData) override;
};

// Registers the two under their names; nothing without a behaviour manager.
void RegisterWeaponStates();
