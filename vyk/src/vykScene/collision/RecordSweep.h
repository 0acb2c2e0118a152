#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class CollideableData;
struct Box;
class Matrix;
struct ProbeOptions;
struct SweepHit;

// The displacement per unit of time of point p of a body turning at the rotation vector w while p moves by
// d per unit of time, averaged over T: w x p for turns below a tenth of a degree, else the chord of the turn
// divided by T.
Vec3 RotationalDisplacement(const Vec3& w, const Vec3& p, const Vec3& d, float T);

// The segment of a sweep made ready for the box culls of its sweeps: its start and the inverse of its
// delta per axis.
class SweepSegment {
public:
    SweepSegment(const Vec3& start, const Vec3& delta);

    // Whether the segment from start to start + fraction x delta meets the box, borders included; when it
    // does, [*from, *to] is the stretch of it inside the box.
    bool Meets(float fraction, const Box& box, float* from, float* to) const;
    // Whether a sphere of the radius swept along the segment up to the fraction can reach the box: the
    // segment meets the box grown by the radius (and a little more, for rounding).
    bool Reaches(float fraction, float radius, const Box& box) const;

private:
    // Narrows [from, to] to where the segment lies between low and high on the axis; false when empty.
    bool Slab(float s, float low, float high, int32_t axis, float* from, float* to) const;

    Vec3 m_start;
    float m_inverse[3];
    bool m_moves[3];
};

// Whether the matrix turns or scales what it places: the kinds above the identity, unless the three
// diagonal entries are exactly 1.
bool TurnsOrScales(const Matrix& transform);

// The transform advanced by time of the motion: translated by velocity x time and turned about its own
// position by the angular velocity (world axes).
Matrix AdvancedTransform(const Matrix& transform, const Vec3& velocity, const Vec3& angularVelocity, float time);

// Sweeps a sphere of the radius (0: a point) from start by delta per unit of time, over at most
// maxFraction units, against the record's triangles and spheres, relative to the record's own motion
// unless the options are static. probeKind holds the sweeping side's kind bits, which decide, with the
// options, what it meets. A hit is accepted into *hit when it is no later than the hit already there (in
// mode 0 a triangle hit is accepted whatever its time, and the sweep stops there); the accepted hit
// names the record's feature as the second side, carries a world normal and the second side's plane
// offset. True when a hit was accepted. timePrims adds the triangle sweeps to the solid phase's counter.
bool SweepRecord(const Vec3& start, const Vec3& delta, float radius, int32_t probeKind, const CollideableData& record,
                 SweepHit* hit, float maxFraction, const ProbeOptions& options, bool timePrims = false);

} // namespace vyk
