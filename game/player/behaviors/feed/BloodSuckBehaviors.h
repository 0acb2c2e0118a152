#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {
class ParticleEffect;
}

namespace malrek {

// The record feeding hands to whatever follows it. The finish reads all of it; any other behaviour only its
// first word.
struct BloodSuckFinishInitData {
    MalrekState* state;
    int32_t word;
    int32_t victimKind;
    // 176, 177 or 178.
    int32_t finishAnim;
    Creature* victim;
    int32_t victimBone;
};

// Feeding ("b_bloodsuck"): the player reaches its victim (a creature out of the fight, or a collectable),
// bites and drinks until the victim is drained or feeding is aborted, gaining health and lore. A creature
// victim (kind 0) gives its lore at once and shows the blood stream, the emitter and the mouth effect; any
// other kind gives its lore as orbs and may restore and empower the weapon in hand. Whatever follows it is
// entered with the finish record. The victim, the emitter and the stream are held by handle: a victim
// gone meanwhile ends feeding, and the exit skips what is gone.
class BloodSuckBehavior : public MalrekBehavior {
public:
    static constexpr int32_t kReaction = 0;
    static constexpr float kReactionHoldOff = 1.0f;
    static constexpr int32_t kReachAnim = 0;
    static constexpr int32_t kBiteAnim = 179;
    static constexpr int32_t kDrinkAnim = 180;
    static constexpr int32_t kSpecialFinishAnim = 176;
    static constexpr int32_t kFinishAnim = 177;
    static constexpr int32_t kLevelFinishAnim = 178;
    // The player's mouth bone, where the stream ends and the mouth effect plays.
    static constexpr int32_t kMouthBone = 38;
    // The kind of victim that puts the player into combat, whose camera needs a weapon in hand.
    static constexpr int32_t kCombatKind = 2;
    // The state answered to CreatureStateMsg while feeding.
    static constexpr int32_t kFeedingState = 10;
    static constexpr float kStreamLengthUnit = 100.0f;
    static constexpr const char* kCameraCheckpoint = "blood suck camera";
    static constexpr const char* kEmitterName = "birthed bloodsuck emitter";

    // Stream and emitter away, the victim told, combat checks and the HUD's input back on.
    ~BloodSuckBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // "blood suck camera" plays the feeding camera set; every checkpoint is handled.
    bool HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    bool HandleAbortBloodSuck(AbortBloodSuckMsg& msg) override;
    // Both reactions change with the finish record.
    bool RunReaction(int32_t index) override;
    bool RunReactionObject(const ReactEntry* entries) override;

    // The finishing animation this feeding earns now: 178 for a new lore level, 177 for a bite cut short,
    // a collectable or styles 3 and 4, else 176 when the draw r falls within the special chance.
    int32_t ChooseFinishAnim() const;
    static int32_t ChooseFinishAnim(int32_t levelAfter, int32_t levelAtStart, int32_t animState, int32_t victimKind,
                                    int32_t style, uint32_t draw, float specialChance);
    // A change to the creator with the finish record; false for none or "b_nobehaviorchange".
    bool ChangeWithFinishRecord(vyk::BehaviorCreator creator);

    Creature* Victim() const { return m_victim.Get(); }
    Creature* Emitter() const { return m_emitter.Get(); }
    Creature* BloodStream() const { return m_bloodStream.Get(); }
    vyk::ParticleEffect* MouthEffect() const { return m_mouthEffect.Get(); }

    int32_t victimKind = 0;
    bool abortRequested = false;
    bool victimDone = false;
    int32_t loreLevelAtStart = 0;
    float reactionHoldOff = 0.0f;
    int32_t victimBone = 0;
    bool awaitingReach = true;

private:
    void SetAnimState(int32_t state) { RequestAnimState(state); }
    void UpdateFeeding(float dt);
    void SpawnBloodStream();
    void BirthEmitter();
    void StartMouthEffect();
    BloodSuckFinishInitData* NewFinishRecord() const;
    // Feeding ends at once, to b_ready: nothing to feed on.
    void EndWithoutVictim();

    WeakCreature m_victim;
    WeakCreature m_emitter;
    WeakCreature m_bloodStream;
    vyk::RefCountPtr<vyk::ParticleEffect> m_mouthEffect;
    // Entered without a victim, or with the player missing: the first frame ends it.
    bool m_noVictim = false;
};

// The finish of feeding ("b_bloodsuckfinish"): the finishing animation the record names, then b_ready. One
// finish effect exists for the whole program, replaced by each finish and released when one ends.
class BloodSuckFinishBehavior : public MalrekBehavior {
public:
    ~BloodSuckFinishBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    // The shared finish effect between the player's mouth bone and the victim's bone.
    void StartFinishEffect(Creature* victim);
    // The transform of an effect whose length is effectLength that spans from b to a: turned from the x
    // axis onto a - b, scaled to half the span over its length (1 for a length of 0), at the midpoint.
    static vyk::Matrix FinishTransform(const vyk::Vec3& a, const vyk::Vec3& b, float effectLength);
    static vyk::ParticleEffect* SharedFinishEffect();

    int32_t victimBone = 0;
};

// A new instance of the named particle effect, not started; null for an empty name, an unknown effect or
// no effect manager.
vyk::RefCountPtr<vyk::ParticleEffect> MakeEffect(const vyk::String& name);

vyk::Behavior* CreateBloodSuckBehavior();
vyk::Behavior* CreateBloodSuckFinishBehavior();

} // namespace malrek
