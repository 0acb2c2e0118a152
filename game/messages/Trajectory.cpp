/*
 * Evaluates points on thrown and straight paths and manages a path's segments, whose evaluators
 * the trajectory deletes.
 */
#include "game/messages/Trajectory.h"

namespace {

// Computed once, as the two halves of the pull the rest of the game uses.
const float kThrowGravity = 392.0f + 392.0f;

} // namespace

float TrajectoryGravity()
{
    return kThrowGravity;
}

void ParabolicTrajectoryEvaluator::Evaluate(float t, vyk::Vec3& out) const
{
    // At t = 0.5 the last term lowers the point by 784 * 0.25 = 196 units.
    out = origin + velocity * t - vyk::Vec3{0.0f, 0.0f, kThrowGravity * t * t};
}

void LinearTrajectoryEvaluator::Evaluate(float t, vyk::Vec3& out) const
{
    out = origin + velocity * t;
}

Trajectory::~Trajectory()
{
    for (TrajectorySegment& segment : segments)
        delete segment.evaluator;
}

void Trajectory::AddSegment(TrajectorySegment& segment)
{
    TrajectorySegment added;
    added.startPos = segment.startPos;
    added.startTime = segment.startTime;
    added.evaluator = segment.evaluator;
    added.points = std::move(segment.points);
    // Leaves the stored segment as the one holder, since the destructor deletes every segment's
    // evaluator.
    segment.evaluator = nullptr;
    segment.points = vyk::Array<vyk::Vec3>(vyk::AllocKind::Game);
    segments.Add(std::move(added));
}
