#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "game/ai/combat/MeleeCombatTune.h"
#include "vykScene/creature/WeakCreature.h"

class Creature;

// "range_hunt_lite": the target and the creature's combat tune block, which holds the ranged part.
struct RangeHuntLiteInitData : CombatActorInitData {
    explicit RangeHuntLiteInitData(CombatActorStateData* state = nullptr) : CombatActorInitData(state) {}
    Creature* target = nullptr;
    const MeleeCombatTune* tune = nullptr;
};

// The cheap ranged attack a creature script orders against one target: draws the ranged weapon, fights
// with "range_combat" until that ends, puts the weapon away and finishes. A tune block without the ranged
// word finishes at once. While a weapon is drawn it answers that it is fighting.
class RangeHuntLiteBehavior : public CombatActorBehavior {
public:
    static constexpr const char* kBehaviorName = "range_hunt_lite";
    static constexpr int32_t kFightingState = 16;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;

    Creature* Target() const { return m_target.Get(); }

private:
    WeakCreature m_target;
    // A copy of the view the record lent, which the fight borrows.
    MeleeCombatTune m_tune;
};

// "range_hunt": a monster's ranged hunt, the light hunter's fight started from the monster's hunt record
// (its prey and combat block).
class RangeHuntBehavior final : public RangeHuntLiteBehavior {
public:
    static constexpr const char* kBehaviorName = "range_hunt";

    vyk::String Name() override;
    void Init(const void* initData) override;
};
