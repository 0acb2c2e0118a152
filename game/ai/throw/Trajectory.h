#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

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
// radius of the sphere it was tested with. Whoever makes one owns it until a thrown behaviour takes it.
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

// A throw from the start at the launch velocity, swept with a sphere of the radius: null when it starts
// inside something, flies 8 seconds without touching anything, ends on a steep surface or on a platform or
// pressure plate. A throw into a wall drops straight down from where it touched.
Trajectory* CheckThrowTrajectory(const vyk::Vec3& start, const vyk::Vec3& velocity, float radius);
// A straight drop from the start, the creature's own collision ignored; refused as a throw is.
Trajectory* CheckDropTrajectory(const vyk::Vec3& start, float radius, Creature* creature);
// A straight timed move; it takes as long as a fall of its height, but at least 0.1 s.
Trajectory* MakeLinearTrajectory(const vyk::Vec3& from, const vyk::Vec3& to);
