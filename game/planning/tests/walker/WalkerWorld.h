#pragma once

// Static worlds built in code for the walker and what walks over the ground: floors, ramps, boxes
// (steps, walls, roofs) and a creature's body, each a collideable of its own in a fresh collision manager.

#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace walkertest {

using vyk::Vec3;

// The mask the walker stands on and the category every piece carries.
constexpr uint32_t kGroundMask = vyk::kCategoryStaticGeometryProbe;
constexpr uint32_t kClearanceMask = vyk::kCategoryStaticGeometry;

// A collideable of the given kind standing still at the origin: terrain is ground, a creature never.
class StillBody final : public vyk::Collideable {
public:
    explicit StillBody(vyk::CollideableKind kind) : m_kind(kind) {}
    vyk::CollideableKind GetKind() const override { return m_kind; }
    void GetTransform(vyk::Matrix* out, int16_t) override { *out = vyk::Matrix(); }
    void GetVelocities(uint32_t, Vec3* velocity, Vec3* angular, const vyk::Matrix&, float) override
    {
        velocity->Zero();
        angular->Zero();
    }

private:
    vyk::CollideableKind m_kind;
};

// Triangles over vertices, wound counter-clockwise seen from the side they face.
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::array<int16_t, 4>> triangles;

    // Two triangles a, b, c and a, c, d.
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
    {
        const auto base = int16_t(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        triangles.push_back({base, int16_t(base + 1), int16_t(base + 2), -1});
        triangles.push_back({base, int16_t(base + 2), int16_t(base + 3), -1});
    }
};

// A level floor over [x0, x1] x [y0, y1] at height z, cut into squares of the side so that walks over it
// cross faces that share edges.
inline Mesh Floor(float x0, float y0, float x1, float y1, float z, float side = 0.0f)
{
    Mesh mesh;
    if (side <= 0.0f) {
        mesh.Quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z});
        return mesh;
    }
    for (float x = x0; x < x1; x += side)
        for (float y = y0; y < y1; y += side)
            mesh.Quad({x, y, z}, {x + side, y, z}, {x + side, y + side, z}, {x, y + side, z});
    return mesh;
}

// A surface rising along +x at the angle in degrees (falling for a negative angle) from height z at x0 to
// x1, over [y0, y1].
inline Mesh Ramp(float x0, float x1, float y0, float y1, float z, float degrees)
{
    const float top = z + (x1 - x0) * std::tan(degrees * 0.017453292f);
    Mesh mesh;
    mesh.Quad({x0, y0, z}, {x1, y0, top}, {x1, y1, top}, {x0, y1, z});
    return mesh;
}

// A closed box with its faces outward: a step, a raised floor, a wall or a roof.
inline Mesh Box(const Vec3& low, const Vec3& high)
{
    const Vec3 v[8] = {{low.x, low.y, low.z},  {high.x, low.y, low.z},  {high.x, high.y, low.z},
                       {low.x, high.y, low.z}, {low.x, low.y, high.z},  {high.x, low.y, high.z},
                       {high.x, high.y, high.z}, {low.x, high.y, high.z}};
    Mesh mesh;
    mesh.Quad(v[4], v[5], v[6], v[7]);
    mesh.Quad(v[0], v[3], v[2], v[1]);
    mesh.Quad(v[0], v[1], v[5], v[4]);
    mesh.Quad(v[1], v[2], v[6], v[5]);
    mesh.Quad(v[2], v[3], v[7], v[6]);
    mesh.Quad(v[3], v[0], v[4], v[7]);
    return mesh;
}

// A collision manager and the pieces added to it, all static, all of the geometry category.
class StaticWorld {
public:
    StaticWorld() = default;
    StaticWorld(const StaticWorld&) = delete;
    StaticWorld& operator=(const StaticWorld&) = delete;

    // Adds the mesh as one collideable of the kind; its triangles are each other's neighbours.
    StaticWorld& Add(const Mesh& mesh, vyk::CollideableKind kind = vyk::kCollideableTerrain)
    {
        std::vector<vyk::CollisionInputPrim> prims;
        for (const auto& triangle : mesh.triangles) {
            vyk::CollisionInputPrim prim;
            prim.type = vyk::CollisionInputPrim::kTriangle;
            prim.data = triangle.data();
            prims.push_back(prim);
        }
        m_models.emplace_back(vyk::CollisionModel::Build(int32_t(mesh.vertices.size()), mesh.vertices.data(),
                                                         int32_t(prims.size()), prims.data(), nullptr, nullptr,
                                                         nullptr));
        m_bodies.push_back(std::make_unique<StillBody>(kind));
        m_manager->Add(m_bodies.back().get(), m_models.back().get(),
                       vyk::kCategoryStatic | vyk::kCategoryStaticGeometry, 0, "piece", 0);
        return *this;
    }

    vyk::CollisionManager& Manager() { return *m_manager; }

private:
    // Made first and gone last: the manager goes before the models and bodies it points to.
    SymbolScope m_symbols;
    std::vector<std::unique_ptr<vyk::CollisionModel>> m_models;
    std::vector<std::unique_ptr<StillBody>> m_bodies;
    vyktest::ScopedService<vyk::CollisionManager> m_manager;
};

} // namespace walkertest
