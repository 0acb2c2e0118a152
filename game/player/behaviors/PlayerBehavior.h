#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykSys/containers/List.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

class Creature;
class Polywalker;
struct ReactEntry;
namespace vyk {
class ProcessMsg;
struct AnimMotion;
struct ProbeResult;
struct TargetTest;
struct Vec3;
struct Vec4;
}

namespace malrek {
class MalrekState;
}

// The record every player behaviour is entered with. Longer records of behaviours that need more begin
// with the same word. Records are allocated with AllocPlayerInitData (NewPlayerInitData for the default
// one) and freed with FreePlayerInitData by whoever takes the behaviour they were made for.
struct PlayerInitData {
    malrek::MalrekState* state;
    int32_t word;
};

// Uninitialised memory for a record of the size, at least a PlayerInitData. A record that holds what must
// be let go (counted references) is given the function that lets it go, which FreePlayerInitData runs.
void* AllocPlayerInitData(size_t size, void (*release)(void*) = nullptr);
// A default record {state, 0}.
PlayerInitData* NewPlayerInitData(malrek::MalrekState* state);
// A record of the type, made from the arguments; freed with FreePlayerInitData like any other.
template <class Record, class... Args>
Record* NewPlayerRecord(Args&&... args)
{
    void (*release)(void*) = nullptr;
    if constexpr (!std::is_trivially_destructible_v<Record>)
        release = [](void* record) { static_cast<Record*>(record)->~Record(); };
    return new (AllocPlayerInitData(sizeof(Record), release)) Record{std::forward<Args>(args)...};
}
// Nothing for null.
void FreePlayerInitData(void* record);
// The bytes of a record from AllocPlayerInitData (at least a PlayerInitData); 0 for null. A behaviour
// reads a field of a longer record only when the record it was entered with reaches that far: started
// with the default record, it uses its own defaults.
size_t PlayerInitDataSize(const void* record);
// The records allocated and not yet freed.
int32_t LivePlayerInitDataCount();

// The record of the hit reactions: whether the blow was heavy, the hit reaction the hit asked for (0, or
// -3 from a combo), and the animation state to play by name in place of the numbered one (null for none).
struct HitReactInitData {
    malrek::MalrekState* state;
    int32_t word;
    bool heavy;
    int32_t hitReact;
    const char* animName = nullptr;
};

// What the player's behaviours read of a hit: its damage, the hitter, the kind of weapon it came from and
// its word (0, or -3 from a combo); ReadHit and SetHitResult are the only readers and writers of the
// message's fields.
struct HitParts {
    float damage;
    Creature* attacker;
    int32_t weaponType;
    int32_t source;
};
namespace malrek {
HitParts ReadHit(const GetHitMsg& msg);
// The receiver's answer: 0 not hit, 1 blocked, 2 a stagger, 3 a knock-down, 4 killed.
void SetHitResult(GetHitMsg& msg, int32_t result);
} // namespace malrek

// The record of the player's death: the death's animation state (0 to 181; any other plays none) and
// whether the body turns to dust.
struct DeathInitData {
    malrek::MalrekState* state;
    int32_t word;
    int32_t kind;
    uint8_t turnToDust;
};

// The record of the reaction behaviour: what the creature that asked for the reaction sent.
struct ReactionInitData {
    malrek::MalrekState* state;
    int32_t word;
    ReactionMsg reaction;
};

// The record of a cinematic's start and end: the creature that runs the cinematic's script (null for none).
struct CinematicInitData {
    malrek::MalrekState* state;
    int32_t word;
    Creature* cinematic;
};

// A behaviour of the player that can hold one pending replacement: the behaviour that should follow it,
// with the record it will be entered with. A player behaviour never replaces itself; its owner takes the
// replacement after each message and installs it as its new sub-behaviour, which destroys the old one.
class PlayerBehavior : public ZR2CreatureBehavior {
public:
    // A frame's time handed over more often than this is given up: replacements that follow each other
    // without end would otherwise hold the frame forever.
    static constexpr int32_t kMaxHandOvers = 64;

    PlayerBehavior() = default;
    // A pending replacement not taken by the owner goes with this behaviour, and so does its record.
    ~PlayerBehavior() override;

    // Makes the creator's behaviour the pending replacement, owning the record. A replacement already
    // pending is entered with its record and destroyed (after a message when the kinds differ). Records
    // the change in the player state of this behaviour; returns the history ring's position after it.
    int32_t SetReplacementBehavior(vyk::BehaviorCreator creator, void* record);
    // The sub-behaviour's pending replacement, its record stored in record; null without a sub-behaviour
    // (record untouched) or without a replacement. The sub-behaviour keeps its fields: the caller installs
    // the replacement at once with SetSubBehavior, which destroys the sub-behaviour.
    PlayerBehavior* TakeSubReplacement(void** record);

    PlayerBehavior* Replacement() const { return m_replacement; }
    void* ReplacementInitData() const { return m_replacementInitData; }
    // Forgets the pending replacement without destroying it: the owner has taken it.
    void ReleaseReplacement()
    {
        m_replacement = nullptr;
        m_replacementInitData = nullptr;
    }

protected:
    // Takes the sub-behaviour's pending replacement, if any, and installs it; true when one was installed.
    bool InstallSubReplacement();

    // How an owner of player behaviours slices a frame over them.
    struct SliceRules {
        // The frame's time is sliced in a copy of the message, whose own time step stays as it is.
        bool ownCopy = false;
        // After each slice every pending replacement is installed, not only one.
        bool installEvery = false;
        // A "draw_msg" installs no replacement.
        bool drawInstallsNone = false;
    };
    // The dispatch every owner of player behaviours shares. Routing mode 0: this behaviour handles the
    // message, then the sub-behaviour gets it; a "process_msg" goes to sub-behaviour after sub-behaviour,
    // each given the time the one before left and each slice used passed to SliceConsumed, replacements
    // installed after each, while time is left; any other message installs one replacement. A behaviour
    // that neither spends time nor hands over, or kMaxHandOvers hand-overs, end the frame with one message.
    // Mode 1: the sub-behaviour first, this behaviour when that did not handle it. Other modes: false.
    bool DispatchSliced(vyk::Msg& msg, const SliceRules& rules);
    // The time the sub-behaviour used of the frame in one slice; nothing by default.
    virtual void SliceConsumed(float /*consumed*/) {}

private:
    // The player state the change is recorded in; null outside a player behaviour.
    virtual malrek::MalrekState* ChangeState() { return nullptr; }

    PlayerBehavior* m_replacement = nullptr;
    void* m_replacementInitData = nullptr;
};

namespace malrek {

// The base of every player behaviour: the link to the player state, the react-driven and the direct
// behaviour changes with their stealth consequences, and the dispatch that slices one frame's time over
// successive behaviours.
class MalrekBehavior : public PlayerBehavior {
public:
    // At most this many react-driven changes between two resets of the player state's change counter.
    static constexpr int32_t kMaxReactChanges = 10;

    // The common first step of every player behaviour's entering: the state from the record's first word,
    // the creature's messages routed to its top behaviour's DispatchMsg, no alignment.
    void Init(const void* initData) override;
    // DispatchSliced over the message itself, one replacement installed after each message or slice.
    bool DispatchMsg(vyk::Msg& msg) override;

    // The reaction of the index (its place in the r_ table) decides the change; false for no change.
    virtual bool RunReaction(int32_t index);
    virtual bool RunReactionObject(const ReactEntry* entries);

    // The react-driven change: counted in the player state (the eleventh between two resets ends the
    // program), applied unless another change is being applied. False for no request.
    bool ChangeBehavior(vyk::BehaviorCreator creator);
    // The direct change, dropped (its record freed) while another change is being applied. A null record
    // becomes {state, 0}.
    void ChangeBehaviorNow(vyk::BehaviorCreator creator, void* record);
    // What a change to the creator means for stealth: some end it, a combo tries a stealth kill first.
    static void ApplyStealthRules(vyk::BehaviorCreator creator, MalrekState* state);
    // The player state's stealth-kill attempt on its engage target.
    static bool TryStealthKill(MalrekState* state);
    // Resumes the saved game the saved-game manager holds; without one the player is resurrected instead
    // (false).
    bool RestoreGame();

    MalrekState* GetState() const { return m_state; }
    // The test the player is aligned by; null while none aligns it.
    const vyk::TargetTest* AlignTest() const { return m_alignTest; }
    Creature* GetPlayer() const;

    // The bit of Animate's result that says machine 0's state finished: nothing more to play.
    static constexpr int32_t kAnimStateFinished = 4;
    // Advances the player's animation by the message's time step (consumed holds the time used) and
    // applies the root motion: forward or backward translation zeroed against an active front or back
    // contact with blockLateral, the scales applied, then either the motion written to motionOut (nothing
    // moves) or the creature moved (the slide rule while sliding, through the walker when it walks).
    int32_t Animate(const vyk::ProcessMsg& msg, float* consumed, bool blockLateral,
                    const vyk::Vec3* translationScale = nullptr, const vyk::Vec3* rotationScale = nullptr,
                    Polywalker* walker = nullptr, vyk::AnimMotion* motionOut = nullptr);
    // Animate over the whole of the frame's time, forward or backward motion stopped against a contact,
    // the creature moved; the frame's time is spent. The event bits of the advance.
    int32_t AnimateWholeFrame(vyk::ProcessMsg& msg);
    // Animate with forward or backward motion stopped against a contact, the time used taken off the
    // message; the event bits of the advance.
    int32_t AnimateStep(vyk::ProcessMsg& msg);
    // AnimateStep, then the change to the behaviour of the name once the state has finished; without a state
    // or a player the frame's time is spent.
    void PlayOutThen(vyk::ProcessMsg& msg, const char* next);
    // Whether the behaviour lacks its state or its player, which spends the frame's time.
    bool FrameWithoutPlayer(vyk::ProcessMsg& msg);
    // The position and rotation the root motion, scaled, would lead to, with the slide rule.
    void ComputeMove(const vyk::AnimMotion& motion, vyk::Vec3* position, vyk::Vec3* rotation, float scaleX,
                     float scaleY, float scaleZ) const;
    // Animate, then the move kept off both touching creatures and the slope, then placed.
    int32_t AnimateWithContacts(const vyk::ProcessMsg& msg, float* consumed, const vyk::Vec3* translationScale);
    // Keeps the requested new position from walking into the creature of the contact slot.
    void ContactStep(int32_t slot, float minDistance, float consumed, vyk::Vec3* newPosition);
    // Whether the alignment target passes the alignment test; false without either.
    bool UpdateAlignTarget(float consumed);
    // Turns the heading with the left stick's horizontal axis, past the tuning's stickDeadZone (see
    // StickTurnDelta); rate in radians per second.
    void TurnWithStick(float rate, float dt, bool digital);
    // The jump button's input channel.
    static constexpr int32_t kJumpButton = 92;
    // Whether the jump button is held down; false without input.
    bool JumpButtonHeld() const;
    // The left stick's axes past the input's dead zone, x to the right and y pulled back; 0 without input.
    void ReadLeftStick(float* x, float* y) const;
    // The forward and side air speeds the stick (x, y in -1..1 past the input's dead zone) asks for: none
    // within deadZone, else the deflection past it scaled to the limit; forward and left are positive, the
    // stick pushed forward giving a negative y. Values out of range are said and used as they are.
    static void GetInAirVel(float x, float y, float deadZone, float forwardLimit, float backwardLimit,
                            float sideLimit, float* forwardTarget, float* sideTarget);
    // Turns toward the engage target, at most the chosen tuning rate times rateScale; with keepDistance
    // >= 0 position is where the player should stand that far from the target.
    void TurnTowardTarget(float rateScale, float keepDistance, float* heading, vyk::Vec3* position,
                          bool turnAnimation);
    // The same turn written to the player: only the rotation about z changes; with keepDistance >= 0 the
    // player is also put on the line to the target at that distance, at its own height, so that sideways
    // steps circle it.
    void FaceLockTarget(float rateScale, float keepDistance = -1.0f);
    // Turns by the angle at once (snap) or by a turn animation.
    void TurnInPlace(bool snap, float angle);
    // While the player's probe debug flag is on, the probe's segment joins the render device's debug lines.
    static void RecordProbeSegment(const vyk::Vec3& start, const vyk::Vec3& end, const vyk::Vec4& colour);
    // The same for a probe that may have hit: red up to the hit, green whole when it met nothing.
    static void RecordProbe(const vyk::Vec3& start, const vyk::Vec3& end, bool hit);
    // The probe at ledge height along forward; its hit is kept in the flags word's MalrekState::WallAhead bit.
    bool ForwardProbe(vyk::Vec3* start, vyk::Vec3* end, vyk::Vec3* vector, vyk::ProbeResult* result);
    // Moves the creature toward the pose by one step; true when it arrived in this call.
    bool MoveTowardPose(const vyk::Vec3& position, const vyk::Vec3& rotation, float step);
    // The damage of the weapon's attack from the class data's table, names compared without regard to
    // case; false with a message when the table lacks it.
    bool LookupAttackDamage(const char* weapon, const char* attack, float* damage) const;
    // A grabbable ledge ahead within reach while the player hangs off the ground: a facing wall, free air
    // above it, a level top behind its edge with room over it. The record is left alone without one.
    bool FindLedge(struct MalrekLedge* ledge);
    // The handlers every player behaviour shares; each answers handled unless it says otherwise.
    // A hit ends the attack warned of and, unless the player is invulnerable (answer 0), damages it and
    // starts a hit reaction: a knock-down for an attack of kind 5 or level 3 and more (answer 3), else a
    // stagger (answer 2); 4 when the hit killed. Creatures may notice it, and the music answers it.
    bool HandleGetHit(GetHitMsg& msg) override;
    // The player's attack state: not attacking, the engage target, the weapon in hand and the block count.
    bool HandleAttackState(AttackStateMsg& msg) override;
    // The attack announced is kept as the incoming attack.
    bool HandleAttackStarting(AttackStartingMsg& msg) override;
    bool HandleAttackStopping(AttackStoppingMsg& msg) override;
    // A hit by a missile: like a hit, its reaction chosen by the strength, answering 1 (2 when it killed).
    bool HandleMissileImpact(MissileImpactMsg& msg) override;
    // Readies the player; places it only while a cinematic plays.
    bool HandleTeleport(TeleportMsg& msg) override;
    // The reaction asked for, unless the player is invulnerable; accepted whether or not it could start.
    bool HandleReaction(ReactionMsg& msg) override;
    // ALIGN_STOP drops the alignment test; the other kinds belong to the stealth-kill and speed-attack
    // behaviours, which override this: elsewhere they are reported and left unhandled.
    bool HandleAlignMe(AlignMeMsg& msg) override;
    // Passed on to the weapon in hand, when there is one.
    bool HandleWeaponState(WeaponStateMsg& msg) override;
    // Links the missile's animation to the player's at the bone, facing the player's way.
    bool HandleAttachMissile(AttachMissileMsg& msg) override;
    // Choosing a gift on the HUD ends stealth.
    bool HandleHudSelectionChanged(HudSelectionChangedMsg& msg) override;
    // A cinematic starting takes the player into it (b_incinematic with the cinematic's record).
    bool HandleCinematicStarting(CinematicStartingMsg& msg) override;
    // The animation state requested on the player, kept as the state's animState.
    void RequestAnimState(int32_t state);
    // An interesting event of the kind from the player, as loud as its notice value, to every other
    // creature.
    void AnnounceEvent(int32_t kind);

    // Engaging. The react actions of the switches, by their number in the a_ table.
    enum EngageAction : int32_t { kActionSwitchLeft = 3, kActionSwitchRight = 4, kActionSwitchAround = 5 };
    // A new engage target in the direction the switch actions give (a target out of the fight is dropped
    // first); a manual switch holds its target for the state's switch hold.
    bool SwitchEngageTarget();
    // The end of a combat tick's lock update: the switch the react actions ask for, a lock target out of the
    // fight dropped.
    void UpdateLockTarget();
    // The distance to the engage target (-1 without one); scale is (1, 1, 1), its second component falling
    // with the distance inside the tuning's approach distance, not below its minimum.
    float TargetDistanceScale(vyk::Vec3* scale) const;
    // Of the listed attackable creatures within the ranges, the one most nearly in the horizontal
    // direction, never behind it; null when none.
    Creature* FindTargetInCone(const vyk::Vec3& direction, float range, float heightRange,
                               const vyk::List<Creature*>& creatures) const;

protected:
    // The record a react-driven change enters the next behaviour with: {state, 0} unless a behaviour hands
    // on more.
    virtual void* ReactRecord();

    MalrekState* m_state = nullptr;
    vyk::TargetTest* m_alignTest = nullptr;
    Creature* m_alignTarget = nullptr;
    bool m_alignTargetValid = true;

private:
    MalrekState* ChangeState() override { return m_state; }
    // What a hit and a missile's impact share once the player is hit: the hit recorded, the damage taken
    // and the reaction of the creator started. Whether the player is dead now.
    bool TakeHit(int32_t attackId, Creature* attacker, int32_t source, float damage, vyk::BehaviorCreator reaction,
                 void* record);
};

// The creator of the b_ name in the react tables; null for a name they lack.
vyk::BehaviorCreator GetBehaviorCreator(const char* name);
// The behaviour name of the creator in the react tables, or "UnknownBehavior".
vyk::String GetBehaviorName(vyk::BehaviorCreator creator);

// Whether a behaviour change is being applied now; the tests read it.
bool IsBehaviorChangeInProgress();

} // namespace malrek
