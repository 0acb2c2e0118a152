/*
 * Holds what the melee behaviours of a creature share, and the free functions that look up weapon
 * classes, damage and block effects. A behaviour either creates its steering and melee state in
 * ResetCombatState and owns them, or receives them through Init and borrows them. StartSub passes
 * the same pointers down, so nested behaviours work on one shared state. The animation step is
 * given the steering's active target test, and CanAttackNow asks the target and its mob whether a
 * blow may start. Weapon lookups go through the class tune image.
 */
#include "game/ai/combat/MeleeCombatBase.h"
#include "game/ai/actor/MonsterTune.h"

#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/GameRand.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/EffectType.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
// The melee debug view's state words.
constexpr vyk::Vec4 kMeleeLabelColour{1.0f, 1.0f, 1.0f, 1.0f};
// The creature state of one lying on the ground, which may not be attacked.
constexpr int32_t kLyingState = 18;
// The words of the combat tune block FillHitWeapon reads: the bare-hand weapon class and the hit source.
constexpr int32_t kBareHandWord = 4;
constexpr int32_t kSourceWord = 19;
constexpr int32_t kCombatTuneBlock = 2;
// The class data's first block word and the classes that have blocks.
constexpr int32_t kFirstBlockWord = 17;
constexpr int32_t kBlockClassCount = 7;
// Lies past both the 7 block classes and the 8 damage classes, so looking it up gives no names and
// no damage.
constexpr int32_t kNoClassData = 8;
constexpr int32_t kDamageClasses = 8;
constexpr int32_t kDamageLevels = 5;

} // namespace

CombatBaseBehavior::~CombatBaseBehavior()
{
    // Only a steering made by ResetCombatState is deleted; one received through Init belongs to
    // the behaviour that passed it.
    if (m_ownsSteering)
        delete steering;
}

void CombatBaseBehavior::Init(const void* initData)
{
    // The pointer is cast without a check, so the caller must pass a MeleeCombatSubInitData. Null
    // leaves the members as they were.
    if (initData)
        InitCombat(*static_cast<const MeleeCombatSubInitData*>(initData));
}

void CombatBaseBehavior::InitCombat(const MeleeCombatSubInitData& record)
{
    InitCombatActor(record);
    target.Set(record.target);
    tune = record.tune;
    steering = record.steering;
}

void CombatBaseBehavior::ResetCombatState()
{
    if (m_ownsSteering)
        delete steering;
    steering = new CombatSteering;
    steering->test.Reset();
    m_ownsSteering = true;
}

void CombatBaseBehavior::AdvanceFacingTarget(float dt, bool faceAway)
{
    if (!steering)
        return;
    vyk::TargetTest& test = steering->test;
    // The flag stays set after this call. The rate below is the tune's step divided by the frame
    // time, so rate times dt is the step again: a step of 0.1 at dt 0.02 gives 5.
    test.flags |= CombatSteering::kFaceTarget;
    // A frame without time turns nothing.
    test.turnRate = dt > 0.0f && tune ? tune->TurnStep() / dt : 0.0f;
    // Half a turn puts the creature's back to the target.
    test.facingYawOffset = faceAway ? vyk::kPi : 0.0f;
    // Stays in place after the call, so a later AdvanceSteered passes this same test unless active
    // is changed in between.
    steering->active = &test;
    UpdateAnimation(dt, steering->active, Target());
}

MeleeCombatBaseBehavior::~MeleeCombatBaseBehavior()
{
    // The melee state shares the steering's ownership flag. This runs before the base destructor,
    // which then deletes the steering under the same flag.
    if (m_ownsSteering)
        delete melee;
}

void MeleeCombatBaseBehavior::Init(const void* initData)
{
    if (initData)
        InitMelee(*static_cast<const MeleeCombatSubInitData*>(initData));
}

void MeleeCombatBaseBehavior::InitMelee(const MeleeCombatSubInitData& record)
{
    InitCombat(record);
    melee = record.melee;
}

void MeleeCombatBaseBehavior::ResetCombatState()
{
    // Must be read before the base call, which sets the flag to true. Read afterwards, a borrowed
    // melee state would be deleted here.
    const bool owned = m_ownsSteering;
    CombatBaseBehavior::ResetCombatState();
    if (owned)
        delete melee;
    melee = new MeleeCombatState;
    Creature* fought = Target();
    melee->mob = MobMgr::ForTarget(fought);
    // Seeds the history with one sample at time 0, so it isn't empty when the fight starts.
    melee->samples.Add(TargetSample{0.0f, fought ? fought->Position() : vyk::Vec3()});
}

MeleeCombatSubInitData MeleeCombatBaseBehavior::SubRecord() const
{
    MeleeCombatSubInitData record(combatState);
    FillSubRecord(record);
    return record;
}

// Copies pointers, not the objects behind them, so the steering and melee state must outlive the
// sub-behaviour that receives them.
void MeleeCombatBaseBehavior::FillSubRecord(MeleeCombatSubInitData& record) const
{
    record.state = combatState;
    record.target = Target();
    record.tune = tune;
    record.steering = steering;
    record.melee = melee;
}

void MeleeCombatBaseBehavior::StartSub(vyk::BehaviorCreator creator)
{
    // The record is a local and ends with this function, so a sub-behaviour has to copy what it
    // needs out of it, as InitMelee does.
    const MeleeCombatSubInitData record = SubRecord();
    ChangeSubBehavior(creator, &record);
}

void MeleeCombatBaseBehavior::AdvanceSteered(float dt)
{
    vyk::TargetTest* active = nullptr;
    if (steering) {
        // The turn request is dropped before the update; the other flags, kFaceTarget among them,
        // are kept.
        steering->test.flags &= ~CombatSteering::kTurn;
        active = steering->active;
    }
    UpdateAnimation(dt, active, Target());
}

PolarTriple MeleeCombatBaseBehavior::PolarToTarget() const
{
    PolarTriple polar;
    const Creature* creature = GetActorCreature();
    const Creature* fought = Target();
    if (!creature || !fought)
        return polar;
    DistanceAndHeadingTo(&polar.distance, &polar.angle, fought->Position());
    // Positive when the target stands higher.
    polar.height = fought->Position().z - creature->Position().z;
    return polar;
}

bool MeleeCombatBaseBehavior::IsInRegion(const PolarTriple& polar, const AttackRegion& region)
{
    // All limits are inclusive. The region's angles are degrees on either side of straight ahead,
    // with the left positive: right 30 and left 45 accept polar angles from about -0.52 to 0.79
    // radians.
    return polar.distance >= region.minRange && polar.distance <= region.maxRange &&
           polar.height >= region.minHeight && polar.height <= region.maxHeight &&
           polar.angle >= -region.rightAngle * kRadiansPerDegree && polar.angle <= region.leftAngle * kRadiansPerDegree;
}

// Runs through refusals in order: no target or mob, a target lying down, a mob that forbids
// attacks, another creature engaged, and finally a target busy with someone else. The last is
// settled by chance for a newcomer.
bool MeleeCombatBaseBehavior::CanAttackNow(bool alreadyEngaged)
{
    Creature* fought = Target();
    if (!fought || !melee || !melee->mob)
        return false;
    CreatureStateMsg asked;
    fought->HandleMsg(asked);
    if (asked.state == kLyingState)
        return false;
    MobMgr& mob = *melee->mob;
    if (!mob.attacksAllowed)
        return false;
    // A caller that is already engaged is itself in the count, so it is allowed one; a newcomer
    // needs zero.
    if (mob.engagedCount > (alreadyEngaged ? 1u : 0u))
        return false;
    if (mob.attackerCount > 1) {
        AttackStateMsg busy;
        fought->HandleMsg(busy);
        // The target counts as busy only when its own opponent is another member of this mob.
        if (busy.target && busy.target != GetActorCreature() && mob.HasAttacker(busy.target)) {
            if (alreadyEngaged)
                return false;
            // With a chance of 25, remainders 0 to 24 pass. Without a tune the answer is no.
            return tune && float(GameRand::Next() % 100) < tune->BusyTargetAttackChance();
        }
    }
    return true;
}

void MeleeCombatBaseBehavior::OpenPostHitWindow()
{
    if (!melee)
        return;
    melee->postHitWindow = true;
    // Without a tune the window still opens, with a timer of 0.
    melee->postHitTimer = tune ? tune->PostHitTime() : 0.0f;
}

Creature* MeleeCombatBaseBehavior::DrawnWeapon() const
{
    return combatState && combatState->weaponSet ? combatState->weaponSet->GetDrawnWeapon() : nullptr;
}

void MeleeCombatBaseBehavior::FillHitWeapon(GetHitMsg& msg) const
{
    Creature* drawn = DrawnWeapon();
    // Read as raw words with no size check, so the block must hold at least 20 words for index 19.
    const auto* words = static_cast<const int32_t*>(state ? state->tuneBlocks[kCombatTuneBlock] : nullptr);
    // A drawn weapon implies that combatState and its weapon set exist, which is why they aren't
    // tested again. A drawn weapon of another kind gets the bare-hand class.
    if (drawn && combatState->weaponSet->IsWeaponDrawnOfKind(1))
        msg.weaponType = WeaponClassOf(drawn);
    else
        msg.weaponType = words ? words[kBareHandWord] : 0;
    msg.source = words ? words[kSourceWord] : 0;
}

bool MeleeCombatBaseBehavior::HandleBlurControl(BlurControlMsg& msg)
{
    if (Creature* weapon = DrawnWeapon())
        weapon->HandleMsg(msg);
    return false;
}

bool MeleeCombatBaseBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    const Creature* creature = GetActorCreature();
    if (!msg.device || !creature)
        return false;
    // A behaviour with a sub-behaviour running prints no label, though its debug shapes are still
    // drawn.
    const char* label = SubBehavior() ? nullptr : DebugLabel();
    if (label && DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::CombatMessages))
        msg.device->PrintAtWorld(creature->Position(), kMeleeLabelColour, "%s", label);
    if (DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::CombatStuff))
        DrawDebugShapes(*msg.device);
    return false;
}

void MeleeCombatBaseBehavior::DrawDebugShapes(vyk::RenderDevice&) const {}

void DrawAttackRegion(const Creature& creature, const AttackRegion& region, const vyk::Vec4& colour)
{
    // The same angles as IsInRegion, turned by the heading. The height limits aren't shown, so a
    // target inside the drawn sector can still be out of the region.
    const float heading = creature.Rotation().z;
    vyk::DebugDraw::RingSector(creature.Position(), region.minRange, region.maxRange,
                               heading - region.rightAngle * kRadiansPerDegree,
                               heading + region.leftAngle * kRadiansPerDegree, colour);
    vyk::DebugDraw::Arc(creature.Position(), region.optimalRange, heading - region.rightAngle * kRadiansPerDegree,
                        heading + region.leftAngle * kRadiansPerDegree, colour);
}

void MeleeCombatBaseBehavior::TrailOff() const
{
    Creature* weapon = DrawnWeapon();
    if (!weapon)
        return;
    BlurControlMsg off;
    off.colour = -1;
    weapon->HandleMsg(off);
}

int32_t WeaponClassOf(Creature* weapon)
{
    if (!weapon)
        return 0;
    const vyk::StructImageView image = ClassTuneImage(weapon);
    // The size is tested because a short image would read as 0, which is also the class returned
    // for no weapon.
    return image.Size() >= int32_t(sizeof(int32_t)) ? image.Word(0) : kNoClassData;
}

BlockEffectNames LookupWeaponClass(Creature* attacking, Creature* blocking)
{
    // The attacker's class picks the pair of names, but the names come from the blocker's record,
    // so swapping the arguments changes the result.
    const int32_t weaponClass = WeaponClassOf(attacking);
    vyk::StructImageView record;
    if (blocking) {
        record = ClassTuneImage(blocking);
    } else {
        const CreatureFactory* hands = FindCreatureFactory(vyk::String::FromText("hands"));
        if (!hands) {
            DebugPrint("Weapon class \"hands\" must exist to lookup weaponless blocking sounds and FX\n");
            return {};
        }
        record = vyk::StructImageView(hands->GetTuneData(), hands->TuneDataSize());
    }
    if (DebugFlags::IsSet(kDebugGame, GameDebugFlag::VessasSecretFlag))
        DebugTrace("LookupWeaponClass: weapon '%s' of class %d, its class data %p, the record %p\n",
                   attacking ? attacking->Name().CText() : "", weaponClass,
                   static_cast<const void*>(attacking ? ClassTuneImage(attacking).Bytes() : nullptr),
                   static_cast<const void*>(record.Bytes()));
    if (weaponClass < 0 || weaponClass >= kBlockClassCount)
        return {};
    // Each class has two words from word 17 on: class 3 starts at word 23, so its names are at
    // bytes 92 and 96.
    const int64_t first = int64_t(kFirstBlockWord + 2 * weaponClass) * int64_t(sizeof(int32_t));
    return {record.Text(first), record.Text(first + int64_t(sizeof(int32_t)))};
}

vyk::RefCountPtr<vyk::ParticleEffect> PlayEffectAt(const char* name, const vyk::Vec3& position)
{
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    if (!name || !*name || !effects)
        return {};
    vyk::EffectType* type = effects->GetEffect(vyk::Symbol::FromText(name));
    vyk::RefCountPtr<vyk::ParticleEffect> effect(type ? type->CreateEffect() : nullptr);
    if (!effect)
        return {};
    vyk::Matrix placed;
    placed.SetIdentity();
    placed.SetTranslation(position);
    // Placed before Start, so the effect begins at the position and not at the origin.
    effect->SetTransform(placed);
    // Lets a caller drop the returned pointer, as PlayBlockSoundAndEffect does.
    effect->SetDeleteOnStop(true);
    if (!effect->IsPlaying())
        effect->Start();
    return effect;
}

void PlaySoundAtPoint(const char* name, const vyk::Vec3& position)
{
    if (!name || !*name)
        return;
    // A missing sound manager or an unknown name is passed over silently.
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        if (const vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromText(name)))
            sound->PlayAt(position, 1.0f);
}

void PlayBlockSoundAndEffect(Creature* attacking, Creature* blocking, const vyk::Vec3& position)
{
    const BlockEffectNames names = LookupWeaponClass(attacking, blocking);
    PlaySoundAtPoint(names.sound, position);
    PlayEffectAt(names.effect, position);
}

void DamageWeapons(Creature* a, int32_t damageA, Creature* b, int32_t damageB, const vyk::Vec3& position)
{
    for (const auto& [weapon, damage] : {std::pair{a, damageA}, std::pair{b, damageB}}) {
        if (!weapon)
            continue;
        DamageWeaponMsg wear;
        wear.damage = damage;
        weapon->HandleMsg(wear);
    }
    // Here a counts as the attacker and b as the blocker: a null b takes the names of the "hands"
    // class, and a null a counts as class 0.
    PlayBlockSoundAndEffect(a, b, position);
}

int32_t LookupDamage(int32_t weaponClass, int32_t hitLevel, const int32_t* block)
{
    if (!block || weaponClass < 0 || weaponClass >= kDamageClasses || hitLevel < 0 || hitLevel >= kDamageLevels)
        return 0;
    // Word 0 is skipped, then come five levels per class: class 2, level 3 is word 14. The highest
    // index is 40, so the block must hold 41 words.
    return block[1 + weaponClass * kDamageLevels + hitLevel];
}
