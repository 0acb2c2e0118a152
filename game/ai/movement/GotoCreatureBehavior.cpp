/*
 * Makes a creature follow another one, by its real position or by sight, and separately sends a
 * creature home after a wait. Following runs in a fixed order each frame: Track updates the status
 * and the remembered positions, ReplanStep moves the goal of the walking sub-behaviour when the
 * target has moved on, and HandleProcess then tests for arrival. The walk itself belongs to the
 * sub-behaviour. When following ends, Result turns the remembered positions into a status and a
 * direction in which the target went.
 */
#include "game/ai/movement/GotoCreatureBehavior.h"

#include "game/messages/GameDebugFlags.h"
#include "game/planning/path/PlanPath.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/utility/WaitBehavior.h"
#include "vykSys/debug/DebugFlags.h"

#include <cfloat>

namespace {

constexpr uint32_t kChaseDrawFlag = 5;
constexpr float kMarkRadius = 24.0f;

// The horizontal unit vector from one point to the other, zero when they lie closer than the threshold.
vyk::Vec3 HorizontalDirection(const vyk::Vec3& from, const vyk::Vec3& to, float threshold)
{
    const vyk::Vec3 offset{to.x - from.x, to.y - from.y, 0.0f};
    const float length = offset.Length();
    return length < threshold ? vyk::Vec3() : offset * (1.0f / length);
}

} // namespace

vyk::String GotoCreatureBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void GotoCreatureBehavior::Init(const void* initData)
{
    const auto* given = static_cast<const GotoCreatureInitData*>(initData);
    if (!given || !given->state || !GetActorCreature()) {
        status = kFailed;
        Finish();
        return;
    }
    InitActor(*given);
    record = *given;
    target = WeakCreature(given->target);
    status = kTracking;
    // Far above the sight interval, so the Track call below makes a sight test at once instead of
    // waiting an interval.
    sightTimer = FLT_MAX;
    replanTimer = unseenTime = lostTime = 0.0f;
    seen = true;
    noticeable = false;
    lastSeenPosition = trackedPosition = reliablePosition = record.targetPosition;
    Track(0.0f);
    plannedFor = trackedPosition;
    // Track finishes the behaviour when the target no longer exists; no walk may be started then.
    if (IsFinished())
        return;
    if (!RegionTouches(plannedFor)) {
        Fail();
        return;
    }
    // The walk is told to come closer than arriveDistance by the shortfall, but its tolerance is
    // kept from falling below kMinTolerance when arriveDistance is small.
    const float shortfall = record.arriveDistance - kToleranceShortfall;
    const GotoposRange range{shortfall > kMinTolerance ? shortfall : kMinTolerance, FLT_MAX};
    const GotoposInitData walk(state, trackedPosition, record.animName, GotoposInitData::kArrive, 0.0f, range, 0);
    ChangeSubBehavior(vyk::CreateBehaviorOf<RealGotoposBehavior>, &walk);
    const PlanPath* route = GetGotoposRoute(GetSubBehavior());
    // A walk that has no route to show yet is let through here; ReplanStep is stricter and fails
    // without one.
    if (route && !RouteCounts(route, trackedPosition))
        Fail();
}

bool GotoCreatureBehavior::RouteCounts(const PlanPath* route, const vyk::Vec3& goal) const
{
    if (route->GetStatus() == PlanPath::kComplete)
        return true;
    // A partial route is good enough when it ends within arriveDistance of the goal: with 60, a
    // route ending 40 away counts and one ending exactly 60 away does not.
    return route->GetStatus() == PlanPath::kPartial && (route->GetEndPoint() - goal).Length() < record.arriveDistance;
}

bool GotoCreatureBehavior::RegionTouches(const vyk::Vec3& point) const
{
    const Creature* creature = GetActorCreature();
    const RegionDBase* region = creature ? creature->CurrentRegion() : nullptr;
    // With no region known there is nothing to test against, so the point passes.
    return !region || region->TouchesSphere(point, kRegionReach);
}

void GotoCreatureBehavior::Fail()
{
    status = kFailed;
    Finish();
}

// Without kTrackBySight the status stays kTracking, so the tracked position is the target's real
// one each frame. By sight, the status falls to one of the lost values after too long or too far
// unseen, and seeing the target again restores it.
void GotoCreatureBehavior::Track(float dt)
{
    Creature* creature = GetActorCreature();
    Creature* followed = target.Get();
    if (!followed) {
        status = kLost;
        Finish();
        return;
    }
    const bool bySight = (record.trackFlags & GotoCreatureInitData::kTrackBySight) != 0;
    if (bySight) {
        // The sight test runs once per interval; seen keeps its answer for the frames between.
        if (sightTimer > kSightInterval) {
            if (vyk::CreatureCanSeeCreature(creature, followed, record.sightTest, status == kTracking ? 2 : 1)) {
                lastSeenPosition = followed->Position();
                unseenTime = 0.0f;
                seen = true;
            } else {
                seen = false;
                CreatureStateMsg ask;
                followed->HandleMsg(ask);
                // Sampled at each failed sight test, so that the answer is at hand when the target
                // is declared lost.
                noticeable = ask.param >= kNoticeable;
            }
            sightTimer = 0.0f;
        }
        sightTimer += dt;
        if (!seen) {
            unseenTime += dt;
            if (status == kTracking &&
                (unseenTime > kLostAfter || (followed->Position() - lastSeenPosition).Length() > kLostDistance))
                status = noticeable ? kLostNoticeable : kLost;
        } else {
            status = kTracking;
        }
    }
    if (status == kTracking) {
        // A target out of sight but not yet declared lost is still followed by its real position;
        // after that trackedPosition stays frozen.
        trackedPosition = reliablePosition = followed->Position();
        lostTime = 0.0f;
    } else {
        lostTime += dt;
    }
    // For a short time and distance after the loss, reliablePosition goes on following the target
    // while trackedPosition stands still. The gap between the two is what Result reads the
    // direction from.
    if (lostTime < kReliableTime && (followed->Position() - trackedPosition).Length() < kReliableDistance)
        reliablePosition = followed->Position();
}

bool GotoCreatureBehavior::ReplanStep(float dt)
{
    if (replanTimer > kReplanInterval && (trackedPosition - plannedFor).Length() > kReplanMove) {
        // The move since the last plan divided by the time it took is the target's speed, and
        // kLeadTime says how far ahead to aim. A move of 90 in 1.5 seconds is 60 a second, so the
        // lead is 60 times kLeadTime, cut to kMaxLead.
        vyk::Vec3 lead = (trackedPosition - plannedFor) * (kLeadTime / replanTimer);
        const float length = lead.Length();
        if (length > kMaxLead)
            lead *= kMaxLead / length;
        const vyk::Vec3 goal = trackedPosition + lead;
        if (!RegionTouches(trackedPosition)) {
            Fail();
            return false;
        }
        auto* walk = dynamic_cast<GotoposBehavior*>(GetSubBehavior());
        const bool planned = walk && walk->Replan(goal, false);
        const PlanPath* route = GetGotoposRoute(GetSubBehavior());
        if (!planned || !route || !RouteCounts(route, goal)) {
            Fail();
            return false;
        }
        // The target's position is stored, not the goal with its lead; otherwise the lead would
        // count as movement in the next estimate.
        plannedFor = trackedPosition;
        replanTimer = 0.0f;
    }
    replanTimer += dt;
    return true;
}

void GotoCreatureBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    Track(msg.dt);
    if (IsFinished() || !ReplanStep(msg.dt))
        return;
    // The walk ending by itself ends the following too. Unless it reports failure 1, the status
    // from Track stands, so a lost target is still reported as lost.
    if (IsSubBehaviorFinished()) {
        if (GetGotoposFailure(GetSubBehavior()) == 1)
            status = kFailed;
        Finish();
        return;
    }
    const Creature* creature = GetActorCreature();
    const Creature* followed = target.Get();
    if (!creature || !followed)
        return;
    if (!(record.trackFlags & GotoCreatureInitData::kTrackBySight)) {
        // Without sight, arrival is measured to the target itself and by arriveDistance; by sight,
        // it is measured below to the tracked position and by kArrivedNear, so a lost target's
        // last known place is walked up to.
        if ((followed->Position() - creature->Position()).Length() < record.arriveDistance)
            Finish();
    } else if ((record.trackFlags & GotoCreatureInitData::kStopWhenLostNoticeable) && status == kLostNoticeable) {
        Finish();
    } else if ((trackedPosition - creature->Position()).Length() < kArrivedNear) {
        Finish();
    }
}

bool GotoCreatureBehavior::HandleDraw(vyk::DrawMsg&)
{
    if (!DebugFlags::IsSet(kDebugEnemy, kChaseDrawFlag))
        return false;
    // Red marks where the target was last seen, green the tracked position and blue the reliable
    // one.
    vyk::DebugDraw::Circle(lastSeenPosition, kMarkRadius, vyk::Vec4{1.0f, 0.0f, 0.0f, 1.0f});
    vyk::DebugDraw::Circle(trackedPosition, kMarkRadius, vyk::Vec4{0.0f, 1.0f, 0.0f, 1.0f});
    vyk::DebugDraw::Circle(reliablePosition, kMarkRadius, vyk::Vec4{0.0f, 0.0f, 1.0f, 1.0f});
    return false;
}

GotoCreatureResult GotoCreatureBehavior::Result() const
{
    GotoCreatureResult result;
    result.status = status;
    result.trackedPosition = trackedPosition;
    // From (0, 0) to (30, 40) the length is 50 and the direction (0.6, 0.8), provided the
    // threshold is not above 50.
    result.fleeDirection = HorizontalDirection(trackedPosition, reliablePosition, kFleeThreshold);
    // While tracking, the two positions are equal and the direction is zero, so the way from the
    // last sighting is tried instead. It can be zero as well, and the caller has to expect that.
    if (result.fleeDirection.Length() == 0.0f)
        result.fleeDirection = HorizontalDirection(lastSeenPosition, trackedPosition, kFleeThreshold);
    return result;
}

GotoCreatureResult GetGotoCreatureResult(vyk::Behavior* behavior)
{
    // A null behaviour or one of another class gives a default result.
    const auto* follow = dynamic_cast<GotoCreatureBehavior*>(behavior);
    return follow ? follow->Result() : GotoCreatureResult();
}

vyk::String GoHomeBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void GoHomeBehavior::Init(const void* initData)
{
    const auto* given = static_cast<const GoHomeInitData*>(initData);
    if (!given || !given->state) {
        Finish();
        return;
    }
    InitActor(*given);
    // Copied because the walk that needs it starts only after the wait, long after Init has
    // returned.
    record = *given;
    walking = false;
    const float wait = given->waitTime;
    ChangeSubBehavior(vyk::CreateBehaviorOf<vyk::WaitBehavior>, &wait);
}

void GoHomeBehavior::HandleProcess(vyk::ProcessMsg&)
{
    if (IsFinished() || !IsSubBehaviorFinished())
        return;
    // The same finished test serves both stages: the first time it means the wait is over, the
    // second time the walk. How the walk ended is not looked at.
    if (walking) {
        Finish();
        return;
    }
    walking = true;
    // The whole record serves as the walk's init data, so GoHomeInitData has to begin with what
    // RealGotoposBehavior reads.
    ChangeSubBehavior(vyk::CreateBehaviorOf<RealGotoposBehavior>, &record);
}
