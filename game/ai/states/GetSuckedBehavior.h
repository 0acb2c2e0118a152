#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "game/world/collectables/Suckable.h"

#include <cstdint>

class Creature;

// "getsucked": what a creature holds for a feeding player, and the bone the player drinks from.
struct GetSuckedInitData : CombatActorInitData {
    GetSuckedInitData(CombatActorStateData* state, float health, float lore, float drainTime, int32_t bone)
        : CombatActorInitData(state), health(health), lore(lore), drainTime(drainTime), bone(bone)
    {
    }
    float health;
    float lore;
    float drainTime;
    int32_t bone;
};

// The victim's side of feeding ("getsucked"), which a top level runs as its sub-behaviour while its
// creature can be fed on: the creature lets itself be fed on until its health and lore are drained, and
// answers the feeding player as a creature (kind 0) with its feeding bone. It finishes when the player
// lets go of it used up, and then tells the creature's script (kDrainedSignal).
class GetSuckedBehavior : public SuckableBehavior<CombatActorBehavior> {
public:
    static constexpr const char* kBehaviorName = "getsucked";
    // The signal the creature's script takes up when it has been fed on to the end.
    static constexpr int32_t kDrainedSignal = 1;

    vyk::String Name() override;
    void Init(const void* initData) override;

    int32_t Bone() const { return m_bone; }

protected:
    int32_t VictimKind() override { return 0; }
    int32_t VictimBone() override { return m_bone; }
    void OnDrawStopped(float ratio) override;

private:
    int32_t m_bone = 0;
};

// Whether the creature may be charmed: it answers the creature type 2, and the word of its class's tune
// record that forbids charm is clear (a class without a tune record forbids nothing).
bool IsCharmableCreature(Creature* creature);

// Registers "getsucked"; nothing without a behaviour manager.
void RegisterGetSuckedBehavior();
