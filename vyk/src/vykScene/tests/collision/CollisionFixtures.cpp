#include "vykScene/tests/collision/CollisionFixtures.h"

namespace collisiontest {

std::vector<vyk::CollisionInputPrim> Mesh::Prims() const
{
    std::vector<vyk::CollisionInputPrim> prims;
    for (const auto& triangle : triangles) {
        vyk::CollisionInputPrim prim;
        prim.type = triangle[3] < 0 ? vyk::CollisionInputPrim::kTriangle : vyk::CollisionInputPrim::kTriangleWithAttribute;
        prim.data = triangle.data();
        prims.push_back(prim);
    }
    for (const Sphere& sphere : spheres) {
        vyk::CollisionInputPrim prim;
        prim.type = vyk::CollisionInputPrim::kSphere;
        prim.flags = sphere.flags;
        prim.data = sphere.centreAndRadius.data();
        prims.push_back(prim);
    }
    return prims;
}

vyk::CollisionModel* Mesh::Build(const vyk::Array<vyk::CollisionBoneGroup>* groups,
                                 const vyk::KeywordTable* modelAttributes,
                                 const vyk::Array<vyk::KeywordTable>* primAttributes, const char* name) const
{
    const std::vector<vyk::CollisionInputPrim> prims = Prims();
    return vyk::CollisionModel::Build(int32_t(vertices.size()), vertices.data(), int32_t(prims.size()), prims.data(),
                                      groups, modelAttributes, primAttributes, name);
}

std::vector<vyk::CollisionPrimWord> Triangles(const vyk::CollisionModel& model)
{
    std::vector<vyk::CollisionPrimWord> out;
    const uint32_t* word = model.TriangleWords();
    const uint32_t* end = word + model.TriangleBytes() / 4;
    while (word && word < end) {
        vyk::CollisionPrimWord triangle;
        word = triangle.Unpack(word);
        out.push_back(triangle);
    }
    return out;
}

std::vector<int32_t> Classes(const vyk::CollisionModel& model)
{
    std::vector<int32_t> classes;
    for (const vyk::CollisionPrimWord& triangle : Triangles(model))
        classes.push_back(triangle.edgeClass);
    return classes;
}

Mesh Tetrahedron(bool outward)
{
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    // Counter-clockwise seen from outside: the normals point away from the fourth vertex.
    const int16_t faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& face : faces) {
        if (outward)
            mesh.Triangle(face[0], face[1], face[2]);
        else
            mesh.Triangle(face[0], face[2], face[1]);
    }
    return mesh;
}

} // namespace collisiontest
