/*
 * Compares the tags of two route points and measures a route's length, which is zero for an empty
 * or single-point list.
 */
#include "game/planning/path/RoutePoint.h"

#include <cstring>

bool RoutePoint::SameTag(const RoutePoint& a, const RoutePoint& b)
{
    return a.kind == b.kind && std::strcmp(a.name.CText(), b.name.CText()) == 0;
}

float PolylineLength(const RoutePoints& points)
{
    float length = 0.0f;
    for (int32_t i = 1; i < points.Count(); ++i)
        length += (points[i].position - points[i - 1].position).Length();
    return length;
}
