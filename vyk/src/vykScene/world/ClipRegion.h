#pragma once

#include "vykScene/world/Hull2d.h"
#include "vykSys/math/Vec4.h"

namespace vyk {

// A region of the view in unit screen coordinates (0 to 1 on each axis): either the whole view, or the
// convex hull of the points added, which may be empty. While the region is the whole view its hull is
// ignored and no points are added. Copying a region shares its hull until one of the two changes it.
class ClipRegion {
public:
    explicit ClipRegion(bool everything = true) : m_everything(everything) {}

    // The flag, with an empty hull.
    void Set(bool everything);
    void AddPoint(float x, float y);
    // Narrows this region to its overlap with the other.
    void Intersect(const ClipRegion& other);
    // Widens this region to the hull of both.
    void Merge(const ClipRegion& other);
    bool IsVisible() const { return m_everything || !m_hull.Bounds().empty; }
    // Narrows the render device's projection to the region's bounds: the whole view, or nothing.
    void ApplyProjectionWindow() const;
    // The bounds as four screen lines; nothing for the whole view or an empty region.
    void DrawOutline(const Vec4& color) const;

    bool IsEverything() const { return m_everything; }
    const Hull2d& GetHull() const { return m_hull; }

private:
    bool m_everything;
    Hull2d m_hull;
};

} // namespace vyk
