/*
 * Answers by the whole-view flag first and leaves the point work to the hull, whose bounds stand
 * in for the region's exact shape when it reaches the render device.
 */
#include "vykScene/world/ClipRegion.h"

#include "vykRender/device/RenderDevice.h"

namespace vyk {

void ClipRegion::Set(bool everything)
{
    m_everything = everything;
    m_hull.Clear();
}

void ClipRegion::AddPoint(float x, float y)
{
    if (m_everything)
        return;
    const Vec2 point{x, y};
    m_hull.AddPoints(&point, 1);
}

void ClipRegion::Intersect(const ClipRegion& other)
{
    // The whole view carries an empty hull, so overlapping with that hull would wrongly empty this
    // region.
    if (other.m_everything)
        return;
    if (m_everything) {
        *this = other;
        return;
    }
    m_hull.Intersect(other.m_hull);
}

void ClipRegion::Merge(const ClipRegion& other)
{
    if (m_everything)
        return;
    if (other.m_everything) {
        // Dropping the points too keeps the hull empty while the flag is set.
        Set(true);
        return;
    }
    // The other's points as they stand: its raw points, or its hull when that is made.
    const Array<Vec2>& points = other.m_hull.Points();
    // Raw points will do, since they span the same hull; none is computed here.
    m_hull.AddPoints(points.begin(), points.Count());
}

void ClipRegion::ApplyProjectionWindow() const
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device)
        return;
    const Bounds2d& bounds = m_hull.Bounds();
    // The flag comes before the bounds, because a whole view has empty bounds and would otherwise
    // close the window.
    if (m_everything)
        device->SetProjectionWindow(0.0f, 1.0f, 0.0f, 1.0f);
    else if (bounds.empty)
        device->SetProjectionWindow(0.0f, 0.0f, 0.0f, 0.0f);
    else
        device->SetProjectionWindow(bounds.minX, bounds.maxX, bounds.minY, bounds.maxY);
}

void ClipRegion::DrawOutline(const Vec4& color) const
{
    RenderDevice* device = RenderDevice::Instance();
    const Bounds2d& bounds = m_hull.Bounds();
    if (!device || m_everything || bounds.empty)
        return;
    // Screen lines run from -1 to 1 where the region runs from 0 to 1.
    const float x0 = bounds.minX * 2.0f - 1.0f;
    const float x1 = bounds.maxX * 2.0f - 1.0f;
    const float y0 = bounds.minY * 2.0f - 1.0f;
    const float y1 = bounds.maxY * 2.0f - 1.0f;
    // The corners run round the rectangle, so the modulo closes it with a line from corner 3 back
    // to corner 0.
    const Vec3 corners[4] = {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}};
    for (int32_t i = 0; i < 4; ++i)
        device->DrawScreenLine(corners[i], corners[(i + 1) % 4], color);
}

} // namespace vyk
