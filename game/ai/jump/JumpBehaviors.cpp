/*
 * Throws a creature in a ballistic arc to a point, given as a position or as a list of exactly one
 * waypoint. Init turns the launch description into a takeoff angle, a speed and a flight time
 * through SolveLaunch, and finishes the behaviour at once when the jump is refused. HandleProcess
 * then flies the arc, starts a walker where the creature lands and plays the landing animation, if
 * there is one, before finishing. The waypoint form hands the jump to a JumpToPosBehavior as its
 * sub-behaviour.
 */
#include "game/ai/jump/JumpBehaviors.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/melee/MeleeHelpers.h"
#include "game/planning/walker/Polywalker.h"
#include "game/script/natives/ValueTypes.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cmath>

namespace jump {

// Refuses a null list, a count other than one and a null point array, so the caller may read
// points[0] without a further test.
bool CheckOneWaypoint(const WaypointList* waypoints, const Creature* creature)
{
    if (waypoints && waypoints->count == 1 && waypoints->points)
        return true;
    DebugPrint("%s : waypoints arg to JumpToWaypoint should have exactly one waypoint in it",
                    CreatureNameOf(creature));
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// jumptopos

vyk::String JumpToPosBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

// Sets takeoffAngle, the speed and flight.timeLeft for the offset d from the creature to the
// target. False refuses the jump, and takeoffAngle may then hold a rejected value. The kinds that
// leave the switch by break get their flight time at the end; a given flight time is kept and
// returns early.
bool JumpToPosBehavior::SolveLaunch(const JumpToPosInitData& record, const vyk::Vec3& d, float* speed)
{
    const char* name = CreatureNameOf(GetActorCreature());
    const vyk::Vec3& from = GetActorCreature()->Position();
    const float h = d.LengthXY();
    const float distance = d.Length();
    const float alpha = std::atan2(d.z, h);
    switch (record.launchKind) {
    case kAbsoluteAngle:
        takeoffAngle = WrappedAngle(record.launchValue * kDegreesToRadians);
        if (!CheckTakeoffAngle("JumpToPos", name, takeoffAngle, alpha, from, target))
            return false;
        *speed = SpeedAtAngle(h, d.z, takeoffAngle);
        break;
    case kRelativeAngle: {
        const float relative = record.launchValue * kDegreesToRadians;
        takeoffAngle = WrappedAngle(relative + alpha);
        // Gravity bends the path beneath its starting direction, so a takeoff along or under the
        // straight line to the target cannot reach it; zero is refused too. A target at 20 degrees
        // with a relative angle of 30 gives a takeoff at 50.
        if (relative <= 0.0f) {
            DebugPrint("%s : JumpToPos, desired relative angle %.1f is negative\n", name,
                            double(relative * kRadiansToDegrees));
            return false;
        }
        // From 90 degrees on there is no forward speed left: a target at 70 degrees with a
        // relative angle of 30 would need 100.
        if (takeoffAngle >= kRightAngle) {
            DebugPrint("%s : JumpToPos, takeoff angle %.1f is greater than than 90\n", name,
                            double(takeoffAngle * kRadiansToDegrees));
            return false;
        }
        *speed = SpeedAtAngle(h, d.z, takeoffAngle);
        break;
    }
    case kFlightTime: {
        const float time = record.launchValue;
        flight.timeLeft = time;
        if (!(time > 0.0f)) {
            DebugPrint("'%s': JumpToPos: time of flight %.1f is not greater than zero.\n", name, double(time));
            return false;
        }
        // A target at the creature's own point is reached by standing still for the time: the general
        // solution would divide by its distance.
        if (!(distance > 0.0f)) {
            // The one accepted solution with a speed of 0; it returns before the test after the
            // switch, which refuses such a speed.
            takeoffAngle = 0.0f;
            *speed = 0.0f;
            return true;
        }
        const float k = kGravity * time * time / (2.0f * distance);
        const float c = std::cos(alpha);
        const float s = std::sin(alpha) + k;
        // This is the cosine of twice the angle whose tangent has the size s / c. For a level
        // target and a k of 1, c and s are both 1, the ratio is 0, acos gives 90 degrees and the
        // takeoff is at 45. The clamp keeps rounding from pushing acos out of its domain.
        const float ratio = (c * c - s * s) / (c * c + s * s);
        takeoffAngle = 0.5f * std::acos(std::clamp(ratio, -1.0f, 1.0f));
        *speed = h / (std::cos(takeoffAngle) * time);
        return true;
    }
    case kLaunchSpeed: {
        const float v = record.launchValue;
        // The least speed, sqrt(D (h/D)^2 g / (1 - dz/D)), is sqrt(g (D + dz)) without the quotients,
        // which stays finite straight above.
        const float least = std::sqrt(std::max(0.0f, kGravity * (distance + d.z)));
        // Straight below, distance + d.z is 0 and so is the least speed; the second test still
        // refuses a speed of 0 there.
        if (v < least || !(v > 0.0f)) {
            DebugPrint("'%s': JumpToPos: velocity %.1f must be greater than %.1f to reach target", name,
                            double(v), double(least));
            return false;
        }
        const float c = std::cos(alpha);
        // At the least speed the sine is 1 but for rounding: the two solutions meet at 45 degrees above
        // half the elevation.
        const float sine = std::sin(alpha) + kGravity * distance * c * c / (v * v);
        // Of the two arcs that reach the target, asin picks the flatter. For a level target and v
        // * v twice kGravity * distance, the sine is 0.5, asin gives 30 degrees and the takeoff is
        // at 15, not 75.
        takeoffAngle = 0.5f * (alpha + std::asin(std::clamp(sine, -1.0f, 1.0f)));
        *speed = v;
        break;
    }
    default:
        // Neither the angle nor the time of an unknown kind has a meaning: refused like the others.
        DebugPrint("%s : JumpToPos: unknown launch kind %d", name, record.launchKind);
        return false;
    }
    // Written as a negated comparison so that a NaN speed is refused along with zero and negative
    // ones, before the division below.
    if (!(*speed > 0.0f))
        return false;
    // Gravity leaves the horizontal speed alone, so 10 units at a speed of 20 and 60 degrees take
    // 10 / (20 * 0.5) = 1 second.
    flight.timeLeft = h / (*speed * std::cos(takeoffAngle));
    return true;
}

void JumpToPosBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const JumpToPosInitData*>(initData);
    Creature* creature = GetActorCreature();
    if (!record || !record->state || !creature) {
        Finish();
        return;
    }
    InitActor(*record);
    target = record->target;
    takeoffAnim = record->takeoffAnim;
    if (!takeoffAnim.IsEmpty())
        PlayAnimation(takeoffAnim.CText());
    landAnim = record->landAnim;
    landed = false;

    const vyk::Vec3 d = target - creature->Position();
    const float direction = std::atan2(d.y, d.x);
    // Only the body turns by the heading offset; the flight keeps the plain direction, so an
    // offset of 180 makes the creature fly backwards to the target.
    if (record->faceTarget) {
        vyk::Vec3 rotation = creature->Rotation();
        rotation.z = direction + WrappedAngle(record->headingOffset * kDegreesToRadians);
        creature->SetRotation(rotation);
    }
    float speed = 0.0f;
    // A refusal comes after the turn and the start of the takeoff animation, and neither is
    // undone; the walker, though, is still in place.
    if (!SolveLaunch(*record, d, &speed)) {
        Finish();
        return;
    }
    flight.Launch(speed, takeoffAngle, direction);
    state->walker.reset();
}

void JumpToPosBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* creature = GetActorCreature();
    if (IsFinished() || !creature || !state)
        return;
    if (landed) {
        state->animFlags = AdvanceAnimationMoving(*creature, msg.dt);
        if (state->animFlags & ActorStateData::kAnimEnded)
            Finish();
        return;
    }
    // In flight the end of the animation is ignored: only Advance decides when the creature has
    // landed.
    state->animFlags = AdvanceAnimationInPlace(*creature, msg.dt);
    if (!flight.Advance(*creature, msg.dt, target))
        return;
    landed = true;
    if (!state->walker)
        state->walker = std::make_unique<Polywalker>();
    state->walker->Start(creature, creature->Position(), Actor::kWalkerMask);
    // Without a landing animation the jump ends in the landing frame; otherwise later frames play
    // it and finish at its end flag.
    if (landAnim.IsEmpty())
        Finish();
    else
        PlayAnimation(landAnim.CText());
}

// ---------------------------------------------------------------------------------------------------------
// jumptowaypoint

vyk::String JumpToWaypointBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void JumpToWaypointBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const JumpToWaypointInitData*>(initData);
    if (!record || !record->state) {
        Finish();
        return;
    }
    InitActor(*record);
    if (!CheckOneWaypoint(record->waypoints, GetActorCreature())) {
        Finish();
        return;
    }
    target = record->waypoints->points[0];
    JumpToPosInitData jump(state);
    jump.target = target;
    // Copies only the JumpLaunch part of the record; the state and the target were set separately
    // above.
    static_cast<JumpLaunch&>(jump) = *record;
    ChangeSubBehavior(vyk::CreateBehaviorOf<JumpToPosBehavior>, &jump);
}

// A jump refused in its Init is already finished, so this ends the parent at the next process
// message just as after a landing.
void WaypointJumpBehavior::HandleProcess(vyk::ProcessMsg&)
{
    vyk::Behavior* jump = SubBehavior();
    if (!IsFinished() && (!jump || jump->IsFinished()))
        Finish();
}

// Does nothing without a behaviour manager, so the manager must exist first.
// JumpToWaypointBehavior passes its creator directly and does not depend on the names registered
// here.
void RegisterJumpBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(JumpToPosBehavior::kBehaviorName, vyk::CreateBehaviorOf<JumpToPosBehavior>);
    behaviors->Register(JumpToWaypointBehavior::kBehaviorName, vyk::CreateBehaviorOf<JumpToWaypointBehavior>);
}

} // namespace jump
