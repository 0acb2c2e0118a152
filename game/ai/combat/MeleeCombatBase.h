#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "game/ai/combat/CombatGeometry.h"
#include "game/ai/combat/MeleeCombatTune.h"
#include "game/ai/combat/MobMgr.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykScene/collision/TargetTest.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class Creature;

namespace vyk {
class DrawMsg;
class RenderDevice;
struct Vec4;
} // namespace vyk

// The steering request the melee behaviours hand the animation step: active is null or the record's own
// test.
struct CombatSteering {
    // Option bits the melee family writes into the test.
    static constexpr uint32_t kFaceTarget = 0x428;
    static constexpr uint32_t kTurn = 0x400;

    vyk::TargetTest* active = nullptr;
    vyk::TargetTest test;
};

// The result of an attack roll: the entry chosen (-1 none), its animation, where the creature must stand
// and where the target must be for the blow to land, and its flavour.
struct AttackChoice {
    enum Flavor : int32_t { kComboStart = 0, kComboLinker = 1, kComboEnd = 2, kSpecial = 3, kUnstoppable = 4, kNone = 5 };

    int32_t index = -1;
    vyk::String animName;
    AttackRegion triggerPos{};
    AttackRegion hitPos{};
    int32_t flavor = kNone;
    bool grab = false;
};

// The defence being made: against which attack (-1 none), its animation and its type.
struct DefenceChoice {
    enum Type : int32_t { kBlock = 0, kDuck = 1, kDodge = 2 };

    int32_t attackId = -1;
    vyk::String animName;
    int32_t type = kBlock;
};

// One remembered position of the target.
struct TargetSample {
    float time = 0.0f;
    vyk::Vec3 position;
};

// An object a fight may own; the melee family never makes one.
struct MeleeCombatExtra {
    virtual ~MeleeCombatExtra() = default;
};

// What the melee behaviours of one fight share, made by the fight's owner and lent to every sub-behaviour.
struct MeleeCombatState {
    MeleeCombatState() = default;
    MeleeCombatState(const MeleeCombatState&) = delete;
    MeleeCombatState& operator=(const MeleeCombatState&) = delete;

    vyk::RefCountPtr<MobMgr> mob;
    float clock = 0.0f;
    vyk::Array<TargetSample> samples{vyk::AllocKind::Game};
    AttackChoice attack;
    DefenceChoice defence;
    int8_t circleMemory = 0;
    std::unique_ptr<MeleeCombatExtra> extra;
    BoneOrientTracker headTracker{nullptr};
    bool attackNow = false;
    bool counterPending = false;
    bool wasHit = false;
    bool canDefend = true;
    // 0 free, 1 to 3 committed to the creature's own action.
    int32_t commitment = 0;
    bool postHitWindow = false;
    float postHitTimer = 0.0f;
    bool tired = false;
    uint16_t swingCount = 0;
    uint16_t blockCount = 0;
};

// The init record of the combat sub-behaviours: the parent's state, target, tune, steering and melee state.
struct MeleeCombatSubInitData : CombatActorInitData {
    explicit MeleeCombatSubInitData(CombatActorStateData* state = nullptr) : CombatActorInitData(state) {}
    Creature* target = nullptr;
    const MeleeCombatTune* tune = nullptr;
    CombatSteering* steering = nullptr;
    MeleeCombatState* melee = nullptr;
};

// The approach's record: the region it must bring the creature into.
struct MoveToAttackInitData : MeleeCombatSubInitData {
    using MeleeCombatSubInitData::MeleeCombatSubInitData;
    const AttackRegion* region = nullptr;
};

// The fall's record: whether the blow that knocked the creature down did more than a token of damage
// (only such a blow makes a badly hurt creature crawl away).
struct FalldownInitData : MeleeCombatSubInitData {
    using MeleeCombatSubInitData::MeleeCombatSubInitData;
    bool hardHit = false;
};

// What a monster state hands the fight: its state, the target, the combat tune and whether a running
// attack may open it.
struct CombatInitData : CombatActorInitData {
    explicit CombatInitData(CombatActorStateData* state = nullptr) : CombatActorInitData(state) {}
    Creature* target = nullptr;
    const MeleeCombatTune* tune = nullptr;
    bool mayRun = false;
};

// Distance, angle off the heading and height difference of the target, seen from the creature.
struct PolarTriple {
    float distance = 0.0f;
    float angle = 0.0f;
    float height = 0.0f;
};

// The base of the creatures' combat behaviours: the target (held weakly), the combat tune block and the
// shared steering request. The records are borrowed, except by the behaviour whose ResetCombatState made
// them, which frees them when it goes.
class CombatBaseBehavior : public CombatActorBehavior {
public:
    ~CombatBaseBehavior() override;
    void Init(const void* initData) override;

    void InitCombat(const MeleeCombatSubInitData& record);
    // Frees the steering record when this behaviour made it and makes a new one.
    virtual void ResetCombatState();
    // Turns toward the target (or away from it) by at most the tune's turn step this frame while the
    // animation plays; at a dt of 0 it does not turn.
    void AdvanceFacingTarget(float dt, bool faceAway);

    Creature* Target() const { return target.Get(); }

    WeakCreature target;
    const MeleeCombatTune* tune = nullptr;
    CombatSteering* steering = nullptr;

protected:
    bool m_ownsSteering = false;
};

// The base of the ten melee behaviours: the fight's shared melee state besides the combat base.
class MeleeCombatBaseBehavior : public CombatBaseBehavior {
public:
    ~MeleeCombatBaseBehavior() override;
    void Init(const void* initData) override;
    bool HandleBlurControl(BlurControlMsg& msg) override;
    // The debug view, under the enemy debug flags: with "COMBAT messages" the innermost melee behaviour's
    // state word at the creature, with "COMBAT stuff" the regions and circles each behaviour draws. Never
    // handled.
    bool HandleDraw(vyk::DrawMsg& msg) override;

    void InitMelee(const MeleeCombatSubInitData& record);
    // A new steering record and a new melee state for the target; the old ones, when this behaviour made
    // them, are freed.
    void ResetCombatState() override;
    // Changes to the sub-behaviour with a record of this behaviour's own fields.
    void StartSub(vyk::BehaviorCreator creator);
    // Plays the animation on with the steering test that was last made active, no longer turning.
    void AdvanceSteered(float dt);
    PolarTriple PolarToTarget() const;
    // Whether the polar position lies in the region; every bound is inclusive, the left angle positive.
    static bool IsInRegion(const PolarTriple& polar, const AttackRegion& region);
    // Whether the creature may start a blow at the target now; alreadyEngaged when it holds its own mark.
    bool CanAttackNow(bool alreadyEngaged);
    void OpenPostHitWindow();
    // Gives a hit the creature delivers its weapon class and its source.
    void FillHitWeapon(GetHitMsg& msg) const;
    // Turns the trail of the drawn weapon off.
    void TrailOff() const;
    Creature* DrawnWeapon() const;

    MeleeCombatState* melee = nullptr;

private:
    MeleeCombatSubInitData SubRecord() const;

protected:
    // Fills a record of a sub-behaviour with this behaviour's shared records.
    void FillSubRecord(MeleeCombatSubInitData& record) const;
    // The state word of the debug view; null for none.
    virtual const char* DebugLabel() const { return nullptr; }
    // The shapes of the debug view.
    virtual void DrawDebugShapes(vyk::RenderDevice& device) const;
};

// An attack region as the debug view draws it: the ring sector about the creature from its minimum to its
// maximum range, from the heading less the right angle to the heading plus the left angle (degrees), and
// an arc at the optimal range.
void DrawAttackRegion(const Creature& creature, const AttackRegion& region, const vyk::Vec4& colour);

// The sound and effect names of a blocked blow.
struct BlockEffectNames {
    const char* sound = nullptr;
    const char* effect = nullptr;
};

// The weapon class of a weapon creature: 0 for none, the first word of its class data, 8 without any.
int32_t WeaponClassOf(Creature* weapon);
// The names the blocking weapon's class data (or the "hands" class's, for a bare-handed block) gives to a
// blow of the attacking weapon's class; none for classes 7 and 8.
BlockEffectNames LookupWeaponClass(Creature* attacking, Creature* blocking);
// Starts a one-shot effect of the name at the position, deleted when it stops; the effect, null for no
// name or an unknown effect.
vyk::RefCountPtr<vyk::ParticleEffect> PlayEffectAt(const char* name, const vyk::Vec3& position);
// Plays the named sound once at the position at full volume; nothing for no name or an unknown sound.
void PlaySoundAtPoint(const char* name, const vyk::Vec3& position);
void PlayBlockSoundAndEffect(Creature* attacking, Creature* blocking, const vyk::Vec3& position);
// Tells each weapon its wear, then plays the block's sound and effect.
void DamageWeapons(Creature* a, int32_t damageA, Creature* b, int32_t damageB, const vyk::Vec3& position);
// The damage table of 8 classes by 5 hit levels, one word into the block: 0 for class 8, a level above
// 4 and anything outside the table.
int32_t LookupDamage(int32_t weaponClass, int32_t hitLevel, const int32_t* block);
