#pragma once

// What the collision model tests share: meshes built in code and handed to the builder, and the packed
// triangles of a built model read back.

#include "vykFile/tables/KeywordTable.h"
#include "vykScene/collision/CollisionModel.h"

#include <array>
#include <memory>
#include <vector>

namespace collisiontest {

using vyk::Vec3;

// Input primitives over vertices: triangles with an attribute (-1 for a plain triangle) and spheres.
struct Mesh {
    struct Sphere {
        std::array<float, 4> centreAndRadius;
        int32_t flags;
    };

    std::vector<Vec3> vertices;
    // Three vertex indices and the attribute index.
    std::vector<std::array<int16_t, 4>> triangles;
    std::vector<Sphere> spheres;

    void Triangle(int16_t a, int16_t b, int16_t c, int16_t attribute = -1) { triangles.push_back({a, b, c, attribute}); }
    void AddSphere(const Vec3& centre, float radius, int32_t kind, int32_t attribute = 0)
    {
        spheres.push_back({{centre.x, centre.y, centre.z, radius}, vyk::CollisionPrimFlags::Pack(kind, attribute)});
    }
    // The primitives in order: triangles, then spheres.
    std::vector<vyk::CollisionInputPrim> Prims() const;
    vyk::CollisionModel* Build(const vyk::Array<vyk::CollisionBoneGroup>* groups = nullptr,
                               const vyk::KeywordTable* modelAttributes = nullptr,
                               const vyk::Array<vyk::KeywordTable>* primAttributes = nullptr,
                               const char* name = nullptr) const;
};

// Every packed triangle of the model, in word order.
std::vector<vyk::CollisionPrimWord> Triangles(const vyk::CollisionModel& model);
// The edge classes of the model's triangles, in word order.
std::vector<int32_t> Classes(const vyk::CollisionModel& model);

// A closed tetrahedron whose faces wind counter-clockwise seen from outside (or from inside).
Mesh Tetrahedron(bool outward);

} // namespace collisiontest
