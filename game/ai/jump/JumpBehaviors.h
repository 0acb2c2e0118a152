#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "game/ai/jump/JumpFlight.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

struct WaypointList;

namespace jump {

// How a jump's launchValue is read: degrees above the horizontal, degrees above the line to the target,
// seconds of flight, or units a second of launch speed.
enum LaunchKind : int32_t { kAbsoluteAngle = 0, kRelativeAngle = 1, kFlightTime = 2, kLaunchSpeed = 3 };

// How a jump launches, the same whether it is given its target or a waypoint: headingOffset (degrees) turns
// the creature from the jump's direction when faceTarget is set. Either animation may be empty.
struct JumpLaunch {
    float launchValue = 0.0f;
    float headingOffset = 0.0f;
    bool faceTarget = false;
    int32_t launchKind = kAbsoluteAngle;
    vyk::String takeoffAnim;
    vyk::String landAnim;
};

// "jumptopos": where to land and how to launch.
struct JumpToPosInitData : ActorInitData, JumpLaunch {
    explicit JumpToPosInitData(ActorStateData* state = nullptr) : ActorInitData(state) {}
    vyk::Vec3 target;
};

// "jumptowaypoint": the list must hold exactly one point; the rest goes to "jumptopos" unchanged.
struct JumpToWaypointInitData : ActorInitData, JumpLaunch {
    explicit JumpToWaypointInitData(ActorStateData* state = nullptr) : ActorInitData(state) {}
    const WaypointList* waypoints = nullptr;
};

// A jump under way, the same for the full and the light jumps: where it lands, the takeoff angle solved for
// it, its animations, its flight and whether it has landed.
class ArcJumpBehavior : public ActorBehavior {
public:
    bool HandleDraw(vyk::DrawMsg&) override { return false; }

    vyk::Vec3 target;
    // Radians above the horizontal.
    float takeoffAngle = 0.0f;
    vyk::String takeoffAnim;
    vyk::String landAnim;
    Flight flight;
    bool landed = false;
};

// A jump to the one point of a waypoint list, made by the jump behaviour it starts as its sub-behaviour; it
// finishes when that one does (or never started).
class WaypointJumpBehavior : public ActorBehavior {
public:
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg&) override { return false; }
};

// Launches the creature on a parabola that ends at the target, the speed and angle solved from the kind of
// request; a request that cannot be met is refused with a message (or silently, when no arc at the angle
// reaches) and the behaviour finishes in its Init. The walker is let go for the flight; on landing the
// creature is put exactly on the target, its walker started there, and the landing animation moves it by
// its root motion until it ends.
class JumpToPosBehavior : public ArcJumpBehavior {
public:
    static constexpr const char* kBehaviorName = "jumptopos";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

private:
    // The launch speed of the request, with takeoffAngle and the flight time; false when it is refused or
    // cannot be met. d runs from the creature to the target.
    bool SolveLaunch(const JumpToPosInitData& record, const vyk::Vec3& d, float* speed);
};

// Jumps to the one point of a waypoint list through "jumptopos".
class JumpToWaypointBehavior : public WaypointJumpBehavior {
public:
    static constexpr const char* kBehaviorName = "jumptowaypoint";

    vyk::String Name() override;
    void Init(const void* initData) override;

    vyk::Vec3 target;
};

// Whether the list holds exactly one point; prints the refusal with the creature's name otherwise.
bool CheckOneWaypoint(const WaypointList* waypoints, const Creature* creature);

// Registers "jumptopos" and "jumptowaypoint" under their names; nothing without a behaviour manager.
void RegisterJumpBehaviors();

} // namespace jump
