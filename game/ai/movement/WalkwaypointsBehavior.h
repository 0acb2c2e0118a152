#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "vykSys/text/String.h"

class PlanPath;
// The script's "Waypoints" value.
struct WaypointList;

// "walkwaypoints": the waypoints to pass in order (borrowed; may be null), the animation to walk in and a
// route to walk when there is no list. The behaviour takes the route over.
struct WalkwaypointsInitData : ActorInitData {
    WalkwaypointsInitData(ActorStateData* state, const WaypointList* waypoints, const vyk::String& animName,
                          PlanPath* route)
        : ActorInitData(state), waypoints(waypoints), animName(animName), route(route)
    {
    }
    const WaypointList* waypoints;
    vyk::String animName;
    PlanPath* route;
};

// Walks one route planned through every waypoint with gotopos, the head looking at the nearest creature
// meanwhile. A route that cannot be planned plays "idle" once and ends. A given route is walked only
// without a list; with one it is freed unwalked.
class WalkwaypointsBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "walkwaypoints";
    static constexpr float kNearEnough = 6.0f;

    ~WalkwaypointsBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    bool HandleResume(ResumeMsg& msg) override;

    PlanPath* CurrentRoute() const { return currentRoute; }
    bool Stuck() const { return stuck; }

private:
    void WalkRoute(PlanPath* route);

    const WaypointList* waypoints = nullptr;
    vyk::String animName;
    // The route of the gotopos it started, which owns it.
    PlanPath* currentRoute = nullptr;
    bool stuck = false;
};

// The route a walkwaypoints walks, else null.
PlanPath* GetWalkwaypointsRoute(vyk::Behavior* behavior);
