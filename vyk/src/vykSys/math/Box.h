#pragma once

#include "vykSys/math/Vec3.h"

namespace vyk {

// An axis-aligned box, borders included. It has no empty state; that is BoundingBox.
struct Box {
    Vec3 min;
    Vec3 max;

    bool ContainsPoint(const Vec3& p) const
    {
        return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
    }
    // Touching boxes overlap.
    bool Overlaps(const Box& b) const
    {
        return min.x <= b.max.x && max.x >= b.min.x && min.y <= b.max.y && max.y >= b.min.y &&
               min.z <= b.max.z && max.z >= b.min.z;
    }
};

// An axis-aligned box that can hold nothing; its corners mean something only when it is not empty.
// Unlike Box, two bounding boxes that only touch do not overlap.
struct BoundingBox {
    bool empty = true;
    Vec3 min;
    Vec3 max;

    void Clear() { empty = true; }
    void Extend(const Box& box)
    {
        if (empty) {
            min = box.min;
            max = box.max;
            empty = false;
            return;
        }
        min.Set(Less(min.x, box.min.x), Less(min.y, box.min.y), Less(min.z, box.min.z));
        max.Set(Greater(max.x, box.max.x), Greater(max.y, box.max.y), Greater(max.z, box.max.z));
    }
    // Moves every face outward by d.
    void Grow(float d)
    {
        if (empty)
            return;
        min -= Vec3{d, d, d};
        max += Vec3{d, d, d};
    }
    bool Contains(const Vec3& p) const { return !empty && Box{min, max}.ContainsPoint(p); }
    bool OverlapsBox(const Box& b) const { return !empty && StrictOverlap(min, max, b.min, b.max); }
    bool Overlaps(const BoundingBox& b) const { return !empty && !b.empty && StrictOverlap(min, max, b.min, b.max); }
    // Both boxes grown by kMargin first, so boxes that touch or nearly touch overlap.
    bool OverlapsWithMargin(const BoundingBox& b) const
    {
        if (empty || b.empty)
            return false;
        return b.min.x - kMargin < max.x + kMargin && min.x - kMargin < b.max.x + kMargin &&
               b.min.y - kMargin < max.y + kMargin && min.y - kMargin < b.max.y + kMargin &&
               b.min.z - kMargin < max.z + kMargin && min.z - kMargin < b.max.z + kMargin;
    }

    static constexpr float kMargin = 0.01f;

private:
    static float Less(float a, float b) { return b < a ? b : a; }
    static float Greater(float a, float b) { return b > a ? b : a; }
    static bool StrictOverlap(const Vec3& minA, const Vec3& maxA, const Vec3& minB, const Vec3& maxB)
    {
        return maxA.x > minB.x && maxB.x > minA.x && maxA.y > minB.y && maxB.y > minA.y && maxA.z > minB.z &&
               maxB.z > minA.z;
    }
};

// The world's cells and groups call their bounds an optional box: a box that may hold nothing yet.
using OptionalBox = BoundingBox;

}  // namespace vyk
