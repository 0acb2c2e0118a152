/*
 * Builds small collision models and worlds for tests, and reads packed or stored data back for
 * checking. A Mesh gathers vertices, triangles and spheres; Prims describes them as input
 * primitives and Build passes those to the CollisionModel builder. Grid, Tetrahedron, Wall and
 * Floor fill such meshes, and CollisionWorld registers the last two with its manager. Stored and
 * LaidOut supply bytes for loading, the first through the real chunk writer, the second laid out
 * by hand.
 */
#include "vykScene/tests/collision/CollisionFixtures.h"

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/tests/ChunkBytes.h"
#include "vykRender/renderdata/ModelKeywords.h"

#include <gtest/gtest.h>

namespace collisiontest {

// The primitives point into this mesh's own vectors, so they are valid only while the mesh lives
// and is not changed. Triangles come first, then spheres, which fixes the primitive indices.
std::vector<vyk::CollisionInputPrim> Mesh::Prims() const
{
    std::vector<vyk::CollisionInputPrim> prims;
    for (const auto& triangle : triangles) {
        vyk::CollisionInputPrim prim;
        // A negative fourth value means that the triangle has no attribute.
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

// The caller owns the model returned.
vyk::CollisionModel* SphereModel(float radius, int32_t kind)
{
    Mesh mesh;
    mesh.AddSphere({0, 0, 0}, radius, kind);
    return mesh.Build();
}

std::vector<vyk::CollisionPrimWord> Triangles(const vyk::CollisionModel& model)
{
    std::vector<vyk::CollisionPrimWord> out;
    const uint32_t* word = model.TriangleWords();
    const uint32_t* end = word + model.TriangleBytes() / 4;
    // Unpack returns the position after the words it has read, so the loop needs no fixed triangle
    // size. The null check covers a model without triangle words.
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

Stored::Stored(const std::function<void(vyk::ChunkOutput&)>& write, vyk::ChunkOutput::Mode mode)
{
    vyk::MemChunkOutput memory(mode, 256, vyk::AllocKind::Misc);
    vyk::ResourceOutput output(&memory, &symbols);
    write(output);
    // The chunks must be closed before the bytes are copied out of the memory output.
    output.CloseAll();
    m_bytes = BytesOf(memory);
}

// Each call starts a new input at the first byte and destroys the one before, so an earlier
// reference must not be used again. The symbol table is the one the data was written with.
vyk::MemResourceInput& Stored::Input()
{
    m_input = std::make_unique<vyk::MemResourceInput>(m_bytes.data(), int32_t(m_bytes.size()));
    m_input->SetSymbolTableShared(&symbols);
    return *m_input;
}

LaidOut& LaidOut::BoolTable(std::initializer_list<int16_t> names)
{
    // Rounds up to a multiple of 4: with 5 bytes present the table starts at 8, after 3 filler
    // bytes.
    const size_t start = (m_bytes.size() + 3) / 4 * 4;
    Raw(std::string(start - m_bytes.size(), char(0xFF)));
    Raw(std::string("default\0", 8)).U32(0).U32(1).I32(2);
    for (int16_t name : names) {
        // An entry is 5 bytes, filled up to 8.
        U8(3).U8(0).I16(name).U8(1);
        while (m_bytes.size() % 4)
            m_bytes += char(0xFF);
    }
    // Writes the table's size over the zero placed after the 8-byte name. Two names give 20 + 2 x
    // 8 = 36 bytes.
    Patch(m_bytes, start + 8, uint32_t(m_bytes.size() - start));
    return *this;
}

// Makes n x n squares of side 10 in the plane z = 0, with (n + 1)^2 vertices and 2 n^2 triangles.
// The indices are int16_t, so n may be at most 180.
Mesh Grid(int16_t n)
{
    Mesh mesh;
    for (int16_t y = 0; y <= n; ++y) {
        for (int16_t x = 0; x <= n; ++x)
            mesh.vertices.push_back({float(x) * 10, float(y) * 10, 0});
    }
    for (int16_t y = 0; y < n; ++y) {
        for (int16_t x = 0; x < n; ++x) {
            // The square's corner with the lowest x and y. For n = 2 and x = y = 1 it is 4, and
            // the triangles are 4, 5, 8 and 4, 8, 7, both facing +z.
            const int16_t a = int16_t(y * (n + 1) + x);
            mesh.Triangle(a, int16_t(a + 1), int16_t(a + n + 2));
            mesh.Triangle(a, int16_t(a + n + 2), int16_t(a + n + 1));
        }
    }
    return mesh;
}

Mesh Tetrahedron(bool outward)
{
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    // Counter-clockwise seen from outside: the normals point away from the fourth vertex.
    const int16_t faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& face : faces) {
        // Swapping the last two corners reverses the winding and so turns the normal inward.
        if (outward)
            mesh.Triangle(face[0], face[1], face[2]);
        else
            mesh.Triangle(face[0], face[2], face[1]);
    }
    return mesh;
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A rectangle at x = 10 whose winding faces -x, towards the origin.
Mesh Wall()
{
    Mesh mesh;
    mesh.vertices = {{10, -20, 0}, {10, 20, 0}, {10, 20, 20}, {10, -20, 20}};
    mesh.Triangle(0, 2, 1, 0);
    mesh.Triangle(0, 3, 2, 0);
    return mesh;
}

// A square of side 40 around the origin, facing +z.
Mesh Floor()
{
    Mesh mesh;
    mesh.vertices = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
    mesh.Triangle(0, 1, 2);
    mesh.Triangle(0, 2, 3);
    return mesh;
}

void PrintTo(CollisionWorld::Placement placement, std::ostream* out)
{
    *out << (placement == CollisionWorld::kStaticGroup ? "StaticGroup" : "Broadphase");
}

// The models are built before they are added. For a static group both additions must lie between
// BeginStaticBatch and EndStaticBatch; otherwise the same two calls add them singly.
CollisionWorld::CollisionWorld(Placement placement)
{
    vyk::KeywordTable wallAttributes;
    wallAttributes.SetBool(vyk::ModelKeyword::NoDraw, true);
    vyk::Array<vyk::KeywordTable> primAttributes;
    primAttributes.Add(vyk::KeywordTable());
    primAttributes[0].SetBool(vyk::ModelKeyword::Sand, true);
    vyk::Array<vyk::CollisionBoneGroup> joint;
    joint.Add({7, 2, 0, 2});
    wallModel.reset(Wall().Build(&joint, &wallAttributes, &primAttributes));
    floorModel.reset(Floor().Build());
    const uint32_t categories = vyk::kCategoryStatic | vyk::kCategoryStaticGeometry;
    if (placement == kStaticGroup)
        Manager().BeginStaticBatch();
    Manager().Add(&wall, wallModel.get(), categories, 0, "wall", 0);
    Manager().Add(&floor, floorModel.get(), categories, 0, "floor", 0);
    if (placement == kStaticGroup)
        Manager().EndStaticBatch(this);
}

vyk::CollisionModel* CollisionWorld::Sphere(float radius, int32_t kind)
{
    // The world keeps the model, so the pointer handed out lasts as long as the world does and the
    // caller must not delete it.
    m_spheres.emplace_back(SphereModel(radius, kind));
    return m_spheres.back().get();
}

vyk::CollideableData* CollisionWorld::AddSphere(RecordingBody& body, float radius, int32_t kind, uint32_t haltWord)
{
    return Manager().Add(&body, Sphere(radius, kind), vyk::kCategoryDynamic | vyk::kCategoryStaticGeometry, 0x20,
                         "sphere", haltWord);
}

} // namespace collisiontest
