/*
 * Hands a creature's walk over a list of waypoints to a single gotopos sub-behaviour. Init turns
 * the list into planner goals, or takes a ready route, and WalkRoute starts the walk;
 * HandleProcess then just waits for the sub-behaviour to end. If planning fails, an "idle" takes
 * the walk's place and the stuck flag makes HandleDraw show the problem. A route passes from the
 * init record to this behaviour and on to gotopos, so each way out of Init has to free it or pass
 * it on.
 */
#include "game/ai/movement/WalkwaypointsBehavior.h"

#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/movement/GotoposBehavior.h"
#include "game/messages/GameDebugFlags.h"
#include "game/planning/path/PlanPath.h"
#include "game/script/natives/ValueTypes.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"

#include <cfloat>

namespace {

const vyk::Vec4 kStuckColor{1.0f, 0.0f, 0.0f, 1.0f};

} // namespace

WalkwaypointsBehavior::~WalkwaypointsBehavior()
{
    // WalkRoute sets kLookNearest on the actor and no other method here resets it, so it is undone
    // here however the walk ended.
    SetLookMode(ActorStateData::kLookNone);
}

vyk::String WalkwaypointsBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void WalkwaypointsBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const WalkwaypointsInitData*>(initData);
    Creature* creature = GetActorCreature();
    if (!record || !record->state || !creature) {
        // The route in the record is this behaviour's to free even when it cannot start; deleting
        // null does nothing.
        if (record)
            delete record->route;
        Finish();
        return;
    }
    InitActor(*record);
    // Only the pointer is kept, and HandleDraw reads the list again later, so the list must
    // outlive this behaviour.
    waypoints = record->waypoints;
    animName = record->animName;
    currentRoute = nullptr;
    if (!waypoints) {
        if (record->route)
            WalkRoute(record->route);
        else
            Finish();
        return;
    }
    delete record->route;
    if (waypoints->count == 0 || !waypoints->points) {
        Finish();
        return;
    }
    bool allNear = true;
    vyk::Array<vyk::Vec3> goals{vyk::AllocKind::Planner};
    for (uint32_t i = 0; i < waypoints->count; ++i) {
        goals.Add(waypoints->points[i]);
        // One far waypoint is enough to walk: distances 2 and 5 finish at once, while 2 and 9 plan
        // a route through both. The loop does not stop early because the planner needs all the
        // goals.
        allNear = allNear && (waypoints->points[i] - creature->Position()).Length() < kNearEnough;
    }
    if (allNear) {
        Finish();
        return;
    }
    PlanPath* route = PlanPath::Create(creature, creature->Position(), goals, PlanPath::kRefineShortcutForward,
                                       creature, nullptr);
    if (route) {
        WalkRoute(route);
        return;
    }
    // Init does not finish here. The idle runs as the sub-behaviour, and its end makes
    // HandleProcess finish, just as the end of a walk does.
    stuck = true;
    const ActorPlayAnimationInitData play(state, vyk::String::FromText("idle"), 1);
    ChangeSubBehavior(vyk::CreateBehaviorOf<ActorPlayAnimBehavior>, &play);
}

void WalkwaypointsBehavior::WalkRoute(PlanPath* route)
{
    const GotoposInitData walk(state, animName, route, GotoposRange{0.0f, FLT_MAX}, 0);
    ChangeSubBehavior(vyk::CreateBehaviorOf<RealGotoposBehavior>, &walk);
    // Read back from the sub-behaviour that now owns the route; this pointer is borrowed and must
    // not be deleted here.
    currentRoute = GetGotoposRoute(GetSubBehavior());
    SetLookMode(ActorStateData::kLookNearest);
}

void WalkwaypointsBehavior::HandleProcess(vyk::ProcessMsg&)
{
    if (IsFinished())
        return;
    if (IsSubBehaviorFinished()) {
        Finish();
        return;
    }
}

bool WalkwaypointsBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    Creature* creature = GetActorCreature();
    if (!stuck || !creature || !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DrawHelperCreatures))
        return false;
    if (msg.device)
        msg.device->PrintAtWorld(creature->Position(), kStuckColor, "I cant reach my next waypoint");
    if (!waypoints || waypoints->count == 0)
        return false;
    // The first waypoint is marked whichever goal the planner failed on. The marker and line do
    // not need the message's device, unlike the text above.
    vyk::DebugDraw::Marker(waypoints->points[0], 13.0f, kStuckColor, 0.0f, false);
    const vyk::Vec3 from = creature->Position() + vyk::Vec3{0.0f, 0.0f, 3.0f};
    vyk::DebugDraw::Line(from, waypoints->points[0], kStuckColor);
    return false;
}

bool WalkwaypointsBehavior::HandleResume(ResumeMsg&)
{
    PlayAnimation(animName.CText());
    return false;
}

PlanPath* GetWalkwaypointsRoute(vyk::Behavior* behavior)
{
    // The cast gives null for a null behaviour as well as for one of another kind.
    const auto* walk = dynamic_cast<WalkwaypointsBehavior*>(behavior);
    return walk ? walk->CurrentRoute() : nullptr;
}
