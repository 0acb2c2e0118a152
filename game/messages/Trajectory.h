#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

// The pull of gravity on a thrown or falling creature, units per second squared, downwards.
float TrajectoryGravity();

// A path segment's motion: the point at t seconds after the segment's start.
class TrajectoryEvaluator {
public:
    TrajectoryEvaluator(const vyk::Vec3& origin, const vyk::Vec3& velocity) : origin(origin), velocity(velocity) {}
    virtual ~TrajectoryEvaluator() = default;
    virtual void Evaluate(float t, vyk::Vec3& out) const = 0;

    vyk::Vec3 origin;
    vyk::Vec3 velocity;
};

// origin + velocity t - (0, 0, gravity) t^2.
class ParabolicTrajectoryEvaluator final : public TrajectoryEvaluator {
public:
    using TrajectoryEvaluator::TrajectoryEvaluator;
    void Evaluate(float t, vyk::Vec3& out) const override;
};

class LinearTrajectoryEvaluator final : public TrajectoryEvaluator {
public:
    using TrajectoryEvaluator::TrajectoryEvaluator;
    void Evaluate(float t, vyk::Vec3& out) const override;
};

// One segment of a path: where and when (seconds from the flight's start) it begins, its motion (owned by
// the trajectory) and the points sampled along it, kept for debug drawing.
struct TrajectorySegment {
    vyk::Vec3 startPos;
    float startTime = 0.0f;
    TrajectoryEvaluator* evaluator = nullptr;
    vyk::Array<vyk::Vec3> points{vyk::AllocKind::Game};
};

// A precomputed throw or drop path: its segments in time order, where it ends, how long it takes and the
// radius of the sphere it was tested with. Whoever makes one owns it until it is handed on: a FallMsg that
// carries it deletes it unless a thrown behaviour took it, and the thrown behaviour deletes what it took.
// It lives with the messages so that the message that carries it can free it.
class Trajectory {
public:
    Trajectory() = default;
    // Deletes the evaluators.
    virtual ~Trajectory();
    Trajectory(const Trajectory&) = delete;
    Trajectory& operator=(const Trajectory&) = delete;

    // Appends the segment, taking its evaluator and moving its points in (the source keeps none).
    void AddSegment(TrajectorySegment& segment);

    vyk::Array<TrajectorySegment> segments{vyk::AllocKind::Game};
    vyk::Vec3 endPoint;
    float duration = 0.0f;
    float radius = 0.0f;
};
