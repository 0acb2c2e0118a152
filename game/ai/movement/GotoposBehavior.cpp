/*
 * Walks a creature to a goal in two layers that share one route object. The outer behaviour plans
 * and owns the route, and its process step picks the next action from the kind of sub-behaviour
 * now running: walk, hold, door or final turn. The inner one borrows the route pointer and
 * advances the route itself as its carrot moves, so the outer one finds the place reached when the
 * walker finishes. Whoever replaces the route must therefore start a new walker right after. The
 * creature's polywalker and standard masks are given up during the walk and restored on suspension
 * and destruction.
 */
#include "game/ai/movement/GotoposBehavior.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/movement/UsedoorBehavior.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/GameRand.h"
#include "game/planning/PlannerFlags.h"
#include "game/planning/debug/PlannerDraw.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/Polywalker.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/time/Timer.h"

#include <cmath>

namespace {

constexpr uint32_t kLowlevelDrawFlag = 12;
const vyk::Vec4 kRouteColor{1.0f, 1.0f, 1.0f, 1.0f};
const vyk::Vec4 kCarrotColor{1.0f, 0.5f, 0.0f, 1.0f};

// Shared by every gotopos and never reset here; PlanRoute adds to it, for failed plans too.
uint64_t g_planningMicroseconds = 0;

// Into (-pi, pi].
float WrapAngle(float angle)
{
    vyk::WrapAnglePi(&angle);
    return angle;
}

// AdvanceCarrot and StartNextLeg both ask this, so the walker stops at exactly the legs that the
// outer behaviour must handle otherwise.
bool IsWalkedKind(uint8_t kind)
{
    return kind == RoutePoint::kPlain || kind == RoutePoint::kStep;
}

} // namespace

GotoposInitData::GotoposInitData(ActorStateData* state, const vyk::Vec3& goal, const vyk::String& animName,
                                 uint32_t mode, float heading, const GotoposRange& range, uint32_t routeOption)
    : ActorInitData(state), goal(goal), animName(animName), mode(mode), heading(heading), tolerance(range.tolerance),
      maxMiss(range.maxMiss), routeOption(routeOption)
{
}

// Mode and heading keep their defaults, so a walk over a given route ends without a final turn. A
// null route leaves the goal at the zero vector.
GotoposInitData::GotoposInitData(ActorStateData* state, const vyk::String& animName, PlanPath* route,
                                 const GotoposRange& range, uint32_t routeOption)
    : ActorInitData(state), goal(route ? route->GetEndPoint() : vyk::Vec3()), animName(animName),
      tolerance(range.tolerance), maxMiss(range.maxMiss), routeOption(routeOption), route(route)
{
}

RealGotoposBehavior::~RealGotoposBehavior()
{
    // The flag is set only after the walker was dropped, so a walk that ended inside Init leaves
    // the creature's walker and masks alone.
    if (masksSwitched && state)
        RestoreWalker();
    FreeRoute();
}

vyk::String RealGotoposBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

uint64_t RealGotoposBehavior::PlanningMicroseconds()
{
    return g_planningMicroseconds;
}

void RealGotoposBehavior::Init(const void* initData)
{
    const auto* given = static_cast<const GotoposInitData*>(initData);
    Creature* creature = GetActorCreature();
    if (!given || !given->state || !creature) {
        // The record never frees its route, so a refused start has to do it here or the route
        // would leak.
        if (given)
            delete given->route;
        failed = 1;
        Finish();
        return;
    }
    InitActor(*given);
    record = *given;
    // With a given route the goal is its end as it stands; only a free goal is probed for ground.
    if (record.route)
        record.goal = record.route->GetEndPoint();
    else
        ProbeGoal(record.goal);
    crowdFactor = 1.0f;
    waitTime = 0.0f;
    failed = 0;
    suspendPosition = vyk::Vec3();

    // Only a goal without a route can count as reached at once. A given route is walked even if
    // the creature already stands near its end.
    if (!record.route) {
        const float distance = (creature->Position() - record.goal).Length();
        const float radius = record.tolerance > kMinTolerance ? record.tolerance : kMinTolerance;
        if (record.mode == GotoposInitData::kArrive) {
            if (distance < radius)
                Finish();
        } else if (record.mode == GotoposInitData::kArriveAndFace) {
            if (distance < radius) {
                // Wrapping matters near the half turn: heading 3.12 against rotation -3.14 differs
                // by 6.26, which wraps to about -0.02 and counts as faced.
                if (std::fabs(WrapAngle(record.heading - creature->Rotation().z)) < kFacedEnough) {
                    Finish();
                } else {
                    PlayAnimation("idle");
                    StartFacing();
                }
            }
        } else {
            // An unknown mode ends at once with failed still 0.
            Finish();
        }
    }
    // A sub-behaviour exists here only if the final turn was started above.
    if (!IsFinished() && !GetSubBehavior())
        StartWalking();
    if (IsFinished())
        return;
    // This has to follow StartWalking, because PlanRoute hands the walker to the planner. A start
    // that failed has already returned and keeps its walker.
    state->walker.reset();
    Actor::SetAlternateCollisionMasks(creature);
    masksSwitched = true;
}

void RealGotoposBehavior::StartWalking()
{
    Creature* creature = GetActorCreature();
    PlayAnimation(record.animName.CText());
    PlanPath* given = record.route;
    // Taken out of the record so that the route has one owner: it either becomes currentRoute or
    // is deleted below.
    record.route = nullptr;
    // A given route is used only if the creature stands within 6 units of its start. Otherwise a
    // new one is planned to the same goal, which Init took from the route's end.
    if (given && (given->GetStartPoint() - creature->Position()).Length() < kMinTolerance) {
        FreeRoute();
        currentRoute = given;
        currentRoute->Advance();
    } else {
        delete given;
        if (!PlanRoute(record.goal, false)) {
            failed = 1;
            Finish();
            return;
        }
    }
    const GotoposLowlevelInitData walk(state, currentRoute, record.animName);
    ChangeSubBehavior(vyk::CreateBehaviorOf<GotoposLowlevelBehavior>, &walk);
}

void RealGotoposBehavior::StartFacing()
{
    ActorFaceInitData face(state);
    face.heading = record.heading;
    face.turnRate = kTurnRate;
    face.facePoint = false;
    ChangeSubBehavior(vyk::CreateBehaviorOf<ActorFaceBehavior>, &face);
}

// Drops the goal onto the ground: a goal at z 100 is probed from 136 down to -92. The end point
// goes in by pointer and on a hit becomes the goal; without a hit the goal stays as given.
void RealGotoposBehavior::ProbeGoal(vyk::Vec3& goal) const
{
    const vyk::Vec3 start{goal.x, goal.y, goal.z + kGoalProbeUp};
    vyk::Vec3 end{goal.x, goal.y, goal.z - kGoalProbeDown};
    vyk::ProbeResult result;
    if (vyk::ProbeLine(start, &end, GetActorCreature(), &result, kGoalProbeMask, vyk::kProbeSolid))
        goal = end;
}

// Builds the new route beside the old one and swaps them only on success, so a failed plan leaves
// the current walk intact. After true the caller must start a new low-level walker, since the old
// one still points to the freed route.
bool RealGotoposBehavior::PlanRoute(const vyk::Vec3& goal, bool restricted)
{
    Creature* creature = GetActorCreature();
    if (!creature)
        return false;
    uint32_t flags = record.routeOption == 2 ? PlanPath::kRefineShortcutForward | PlanPath::kNoDirectWalk
                                             : PlanPath::kRefineShortcutForward;
    if (restricted)
        flags |= PlanPath::kRestricted;
    const uint64_t stamp = ReadCycleCounter64();
    // The walker may be null here, as after a resume, which drops it before planning again.
    PlanPath* route = PlanPath::CreateToPoint(creature, creature->Position(), goal, flags, creature,
                                              state ? state->walker.get() : nullptr);
    g_planningMicroseconds += ElapsedMicroseconds64(stamp);
    if (!route)
        return false;
    // Trimming comes before the checks, so the miss below is measured from the trimmed end.
    if (record.tolerance > 0.0f)
        route->TrimToRange(record.tolerance, goal);
    bool accepted = route->GetStatus() == PlanPath::kComplete;
    if (route->GetStatus() == PlanPath::kPartial) {
        const float miss = (route->GetEndPoint() - goal).Length();
        const float distance = (creature->Position() - goal).Length();
        // With maxMiss 60, a creature 200 units away accepts a partial route ending 50 from the
        // goal, as 50 is below both 188 and 60. From 55 units away the same end is refused, as 50
        // is not below 43.
        accepted = miss < distance - kPartialGain && miss < record.maxMiss;
    }
    if (!accepted) {
        delete route;
        return false;
    }
    FreeRoute();
    currentRoute = route;
    currentRoute->Advance();
    return true;
}

// The recorded goal changes only once a route to it was accepted. The new walker replaces whatever
// sub-behaviour was running; if crowdFactor is still 0, the next HandleProcess puts the hold back.
bool RealGotoposBehavior::Replan(const vyk::Vec3& goal, bool restricted)
{
    vyk::Vec3 probed = goal;
    ProbeGoal(probed);
    if (!PlanRoute(probed, restricted))
        return false;
    record.goal = probed;
    const GotoposLowlevelInitData walk(state, currentRoute, record.animName);
    ChangeSubBehavior(vyk::CreateBehaviorOf<GotoposLowlevelBehavior>, &walk);
    return true;
}

// Picks the sub-behaviour for the leg from the reached point to the current one. The tag of the
// reached point tells how that leg is travelled.
void RealGotoposBehavior::StartNextLeg()
{
    if (!currentRoute) {
        Arrive();
        return;
    }
    const RoutePoint tag = currentRoute->GetReachedTag();
    if (tag.kind == RoutePoint::kNamed) {
        // A named leg gives the door both its name and the position beyond it. The route is not
        // advanced yet; HandleProcess does that when the door is done.
        const UsedoorInitData door(state, vyk::String::FromText(tag.name.CText()),
                                   currentRoute->GetCurrentPoint().position);
        ChangeSubBehavior(vyk::CreateBehaviorOf<UsedoorBehavior>, &door);
        return;
    }
    // The walker stops at a leg of any other kind; a new walker would stop there again at once.
    if (!IsWalkedKind(tag.kind)) {
        Arrive();
        return;
    }
    const GotoposLowlevelInitData walk(state, currentRoute, record.animName);
    ChangeSubBehavior(vyk::CreateBehaviorOf<GotoposLowlevelBehavior>, &walk);
}

// In the facing mode the behaviour stays alive until HandleProcess sees the turn finished.
void RealGotoposBehavior::Arrive()
{
    if (record.mode == GotoposInitData::kArriveAndFace)
        StartFacing();
    else
        Finish();
}

// The running sub-behaviour is the whole state of the walk: each branch below handles one kind and
// may start the next.
void RealGotoposBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    if (currentRoute && record.routeOption == 0)
        currentRoute->RefineStep();
    if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<ActorFaceBehavior>)) {
        if (IsSubBehaviorFinished())
            Finish();
    } else if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<IdleBehavior>)) {
        waitTime += msg.dt;
        // Any factor other than 0 ends the hold, even a tiny one, and so does waiting longer than
        // 10 seconds.
        if (crowdFactor != 0.0f || waitTime > kMaxHold) {
            // A hold that timed out is over until crowd control holds the creature again.
            if (crowdFactor == 0.0f)
                crowdFactor = 1.0f;
            PlayAnimation(record.animName.CText());
            // Idle replaced the walker, so a new one is started; the route kept its place and the
            // walk goes on from there.
            StartNextLeg();
        }
    } else if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<GotoposLowlevelBehavior>)) {
        if (!IsSubBehaviorFinished()) {
            if (crowdFactor == 0.0f) {
                const ActorInitData idle(state);
                ChangeSubBehavior(vyk::CreateBehaviorOf<IdleBehavior>, &idle);
                waitTime = 0.0f;
            }
        } else if (currentRoute && !currentRoute->IsAtLastPoint()) {
            StartNextLeg();
        } else {
            Arrive();
        }
    } else if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<UsedoorBehavior>) && IsSubBehaviorFinished()) {
        // The walker stops before the door leg and never advances over it, so the route is moved
        // on here. Without this the same door would be started again.
        if (currentRoute && currentRoute->Advance())
            StartNextLeg();
        else
            Arrive();
    }
}

bool RealGotoposBehavior::HandleMsg(vyk::Msg& msg)
{
    // The cast below is valid only because both type id and category match.
    if (msg.TypeId() == GetDesiredVelMsg().TypeId() && msg.Category() == GetDesiredVelMsg().Category())
        return OnGetDesiredVel(static_cast<GetDesiredVelMsg&>(msg));
    return GotoposBehavior::HandleMsg(msg);
}

// Answers with the velocity the creature wants and the straight distance left, not the length of
// the route. While it faces or uses a door, the velocity in the message is left untouched.
bool RealGotoposBehavior::OnGetDesiredVel(GetDesiredVelMsg& msg)
{
    Creature* creature = GetActorCreature();
    if (!creature)
        return false;
    const bool walking = IsSubBehaviorOfKind(vyk::CreateBehaviorOf<GotoposLowlevelBehavior>);
    if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<IdleBehavior>)) {
        const vyk::Vec3 offset = record.goal - creature->Position();
        const float length = offset.Length();
        // A held creature reports where it would go, at 50 units a second: an offset of (60, 80,
        // 0) has length 100 and gives (30, 40, 0). A zero offset must not be divided by its
        // length.
        msg.velocity = length > 0.0f ? offset * (kHoldSpeed / length) : vyk::Vec3();
    } else if (walking) {
        vyk::Vec3 direction;
        GetMoveDirection(direction);
        auto* walker = static_cast<GotoposLowlevelBehavior*>(GetSubBehavior());
        msg.velocity = direction * walker->GetSpeed();
    }
    // A trimmed or partial route ends short of the goal, so a walking creature measures to the
    // route's end.
    const vyk::Vec3 end = walking && currentRoute ? currentRoute->GetEndPoint() : record.goal;
    msg.distance = (end - creature->Position()).Length();
    return true;
}

void RealGotoposBehavior::GetMoveDirection(vyk::Vec3& out)
{
    out = vyk::Vec3();
    Creature* creature = GetActorCreature();
    if (!creature || !currentRoute)
        return;
    const vyk::Vec3 from = creature->Position();
    vyk::Vec3 target = currentRoute->GetCurrentPoint().position;
    if ((target - from).Length() < kLookPast) {
        // Looks ahead on a copy, because advancing the real route would make the walker skip
        // points. With points 10, 20 and 50 units away the direction goes to the third; if the
        // route runs out first, its last point serves.
        PlanPath ahead(*currentRoute);
        while ((target - from).Length() < kLookPast && ahead.Advance())
            target = ahead.GetCurrentPoint().position;
    }
    const vyk::Vec3 offset = target - from;
    const float length = offset.Length();
    if (length > 0.0f)
        out = offset * (1.0f / length);
}

bool RealGotoposBehavior::HandleDraw(vyk::DrawMsg&)
{
    if (!DebugFlags::IsSet(kDebugPlanner, PlannerDebugFlag::DrawPlanningDebugStuff))
        return false;
    if (currentRoute) {
        currentRoute->DebugDraw(kRouteColor);
        // Route end and goal get separate pyramids, the larger at the route's end, since the two
        // can differ.
        PlannerDraw::Pyramid(currentRoute->GetEndPoint(), kRouteColor, 1.5f);
    }
    vyk::DebugDraw::Circle(record.goal, record.tolerance, kRouteColor);
    PlannerDraw::Pyramid(record.goal, kRouteColor, 1.0f);
    return false;
}

// The factor is only stored; HandleProcess acts on it. Instruction 1 also asks for a restricted
// route to the same goal, and if none is found the old route is walked on and the result is 0.
bool RealGotoposBehavior::HandleCrowdControlInstructions(CrowdControlInstructionsMsg& msg)
{
    crowdFactor = msg.speedFactor;
    if (msg.instruction == 1)
        msg.result = Replan(record.goal, true) ? 1 : 0;
    return true;
}

bool RealGotoposBehavior::HandleSuspend(SuspendMsg&)
{
    if (state)
        RestoreWalker();
    // Recorded after RestoreWalker, which may itself shift the creature; that shift must not count
    // as movement on resume.
    if (Creature* creature = GetActorCreature())
        suspendPosition = creature->Position();
    return true;
}

bool RealGotoposBehavior::HandleResume(ResumeMsg&)
{
    Creature* creature = GetActorCreature();
    if (!state || !creature)
        return false;
    state->walker.reset();
    Actor::SetAlternateCollisionMasks(creature);
    masksSwitched = true;
    // A move of more than 36 units makes the old route useless as a start, so the walk ends as
    // failed if no new one is found.
    if ((creature->Position() - suspendPosition).Length() > kReplanMove && !Replan(record.goal, false)) {
        failed = 1;
        Finish();
    }
    return true;
}

void RealGotoposBehavior::RestoreWalker()
{
    Creature* creature = GetActorCreature();
    if (!creature)
        return;
    // Takes over the position of the new walker so that creature and walker agree. The standard
    // masks come back even if no walker could be started.
    if (StartWalker() && state->walker->IsWalking())
        creature->SetPosition(state->walker->Position());
    Actor::SetStandardCollisionMasks(creature);
}

void RealGotoposBehavior::FreeRoute()
{
    delete currentRoute;
    // Cleared so that a second call, or the destructor, does not free the route twice.
    currentRoute = nullptr;
}

// Must not touch the route: Replan frees the old one before it replaces the walker that points to
// it.
GotoposLowlevelBehavior::~GotoposLowlevelBehavior()
{
    if (state)
        SetLookAngle(savedLookAngle);
}

vyk::String GotoposLowlevelBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void GotoposLowlevelBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const GotoposLowlevelInitData*>(initData);
    Creature* creature = GetActorCreature();
    if (!record || !record->state || !record->route || !creature) {
        done = true;
        Finish();
        return;
    }
    InitActor(*record);
    route = record->route;
    animName = record->animName;
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), creature);
    // Gives each walk its own pace between 0.9 and 1.098, so creatures sharing an animation drift
    // out of step. A remainder of 50 gives exactly 1.0.
    speedFactor = 1.0f + float(GameRand::Next() % 100) * 0.002f - 0.1f;
    speed = 0.0f;
    // Saved before it is overwritten below; the destructor puts it back.
    savedLookAngle = state->lookAngle;
    routeEnded = 0;
    done = false;
    SetLookAngle(kLookAngle);
    foot = carrot = creature->Position();
    // Pushes the carrot a full leash ahead first, so there is a direction to compare with the
    // creature's heading.
    AdvanceCarrot(kLeash);
    // More than 45 degrees off, the creature turns on the spot before it walks. A carrot within
    // one unit gives no dependable heading and is skipped.
    if (std::fabs(Actor::WrappedHeadingTo(*creature, carrot)) > kTurnInPlace && DistanceXYTo(carrot) > 1.0f) {
        PlayAnimationIfPresent("turn");
        ActorFaceInitData face(state);
        face.point = carrot;
        face.turnRate = kTurnRate;
        face.facePoint = true;
        ChangeSubBehavior(vyk::CreateBehaviorOf<ActorFaceBehavior>, &face);
        return;
    }
    // An animation that is already playing is not restarted, so a replanned walk goes on without a
    // jerk.
    if (!(state->animName == animName))
        PlayAnimation(animName.CText());
}

// Moves the carrot along the route and the route along with it. MoveTowards takes the distance
// used off its argument, so a remainder means the point was reached: with 12 units to go and a
// point 5 away, 7 are left for the next leg.
void GotoposLowlevelBehavior::AdvanceCarrot(float distance)
{
    RoutePoint tag = route->GetReachedTag();
    bool passedEnd = false;
    while (distance > 0.0f && IsWalkedKind(tag.kind)) {
        MoveTowards(carrot, route->GetCurrentPoint().position, distance);
        if (!(distance > 0.0f))
            break;
        if (!route->Advance()) {
            passedEnd = true;
            break;
        }
        tag = route->GetReachedTag();
    }
    // Once set, the flag stays until the next Init, and Step then brings the foot up to the
    // carrot.
    if (!routeEnded && (passedEnd || !IsWalkedKind(tag.kind)))
        routeEnded = 1;
}

// At a corner the straight gap to the foot is shorter than the way along the route, so extra steps
// of a fifth make up for it. For a distance of 5 the carrot is pushed until the gap is at least
// 16. The step cap ends the loop when the distance is 0 and the carrot cannot move.
void GotoposLowlevelBehavior::LookAhead(float distance)
{
    AdvanceCarrot(distance);
    const float step = 0.2f * distance;
    const float reach = distance + kLeash;
    for (int32_t i = 0; i < kMaxLookAheadSteps && !routeEnded && reach - (carrot - foot).Length() > step; ++i)
        AdvanceCarrot(step);
}

void GotoposLowlevelBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !route)
        return;
    // No step is taken during the turn on the spot; the walk animation starts when it is done and
    // walking begins with the next message.
    if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<ActorFaceBehavior>)) {
        if (IsSubBehaviorFinished()) {
            SetSubBehavior(nullptr, nullptr);
            PlayAnimation(animName.CText());
        }
        return;
    }
    // The factor scales time, not length, so the animation slows down together with the movement.
    if (Step(msg.dt * speedFactor)) {
        done = true;
        Finish();
    }
}

bool GotoposLowlevelBehavior::Step(float t)
{
    Creature* creature = GetActorCreature();
    // A held creature neither moves nor turns: the turn limit is taken over t.
    if (!creature || !(t > 0.0f))
        return false;
    float length = 0.0f;
    float left = t;
    // Several rounds may be needed to use up the walk time; four at most keep the loop bounded.
    for (int32_t i = 0; i < 4 && left > 0.0f; ++i) {
        vyk::AnimMotion motion;
        const uint32_t flags = uint32_t(creature->AdvanceAnimation(left, &motion));
        if (state)
            state->animFlags = flags;
        // Only the length of the root motion counts; the route decides the direction.
        length += motion.translation.Length();
    }
    // Divided by walk time, which already holds the speed factor, so this is the pace of the
    // animation itself.
    speed = length / t;
    LookAhead(length);

    bool over = false;
    if (routeEnded) {
        float remaining = length;
        // With no route left the foot closes in on the carrot itself. Motion left over means it
        // got there and the walk is over.
        MoveTowards(foot, carrot, remaining);
        over = remaining > 0.0f;
    } else {
        const vyk::Vec3 toCarrot = carrot - foot;
        const float gap = toCarrot.Length();
        // With a gap of 20 the foot moves 8 units to trail by 12. Within the leash it stays where
        // it is.
        if (gap > kLeash)
            foot = carrot - toCarrot * (kLeash / gap);
    }
    creature->SetPosition(foot);

    const vyk::Vec3 ahead = carrot - foot;
    // Closer than one unit the angle to the carrot is unreliable, so the heading is kept.
    if (ahead.Length() > 1.0f) {
        float turn = WrapAngle(std::atan2(ahead.y, ahead.x) - creature->Rotation().z);
        // The turn rate grows with the pace: 60 units a second gives k = 2, so 8 radians a second,
        // or 0.4 in a step of 0.05 seconds. The clamp keeps the rate between 4 and 12.
        float k = length / t / 30.0f;
        k = k < 1.0f ? 1.0f : (k > 3.0f ? 3.0f : k);
        const float limit = 4.0f * k * t;
        turn = turn > limit ? limit : (turn < -limit ? -limit : turn);
        vyk::Vec3 rotation = creature->Rotation();
        rotation.z += turn;
        creature->SetRotation(rotation);
    }
    return over;
}

void GotoposLowlevelBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    Creature* creature = GetActorCreature();
    if (!state || !creature || !route)
        return;
    // The route advances with the carrot, so this leg can already be the one ahead of the foot.
    Actor::UpdateWalkShadow(*creature, state->shadowKind, route->GetPreviousPoint().position,
                            route->GetCurrentPoint().position);
}

bool GotoposLowlevelBehavior::HandleDraw(vyk::DrawMsg&)
{
    if (!DebugFlags::IsSet(kDebugEnemy, kLowlevelDrawFlag))
        return false;
    vyk::DebugDraw::Marker(carrot, 8.0f, kCarrotColor, 0.0f, false);
    vyk::DebugDraw::Marker(foot, 8.0f, kCarrotColor, 0.0f, false);
    vyk::DebugDraw::Line(carrot, foot, kCarrotColor);
    return false;
}

bool GotoposLowlevelBehavior::HandleCrowdControlInstructions(CrowdControlInstructionsMsg& msg)
{
    // Replaces the random pace chosen in Init. At 0, Step returns before it moves or turns
    // anything.
    speedFactor = msg.speedFactor;
    return true;
}

bool GotoposLowlevelBehavior::HandleSuspend(SuspendMsg&)
{
    // Nothing needs saving here: route, carrot and foot stay as they are, and the outer behaviour
    // restores walker and masks.
    return true;
}

uint32_t GetGotoposFailure(vyk::Behavior* behavior)
{
    auto* gotopos = dynamic_cast<RealGotoposBehavior*>(behavior);
    return gotopos ? gotopos->Failed() : 2;
}

// The behaviour keeps ownership, and the pointer goes stale once it replans or is destroyed.
PlanPath* GetGotoposRoute(vyk::Behavior* behavior)
{
    auto* gotopos = dynamic_cast<RealGotoposBehavior*>(behavior);
    return gotopos ? gotopos->CurrentRoute() : nullptr;
}
