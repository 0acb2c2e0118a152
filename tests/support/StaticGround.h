#pragma once

// Static ground built in code for what walks over it: floors cut into squares, and closed boxes (steps,
// walls, roofs), each piece a terrain collideable of its own in a collision manager the test made.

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

namespace staticground {

// A collideable of the given kind standing still at the origin: terrain is ground, a creature never.
class StillBody final : public vyk::Collideable {
public:
    explicit StillBody(vyk::CollideableKind kind) : m_kind(kind) {}
    vyk::CollideableKind GetKind() const override { return m_kind; }
    void GetTransform(vyk::Matrix* out, int16_t) override { *out = vyk::Matrix(); }
    void GetVelocities(uint32_t, vyk::Vec3* velocity, vyk::Vec3* angular, const vyk::Matrix&, float) override
    {
        velocity->Zero();
        angular->Zero();
    }

private:
    vyk::CollideableKind m_kind;
};

// Triangles over vertices, wound counter-clockwise seen from the side they face.
struct Mesh {
    std::vector<vyk::Vec3> vertices;
    std::vector<std::array<int16_t, 4>> triangles;

    // Two triangles a, b, c and a, c, d.
    void Quad(const vyk::Vec3& a, const vyk::Vec3& b, const vyk::Vec3& c, const vyk::Vec3& d)
    {
        const auto base = int16_t(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        triangles.push_back({base, int16_t(base + 1), int16_t(base + 2), -1});
        triangles.push_back({base, int16_t(base + 2), int16_t(base + 3), -1});
    }
};

// A level floor over [x0, x1] x [y0, y1] at height z; cut into squares of the side, when one is given, so
// that walks over it cross faces that share edges.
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
inline Mesh Box(const vyk::Vec3& low, const vyk::Vec3& high)
{
    const vyk::Vec3 v[8] = {{low.x, low.y, low.z},    {high.x, low.y, low.z},  {high.x, high.y, low.z},
                            {low.x, high.y, low.z},   {low.x, low.y, high.z},  {high.x, low.y, high.z},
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

// The pieces added to a collision manager, all static and of the geometry category, taken out of it again
// when the set ends. The manager must outlive the set.
class Pieces {
public:
    explicit Pieces(vyk::CollisionManager& manager) : m_manager(manager) {}
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;
    ~Pieces()
    {
        for (const auto& body : m_bodies)
            m_manager.Remove(body.get());
    }

    // Adds the mesh as one collideable of the kind; its triangles are each other's neighbours. Extra
    // categories make it an obstacle of those masks too (a barrier, what movers plan around).
    Pieces& Add(const Mesh& mesh, vyk::CollideableKind kind = vyk::kCollideableTerrain, uint32_t extraCategories = 0)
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
        m_manager.Add(m_bodies.back().get(), m_models.back().get(),
                      vyk::kCategoryStatic | vyk::kCategoryStaticGeometry | extraCategories, 0, "piece", 0);
        return *this;
    }

private:
    vyk::CollisionManager& m_manager;
    std::vector<std::unique_ptr<vyk::CollisionModel>> m_models;
    std::vector<std::unique_ptr<StillBody>> m_bodies;
};

} // namespace staticground
