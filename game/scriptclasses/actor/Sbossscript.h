#pragma once

#include "game/ai/combat/MeleeCombatTune.h"
#include "game/messages/ZR2Msg.h"
#include "game/script/natives/RecordTypes.h"
#include "game/scriptclasses/actor/_Sbossscript.h"
#include "game/scriptclasses/creature/Sactorscript.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CreatureSensor;
struct BossStateData;
struct WaypointList;

namespace vyk {
class Msg;
class Sound;
}

// The engine side of "bossscript": a creature whose fight its script writes. It works only on a creature
// whose top level is "toplevelboss", whose state record it shares. While a reaction (a blow, a grab, a
// throw, a rupture, the death) or a conversation runs as its AI behaviour, the behaviours its script started
// are suspended; they resume when the reaction ends. Creatures it keeps across frames are held weakly.
class Sbossscript : public _Sbossscript {
public:
    // The kinds of reaction kept in reactionKind.
    enum Reaction : int32_t {
        kNoReaction = 0,
        kHitReaction = 2,
        kGrabReaction = 3,
        kThrowReaction = 4,
        kRuptureReaction = 5,
        kJumpAttackReaction = 6,
        kDeathReaction = 7,
        kReactionDone = 9,
        kConversationReaction = 10,
        kCinematicReaction = 11,
    };
    // The gift an unknown dark-gift number is passed on as.
    static constexpr int32_t kUnknownGift = 255;
    // The sensor's period and the distance events' period, seconds; the height within which the player's
    // distance is raised.
    static constexpr float kSensorPeriod = 0.1f;
    static constexpr float kDistancePeriod = 0.1f;
    static constexpr float kDistanceHeight = 480.0f;

    explicit Sbossscript(vyk::ScriptType* type);
    ~Sbossscript() override;

    // Sets the boss up on its creature; a creature that is no boss is removed and its script not started.
    void StartObject() override;
    // Resumes the script's thread only while no AI behaviour runs.
    void Resume(uintptr_t argument) override;
    // The boss's hook, then the AI behaviour's chain (or the started behaviours), then the fallback.
    bool HandleMsg(vyk::Msg& msg) override;
    // Values of behaviours raised as onbehaviorsignal at the end of the next frame's step, oldest first.
    void PushSignal(int32_t code) override;

    // The creature's top level's record, null when the top level is not "toplevelboss".
    BossStateData* BossState() const;
    // Starts the reaction of the kind (see Reaction), suspending the script's behaviours while it runs.
    void React(int32_t kind, Creature* creature, const vyk::String& text = vyk::String());

    int32_t ReactionKind() const { return reactionKind; }
    Creature* ReactionCreature() const { return reactionCreature.Get(); }
    CreatureSensor* Sensor() const { return sensor.get(); }
    bool DeathReported() const { return deathReported; }
    const vyk::Array<vyk::Vec3>& WaypointCache() const { return waypointCache; }
    // The class's voice prefix, empty when it names none.
    const vyk::String& VoicePrefix() const { return voicePrefix; }
    int32_t PreloadedVoices() const { return int32_t(voiceSounds.size()); }
    // The last hit accepted and its attacker.
    const GetHitMsg& LastHit() const { return lastHit; }
    Creature* LastHitAttacker() const { return lastHitAttacker.Get(); }
    const AttackStartingMsg& LastAttack() const { return lastAttack; }
    // The dark gift the script sees for the message's number: 255 for an unknown one.
    static int32_t GiftOf(int32_t number);

    // Natives.
    vyk::Sequence* PlayAnimation(vyk::ScriptObject* owner, const vyk::String& animation, int32_t loops);
    vyk::Sequence* WalkWaypoints(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> path,
                                 const vyk::String& moveAnimation);
    vyk::Sequence* WalkWaypointsLite(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> path,
                                     const vyk::String& moveAnimation);
    vyk::Sequence* GotoPosition(vyk::ScriptObject* owner, scriptwords::NativeSlot<vyk::Vec3> goal,
                                const vyk::String& moveAnimation);
    vyk::Sequence* JumpToWaypoint(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> target,
                                  float takeoffAngle, const vyk::String& takeoffAnimation,
                                  const vyk::String& landingAnimation, bool setFacing, float facing);
    vyk::Sequence* JumpToPosition(vyk::ScriptObject* owner, scriptwords::NativeSlot<vyk::Vec3> target,
                                  float takeoffAngle, const vyk::String& takeoffAnimation,
                                  const vyk::String& landingAnimation, int32_t jumpMode, bool setFacing, float facing);
    vyk::Sequence* Teleport(vyk::ScriptObject* owner, scriptwords::NativeSlot<WaypointList> place);
    vyk::Sequence* TurnToward(vyk::ScriptObject* owner, scriptwords::NativeSlot<vyk::Vec3> point, float extraDegrees);
    void PlaySound(const vyk::String& sound);
    vyk::Sequence* AttackTarget(vyk::ScriptObject* owner, const vyk::String& target);
    vyk::Sequence* RangeAttackTarget(vyk::ScriptObject* owner, const vyk::String& target);
    void SetTakesDamage(bool on);
    void SetSecondCombatFlag(bool on);
    void StopLooking();
    void LookAtNearest();
    void LookAt(scriptwords::NativeSlot<Creature> target, float seconds);
    void SetLookAngle(float degrees);
    void SetLookEnabled(bool on);
    bool CanSee(const vyk::String& name);
    float GetHealth();
    void SetHealth(float health);
    void SetModelShadowFlag(bool on);
    // The events' default bodies: no effect.
    virtual void oncreatureinsight(const vyk::String&, float) {}
    virtual void oncreatureleftsight(const vyk::String&, float) {}
    virtual void onplayerdistance(float) {}
    virtual void ondeath() {}
    virtual void oncontact(scriptwords::NativeSlot<Creature>, int32_t, bool) {}
    virtual void ondarkgiftaction(scriptwords::NativeSlot<Creature>, int32_t) {}
    virtual void onunused(int32_t, int32_t) {}
    virtual void ondarkgifttrigger(scriptwords::NativeSlot<Creature>, int32_t) {}
    virtual void onbehaviorsignal(int32_t) {}
    // None: telekinesis may not act on the boss unless the script says otherwise.
    virtual Sbasescript* ontelekinesisquery() { return nullptr; }
    bool PathExists(scriptwords::NativeSlot<vyk::Vec3> from, scriptwords::NativeSlot<vyk::Vec3> to);

private:
    // The hook's handlers, by message; each answers whether it handled the message.
    bool Hook(vyk::Msg& msg);
    bool Fallback(vyk::Msg& msg);
    bool OnGetWaypoints(vyk::Msg& msg);
    bool OnGrabStarting(vyk::Msg& msg);
    bool OnConversationHandshake(vyk::Msg& msg);
    bool OnPhraseHandshake(vyk::Msg& msg);
    bool OnDarkGift(Creature* creature, int32_t number, bool& answer, bool action);
    bool OnGetSoundName(vyk::Msg& msg);
    bool OnReaction(vyk::Msg& msg);
    bool OnGetHit(GetHitMsg& hit);
    bool OnFall(FallMsg& fall);
    bool OnNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& notice);

    // The frame's step and its parts.
    void Step(float dt);
    void Look(BossStateData& record, Creature& creature, float dt);
    void RaiseSensorEvents(Creature& creature, float dt);
    void DrawDebug();

    // Starts the reaction's behaviour of the kind; null when it has none.
    vyk::Behavior* StartReaction(int32_t kind, BossStateData& record, Creature* creature, const vyk::String& text);
    vyk::Behavior* StartAI(const char* name, const void* record);
    void Join(int32_t value, Creature* partner, Creature* controlling);
    // Hands the message to the behaviours the script started.
    void SendToStarted(vyk::Msg& msg);
    void PreloadVoice(const BossStateData& record);
    Creature* FindTarget(const vyk::String& target) const;

    GetHitMsg lastHit;
    WeakCreature lastHitAttacker;
    AttackStartingMsg lastAttack;
    vyk::Array<vyk::Vec3> waypointCache{vyk::AllocKind::ScriptInst};
    int32_t reactionKind = kNoReaction;
    WeakCreature reactionCreature;
    bool deathReported = false;
    std::unique_ptr<CreatureSensor> sensor;
    bool contactDone = false;
    std::deque<int32_t> signalQueue;
    float distanceTimer = 0.0f;
    vyk::String voicePrefix;
    std::vector<vyk::RefCountPtr<vyk::Sound>> voiceSounds;
    // The class's combat block, which the hunts and hits the boss starts borrow.
    MeleeCombatTune combatTune;
};
