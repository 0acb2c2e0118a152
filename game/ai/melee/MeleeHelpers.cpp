/*
 * Common steps of the melee sub-behaviours as free functions: taking over the fight's records,
 * announcing a blow to the target, rolling a chance and writing debug text. They hold no state;
 * results go into the behaviour or message passed in. InitMeleeSub has to come first, since the
 * Init methods that call it go on to read the tune and the melee state without testing them.
 */
#include "game/ai/melee/MeleeHelpers.h"

#include "game/messages/ClipAndBoneID.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/GameRand.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Vec4.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr vyk::Vec4 kEnemyHitColour{1.0f, 0.5f, 0.0f, 1.0f};

} // namespace

// On false the behaviour is already finished, so the caller has to return at once. The pointer is
// cast unchecked: a larger record must begin with its MeleeCombatSubInitData part.
bool InitMeleeSub(MeleeCombatBaseBehavior& behavior, const void* initData)
{
    if (initData)
        behavior.InitMelee(*static_cast<const MeleeCombatSubInitData*>(initData));
    if (!initData || !behavior.melee || !behavior.tune || !behavior.combatState) {
        behavior.Finish();
        return false;
    }
    return true;
}

void FillAttackBoneTransform(AttackStartingMsg& attack, Creature* creature)
{
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    // The record works its transform out once and keeps it, which is why it is changed here.
    auto* bone = animation ? const_cast<ClipAndBoneID*>(dynamic_cast<const ClipAndBoneID*>(
                                 animation->GetStateUserData(0)))
                           : nullptr;
    // Without a bone, the transform and hasTransform keep what the caller put there.
    if (!bone)
        return;
    bone->GetCreatureBoneTransform(&attack.transform, creature);
    attack.hasTransform = 1;
}

void AnnounceAttack(MeleeCombatBaseBehavior& behavior, AttackStartingMsg& attack, int32_t attackId)
{
    Creature* creature = behavior.GetActorCreature();
    attack.attackId = attackId;
    attack.attacker = creature;
    attack.weapon = behavior.DrawnWeapon();
    FillAttackBoneTransform(attack, creature);
    // The message is complete before it goes out. canDefend is cleared below even when there is no
    // target.
    if (Creature* fought = behavior.Target())
        fought->HandleMsg(attack);
    if (behavior.melee)
        behavior.melee->canDefend = false;
}

const char* CreatureNameOf(const Creature* creature)
{
    return creature ? creature->Name().CText() : "";
}

float MeleeRoll100()
{
    // Whole numbers up to 99: 237 gives 37, and 100 never comes up, so a less-than test against
    // 100 passes on every roll.
    return float(GameRand::Next() % 100);
}

bool MeleeCombatMessagesOn()
{
    return DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::CombatMessages);
}

void MeleeCombatMessage(const char* format, ...)
{
    if (!MeleeCombatMessagesOn())
        return;
    char text[vyk::DebugMessages::kTextSize];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts a longer text to the buffer and still terminates it. Passing the result on
    // through "%s" keeps a percent sign in it from being read as a format.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    vyk::DebugMessages::Add("%s", text);
}

void ShowEnemyHit(Creature* target, const char* kind)
{
    if (!target || !MeleeCombatMessagesOn())
        return;
    const vyk::Vec3& at = target->Position();
    DrawCreatureDebugTextAtBone(target, kEnemyHitColour, -1, "ENEMY HIT(%s): (%.2f,%.2f,%.2f)\n", kind, double(at.x),
                                double(at.y), double(at.z));
}

bool IsNameOneOf(const vyk::String& name, std::initializer_list<const char*> names)
{
    for (const char* each : names)
        if (name == each)
            return true;
    return false;
}

float WrappedAngle(float angle)
{
    vyk::WrapAnglePi(&angle);
    return angle;
}
