#pragma once

#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

class Creature;
class PlanPath;
class Trajectory;

namespace malrek {

// A built throw: the trajectory (owned by whoever receives the result, handed on in a FallMsg) and whether
// the landing is deep enough to kill. fatal is false whenever trajectory is null.
struct TrajectoryResult {
    Trajectory* trajectory = nullptr;
    bool fatal = false;
};

// The player's side of a throw: a flight for the held creature that ends where it can stand, inside its
// region, and from where it can walk back to the return position (unless the fall kills it). Every refusal
// deletes what it built; the caller gets a trajectory or none.
class TrajectoryBuilder {
public:
    // The planner asked for the route back; PlanPath::CreateToPoint unless a test replaces it.
    using ReturnPlanner = PlanPath* (*)(Creature* creature, const vyk::Vec3& from, const vyk::Vec3& to);

    static constexpr float kLineOfSightLift = 2.0f;
    static constexpr float kRadiusMargin = 1.0f;
    // Squared horizontal launch speed under which the creature is dropped rather than thrown.
    static constexpr float kDropThreshold = 1.0f;
    // A landing further below the return position than this kills the creature.
    static constexpr float kFatalHeight = 144.0f;
    static constexpr float kRegionTestRadius = 10.0f;
    static constexpr uint32_t kStartMask = 0x200600;
    static constexpr uint32_t kGroundMask = 32;

    virtual ~TrajectoryBuilder() = default;

    // start: where the creature's root begins its flight; pose: its root bone in the landing pose, relative
    // to the creature; velocity in units per second.
    TrajectoryResult BuildTrajectory(Creature* creature, const vyk::Matrix& start, const vyk::Matrix& pose,
                                     const vyk::Vec3& velocity, const vyk::Vec3& returnPos) const;
    // A straight move to the target, lifted over the floor; no test is made.
    TrajectoryResult BuildLinearTrajectory(Creature* creature, const vyk::Matrix& start, const vyk::Matrix& pose,
                                           const vyk::Vec3& target) const;
    // Takes the trajectory: answers it with its end on the ground, or deletes it.
    TrajectoryResult VerifyTrajectoryReturn(Trajectory* trajectory, Creature* creature, const vyk::Matrix& start,
                                            const vyk::Matrix& pose, const vyk::Vec3& returnPos) const;

    // Answers the planner in use before the call.
    static ReturnPlanner SetReturnPlanner(ReturnPlanner planner);
};

} // namespace malrek
