#pragma once

#include "vykSys/math/Box.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

namespace vyk {

// Tests of segments against an axis-aligned box, bounds of point sets and the composition of transforms.
// Point sets are read every stride bytes, so they may be fields of larger records.

// A quick rejection: false only when both ends lie strictly outside the same face of the box.
bool SegmentMayTouchBox(const Vec3& start, const Vec3& end, const Box& box);
// Exact test of the closed segment against the closed box.
bool SegmentIntersectsBox(const Vec3& start, const Vec3& end, const Box& box);

// Component-wise bounds of count points, each first transformed by matrix when one is given. No points
// give the inverted box (FLT_MAX, ...) to (NegativeFloatMax, ...).
void ComputeExtents(int count, const void* points, int stride, Vec3* outMin, Vec3* outMax,
                    const Matrix* matrix = nullptr);
// Centre of the points' extent box and the largest distance from it; nothing for no points.
void ComputeBoundingSphere(int count, const void* points, int stride, Vec3* centre, float* radius);
// The eight corners: the four at min.y (min.x min.z, min.x max.z, max.x max.z, max.x min.z), then the
// same four at max.y.
void BoxCorners(const Vec3& min, const Vec3& max, Vec3 corners[8]);

// A matrix at from looking at to, for cameras: its rows are forward (to - from), side (-forward.y,
// forward.x, 0) and up (forward x side), each normalised, and its translation is from. Looking straight
// up or down leaves side and up zero.
void MakeLookAtMatrix(Matrix& out, const Vec3& from, const Vec3& to);

// The distance from p to the infinite line through A and B; to A itself when A and B coincide.
float PointLineDistance(const Vec3& p, const Vec3& a, const Vec3& b);

// out = S(scale) * R(euler) * T(position): points are scaled, then rotated, then moved.
void ComposeTransform(const Vec3& scale, const Vec3& euler, const Vec3& position, Matrix* out);
// The inverse split for a uniform scale; the Euler angles are read from the scaled rows as they stand.
void DecomposeTransform(const Matrix& m, Vec3* scale, Vec3* euler, Vec3* position);
// A rotation (kind 2) whose row 2 is the unit direction.
void BasisFromDirection(Matrix* m, const Vec3& direction);

}  // namespace vyk
