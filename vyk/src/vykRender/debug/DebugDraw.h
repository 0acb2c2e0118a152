#pragma once

#include "vykSys/math/Vec3.h"

namespace vyk {

struct Box;
struct Vec4;

// Debug overlays of behaviours and world objects (zones, view cones, paths, probes, targets): shapes
// turned into line segments and handed to the render device's DrawLine and DrawLineStrip. Nothing is
// drawn while there is no device. Lines are lifted by kLift unless the caller asks for them unlifted, so
// that shapes at foot level stay visible. Headings are radians about z from the x axis.
namespace DebugDraw {

inline constexpr Vec3 kLift{0.0f, 0.0f, 3.0f};
// More segments than this are never spent on one arc.
inline constexpr int kMaxArcSegments = 100;

// A to B; unless unlifted, both points are raised by the lift.
void Line(const Vec3& a, const Vec3& b, const Vec4& color, bool unlifted = false);
// The stretch from near to far along the heading from origin, lifted.
void Ray(const Vec3& origin, float nearDistance, float farDistance, float heading, const Vec4& color);
// One strip along the circle of the radius about centre from the start heading to the end heading, both
// taken into 0..2pi and the end a turn further when it then lies before the start; turned by the
// orientation's Euler angles when they are given. About one segment per turn for every 10 units of
// radius, twelve more, and at most kMaxArcSegments.
void Arc(const Vec3& centre, float radius, float startHeading, float endHeading, const Vec4& color,
         const Vec3* orientation = nullptr, bool unlifted = false);
// A whole turn less 0.0001, lifted.
void Circle(const Vec3& centre, float radius, const Vec4& color, const Vec3* orientation = nullptr);
// The twelve edges of the axis-aligned box, unlifted.
void Box(const vyk::Box& box, const Vec4& color);
// A view cone seen from above: the two edges from the apex at heading -/+ halfAngle, range long, and
// the arc joining their ends; lifted.
void Cone(const Vec3& apex, float heading, float range, float halfAngle, const Vec4& color);
// A cross through the point, size each way along the heading and across it; flat markers are unlifted.
void Marker(const Vec3& point, float size, const Vec4& color, float heading, bool flat);
// The part of a ring between two headings: both arcs and the two radial edges, lifted.
void RingSector(const Vec3& centre, float innerRadius, float outerRadius, float startHeading, float endHeading,
                const Vec4& color);

} // namespace DebugDraw

} // namespace vyk
