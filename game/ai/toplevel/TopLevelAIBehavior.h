#pragma once

#include "game/ai/toplevel/TopLevelBaseBehavior.h"

// The state record of an AI creature run by "toplevelai": the combat record, the class's tune record it
// was filled from, and what its state behaviours tell the monster's script: a state change they ask for,
// which the script makes at its next update, the sensed types a search looks for and the alert flag.
struct MonsterStateData : CombatActorStateData {
    // A state change asked for; pending until the script takes it.
    struct StateRequest {
        bool pending = false;
        int32_t state = 0;
        WeakCreature target;
        float priority = 0.0f;
    };

    // Asks the monster's script for the state (a later request replaces an earlier one).
    void RequestState(int32_t aiState, Creature* target, float priority)
    {
        request.pending = true;
        request.state = aiState;
        request.target.Set(target);
        request.priority = priority;
    }

    MonsterTune tune;
    StateRequest request;
    // Bit 1 << type for each sensed creature type a running search looks for.
    uint32_t searchedTypes = 0;
    // Set while the creature hunts.
    bool alert = false;
    // While set, hits and missiles leave the AI state alone.
    bool hitsIgnored = false;
    // The class's intro asks the creature to start active, and numbers its voice sounds.
    bool startActive = false;
    int32_t voiceNumber = 0;
    // The dead bodies the monster has noticed, and the creatures its senses pass over.
    vyk::Array<WeakCreature> reportedBodies{vyk::AllocKind::Game};
    vyk::Array<WeakCreature> ignoredCreatures{vyk::AllocKind::Game};
};

// "toplevelai", the top level of the AI creatures: fills the creature's state record from its class's tune
// record and enters the creature in the crowd.
class TopLevelAIBehavior : public TopLevelBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "toplevelai";
    // A height difference above this loses the target.
    static constexpr float kLoseHeight = 64.0f;
    // The intro record's size: its start-active and voice-number words.
    static constexpr int32_t kIntroSize = 8;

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
