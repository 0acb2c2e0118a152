#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "game/ai/actor/MonsterTune.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;
class Trajectory;

// "grabbed": the creature that holds this one.
struct GrabbedInitData : CombatActorInitData {
    GrabbedInitData(CombatActorStateData* state, Creature* grabber) : CombatActorInitData(state), grabber(grabber) {}
    Creature* grabber;
};

// "thrown": the path to follow, owned by the record until the behaviour's Init takes it; whether the landing
// kills, the animation spread over the flight (none when empty) and the one to land with.
struct ThrownInitData : CombatActorInitData {
    ThrownInitData(CombatActorStateData* state, Trajectory* trajectory, bool fatal, const vyk::String& throwAnim,
                   const vyk::String& landAnim)
        : CombatActorInitData(state), trajectory(trajectory), fatal(fatal), throwAnim(throwAnim), landAnim(landAnim)
    {
    }
    Trajectory* trajectory;
    bool fatal;
    vyk::String throwAnim;
    vyk::String landAnim;
};

// "falling": the animation to fall with, the one to land with, whether the landing kills and the starting
// velocity in units a second.
struct FallingInitData : CombatActorInitData {
    FallingInitData(CombatActorStateData* state, const vyk::String& fallAnim, const vyk::String& landAnim, bool fatal,
                    const vyk::Vec3& velocity)
        : CombatActorInitData(state), fallAnim(fallAnim), landAnim(landAnim), fatal(fatal), velocity(velocity)
    {
    }
    vyk::String fallAnim;
    vyk::String landAnim;
    bool fatal;
    vyk::Vec3 velocity;
};

// "landing": the animation to land with and whether the landing kills.
struct LandingInitData : CombatActorInitData {
    LandingInitData(CombatActorStateData* state, const vyk::String& landAnim, bool fatal)
        : CombatActorInitData(state), landAnim(landAnim), fatal(fatal)
    {
    }
    vyk::String landAnim;
    bool fatal;
};

// What a creature held, thrown or falling answers alike: its state is 3, hits, missiles and further falls
// are swallowed, the old reaction protocol is refused, and its debug label shows at it while the enemy
// combat-message flag is set and it runs no sub-behaviour.
class HeldReactionBehavior : public CombatActorBehavior {
public:
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleMissileImpact(MissileImpactMsg& msg) override;
    bool HandleFall(FallMsg& msg) override;
    bool HandleReaction(ReactionMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;

protected:
    // The label drawn at the creature.
    virtual const char* DebugLabel() const = 0;
    // The refusal printed for a ReactionMsg, with the creature's name for %s; null to pass the message on.
    virtual const char* ReactionRefusal() const = 0;
    // The reaction block of the creature's class, read through the class image.
    TuneBlockView Reactions() const;
    // The sub-behaviour that ends the flight: a landing on the state record.
    void StartLanding(const vyk::String& landAnim, bool fatal);
    // Whether the flight has ended in the landing sub-behaviour; this behaviour finishes with it.
    bool Landing();
    // Advances the animation by dt without moving the creature; the animation's flags.
    uint32_t AdvanceInPlace(float dt);
    // The answer to QueryAwarenessMsg of a held creature: only its attacker is told, 2 for a creature of
    // type 2, else 4.
    bool AnswerAwareness(QueryAwarenessMsg& msg);
    // Starts the release: a throw along the message's trajectory (taken from it), or a fall with the
    // message's velocity for a drop or a throw without a trajectory. A path a drop does not follow stays
    // with the message, which frees it.
    void Release(FallMsg& msg, bool thrown, const vyk::String& dropAnim, const vyk::String& landAnim, bool fatal);
};

// Held in another creature's grip: turns to the grabber, plays the grab reactions its attacks ask for
// and, on the FallMsg that lets it go, takes the damage it collected and falls or flies under a falling or
// thrown sub-behaviour, whose end is its own.
class GrabbedBehavior : public HeldReactionBehavior {
public:
    static constexpr const char* kBehaviorName = "grabbed";
    // The most the creature turns toward the grabber in one frame, radians.
    static constexpr float kTurnStep = 0.1f;
    enum Phase : int32_t { kReady = 0, kHoisted = 1, kIdle = 2, kLooping = 3, kFinal = 4, kFinalHeld = 5, kReleased = 6 };

    // Straightens the creature and tells it (ContactDoneMsg) that the grabber let it go.
    ~GrabbedBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleGrabAttackReact(GrabAttackReactMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleAttackStarting(AttackStartingMsg& msg) override;
    bool HandleQueryAwareness(QueryAwarenessMsg& msg) override;
    bool HandleLink(LinkMsg& msg) override;
    bool HandleFall(FallMsg& msg) override;

    // The grab reaction tables: the looping, final, drop and land animations of a reaction index; empty
    // outside 0 to 8. The drop of index 8 depends on whether the creature may be beheaded.
    static const char* LoopingReaction(int32_t index);
    static const char* FinalReaction(int32_t index);
    static const char* DropReaction(int32_t index, bool decapitation);
    static const char* LandReaction(int32_t index);

    int32_t GetPhase() const { return phase; }
    float GetDamage() const { return damage; }
    bool IsFatal() const { return fatal; }
    const vyk::String& DropAnim() const { return dropAnim; }
    const vyk::String& LandAnim() const { return landAnim; }

protected:
    const char* DebugLabel() const override { return "GRABBED"; }
    const char* ReactionRefusal() const override;

private:
    // Plays the animation and enters the phase; an animation that does not start leaves the phase as it was.
    void PlayPhase(const char* anim, int32_t next);
    bool MayBeBeheaded() const;

    int32_t phase = kReady;
    WeakCreature grabber;
    float damage = 0.0f;
    bool fatal = false;
    vyk::String dropAnim;
    vyk::String landAnim;
};

// Held by the player's telekinesis until the FallMsg that throws it; ends with its flight.
class TKedBehavior : public HeldReactionBehavior {
public:
    static constexpr const char* kBehaviorName = "TKed";

    // Tells the creature (ContactDoneMsg) that the player let it go.
    ~TKedBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleFall(FallMsg& msg) override;
    bool HandleQueryAwareness(QueryAwarenessMsg& msg) override;

protected:
    const char* DebugLabel() const override { return "TKED"; }
    const char* ReactionRefusal() const override { return nullptr; }
};

// Follows a precomputed path, the creature's bone 2 on it, spreading its throw animation over the flight;
// tells a creature it strikes, splashes once through water (slowing down by the tuned factor) and lands
// at the path's end under a landing sub-behaviour, whose end is its own.
class ThrownBehavior : public HeldReactionBehavior {
public:
    static constexpr const char* kBehaviorName = "thrown";
    // The bone whose path the trajectory describes.
    static constexpr int16_t kPathBone = 2;
    static constexpr uint32_t kWaterMask = 0x40;

    // Stops the splash's emission and deletes the path.
    ~ThrownBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;

    float Elapsed() const { return elapsed; }
    float TimeScale() const { return timeScale; }
    float AnimRate() const { return animRate; }
    bool Splashed() const { return splashed; }

protected:
    const char* DebugLabel() const override { return "THROWN"; }
    const char* ReactionRefusal() const override { return "%s : received unexpected ReactionMsg during ThrownBehavior\n"; }

private:
    void CheckContacts(const vyk::Vec3& point);

    vyk::String landAnim;
    bool fatal = false;
    Trajectory* trajectory = nullptr;
    int32_t segment = 0;
    float elapsed = 0.0f;
    vyk::Vec3 lastPos;
    float timeScale = 1.0f;
    bool splashed = false;
    bool hasThrowAnim = false;
    float animRate = 0.0f;
    bool reportsContacts = false;
    vyk::RefCountPtr<vyk::ParticleEffect> splashEffect;
};

// Falls under gravity from its velocity until the ground below stops it, then lands under a landing
// sub-behaviour, whose end is its own.
class FallingBehavior : public HeldReactionBehavior {
public:
    static constexpr const char* kBehaviorName = "falling";
    // The probe that finds the ground under a falling creature.
    static constexpr uint32_t kGroundMask = 0x200000;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;

    const vyk::Vec3& Velocity() const { return velocity; }

protected:
    const char* DebugLabel() const override { return "FALLING"; }
    const char* ReactionRefusal() const override { return "%s : received unexpected ReactionMsg during FallingBehavior\n"; }

private:
    vyk::Vec3 velocity;
    vyk::String landAnim;
    bool fatal = false;
};

// Plays the landing, lies on the back for the tuned time and gets up, or, for a fatal landing, dies on the
// back when the class says so. Without a place for its walker it lands without one.
class LandingBehavior : public HeldReactionBehavior {
public:
    static constexpr const char* kBehaviorName = "landing";
    enum Phase : int32_t { kLanding = 0, kLaying = 1, kStanding = 2 };

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    int32_t GetPhase() const { return phase; }
    float LayTimer() const { return layTimer; }

protected:
    const char* DebugLabel() const override;
    const char* ReactionRefusal() const override { return "%s : received unexpected ReactionMsg during LandingBehavior\n"; }

private:
    int32_t phase = kLanding;
    bool fatal = false;
    float layTimer = 0.0f;
};

// Registers the five under their names; nothing without a behaviour manager.
void RegisterHeldBehaviors();
