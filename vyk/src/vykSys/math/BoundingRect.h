#pragma once

#include <cstdint>

namespace vyk {

// An axis-aligned 2D rectangle that can be empty, grown over point sets and cut by other rectangles. All
// comparisons are strict and ordered: an equal or NaN value keeps this rectangle's value.
struct BoundingRect {
    bool empty = true;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    void Set(float newMinX, float newMinY, float newMaxX, float newMaxY);
    // points holds count (x, y) pairs.
    void Extend(const float* points, int32_t count);
    // Rectangles that only touch give a rectangle of zero width, which is not empty.
    void Intersect(const BoundingRect& other);
    void Union(const BoundingRect& other);
};

}  // namespace vyk
