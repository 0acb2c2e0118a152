/*
 * Runs creatures that follow a script with little machinery: a top-level actor that takes shadow
 * and lighting from its class record, a straight-line waypoint walk, and a ballistic jump to a
 * position or a single waypoint. Init checks the input and stores what later messages need; a walk
 * or jump that cannot run finishes there, and its HandleProcess then does nothing. Process
 * messages move the creature a step at a time, and end-of-tick messages renew the shadows. The
 * waypoint jump moves nothing itself: it starts the position jump as its sub-behaviour and waits
 * for it.
 */
#include "game/ai/lite/LiteActors.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/actor/MonsterTune.h"
#include "game/ai/jump/JumpBehaviors.h"
#include "game/ai/melee/MeleeHelpers.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/GameDebugFlags.h"
#include "game/script/natives/ValueTypes.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/template/StructImage.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>

namespace {

const vyk::StaticBehaviorRegistration dumbActorRegistration(DumbActorBehavior::kBehaviorName,
                                                            vyk::CreateBehaviorOf<DumbActorBehavior>);

// The state record's blocks the dumb actor fills: the shadow description, the lighting scales and the
// head-look bones.
constexpr int32_t kShadowBlock = 5;
constexpr int32_t kLightingBlock = 6;
constexpr int32_t kHeadLookBlock = 8;

const vyk::Vec4 kDescriptionColour{1.0f, 1.0f, 1.0f, 1.0f};

// Changes the creature to the named animation state when its animation has one; nothing otherwise.
void ChangeAnimState(Creature& creature, const vyk::String& name)
{
    // The state is looked up before it is played, so an unknown name leaves the current animation
    // running.
    vyk::AnimationInst* animation = creature.GetAnimationInst();
    if (!name.IsEmpty() && animation && animation->FindState(vyk::Symbol::FromText(name.CText())) >= 0)
        Actor::PlayAnimation(name.CText(), &creature, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// dumbactor

vyk::String DumbActorBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void DumbActorBehavior::Start(const void*, const void* classData)
{
    using namespace DumbActorRecord;
    Creature* creature = GetActorCreature();
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    // The size is known only when classData is the factory's own tune data. For another pointer it
    // stays 0, so the blocks below become null and the fields read as 0.
    const int32_t size = classData && factory && factory->GetTuneData() == classData ? factory->TuneDataSize() : 0;
    const vyk::StructImageView record(classData, size);
    if (size < kSize)
        DebugPrint("DumbActorBehavior::Start: the class data of '%s' holds %d of its %d bytes; the rest "
                        "reads as 0\n",
                        factory ? factory->GetClassName().CText() : "", size, kSize);
    m_classData = classData;
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);

    // Cleared first, so that blocks this actor does not fill are null rather than left over from
    // an earlier Start.
    for (const void*& block : m_state.tuneBlocks)
        block = nullptr;
    // A block is handed out whole or not at all. With a record of 100 bytes the lighting block (84
    // + 8 = 92) fits, but the head-look block (92 + 16 = 108) does not and becomes null.
    const auto blockAt = [&](int32_t offset, int32_t length) -> const void* {
        return offset + length <= size ? record.Bytes() + offset : nullptr;
    };
    m_state.tuneBlocks[kShadowBlock] = blockAt(kShadow, kAmbientScale);
    m_state.tuneBlocks[kLightingBlock] = blockAt(kAmbientScale, kHeadLook - kAmbientScale);
    m_state.tuneBlocks[kHeadLookBlock] = blockAt(kHeadLook, kHeadTable - kHeadLook);
    // Counts whole 32-byte rows only, at most kHeadTableRows: a record of 180 bytes has 72 past
    // the table's start, which makes 2 rows and drops the last 8 bytes.
    const int32_t tableRows = size > kHeadTable ? std::min((size - kHeadTable) / 32, kHeadTableRows) : 0;
    m_state.headTable = vyk::StructImageView(tableRows > 0 ? record.Bytes() + kHeadTable : nullptr, tableRows * 32);
    // The state goes to InitActor only after its blocks and head table are set.
    InitActor(ActorInitData(&m_state));

    // Read even without a creature, so ShadowDesc() still returns the class's description.
    m_shadow = ReadShadowDescription(record, kShadow, kShadow);
    if (!creature)
        return;
    CreateCreatureShadow(creature, m_shadow);
    // Must follow CreateCreatureShadow, which fills in the effective kind; RefreshShadowVolume
    // tests the same field at each end of tick.
    m_state.shadowKind = m_shadow.effectiveKind;
    creature->EnableLighting(true);
    creature->SetLightingMode(kLightingMode);
    creature->SetLightingScales(record.Float(kAmbientScale), record.Float(kLightScale));
}

bool DumbActorBehavior::HandleVoiceOverBegins(vyk::VoiceOverBeginsMsg& msg)
{
    PlayLipSync(msg);
    return true;
}

bool DumbActorBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    Creature* creature = GetActorCreature();
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    // The text is a debugging aid, drawn only while the enemy animation flag is set. The answer is
    // false whether or not it was drawn.
    if (!msg.device || !animation || !DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::Animations))
        return false;
    vyk::String description;
    animation->DescribeState(&description);
    msg.device->PrintAtWorld(creature->Position(), kDescriptionColour, "%s\n", description.CText());
    return false;
}

void DumbActorBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    RefreshShadowVolume();
}

void DumbActorBehavior::RefreshShadowVolume()
{
    Creature* creature = GetActorCreature();
    if (creature && m_shadow.effectiveKind == vyk::CreatureShadow::VolumeShadow)
        vyk::UpdateCreatureShadowVolume(creature->RenderState(), creature->Position(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// walkwaypoints_lite

vyk::String WalkWaypointsLiteBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void WalkWaypointsLiteBehavior::Init(const void* initData)
{
    auto* creature = static_cast<Creature*>(GetCreature());
    const auto* record = static_cast<const WalkWaypointsLiteInitData*>(initData);
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);
    if (!record || !creature) {
        Finish();
        return;
    }
    waypoints = record->waypoints;
    animName = record->animName;
    // Checked before points[0] is read below; an empty list ends the walk before its animation is
    // started.
    if (!waypoints || waypoints->count == 0 || !waypoints->points) {
        Finish();
        return;
    }
    index = 0;
    target = waypoints->points[0];
    // The first leg starts where the creature stands. The pair previousTarget and target describes
    // the current leg for the walk shadow.
    previousTarget = creature->Position();
    PlayAnimation(animName);
}

void WalkWaypointsLiteBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    if (!waypoints || !GetCreature()) {
        Finish();
        return;
    }
    float distance = 0.0f;
    float difference = 0.0f;
    DistanceAndHeadingTo(&distance, &difference, target);
    // At most one waypoint is reached per message. The step that reaches it does not move the
    // creature, so the next leg starts from just short of the point rather than exactly on it.
    if (!StepTowards(distance, difference, msg.dt))
        return;
    ++index;
    if (uint32_t(index) < waypoints->count) {
        previousTarget = target;
        target = waypoints->points[index];
    } else {
        Finish();
    }
}

bool WalkWaypointsLiteBehavior::StepTowards(float distance, float headingDifference, float dt)
{
    auto* creature = static_cast<Creature*>(GetCreature());
    float left = dt;
    vyk::AnimMotion motion;
    creature->AdvanceAnimation(left, &motion);
    // Only the length of the root motion counts, not its direction: the creature is carried along
    // its heading even if the animation drifts sideways.
    float moved = motion.translation.Length();
    if (left > 0.0f) {
        creature->AdvanceAnimation(left, &motion);
        moved += motion.translation.Length();
    }
    // Arriving is tested before moving, so a step never carries the creature past the point.
    if (distance <= moved)
        return true;
    const vyk::Vec3 at = creature->Position();
    // The pitch tilts the step towards the target's height. With the target 40 away and 30 higher,
    // a step of 5 at heading 0 moves the creature by (4, 0, 3).
    const float pitch = std::atan2(target.z - at.z, distance);
    const float heading = creature->Rotation().z;
    const vyk::Vec3 along{std::cos(pitch) * std::cos(heading), std::cos(pitch) * std::sin(heading), std::sin(pitch)};
    creature->SetPosition(at + along * moved);
    vyk::Vec3 rotation = creature->Rotation();
    // The position was moved with the heading from before this turn, so the new heading first
    // steers the next step.
    rotation.z += headingDifference;
    creature->SetRotation(rotation);
    return false;
}

void WalkWaypointsLiteBehavior::PlayAnimation(const vyk::String& name)
{
    if (auto* creature = static_cast<Creature*>(GetCreature()))
        ChangeAnimState(*creature, name);
}

void WalkWaypointsLiteBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    auto* creature = static_cast<Creature*>(GetCreature());
    const vyk::CreatureShadow* shadow = creature ? creature->Shadow() : nullptr;
    // Runs after the tick's movement and passes the current leg's two ends; a creature without a
    // shadow is skipped.
    if (shadow)
        Actor::UpdateWalkShadow(*creature, shadow->GetKind(), previousTarget, target);
}

// ---------------------------------------------------------------------------------------------------------
// jumptopos_lite

vyk::String JumpToPosLiteBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

// Refuses angles that cannot work, starts the takeoff animation, then solves the speed, launches
// and sets the flight time. Each early return calls Finish first, which keeps HandleProcess from
// flying a jump that was never launched.
void JumpToPosLiteBehavior::Init(const void* initData)
{
    using namespace jump;
    const auto* record = static_cast<const JumpToPosLiteInitData*>(initData);
    Creature* creature = GetActorCreature();
    if (!record || !creature) {
        Finish();
        return;
    }
    target = record->target;
    const vyk::Vec3 from = creature->Position();
    const vyk::Vec3 d = target - from;
    // Horizontal distance only; the height difference enters through the elevation and the speed.
    const float l = d.LengthXY();
    takeoffAngle = WrappedAngle(record->takeoffAngle * kDegreesToRadians);
    const float elevation = std::atan2(d.z, l);
    const char* name = creature->Name().CText();
    // A downward launch is refused even when the target lies below the creature.
    if (takeoffAngle < 0.0f) {
        DebugPrint("%s : JumpToPosLite: desired takeoff angle %.1f is negative\n", name,
                        double(takeoffAngle * kRadiansToDegrees));
        Finish();
        return;
    }
    // Equality is refused too: a target 100 away and 100 higher has an elevation of 45 degrees, so
    // a takeoff at 45 would need endless speed.
    if (takeoffAngle <= elevation) {
        DebugPrint("%s : JumpToPosLite: desired takeoff angle %.1f is lower than target angle %.1f\nlaunch "
                        "point = (%.1f, %.1f, %.1f), target point = (%.1f, %.1f, %.1f)\n",
                        name, double(takeoffAngle * kRadiansToDegrees), double(elevation * kRadiansToDegrees),
                        double(from.x), double(from.y), double(from.z), double(target.x), double(target.y),
                        double(target.z));
        Finish();
        return;
    }
    // Straight up there is no horizontal speed, and the flight time below divides by it.
    if (takeoffAngle >= kRightAngle) {
        DebugPrint("%s : JumpToPosLite: desired takeoff angle %.1f is greater than 90\n", name,
                        double(takeoffAngle * kRadiansToDegrees));
        Finish();
        return;
    }
    takeoffAnim = record->takeoffAnim;
    landAnim = record->landAnim;
    ChangeAnimState(*creature, takeoffAnim);
    landed = false;
    const float speed = SpeedAtAngle(l, d.z, takeoffAngle);
    // A target straight below passes the angle checks but has a horizontal distance of 0, so the
    // speed is 0 and the jump ends here without a message, its takeoff animation already started.
    if (!(speed > 0.0f)) {
        Finish();
        return;
    }
    const float direction = std::atan2(d.y, d.x);
    flight.Launch(speed, takeoffAngle, direction);
    // The turn is made at takeoff and the flight leaves rotation alone, so the creature keeps it
    // in the air. A finalHeading of 30 on a jump towards 90 degrees gives a heading of 120.
    if (record->setHeading) {
        vyk::Vec3 rotation = creature->Rotation();
        rotation.z = WrappedAngle(record->finalHeading * kDegreesToRadians) + direction;
        creature->SetRotation(rotation);
    }
    // Horizontal speed is constant in flight, so time is distance over it: 500 units of level
    // ground at 45 degrees need a speed of about 626 and take about 1.13 seconds. Launch does not
    // set this, and at 0 the first Advance would land at once.
    flight.timeLeft = l / (std::cos(takeoffAngle) * speed);
}

void JumpToPosLiteBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* creature = GetActorCreature();
    if (IsFinished() || !creature)
        return;
    // After landing, the animation's root motion moves the creature, and the end of that animation
    // finishes the jump.
    if (landed) {
        if (jump::AdvanceAnimationMoving(*creature, msg.dt) & ActorStateData::kAnimEnded)
            Finish();
        return;
    }
    // In the air the flight owns the position, so root motion is not applied. The returned flags
    // are ignored: a takeoff animation that ends early does not end the jump.
    jump::AdvanceAnimationInPlace(*creature, msg.dt);
    if (!flight.Advance(*creature, msg.dt, target))
        return;
    landed = true;
    // Without a landing animation the jump is over on touchdown; otherwise the landed branch above
    // takes over from the next process message.
    if (landAnim.IsEmpty())
        Finish();
    else
        ChangeAnimState(*creature, landAnim);
}

// ---------------------------------------------------------------------------------------------------------
// jumptowaypoint_lite

vyk::String JumpToWaypointLiteBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void JumpToWaypointLiteBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const JumpToWaypointLiteInitData*>(initData);
    // CheckOneWaypoint must pass before points[0] is read; it prints its own refusal, so nothing
    // more is reported here.
    if (!record || !jump::CheckOneWaypoint(record->waypoints, GetActorCreature())) {
        Finish();
        return;
    }
    JumpToPosLiteInitData jump;
    jump.target = record->waypoints->points[0];
    jump.takeoffAngle = record->takeoffAngle;
    jump.finalHeading = record->finalHeading;
    jump.setHeading = record->setHeading;
    jump.takeoffAnim = record->takeoffAnim;
    jump.landAnim = record->landAnim;
    // Passing a local record works because the jump's Init copies the target and animation names
    // into its own members and keeps no pointer to it.
    ChangeSubBehavior(vyk::CreateBehaviorOf<JumpToPosLiteBehavior>, &jump);
}

void JumpToWaypointLiteBehavior::HandleProcess(vyk::ProcessMsg&)
{
    vyk::Behavior* jump = SubBehavior();
    // A jump refused in its own Init is already finished, so this behaviour ends at its next
    // process message instead of waiting for a landing.
    if (!IsFinished() && (!jump || jump->IsFinished()))
        Finish();
}

void RegisterLiteBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    // Registration serves lookups by name; the waypoint jump creates its position jump directly
    // from the class and does not depend on it.
    behaviors->Register(WalkWaypointsLiteBehavior::kBehaviorName, vyk::CreateBehaviorOf<WalkWaypointsLiteBehavior>);
    behaviors->Register(JumpToPosLiteBehavior::kBehaviorName, vyk::CreateBehaviorOf<JumpToPosLiteBehavior>);
    behaviors->Register(JumpToWaypointLiteBehavior::kBehaviorName,
                        vyk::CreateBehaviorOf<JumpToWaypointLiteBehavior>);
}
