/*
 * Breaks debug shapes into straight lines and strips for the render device. Straight edges go
 * through Line and curves through Arc; these two look up the device and return when there is none,
 * so the other shapes need no check. Both also add the lift, so a caller whose points are already
 * lifted, or meant to stay flat, must ask for unlifted.
 */
#include "vykRender/debug/DebugDraw.h"

#include "vykRender/device/RenderDevice.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"

namespace vyk::DebugDraw {

namespace {

// The point at distance along the heading from origin.
Vec3 AlongHeading(const Vec3& origin, float distance, float heading)
{
    Vec3 v{distance, 0.0f, 0.0f};
    v.RotateZ(heading);
    return origin + v;
}

// The arc's segment count, 1 to kMaxArcSegments. Taken in floats before the cut to a whole number, so
// that a negative, huge or NaN radius still gives a count in range.
int ArcSegments(float sweep, float radius)
{
    // A whole turn at radius 100 gives 1 * (10 + 12) + 1 = 23 segments; a quarter turn gives 6.5,
    // cut to 6.
    const float count = sweep / kTwoPi * (radius * 0.1f + 12.0f) + 1.0f;
    // Written as a negation because NaN fails every comparison: this way it ends up as 1 and never
    // reaches the cast.
    if (!(count >= 1.0f))
        return 1;
    if (count >= static_cast<float>(kMaxArcSegments))
        return kMaxArcSegments;
    return static_cast<int>(count);
}

} // namespace

void Line(const Vec3& a, const Vec3& b, const Vec4& color, bool unlifted)
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device)
        return;
    if (unlifted) {
        device->DrawLine(a, b, color);
        return;
    }
    const Vec3 lift{0.0f, 0.0f, kLift.z};
    device->DrawLine(a + lift, b + lift, color);
}

void Ray(const Vec3& origin, float nearDistance, float farDistance, float heading, const Vec4& color)
{
    Line(AlongHeading(origin, nearDistance, heading), AlongHeading(origin, farDistance, heading), color);
}

void Arc(const Vec3& centre, float radius, float startHeading, float endHeading, const Vec4& color,
         const Vec3* orientation, bool unlifted)
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device)
        return;
    Matrix orient;
    if (orientation)
        orient.SetEuler(*orientation);
    WrapAngleTwoPi(&startHeading);
    WrapAngleTwoPi(&endHeading);
    // Keeps the sweep from being negative when the arc crosses heading 0: from 3pi/2 to pi/2 the
    // end becomes 5pi/2, a sweep of pi.
    if (startHeading > endHeading)
        endHeading += kTwoPi;
    const int segments = ArcSegments(endHeading - startHeading, radius);
    const float step = (endHeading - startHeading) / static_cast<float>(segments);
    const Vec3 offset = unlifted ? Vec3{} : kLift;

    // One point more than there are segments; ArcSegments' upper limit is what keeps the loop
    // inside this array.
    Vec3 points[kMaxArcSegments + 1];
    Vec3 spoke{radius, 0.0f, 0.0f};
    spoke.RotateZ(startHeading);
    for (int i = 0; i <= segments; ++i) {
        if (i > 0)
            spoke.RotateZ(step);
        // The orientation turns the spoke before the centre is added, so the arc tilts about its
        // own centre; the lift comes last and stays along world z.
        orient.Transform(&points[i], spoke);
        points[i] += centre;
        points[i] += offset;
    }
    device->DrawLineStrip(points, segments + 1, color);
}

void Circle(const Vec3& centre, float radius, const Vec4& color, const Vec3* orientation)
{
    // The shortfall keeps the end heading short of Arc's wrap, which could bring it back onto the
    // start and leave no sweep.
    Arc(centre, radius, 0.0f, kTwoPi - 0.0001f, color, orientation, false);
}

void Box(const vyk::Box& box, const Vec4& color)
{
    const Vec3& lo = box.min;
    const Vec3& hi = box.max;
    // The corners of one rectangle in order round it, at either height.
    const float xs[4] = {lo.x, hi.x, hi.x, lo.x};
    const float ys[4] = {lo.y, lo.y, hi.y, hi.y};
    for (float z : {lo.z, hi.z}) {
        for (int i = 0; i < 4; ++i) {
            // Corner 3 joins back to corner 0, closing the rectangle.
            const int next = (i + 1) % 4;
            Line({xs[i], ys[i], z}, {xs[next], ys[next], z}, color, true);
        }
    }
    for (int i = 0; i < 4; ++i)
        Line({xs[i], ys[i], lo.z}, {xs[i], ys[i], hi.z}, color, true);
}

void Cone(const Vec3& apex, float heading, float range, float halfAngle, const Vec4& color)
{
    Line(apex, AlongHeading(apex, range, heading - halfAngle), color);
    Line(apex, AlongHeading(apex, range, heading + halfAngle), color);
    // The headings may be negative here, since Arc wraps them: heading 0.2 with halfAngle 0.5 runs
    // from about 5.98 to 6.98.
    Arc(apex, range, heading - halfAngle, heading + halfAngle, color);
}

void Marker(const Vec3& point, float size, const Vec4& color, float heading, bool flat)
{
    Vec3 along{size, 0.0f, 0.0f};
    Vec3 across{0.0f, size, 0.0f};
    along.RotateZ(heading);
    across.RotateZ(heading);
    const Vec3 offset = flat ? Vec3{} : kLift;
    // The offset already holds the lift, so Line is told not to add it again; otherwise the cross
    // would sit 6 units up instead of 3.
    for (const Vec3& arm : {along, across})
        Line(point - arm + offset, point + arm + offset, color, true);
}

void RingSector(const Vec3& centre, float innerRadius, float outerRadius, float startHeading, float endHeading,
                const Vec4& color)
{
    Arc(centre, innerRadius, startHeading, endHeading, color);
    Arc(centre, outerRadius, startHeading, endHeading, color);
    Ray(centre, innerRadius, outerRadius, startHeading, color);
    Ray(centre, innerRadius, outerRadius, endHeading, color);
}

} // namespace vyk::DebugDraw
