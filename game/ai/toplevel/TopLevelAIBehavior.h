#pragma once

#include "game/ai/toplevel/TopLevelBaseBehavior.h"

// The state record of an AI creature run by "toplevelai": the combat record and the class's tune record
// it was filled from.
struct MonsterStateData : CombatActorStateData {
    MonsterTune tune;
};

// "toplevelai", the top level of the AI creatures: fills the creature's state record from its class's tune
// record and enters the creature in the crowd.
class TopLevelAIBehavior : public TopLevelBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "toplevelai";
    // A height difference above this loses the target.
    static constexpr float kLoseHeight = 64.0f;

    TopLevelAIBehavior();
    ~TopLevelAIBehavior() override;
    vyk::String Name() override;
    void Start(const void* initData, const void* classData) override;
    void* GetStateData() override { return &m_state.maxHealth; }
    void* GetCombatStateData() override { return &m_state.maxHealth; }
    // Beyond the combat block's range (its second word), more than 64 above or below, or out of sight.
    bool IsTargetLost(Creature* target) override;

    MonsterStateData& MonsterState() { return m_state; }

private:
    MonsterStateData m_state;
};

// Registers "toplevelai" with the behaviour manager, in place of anything registered under the name.
void RegisterTopLevelAIBehavior();
