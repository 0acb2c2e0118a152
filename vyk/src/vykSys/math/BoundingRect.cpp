/*
 * Grows, cuts and merges rectangles in place, one edge at a time, with helpers that overwrite a
 * bound only when the candidate passes it. The empty flag is settled before edges are compared,
 * since an empty rectangle's edges carry no meaning.
 */
#include "vykSys/math/BoundingRect.h"

namespace vyk {

namespace {

void TakeIfLess(float* value, float candidate)
{
    if (candidate < *value)
        *value = candidate;
}

void TakeIfGreater(float* value, float candidate)
{
    if (*value < candidate)
        *value = candidate;
}

}  // namespace

void BoundingRect::Set(float newMinX, float newMinY, float newMaxX, float newMaxY)
{
    empty = false;
    minX = newMinX;
    minY = newMinY;
    maxX = newMaxX;
    maxY = newMaxY;
}

void BoundingRect::Extend(const float* points, int32_t count)
{
    if (count <= 0)
        return;
    // An empty rectangle may still hold zeros or crossed edges, so the first point replaces all
    // four before the loop compares against them.
    if (empty)
        Set(points[0], points[1], points[0], points[1]);
    for (int32_t i = 0; i < count; ++i) {
        float x = points[2 * i], y = points[2 * i + 1];
        TakeIfLess(&minX, x);
        TakeIfGreater(&maxX, x);
        TakeIfLess(&minY, y);
        TakeIfGreater(&maxY, y);
    }
}

void BoundingRect::Intersect(const BoundingRect& other)
{
    if (other.empty) {
        empty = true;
        return;
    }
    if (empty)
        return;
    TakeIfGreater(&minX, other.minX);
    TakeIfGreater(&minY, other.minY);
    TakeIfLess(&maxX, other.maxX);
    TakeIfLess(&maxY, other.maxY);
    // Cutting 0..2 with 3..5 leaves minX 3 above maxX 2: crossed edges mean nothing is shared.
    if (minX > maxX || maxY < minY)
        empty = true;
}

void BoundingRect::Union(const BoundingRect& other)
{
    if (other.empty)
        return;
    if (empty) {
        *this = other;
        return;
    }
    TakeIfLess(&minX, other.minX);
    TakeIfLess(&minY, other.minY);
    TakeIfGreater(&maxX, other.maxX);
    TakeIfGreater(&maxY, other.maxY);
}

}  // namespace vyk
