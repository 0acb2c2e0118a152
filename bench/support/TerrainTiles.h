#pragma once

// The pieces of the generated terrains that benchmarks walk and plan over: a tile's triangles, walls
// standing on it, the tile's collision model and its collideable, static geometry of the terrain kind.

#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Random.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace benchterrain {

// A value in [lo, hi) from the generator.
inline float Uniform(vyk::Random& random, float lo, float hi)
{
    return lo + (hi - lo) * float(random.Next() >> 8) / float(1 << 24);
}

// A tile's collideable: static geometry of the terrain kind, where the tile lies.
class TerrainTile final : public vyk::Collideable {
public:
    explicit TerrainTile(const vyk::Vec3& origin) { m_transform.SetTranslation(origin); }
    void GetTransform(vyk::Matrix* out, int16_t) override { *out = m_transform; }
    void GetVelocities(uint32_t, vyk::Vec3* velocity, vyk::Vec3* angularVelocity, const vyk::Matrix&, float) override
    {
        velocity->Zero();
        angularVelocity->Zero();
    }
    vyk::CollideableKind GetKind() const override { return vyk::kCollideableTerrain; }

private:
    vyk::Matrix m_transform;
};

// A tile's triangles in tile coordinates, before they become a collision model.
struct TileMesh {
    std::vector<vyk::Vec3> vertices;
    std::vector<int16_t> indices;

    int16_t Vertex(const vyk::Vec3& v)
    {
        vertices.push_back(v);
        return int16_t(vertices.size() - 1);
    }
    void Triangle(int16_t a, int16_t b, int16_t c) { indices.insert(indices.end(), {a, b, c}); }
    // A triangle turned to face away from the point inside the solid it bounds.
    void FacingAway(int16_t a, int16_t b, int16_t c, const vyk::Vec3& inside)
    {
        const vyk::Vec3 normal = (vertices[b] - vertices[a]).Cross(vertices[c] - vertices[a]);
        if (normal.Dot(vertices[a] - inside) < 0.0f)
            std::swap(b, c);
        Triangle(a, b, c);
    }

    // The triangles as a collision model, packed as the model packs them.
    std::unique_ptr<vyk::CollisionModel> BuildModel() const
    {
        std::vector<vyk::CollisionInputPrim> prims(indices.size() / 3);
        for (size_t i = 0; i < prims.size(); ++i) {
            prims[i].type = vyk::CollisionInputPrim::kTriangle;
            prims[i].data = &indices[i * 3];
        }
        return std::unique_ptr<vyk::CollisionModel>(vyk::CollisionModel::Build(
            int32_t(vertices.size()), vertices.data(), int32_t(prims.size()), prims.data(), nullptr, nullptr, nullptr));
    }
};

// A wall: a box without its bottom, from below the ground to well above a body, 10 triangles.
inline void Wall(TileMesh& mesh, const vyk::Vec3& low, const vyk::Vec3& high)
{
    int16_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = mesh.Vertex({(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z});
    const vyk::Vec3 inside = (low + high) * 0.5f;
    const int faces[5][4] = {{4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        mesh.FacingAway(v[f[0]], v[f[1]], v[f[2]], inside);
        mesh.FacingAway(v[f[0]], v[f[2]], v[f[3]], inside);
    }
}

} // namespace benchterrain
