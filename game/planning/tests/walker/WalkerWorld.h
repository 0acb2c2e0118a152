#pragma once

// Static worlds built in code for the walker and what walks over the ground: floors, ramps, boxes
// (steps, walls, roofs) and a creature's body, each a collideable of its own in a fresh collision manager.

#include "game/planning/path/RoutePoint.h"
#include "tests/support/ScopedService.h"
#include "tests/support/StaticGround.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionManager.h"

#include <cstdint>
#include <initializer_list>

namespace walkertest {

using staticground::Box;
using staticground::Floor;
using staticground::Mesh;
using staticground::Ramp;
using vyk::Vec3;

// The mask the walker stands on and the category every piece carries.
constexpr uint32_t kGroundMask = vyk::kCategoryStaticGeometryProbe;
constexpr uint32_t kClearanceMask = vyk::kCategoryStaticGeometry;

// A collision manager of its own and the pieces added to it, all static, all of the geometry category.
class StaticWorld {
public:
    // Adds the mesh as one collideable of the kind; its triangles are each other's neighbours.
    StaticWorld& Add(const Mesh& mesh, vyk::CollideableKind kind = vyk::kCollideableTerrain,
                     uint32_t extraCategories = 0)
    {
        m_pieces.Add(mesh, kind, extraCategories);
        return *this;
    }

    vyk::CollisionManager& Manager() { return *m_manager; }

private:
    // Made first and gone last: the pieces leave the manager before it goes.
    SymbolScope m_symbols;
    vyktest::ScopedService<vyk::CollisionManager> m_manager;
    staticground::Pieces m_pieces{*m_manager};
};

// A floor of 2000 by 2000 units round the origin at height 0, cut into squares of 100.
inline void OpenFloor(StaticWorld& world)
{
    world.Add(Floor(-1000, -1000, 1000, 1000, 0, 100));
}

// One point of a route written out in a test.
struct WrittenPoint {
    Vec3 position;
    uint8_t kind = RoutePoint::kPlain;
    uint8_t flags = 0;
};

inline RoutePoints MakePoints(std::initializer_list<WrittenPoint> written)
{
    RoutePoints points{vyk::AllocKind::PlannerEci};
    for (const WrittenPoint& each : written) {
        RoutePoint point;
        point.position = each.position;
        point.kind = each.kind;
        point.pointFlags = each.flags;
        points.Add(point);
    }
    return points;
}

} // namespace walkertest
