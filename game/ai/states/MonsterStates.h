#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "game/ai/combat/MeleeCombatTune.h"
#include "game/ai/reactions/CreatureReactions.h"
#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class Creature;
class SpeechHandler;

// The behaviours of a monster's AI states, which its script starts under the creature's top level. The
// script decides the transitions: a state behaviour only ends, or asks for a state change through its
// record (MonsterStateData::RequestState).

// The records: the first field is the monster's state record; creatures are borrowed for the start.
struct MonsterInitData : CombatActorInitData {
    explicit MonsterInitData(CombatActorStateData* state = nullptr) : CombatActorInitData(state) {}
    // Null when the record is another creature's, a boss's that hunts.
    MonsterStateData* Monster() const { return dynamic_cast<MonsterStateData*>(state); }
};

// The record of the states about one creature: cower, flee, townsfolk_watch_fight, challenge.
struct MonsterTargetInitData : MonsterInitData {
    MonsterTargetInitData(MonsterStateData* state, Creature* target) : MonsterInitData(state), target(target) {}
    Creature* target;
};
using CowerInitData = MonsterTargetInitData;
using FleeInitData = MonsterTargetInitData;
using TownsfolkWatchFightInitData = MonsterTargetInitData;
using ChallengeInitData = MonsterTargetInitData;
using GotoBodyInitData = MonsterTargetInitData;

// "watch": the creature to watch, for how long, and what caused it (the event's creature state and kind).
struct WatchInitData : MonsterInitData {
    WatchInitData(MonsterStateData* state, Creature* target, float time, int32_t eventState, int32_t eventKind)
        : MonsterInitData(state), target(target), time(time), eventState(eventState), eventKind(eventKind)
    {
    }
    Creature* target;
    float time;
    int32_t reserved = 0;
    int32_t eventState;
    int32_t eventKind;
};

struct InvestigateInitData : MonsterInitData {
    InvestigateInitData(MonsterStateData* state, Creature* target, const vyk::String& text)
        : MonsterInitData(state), target(target), text(text)
    {
    }
    Creature* target;
    vyk::String text;
};

// "hunt" (and "assassinate", "range_hunt"): the prey, the class's melee combat block (borrowed for the
// hunt's life) and flag 1 for a monster already alerted.
struct HuntInitData : MonsterInitData {
    HuntInitData(CombatActorStateData* state, Creature* target, const MeleeCombatTune* tune, int32_t flag)
        : MonsterInitData(state), target(target), tune(tune), flag(flag)
    {
    }
    Creature* target;
    const MeleeCombatTune* tune;
    int32_t flag;
};
using AssassinateInitData = HuntInitData;
using RangeHuntInitData = HuntInitData;

struct CharmedInitData : MonsterInitData {
    CharmedInitData(MonsterStateData* state, const vyk::String& animation, Creature* charmer)
        : MonsterInitData(state), animation(animation), charmer(charmer)
    {
    }
    vyk::String animation;
    Creature* charmer;
};

using RupturedInitData = MonsterInitData;

struct MonsterDeathInitData : MonsterInitData {
    MonsterDeathInitData(MonsterStateData* state, const vyk::String& deathKind) : MonsterInitData(state), deathKind(deathKind) {}
    vyk::String deathKind;
};

// "inconversation": the partner (may be null), the conversation or cinematic object, the idle animation and
// 1 for a cinematic.
struct InConversationInitData : MonsterInitData {
    InConversationInitData(MonsterStateData* state, Creature* partner, Creature* object, const vyk::String& idle,
                           int32_t cinematic)
        : MonsterInitData(state), partner(partner), object(object), idle(idle), cinematic(cinematic)
    {
    }
    Creature* partner;
    Creature* object;
    vyk::String idle;
    int32_t cinematic;
};

struct UseInteractableInitData : MonsterInitData {
    UseInteractableInitData(MonsterStateData* state, Creature* interactable, int32_t useMode)
        : MonsterInitData(state), interactable(interactable), useMode(useMode)
    {
    }
    Creature* interactable;
    int32_t useMode;
};

// The common frame of the state behaviours: a list of steps, each run as a sub-behaviour or for a time;
// the behaviour finishes when a step starts nothing.
class MonsterStateBehavior : public CombatActorBehavior {
public:
    void HandleProcess(vyk::ProcessMsg& msg) override;

    MonsterStateData* Monster() const { return monster; }
    Creature* Target() const { return target.Get(); }
    int32_t StepIndex() const { return step; }

protected:
    // Takes the record; false (finished) without a state record.
    bool Begin(const MonsterInitData* record, Creature* aimedAt);
    // Starts step n; false when there is none, which finishes the behaviour.
    virtual bool StartStep(int32_t n) = 0;
    // The first step; call at the end of Init.
    void Run();
    // A step that plays the animation (the fallback when the creature has none of that name) for the time,
    // in seconds.
    void PlayFor(const char* animation, const char* fallback, float seconds);
    void PlayOnce(const char* animation, const char* fallback);
    void FaceTarget();
    void GotoPosition(const vyk::Vec3& goal, const char* animation);
    // A step that goes to the target playing the animation; false when there is no target.
    bool GotoTarget(const char* animation);
    // A step that stands looking about for the time, in seconds.
    void LookAround(float seconds);

    MonsterStateData* monster = nullptr;
    WeakCreature target;

private:
    void NextStep();

    int32_t step = 0;
    // The seconds left of a timed step; negative while a sub-behaviour step runs.
    float timeLeft = -1.0f;
};

// "watch", and "townsfolk_watch_fight" for ten seconds: faces the creature and watches it, head turned to it,
// standing idle for the time.
class WatchBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "watch";
    static constexpr float kFightWatchTime = 10.0f;

    ~WatchBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;

protected:
    bool StartStep(int32_t n) override;
    float time = 0.0f;
};

class TownsfolkWatchFightBehavior : public WatchBehavior {
public:
    static constexpr const char* kBehaviorName = "townsfolk_watch_fight";

    vyk::String Name() override;
    void Init(const void* initData) override;
};

// Goes where the creature stood and looks about for four seconds; meanwhile the creature's sensed type is
// searched for.
class InvestigateBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "investigate";
    static constexpr float kLookTime = 4.0f;

    ~InvestigateBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;

private:
    bool StartStep(int32_t n) override;
    vyk::Vec3 place;
    uint32_t searched = 0;
};

// Cowers five seconds, then flees a creature still within 256.
class CowerBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "cower";
    static constexpr float kCowerTime = 5.0f;
    static constexpr float kFleeDistance = 256.0f;
    static constexpr float kFleePriority = 5.0f;

    vyk::String Name() override;
    void Init(const void* initData) override;

private:
    bool StartStep(int32_t n) override;
};

// Runs away from the creature along a planned flight route.
class FleeBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "flee";

    vyk::String Name() override;
    void Init(const void* initData) override;

private:
    bool StartStep(int32_t n) override;
};

// Faces the creature and challenges it, then asks to hunt it.
class ChallengeBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "challenge";
    static constexpr float kHuntPriority = 7.0f;

    vyk::String Name() override;
    void Init(const void* initData) override;

private:
    bool StartStep(int32_t n) override;
};

// Draws the weapon, fights the creature and puts the weapon away; alert meanwhile. "assassinate" hunts the
// same way.
class HuntBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "hunt";
    // The weapon kind drawn: the primary.
    static constexpr int32_t kPrimaryWeapon = 1;

    ~HuntBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;

private:
    bool StartStep(int32_t n) override;
    const MeleeCombatTune* tune = nullptr;
};

class AssassinateBehavior : public HuntBehavior {
public:
    static constexpr const char* kBehaviorName = "assassinate";

    vyk::String Name() override;
};

// Goes to the body and looks at it three seconds.
class GotoBodyBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "gotobody";
    static constexpr float kLookTime = 3.0f;

    vyk::String Name() override;
    void Init(const void* initData) override;

private:
    bool StartStep(int32_t n) override;
};

// Plays the rupture.
class RupturedBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "ruptured";

    vyk::String Name() override;
    void Init(const void* initData) override;

private:
    bool StartStep(int32_t n) override;
};

// Stands idle.
class DefaultIdleBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "defaultidle";

    vyk::String Name() override;
    void Init(const void* initData) override;

private:
    bool StartStep(int32_t n) override;
};

// Plays the charm's animation, then walks where the charmer's stick points: the use button activates the
// nearest interactable within 72, the attack button strikes the nearest living creature within 96. It ends
// on EndCharmMsg.
class CharmedBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "charmed";
    static constexpr int32_t kUseChannel = 99;
    static constexpr int32_t kAttackChannel = 93;
    static constexpr float kUseReach = 72.0f;
    static constexpr float kAttackReach = 96.0f;
    static constexpr float kWalkSpeed = 120.0f;
    // Stick values below this leave the creature standing.
    static constexpr float kDeadZone = 0.2f;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleEndCharm(EndCharmMsg& msg) override;

private:
    bool StartStep(int32_t n) override;
    void Steer(float dt);
    vyk::String animation;
    bool steering = false;
    // The class's melee block, which a fight the charmer starts borrows.
    MeleeCombatTune combatTune;
};

// The monster's death: the light death of its kind, and feeding on the body once it lies dead.
class DeathBehavior : public DeathLiteBehavior {
public:
    static constexpr const char* kBehaviorName = "death";

    vyk::String Name() override;
    void Init(const void* initData) override;
    // A feeding player finds the body ready: "getsucked" runs under the death.
    bool HandleBloodSuckQuery(BloodSuckQueryMsg& msg) override;
};

// Takes part in a conversation or cinematic: faces the partner in its idle, speaks and animates the phrases
// handed to it, and ends when the object ends it; it reports the object's name.
class InConversationBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "inconversation";

    InConversationBehavior();
    ~InConversationBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandlePhraseHandshake(PhraseHandshakeMsg& msg) override;

    // The name of the conversation or cinematic object, empty when it is gone.
    vyk::String ReportedName() const;

private:
    bool StartStep(int32_t n) override;
    WeakCreature object;
    vyk::String idle;
    std::unique_ptr<SpeechHandler> speech;
};

// Plays the interactable's "interact::" sequence, then asks the interactable to act (kind 2, the use mode).
class UseInteractableBehavior : public MonsterStateBehavior {
public:
    static constexpr const char* kBehaviorName = "use_interactable";
    static constexpr int32_t kCreatureUse = 2;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

private:
    bool StartStep(int32_t n) override;
    int32_t useMode = 1;
    // Set once the use began; playing while the interactable's sequence plays.
    bool inUse = false;
    bool playing = false;
};

// The name an "inconversation" reports, empty for any other behaviour.
vyk::String GetConversationName(vyk::Behavior* behavior);

// Registers the state behaviours under their names; nothing without a behaviour manager.
void RegisterMonsterStates();
