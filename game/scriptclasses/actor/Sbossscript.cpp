// The boss's class: its start, its natives and its queries. Its messages, reactions and frame step are in
// SbossscriptReactions.cpp.

#include "game/scriptclasses/actor/Sbossscript.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/jump/JumpBehaviors.h"
#include "game/ai/lite/LiteActors.h"
#include "game/ai/movement/GotoposBehavior.h"
#include "game/ai/movement/WalkwaypointsBehavior.h"
#include "game/ai/ranged/RangeHuntLiteBehavior.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/states/MonsterStates.h"
#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/Polywalker.h"
#include "game/scriptclasses/creature/VoiceSounds.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSound/core/Sound.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

namespace {

// The planner's flags of the route PathExists asks for.
constexpr uint32_t kPathExistsFlags = 14;
// The sensor's modes: range bands and sight.
constexpr int32_t kSensorModes = CreatureSensor::kBands | CreatureSensor::kSight;
// The voice sound kept loaded from the start.
constexpr const char* kPreloadedVoice = "pain";

} // namespace

Sbossscript::Sbossscript(vyk::ScriptType* type) : _Sbossscript(type)
{
    // The words of a hit that never came: no damage, no attacker, weapon type 8.
    lastHit.weaponType = 8;
}

// The creature is told of first, while it can still be reached; it may already be gone, and then
// only the behaviours are left to delete.
Sbossscript::~Sbossscript()
{
    if (Creature* creature = GetOwnerCreature())
        SensedCreatures::Unregister(creature);
    // Both chains belong to this script. A retired conversation behaviour normally goes at the
    // next Step, so a boss destroyed before that step must delete it here.
    vyk::DeleteBehaviorChain(retiredBehavior);
    vyk::DeleteBehaviorChain(aiBehavior);
}

// The record is looked up anew through the creature's present top behaviour on each call, so no
// pointer to it is kept that could go stale. Callers must be ready for null, which also covers a
// script that has no creature.
BossStateData* Sbossscript::BossState() const
{
    Creature* creature = GetOwnerCreature();
    auto* top = creature ? dynamic_cast<TopLevelBossBehavior*>(creature->TopBehavior()) : nullptr;
    return top ? &top->BossState() : nullptr;
}

// Everything the script may ask for (sensor, weapons, look handle, collision, walker) is set up
// before the base StartObject at the end, so the script's first calls find it in place. Without a
// boss record nothing is set up and the base is not reached.
void Sbossscript::StartObject()
{
    Creature* creature = GetOwnerCreature();
    BossStateData* record = BossState();
    if (!record || !creature) {
        DebugPrint("Creature '%s' running bossscript must also be running toplevelboss behavior.\n", OwnName());
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance(); tick && creature)
            tick->ScheduleCreatureForDeletion(creature);
        return;
    }
    // The normal sight range serves as the sensor's range too. Until this line has run the sensor
    // is null, which CanSee and the frame step both test for.
    sensor.reset(new (vyk::AllocKind::ScriptInst) CreatureSensor(creature, record->bossTune.Sight(),
                                                                 record->bossTune.Sight().normal.range,
                                                                 vyk::kTargetTypeMask, kSensorModes, kSensorPeriod));
    PreloadVoice(*record);
    distanceTimer = 0.0f;
    if (record->weaponSet)
        record->weaponSet->MakeWeapons();
    Actor::MakeLookHandleFromTable(*record, *creature);
    Actor::SetDefaultCollision(creature, *record);
    Actor::SetStandardCollisionMasks(creature);
    // A walker the record already has is kept. A new one must be placed at the creature's position
    // before it is of use.
    if (!record->walker) {
        record->walker = std::make_unique<Polywalker>();
        Actor::PlaceWalker(*record->walker, *creature, creature->Position());
    }
    record->restoreAnimVars = true;
    // Paired with the Unregister in the destructor.
    SensedCreatures::Register(creature, record->creatureType);
    _Sbossscript::StartObject();
}

// The old sounds are dropped first, so a second call replaces them instead of adding to them.
void Sbossscript::PreloadVoice(const BossStateData& record)
{
    voiceSounds.clear();
    // The class data is outside data: a prefix word that names no text inside it gives the boss no voice.
    const char* prefix = record.bossTune.VoicePrefix();
    // With the prefix word "ogre" this gives the folder's text followed by "ogre_", and the sound
    // loaded below is that plus "pain". OnGetSoundName builds its answers from the same prefix.
    voicePrefix = prefix && *prefix ? vyk::String::FromText(VoiceSounds::kFolder) + vyk::String::FromText(prefix) +
                                          vyk::String::FromText("_")
                                    : vyk::String();
    if (voicePrefix.IsEmpty())
        return;
    // A sound that does not load is simply left out, so PreloadedVoices answers 0 or 1.
    if (vyk::RefCountPtr<vyk::Sound> sound = VoiceSounds::Load(voicePrefix + vyk::String::FromText(kPreloadedVoice)))
        voiceSounds.push_back(sound);
}

// The test is on the pointer, not on IsFinished: a behaviour that has finished still holds the
// script back until Step deletes it and sends the resume message.
void Sbossscript::Resume(uintptr_t argument)
{
    if (!aiBehavior)
        _Sbossscript::Resume(argument);
}

void Sbossscript::PushSignal(int32_t code)
{
    signalQueue.push_back(code);
}

// A name that matches nothing is reported here, so the attack natives only have to return null.
Creature* Sbossscript::FindTarget(const vyk::String& target) const
{
    Creature* found = FindNamed(target);
    if (!found)
        DebugPrint("'%s' : attack target '%s' not found\n", OwnName(), target.CText());
    return found;
}

vyk::Sequence* Sbossscript::PlayAnimation(vyk::ScriptObject*, const vyk::String& animation, int32_t loops)
{
    BossStateData* record = BossState();
    if (animation.IsEmpty() || !record)
        return nullptr;
    // The start record lives on the stack, so nothing may hold on to its address once StartNamed
    // has returned. The same goes for the records the other natives build.
    const ActorPlayAnimationInitData init(record, animation, loops);
    return StartNamed(ActorPlayAnimBehavior::kBehaviorName, &init);
}

// The path must pass FinitePoints and the boss must have its record; otherwise nothing starts and
// the answer is null.
vyk::Sequence* Sbossscript::WalkWaypoints(vyk::ScriptObject*, scriptwords::NativeSlot<WaypointList> path,
                                          const vyk::String& moveAnimation)
{
    BossStateData* record = BossState();
    const WaypointList* points = FinitePoints("WalkWaypoints", path);
    if (!points || !record)
        return nullptr;
    const WalkwaypointsInitData init(record, points, moveAnimation, nullptr);
    return StartNamed(WalkwaypointsBehavior::kBehaviorName, &init);
}

vyk::Sequence* Sbossscript::WalkWaypointsLite(vyk::ScriptObject*, scriptwords::NativeSlot<WaypointList> path,
                                              const vyk::String& moveAnimation)
{
    return StartWalkWaypointsLite(path, moveAnimation);
}

vyk::Sequence* Sbossscript::GotoPosition(vyk::ScriptObject*, scriptwords::NativeSlot<vyk::Vec3> goal,
                                         const vyk::String& moveAnimation)
{
    BossStateData* record = BossState();
    const vyk::Vec3* point = FinitePoint("GotoPosition", goal);
    if (!point || !record)
        return nullptr;
    // The script chooses only the goal and the animation; the way of arriving, the range and the
    // other values are fixed here.
    const GotoposInitData init(record, *point, moveAnimation, GotoposInitData::kArrive, 0.0f,
                               kDefaultGotoposRange, 0);
    return StartNamed(RealGotoposBehavior::kBehaviorName, &init);
}

vyk::Sequence* Sbossscript::JumpToWaypoint(vyk::ScriptObject*, scriptwords::NativeSlot<WaypointList> target,
                                           float takeoffAngle, const vyk::String& takeoffAnimation,
                                           const vyk::String& landingAnimation, bool setFacing, float facing)
{
    BossStateData* record = BossState();
    const WaypointList* points = FinitePoints("JumpToWaypoint", target);
    if (!points || !record)
        return nullptr;
    jump::JumpToWaypointInitData init(record);
    init.waypoints = points;
    init.launchValue = takeoffAngle;
    init.headingOffset = facing;
    init.faceTarget = setFacing;
    // The takeoff angle is read as an absolute one here, while JumpToPosition lets the script
    // choose the launch kind. Neither jump converts its angles, unlike TurnToward.
    init.launchKind = jump::kAbsoluteAngle;
    init.takeoffAnim = takeoffAnimation;
    init.landAnim = landingAnimation;
    return StartNamed(jump::JumpToWaypointBehavior::kBehaviorName, &init);
}

vyk::Sequence* Sbossscript::JumpToPosition(vyk::ScriptObject*, scriptwords::NativeSlot<vyk::Vec3> target,
                                           float takeoffAngle, const vyk::String& takeoffAnimation,
                                           const vyk::String& landingAnimation, int32_t jumpMode, bool setFacing,
                                           float facing)
{
    BossStateData* record = BossState();
    const vyk::Vec3* point = FinitePoint("JumpToPosition", target);
    if (!point || !record)
        return nullptr;
    jump::JumpToPosInitData init(record);
    init.target = *point;
    init.launchValue = takeoffAngle;
    init.headingOffset = facing;
    init.faceTarget = setFacing;
    // The script's number goes on to the behaviour unchanged as the launch kind.
    init.launchKind = jumpMode;
    init.takeoffAnim = takeoffAnimation;
    init.landAnim = landingAnimation;
    return StartNamed(jump::JumpToPosBehavior::kBehaviorName, &init);
}

// The answer is null whether or not the boss moved: no behaviour is started that a script could
// wait for.
vyk::Sequence* Sbossscript::Teleport(vyk::ScriptObject*, scriptwords::NativeSlot<WaypointList> place)
{
    Creature* creature = GetOwnerCreature();
    const WaypointList* points = FinitePoints("Teleport", place);
    if (!points || !creature || !Actor::TeleportToWaypoint(creature, points))
        return nullptr;
    if (BossStateData* record = BossState()) {
        // This must come after the move, because the new walker is placed at the position the
        // creature has now. The old walker was placed for where it stood before.
        record->walker = std::make_unique<Polywalker>();
        Actor::PlaceWalker(*record->walker, *creature, creature->Position());
    }
    return nullptr;
}

// The heading is worked out once, from the positions at the time of the call, so the turn does not
// follow a boss or a point that moves later.
vyk::Sequence* Sbossscript::TurnToward(vyk::ScriptObject*, scriptwords::NativeSlot<vyk::Vec3> point, float extraDegrees)
{
    BossStateData* record = BossState();
    Creature* creature = GetOwnerCreature();
    const vyk::Vec3* toward = FinitePoint("TurnToward", point);
    if (!toward || !record || !creature)
        return nullptr;
    ActorFaceInitData init(record);
    // Only x and y count. For a boss at (0, 0) and a point at (0, 100) this is atan2(100, 0), a
    // quarter turn or about 1.57 radians; a point straight above the boss gives heading 0.
    float heading = std::atan2(toward->y - creature->Position().y, toward->x - creature->Position().x);
    vyk::WrapAnglePi(&heading);
    init.heading = heading;
    // Despite its name the argument is used as the turn's rate: 90 becomes about 1.57 radians.
    init.turnRate = extraDegrees * Actor::kRadiansPerDegree;
    init.facePoint = false;
    return StartNamed(ActorFaceBehavior::kBehaviorName, &init);
}

void Sbossscript::PlaySound(const vyk::String& sound)
{
    if (Creature* creature = GetOwnerCreature())
        creature->PlaySound(sound, false);
}

vyk::Sequence* Sbossscript::AttackTarget(vyk::ScriptObject*, const vyk::String& target)
{
    BossStateData* record = BossState();
    if (target.IsEmpty() || !record)
        return nullptr;
    Creature* prey = FindTarget(target);
    if (!prey)
        return nullptr;
    // Copied into the member and not into a local, because the hunt gets a pointer to it and goes
    // on using it after this call has returned.
    combatTune = record->bossTune.Combat();
    const HuntInitData init(record, prey, &combatTune, 0);
    return StartNamed(HuntBehavior::kBehaviorName, &init);
}

vyk::Sequence* Sbossscript::RangeAttackTarget(vyk::ScriptObject*, const vyk::String& target)
{
    BossStateData* record = BossState();
    if (target.IsEmpty() || !record)
        return nullptr;
    // The copy is made before the target is sought because RangedAttack is asked of it. A boss
    // without a ranged attack is reported and no search is made.
    combatTune = record->bossTune.Combat();
    if (!combatTune.RangedAttack()) {
        DebugPrint("BossScript::RangeAttackTarget: '%s' is not a range fighter.\n", OwnName());
        return nullptr;
    }
    Creature* prey = FindTarget(target);
    if (!prey)
        return nullptr;
    RangeHuntLiteInitData init(record);
    init.target = prey;
    init.tune = &combatTune;
    return StartNamed(RangeHuntLiteBehavior::kBehaviorName, &init);
}

void Sbossscript::SetTakesDamage(bool on)
{
    if (BossStateData* record = BossState())
        record->vulnerable = on;
}

void Sbossscript::SetSecondCombatFlag(bool on)
{
    if (BossStateData* record = BossState())
        record->secondFlag = on;
}

void Sbossscript::StopLooking()
{
    StopLookingOn(BossState());
}

void Sbossscript::LookAtNearest()
{
    if (BossStateData* record = BossState())
        Actor::SetLookMode(*record, ActorStateData::kLookNearest);
}

void Sbossscript::LookAt(scriptwords::NativeSlot<Creature> target, float seconds)
{
    LookAtFor(BossState(), target.Value(), seconds);
}

void Sbossscript::SetLookAngle(float degrees)
{
    SetLookAngleOn(BossState(), degrees);
}

// The record keeps the opposite of the script's word: on stores 0, off stores 1. It is a flag and
// not a count, so one call with true undoes several with false.
void Sbossscript::SetLookEnabled(bool on)
{
    if (BossStateData* record = BossState())
        record->lookLock = on ? 0 : 1;
}

// Answers from what the sensor holds, so it is as fresh as the sensor's last update. A creature
// the sensor knows but that is out of sight gives false, as does an unknown name.
bool Sbossscript::CanSee(const vyk::String& name)
{
    const CreatureSensor::Sensed* sensed = sensor ? sensor->Find(name) : nullptr;
    return sensed && sensed->inSight;
}

float Sbossscript::GetHealth()
{
    const BossStateData* record = BossState();
    // Without a record the answer is 0, which a script cannot tell from a boss with no health
    // left.
    return record ? record->health : 0.0f;
}

// Only the lower end is clamped. With a maximum of 100, setting -5 stores 0 and marks the boss
// dead, while setting 150 prints a message and still stores 150.
void Sbossscript::SetHealth(float health)
{
    BossStateData* record = BossState();
    if (!record)
        return;
    if (health < 0.0f)
        health = 0.0f;
    if (health > record->maxHealth)
        DebugPrint("'%s' setting hitpoints to %.1f, which is greater than max hit points %.1f\n", OwnName(),
                   double(health), double(record->maxHealth));
    record->health = health;
    // Marking it here makes OnGetHit refuse hits at once. The death reaction waits for the next
    // Step, which finds the health at 0 and has not yet reported the death.
    if (health == 0.0f)
        record->dead = true;
}

void Sbossscript::SetModelShadowFlag(bool on)
{
    Actor::SetModelShadowEnabled(GetOwnerCreature(), on);
}

bool Sbossscript::PathExists(scriptwords::NativeSlot<vyk::Vec3> from, scriptwords::NativeSlot<vyk::Vec3> to)
{
    Creature* creature = GetOwnerCreature();
    const vyk::Vec3* start = FinitePoint("PathExists", from);
    // The end is looked at only when the start has passed, so a null end stands for either point
    // being refused.
    const vyk::Vec3* end = start ? FinitePoint("PathExists", to) : nullptr;
    if (!end || !creature)
        return false;
    // No route object at all (no graph, planning off) is no route.
    std::unique_ptr<PlanPath> route(
        PlanPath::CreateToPoint(creature, *start, *end, kPathExistsFlags, nullptr, nullptr));
    // Any status other than kFailed counts as a route. The route is only a question: it is deleted
    // on return and the boss does not walk it.
    return route && route->GetStatus() != PlanPath::kFailed;
}
