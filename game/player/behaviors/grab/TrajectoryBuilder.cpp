/*
 * Builds and checks the flight of a thrown creature. BuildTrajectory tests that the start can be
 * reached from the return position, picks a drop or a throw and hands the result to
 * VerifyTrajectoryReturn, which owns it from then on and either refuses it or moves its end to the
 * ground. BuildLinearTrajectory goes around those tests. The planner for the way back is one
 * static pointer shared by all builders.
 */
#include "game/player/behaviors/grab/TrajectoryBuilder.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/throw/TrajectoryChecks.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/Trajectory.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/Polywalker.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/RegionContents.h"
#include "vykSys/log/DebugLog.h"

#include <memory>

namespace malrek {
namespace {

PlanPath* PlanReturn(Creature* creature, const vyk::Vec3& from, const vyk::Vec3& to)
{
    return PlanPath::CreateToPoint(creature, from, to, 0, nullptr, nullptr);
}

TrajectoryBuilder::ReturnPlanner s_returnPlanner = PlanReturn;

void TrajectoryPrint(const char* format, Creature* creature)
{
    if (DebugFlags::IsSet(kDebugGame, GameDebugFlag::DebugTrajectories))
        DebugPrint(format, creature ? creature->Name().CText() : "");
}

vyk::Vec3 MatrixTranslation(const vyk::Matrix& matrix)
{
    vyk::Vec3 out;
    matrix.GetTranslation(&out);
    return out;
}

// Frees a planned path the way the planner expects: its points first, then its storage.
struct PathDeleter {
    // unique_ptr calls its deleter only for a non-null pointer, so path needs no test.
    void operator()(PlanPath* path) const
    {
        path->ClearPoints();
        delete path;
    }
};

} // namespace

TrajectoryBuilder::ReturnPlanner TrajectoryBuilder::SetReturnPlanner(ReturnPlanner planner)
{
    const ReturnPlanner previous = s_returnPlanner;
    // Null puts PlanReturn back, so the pointer can be called without a test.
    s_returnPlanner = planner ? planner : PlanReturn;
    return previous;
}

TrajectoryResult TrajectoryBuilder::BuildTrajectory(Creature* creature, const vyk::Matrix& start,
                                                    const vyk::Matrix& pose, const vyk::Vec3& velocity,
                                                    const vyk::Vec3& returnPos) const
{
    const vyk::Vec3 from = MatrixTranslation(start);
    vyk::Vec3 reached = from;
    // A hit means something solid stands between the two points. The probe gets the copy, so from
    // stays the true start for the checks below.
    if (vyk::ProbeLine(returnPos + vyk::Vec3{0.0f, 0.0f, kLineOfSightLift}, &reached, nullptr, nullptr, kStartMask,
                       vyk::kProbeSolid)) {
        TrajectoryPrint("BuildTrajectory(%s): trajectory start is disconnected from return pos", creature);
        return {};
    }
    const float radius = MatrixTranslation(pose).Length() + kRadiusMargin;
    // Only horizontal speed counts: (0.6, 0.6, 50) gives 0.72 and is a drop, (1, 0, 0) gives 1 and
    // is a throw.
    Trajectory* trajectory = velocity.x * velocity.x + velocity.y * velocity.y < kDropThreshold
                                 ? CheckDropTrajectory(from, radius, vyk::FindPlayerCreature())
                                 : CheckThrowTrajectory(from, velocity, radius);
    return VerifyTrajectoryReturn(trajectory, creature, start, pose, returnPos);
}

TrajectoryResult TrajectoryBuilder::VerifyTrajectoryReturn(Trajectory* built, Creature* creature,
                                                           const vyk::Matrix& start, const vyk::Matrix& pose,
                                                           const vyk::Vec3& returnPos) const
{
    // Held here so that every refusal below deletes it; the two successes let go with release().
    std::unique_ptr<Trajectory> trajectory(built);
    if (!trajectory)
        return {};
    // The flight ends at the root, so the root's offset, turned by the start's rotation, is taken
    // off to get the creature's origin. Without rotation, an end at height 50 and an offset of 3
    // up put the origin at 47; a trajectory radius of 4 then probes down to 39.
    vyk::Vec3 offset = MatrixTranslation(pose);
    start.RotateVectorInPlace(&offset);
    const vyk::Vec3 origin = trajectory->endPoint - offset;
    vyk::Vec3 ground = origin - vyk::Vec3{0.0f, 0.0f, 2.0f * trajectory->radius};
    if (!vyk::ProbeLine(origin, &ground, nullptr, nullptr, kGroundMask, vyk::kProbeSolid)) {
        TrajectoryPrint("VerifyTrajectoryReturn(%s): Didn't find root node destination", creature);
        return {};
    }
    if (creature) {
        Polywalker walker;
        Actor::PlaceWalker(walker, *creature, ground);
        if (!walker.IsWalking()) {
            TrajectoryPrint("VerifyTrajectoryReturn(%s): Can't create Polywalker at destination", creature);
            return {};
        }
        // A creature without a home region may land in any region.
        if (creature->HomeRegion() &&
            !vyk::RegionContents::RegionTouchesSphere(*creature->HomeRegion(), ground, kRegionTestRadius)) {
            TrajectoryPrint("VerifyTrajectoryReturn(%s): Destination pos in different region", creature);
            return {};
        }
    }
    trajectory->endPoint = ground;
    // A fall from 200 to 50 is 150 and fatal, so no way back is planned; one of exactly 144 still
    // needs a path.
    if (returnPos.z - ground.z > kFatalHeight)
        return {trajectory.release(), true};
    std::unique_ptr<PlanPath, PathDeleter> path(s_returnPlanner(creature, ground, returnPos));
    if (!path || path->GetStatus() != PlanPath::kComplete) {
        TrajectoryPrint("VerifyTrajectoryReturn(%s): Can't create return path", creature);
        return {};
    }
    return {trajectory.release(), false};
}

TrajectoryResult TrajectoryBuilder::BuildLinearTrajectory(Creature*, const vyk::Matrix& start,
                                                          const vyk::Matrix& pose, const vyk::Vec3& target) const
{
    const float lift = MatrixTranslation(pose).Length() + kRadiusMargin;
    // The flight aims above the target by the root's distance plus the margin; endPoint is then
    // set to the target without that lift.
    Trajectory* trajectory = MakeLinearTrajectory(MatrixTranslation(start), target + vyk::Vec3{0.0f, 0.0f, lift});
    if (!trajectory)
        return {};
    trajectory->endPoint = target;
    return {trajectory, false};
}

} // namespace malrek
