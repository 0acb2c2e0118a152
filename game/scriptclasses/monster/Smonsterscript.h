#pragma once

#include "game/ai/combat/MeleeCombatTune.h"
#include "game/ai/states/MonsterStates.h"
#include "game/script/natives/RecordTypes.h"
#include "game/scriptclasses/creature/ConversationPart.h"
#include "game/scriptclasses/monster/_Smonsterscript.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

class CreatureSensor;
class PlanPath;
struct MonsterStateData;
struct WaypointList;

namespace vyk {
class Msg;
class ProcessMsg;
class Sound;
}

// The monster's mind ("monsterscript"): the AI state the creature is in and the state behaviour that runs
// it, the commands its script gives (behaviours the calling thread waits on, four of them with a priority
// that competes with the state's), and the game messages other creatures send a monster. It works only on
// a creature whose top level is "toplevelai", whose state record it shares; until its reset has found one
// it handles nothing. Creatures it keeps across frames are held by weak handle.
class Smonsterscript : public _Smonsterscript {
public:
    // The AI states: the value of aiState, and what scripts see.
    enum AIState : int32_t {
        None_aiState = 0,
        Watch_aiState = 1,
        Investigate_aiState = 2,
        Cower_aiState = 3,
        Flee_aiState = 4,
        TownsfolkWatchFight_aiState = 5,
        Challenge_aiState = 6,
        Hunt_aiState = 7,
        RangeHunt_aiState = 8,
        Assassinate_aiState = 9,
        GotoBody_aiState = 10,
        HuntAlerted_aiState = 11,
        GetHit_aiState = 12,
        Grabbed_aiState = 13,
        Charmed_aiState = 14,
        Ruptured_aiState = 15,
        JumpAttackGetHit_aiState = 16,
        Death_aiState = 17,
        StealthKilled_aiState = 18,
        GoHome_aiState = 19,
        Invalid_aiState = 20,
        Conversation_aiState = 21,
        Cinematic_aiState = 22,
    };
    static constexpr int32_t kStateCount = 23;
    // The state and kind of an event that caused nothing.
    static constexpr int32_t kNoEventState = 27;
    static constexpr int32_t kNoEventKind = 5;
    // Priorities of the forced states.
    static constexpr float kCharmPriority = 200.0f;
    static constexpr float kJumpAttackPriority = 299.0f;
    static constexpr float kHitPriority = 300.0f;
    static constexpr float kStealthKillPriority = 8192.0f;
    static constexpr float kStartActivePriority = 250.0f;
    static constexpr float kConversationPriority = 2.0f;
    // Priorities of the commands.
    static constexpr float kAttackPriority = 9.0f;
    static constexpr float kFleePriority = 6.0f;
    static constexpr float kGotoBodyPriority = 1.0f;
    static constexpr float kWatchPriority = 1.0f;
    // A kept route is walked again from within this distance of its first point.
    static constexpr float kRouteReuseDistance = 6.0f;
    // The weapons exist within the first camera distance, the head tracking within the second; each goes
    // again a fifth further away.
    static constexpr float kWeaponViewDistance = 1200.0f;
    static constexpr float kHeadViewDistance = 3600.0f;
    static constexpr float kViewHysteresis = 1.2f;
    static constexpr float kViewCheckPeriod = 0.25f;
    static constexpr float kHighlightPeriod = 0.5f;
    // The message table covers at least this many type ids.
    static constexpr int32_t kMinTableSize = 150;
    static constexpr const char* kParallelRefusal =
        "Attempting to run AttackTarget in parallel with another priority behavior\nfrom script, which is not allowed\n";

    // The camera distance of a point; a test may put its own in place of the views' (null restores them).
    using ViewDistance = float (*)(const vyk::Vec3& point);
    static void SetViewDistance(ViewDistance distance);

    explicit Smonsterscript(vyk::ScriptType* type);
    ~Smonsterscript() override;

    // Resets the monster as its creature starts it; a creature that is no monster does not start its script.
    void StartObject() override;
    // The state behaviour goes with the thread, while the creature's state record it uses still stands.
    void StopObject() override;
    // A creature that goes takes the state behaviour, which works on its record, and the monster stops.
    void SetOwnerCreature(Creature* creature) override;
    // Resumes the script's thread only while no state behaviour runs.
    void Resume(uintptr_t argument) override;
    // The three votes: the table's handler, the state behaviour's chain (or the listened behaviours), and
    // the default handlers when the second said nothing.
    bool HandleMsg(vyk::Msg& msg) override;
    // Forgets a listened behaviour; the command's behaviour takes its priority with it.
    void ForgetBehavior(vyk::Behavior* behavior) override;
    // Values of behaviours raised as event 11 at the end of the next update, oldest first.
    void PushSignal(int32_t code) override;

    // Binds the monster to its creature's state record; again on resurrection.
    void Reset();
    // Judges one event now, by the table of the monster's kind and by the script's own judgement; true when
    // that changed the AI state.
    bool Judge(Creature* source, int32_t kind, int32_t type, int32_t state, Creature* other);
    // Forgets the creatures remembered and the bodies noticed (those lying now stay reported).
    void WipeMemory();
    // The sensed type and creature state of a creature: the current event's, the sensor's, or its answer.
    int32_t TypeOf(Creature* creature) const;
    int32_t StateOf(Creature* creature) const;
    // What the script sees of an event's kind and of a creature state; -1 for any other.
    static int32_t ScriptKind(int32_t kind);
    static int32_t ScriptState(int32_t state);
    // The creature's top level's record, null when the top level is not "toplevelai".
    MonsterStateData* MonsterState() const;
    // The state change: the state behaviour of the table replaces the current one.
    void SetAIState(int32_t state, Creature* target, float priority, const vyk::String& text = vyk::String(),
                    Creature* object = nullptr, int32_t eventState = kNoEventState, int32_t eventKind = kNoEventKind);

    int32_t AIStateNow() const { return aiState; }
    float AIPriority() const { return aiPriority; }
    float CommandPriority() const { return commandPriority; }
    float EffectivePriority() const { return aiPriority > commandPriority ? aiPriority : commandPriority; }
    vyk::Behavior* AIBehavior() const { return aiBehavior; }
    vyk::Behavior* CommandBehavior() const { return commandBehavior; }
    Creature* AITarget() const { return aiTarget.Get(); }
    bool Started() const { return started; }
    bool AIEnabled() const { return aiEnabled; }
    const vyk::Vec3& HomePosition() const { return homePosition; }
    const vyk::String& MoveAnimation() const { return moveAnimation; }
    float LastViewDistance() const { return lastViewDistance; }
    CreatureSensor* Sensor() const { return sensor.get(); }
    Creature* ConversationObject() const { return conversationObject.Get(); }
    uint32_t HostileTypes() const { return hostileTypes; }
    int32_t QueuedEvents() const { return int32_t(eventQueue.size()); }
    bool CorpseNoticed() const { return corpseNoticed; }
    // The remembered priority and state of the creature; false when it is not remembered.
    bool Remembered(const Creature* creature, float& priority, int32_t& state) const;
    const vyk::Array<vyk::Vec3>& DebugPath() const { return debugPath; }
    // The start of the monster's voice sounds' names ("vo/SCRSND/", the voice code, the voice number, "_"),
    // empty when it has no voice.
    const vyk::String& VoicePrefix() const { return voicePrefix; }
    // The voice sounds reset found and keeps loaded.
    int32_t PreloadedVoices() const { return int32_t(voiceSounds.size()); }
    bool Speaking() const { return phrase.speaking; }
    bool Animating() const { return phrase.animating; }
    // Sets the frame of the texture animated under the key: the request when at least 0, else a frame
    // drawn at random but never one of the excluded; the request unchanged when the model has no such
    // texture or not that many frames. Answers the frame.
    int32_t ChooseTextureFrame(int32_t frame, int32_t key, std::initializer_list<int32_t> excluded = {});
    // The frame of count to show for a request: the request when at least 0 (or when nothing can be
    // shown), else a frame drawn by the game's rolls, floor(r * count) and count - 1 at r = 1, drawn again
    // while it is one of the excluded.
    static int32_t PickTextureFrame(int32_t frame, int32_t count, std::initializer_list<int32_t> excluded = {});
    // The route kept for the waypoints block, null when none.
    const PlanPath* KeptRoute(const WaypointList* path) const;

    // Natives.
    vyk::Sequence* WalkWaypoints(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> path,
                                 const vyk::String& moveAnimation);
    vyk::Sequence* GotoInteractable(vyk::ScriptObject* owner, const vyk::String& interactable,
                                    const vyk::String& moveAnimation);
    vyk::Sequence* UseInteractable(vyk::ScriptObject* owner, const vyk::String& interactable);
    vyk::Sequence* UseInteractableEx(vyk::ScriptObject* owner, const vyk::String& interactable, int32_t useMode);
    vyk::Sequence* PlayAnimation(vyk::ScriptObject* owner, const vyk::String& animation);
    vyk::Sequence* StartConversation(vyk::ScriptObject* owner, const vyk::String& conversationObject,
                                     const vyk::String& otherPerson);
    vyk::Sequence* StartCinematic(vyk::ScriptObject* owner, const vyk::String& cinematicObject);
    void PlaySound(const vyk::String& sound);
    vyk::Sequence* AttackTarget(vyk::ScriptObject* owner, const vyk::String& target);
    vyk::Sequence* FleeFrom(vyk::ScriptObject* owner, const vyk::String& target);
    vyk::Sequence* GotoBody(vyk::ScriptObject* owner, const vyk::String& corpse);
    vyk::Sequence* WatchTarget(vyk::ScriptObject* owner, const vyk::String& target, float time);
    void Kill(const vyk::String& deathKind);
    vyk::Sequence* Teleport(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> place);
    void LookAt(scriptwords::NativeSlot<Creature> target, float seconds);
    void SetLookAngle(float degrees);
    void SetLookEnabled(bool on);
    void EnableAI(bool on);
    void ResetAI();
    void TreatPlayerAsHostile(bool on);
    void EnableCharmedReturn(bool off) { allowCharmedReturn = !off; }
    void EnableModeReturn(bool off) { allowModeReturn = !off; }
    // Natives kept for old scripts: they take their arguments and do nothing.
    void Unused23(const vyk::String&) {}
    void Unused24(const vyk::String&) {}
    void Unused25(const vyk::String&, int32_t, int32_t, int32_t) {}
    void Unused26(const vyk::String&, int32_t, int32_t, int32_t) {}
    void Unused27(int32_t) {}
    void Unused28(const vyk::String&, const vyk::String&) {}
    void Unused29() {}
    void Unused30() {}
    void Unused31(int32_t) {}
    void Unused32(int32_t, int32_t, int32_t, int32_t, int32_t) {}
    bool IsAnyoneNear(scriptwords::NativeSlot<Creature> centre, float radius);
    scriptwords::Reference<Creature> GetAnyoneNear(scriptwords::NativeSlot<Creature> centre, float radius);
    float DistanceTo(scriptwords::NativeSlot<Creature> other);
    bool CanSee(const vyk::String& name);
    void MakeActivation(int32_t state, scriptwords::NativeSlot<Creature> target, float priority,
                        scriptwords::ResultSlot<ActivationInfo> result);
    void RememberCreature(scriptwords::NativeSlot<Creature> creature) { rememberedCreature.Set(creature.Value()); }
    float GetHealth();
    void SetHealth(float health);
    void SetModelShadowFlag(bool on);
    scriptwords::Reference<Creature> GetCreature() { return {GetOwnerCreature()}; }
    scriptwords::Reference<Creature> CreatureByName(const vyk::String& name);
    scriptwords::Reference<Creature> GetPlayer();
    scriptwords::Owned<vyk::Vec3> GetBonePosition(scriptwords::NativeSlot<Creature> creature, int32_t bone);
    void Hibernate(scriptwords::NativeSlot<Creature> creature);
    void Unhibernate(scriptwords::NativeSlot<Creature> creature);
    void SetTextureFrame(int32_t frame, int32_t key);
    bool IsSimulated();
    vyk::Sequence* Wait(vyk::ScriptObject* owner, float seconds);
    void Unused51(int32_t) {}
    float GetCheckpointLevelOrder(const vyk::String& level, const vyk::String& checkpoint);
    void PlayRumble(const vyk::String& effect);
    void StopRumble(const vyk::String& effect);
    void Unused55() {}
    void Unused56() {}
    vyk::Sequence* DefaultIdle(vyk::ScriptObject* owner);
    // The default judgement leaves the answer as it is.
    void onevaluateevent(scriptwords::NativeSlot<Creature>, int32_t, int32_t, int32_t, scriptwords::NativeSlot<Creature>,
                         scriptwords::ResultSlot<ActivationInfo>)
    {
    }

    // The message table's handlers, each taking the message its table entry names: those of the first
    // vote, then the default handlers of the third.
    bool OnProcess(vyk::Msg& msg);
    bool OnReaction(vyk::Msg& msg);
    bool OnConversationHandshake(vyk::Msg& msg);
    bool OnStealthKillStart(vyk::Msg& msg);
    bool OnStealthKillFinish(vyk::Msg& msg);
    bool OnGrabStarting(vyk::Msg& msg);
    bool OnCinematicFinishing(vyk::Msg& msg);
    bool OnString(vyk::Msg& msg);
    bool OnContactDone(vyk::Msg& msg);
    bool OnGetCaptionedName(vyk::Msg& msg);
    bool OnPostUnHibernation(vyk::Msg& msg);
    bool OnIsSuperjumpTargetable(vyk::Msg& msg);
    bool OnGetHit(vyk::Msg& msg);
    bool OnMissileImpact(vyk::Msg& msg);
    bool OnStealthKillAlign(vyk::Msg& msg);
    bool OnCreatureState(vyk::Msg& msg);
    bool OnInterestingEvent(vyk::Msg& msg);
    bool OnGetSoundName(vyk::Msg& msg);
    bool OnPhraseHandshake(vyk::Msg& msg);
    bool OnGetWaypoints(vyk::Msg& msg);
    bool OnResurrect(vyk::Msg& msg);
    bool OnQueryAwareness(vyk::Msg& msg);
    // The debug view under the enemy debug flags; never handled.
    bool OnDraw(vyk::Msg& msg);

private:
    // The declaration index of the script's judgement of an event.
    static constexpr int32_t kEvaluateEventDeclaration = 67;
    // A handler as the table calls it: a plain function that calls the member, whose body the compiler
    // may take in, rather than a pointer to a member, which is a further indirection at every call.
    using Handler = bool (*)(Smonsterscript& monster, vyk::Msg& msg);
    template <bool (Smonsterscript::*Member)(vyk::Msg&)>
    static bool Call(Smonsterscript& monster, vyk::Msg& msg)
    {
        return (monster.*Member)(msg);
    }
    // One message type's entry of the table: the handler of the first vote and the default handler of
    // the third, either null.
    struct TableEntry {
        Handler handler = nullptr;
        Handler byDefault = nullptr;
    };
    // The process-wide table of entries by message type id, written by every reset; its entries and their
    // count are kept at hand for the dispatch of every message, so that each vote is one look-up.
    static vyk::Array<TableEntry>& Table();
    static void FillTable();
    static inline const TableEntry* s_entries = nullptr;
    static inline int32_t s_entryCount = 0;

    bool OnHit(Creature* attacker, int32_t& accepted, vyk::Msg& msg);

    // The per-frame update's steps.
    void Update(float dt);
    void Perceive(float dt);
    // Names the voice from the tune and keeps the sounds of its kind's categories loaded.
    void PreloadVoice(const MonsterStateData& record);
    void JudgeQueuedEvents();
    void JudgeNewlySeen();
    void RaiseLeftSight();
    void JudgeInRange();
    void RaisePlayerDistances(float dt);
    // The script's judgement of an event, written into the answer.
    void EvaluateByScript(Creature* source, int32_t kind, int32_t type, int32_t state, Creature* other,
                          ActivationInfo& answer);
    void CheckViewDistance(float dt);
    void UpdateHighlight(float dt);
    // Makes the head tracking from the class's head-look bones, unless it is there.
    void BuildHeadTracking(MonsterStateData& record);
    void SetHighlightLit(bool lit);
    void RemoveHighlight();
    void ChooseNextState();

    vyk::Behavior* CreateStateBehavior(int32_t state, Creature* target, const vyk::String& text, Creature* object,
                                       int32_t eventState, int32_t eventKind);
    vyk::Behavior* StartState(const char* name, const void* record);
    // The checks and the start of a command with a priority.
    vyk::Sequence* StartCommand(const char* name, const void* record, float priority);
    // The "Potential A-Bug" note for a command run by another script.
    void CheckOwner(vyk::ScriptObject* owner) const;
    vyk::Sequence* OneFrame();
    void ResetSensorEvents();
    void SendToListened(vyk::Msg& msg);

    // An interesting event waiting to be judged, with the script clock it came at.
    struct QueuedEvent {
        float arrival = 0.0f;
        WeakCreature source;
        int32_t type = 16;
        int32_t state = 27;
        float sightLevel = 0.0f;
        WeakCreature other;
    };
    // What the monster would do about a creature it remembers.
    struct Memory {
        WeakCreature creature;
        float priority = 0.0f;
        int32_t state = 0;
    };

    float clock = 0.0f;
    float distanceTimer = 0.0f;
    std::deque<QueuedEvent> eventQueue;
    float calmTimer = 0.0f;
    bool calmed = true;
    bool corpseNoticed = false;
    WeakCreature rememberedCreature;
    std::vector<Memory> interestMemory;
    WeakCreature eventSource;
    int32_t eventSourceType = 16;
    int32_t eventSourceState = 27;
    std::unique_ptr<CreatureSensor> sensor;
    vyk::Behavior* aiBehavior = nullptr;
    int32_t aiState = None_aiState;
    int32_t aiStateMode = 0;
    WeakCreature aiTarget;
    bool savedValid = false;
    vyk::String savedAnimation;
    int32_t savedLookMode = 0;
    WeakCreature contactCreature;
    bool contactFlag = true;
    bool aiEnabled = true;
    uint32_t hostileTypes = 0;
    bool allowCharmedReturn = false;
    bool allowModeReturn = false;
    vyk::Vec3 homePosition;
    vyk::String moveAnimation;
    bool suspendAnswer = true;
    float viewTimer = 0.0f;
    float lastViewDistance = 0.0f;
    bool started = false;
    float aiPriority = -1.0f;
    float commandPriority = 0.0f;
    vyk::Behavior* commandBehavior = nullptr;
    WeakCreature conversationObject;
    int32_t conversationKind = -1;
    // Lit while the player is near; null when the class asks for none.
    struct Highlight {
        bool lit = false;
        float radius = 0.0f;
        float timer = 0.0f;
    };
    std::unique_ptr<Highlight> highlight;
    WeakCreature lookTarget;
    // The route last planned for each waypoints block, with the points it was planned for: a block whose
    // points changed since (or a new block at a freed one's address) is planned anew.
    struct KeptRouteEntry {
        const WaypointList* block = nullptr;
        vyk::Array<vyk::Vec3> points{vyk::AllocKind::ScriptInst};
        std::unique_ptr<PlanPath> route;
    };
    KeptRouteEntry* FindKeptRoute(const WaypointList* block, bool samePoints) const;
    std::vector<std::unique_ptr<KeptRouteEntry>> pathCache;
    std::deque<int32_t> signalQueue;
    vyk::String voicePrefix;
    ConversationPart phrase;
    // A state behaviour a phrase's end replaced, deleted at the next update.
    vyk::Behavior* retiredBehavior = nullptr;
    vyk::Array<vyk::Vec3> collectedWaypoints{vyk::AllocKind::ScriptInst};
    std::vector<vyk::RefCountPtr<vyk::Sound>> voiceSounds;
    // The sound route of the last hearing test, kept for drawing.
    vyk::Array<vyk::Vec3> debugPath{vyk::AllocKind::ScriptInst};
    // The class's melee combat block, which the hunts, hits and fights this monster starts borrow.
    MeleeCombatTune combatTune;
};
