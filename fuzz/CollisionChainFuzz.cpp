// Reads arbitrary bytes as a cooked model's collision: a symbol list chunk, then the "collmodc" body (the
// model attribute table, a uint32 count and that many primitive attribute tables, then the chain of
// collision models). The reader must refuse every chain whose indices would point outside its data:
// whatever it answers is walked in full, every node, box corner, packed triangle and vertex, and a few
// spheres are swept against each model's triangles and spheres. Every symbol taken must be released again.
//
// The seed corpus (corpus/CollisionChainFuzz) is written by this target: run it with the environment
// variable VYK_COLLISION_CHAIN_SEEDS naming a folder, and it writes the seeds there and exits.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionGeometry.h"
#include "vykScene/collision/CollisionModel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace CollisionChainFuzz {

namespace {

// Tables and models no larger than the bytes could hold.
constexpr uint32_t kMinTableBytes = 16;
// Triangles and spheres swept against per model.
constexpr int32_t kSweepsPerModel = 3;

std::string Written(const vyk::DataBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

std::string SeedOf(const vyk::CollisionModel* chain, const vyk::KeywordTable& modelTable,
                   const vyk::Array<vyk::KeywordTable>& primTables)
{
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput body(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Misc);
    vyk::ResourceOutput out(&body, &symbols);
    modelTable.Save(out);
    out.WriteUInt32(uint32_t(primTables.Count()));
    for (const vyk::KeywordTable& table : primTables)
        table.Save(out);
    vyk::CollisionModel::WriteChain(chain, out);
    out.CloseAll();
    vyk::MemChunkOutput list(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Misc);
    symbols.Write(list);
    return Written(list.Written()) + Written(body.Written());
}

void WriteSeeds(const char* folder)
{
    vyk::KeywordTable signal;
    signal.SetBool(vyk::ModelKeyword::SignalObject, true);
    vyk::Array<vyk::KeywordTable> primTables;
    primTables.Add(signal);

    // A quantised store of 3 vertices around one sphere.
    const vyk::Vec3 lone{7, 8, 9};
    const float sphere[4] = {0, 0, 0, 2};
    vyk::CollisionInputPrim ball;
    ball.type = vyk::CollisionInputPrim::kSphere;
    ball.flags = vyk::CollisionPrimFlags::Pack(1, 0);
    ball.data = sphere;
    std::unique_ptr<vyk::CollisionModel> small(
        vyk::CollisionModel::Build(1, &lone, 1, &ball, nullptr, &signal, &primTables));
    fuzz::WriteSeed(folder, "sphere", SeedOf(small.get(), signal, primTables));

    // A grid split into leaves, on two joints, one of them with a vertex that keeps the store in floats.
    vyk::Array<vyk::Vec3> vertices;
    for (int16_t y = 0; y <= 4; ++y) {
        for (int16_t x = 0; x <= 4; ++x)
            vertices.Add({float(x) * 10, float(y) * 10, 0});
    }
    vertices.Add({50000, 0, 0});
    vyk::Array<int16_t> corners;
    vyk::Array<vyk::CollisionInputPrim> prims;
    for (int16_t y = 0; y < 4; ++y) {
        for (int16_t x = 0; x < 4; ++x) {
            const int16_t a = int16_t(y * 5 + x);
            for (int16_t v : {a, int16_t(a + 1), int16_t(a + 6), int16_t(x % 4 - 1), a, int16_t(a + 6), int16_t(a + 5), int16_t(600)})
                corners.Add(v);
        }
    }
    for (int32_t i = 0; i < corners.Count() / 4; ++i) {
        vyk::CollisionInputPrim prim;
        prim.type = vyk::CollisionInputPrim::kTriangleWithAttribute;
        prim.data = corners.At(i * 4);
        prims.Add(prim);
    }
    prims.Add(ball);
    vyk::Array<vyk::CollisionBoneGroup> groups;
    groups.Add({4, 1, 0, 20});
    groups.Add({5, 2, 20, prims.Count() - 20});
    std::unique_ptr<vyk::CollisionModel> grid(vyk::CollisionModel::Build(
        vertices.Count(), vertices.begin(), prims.Count(), prims.begin(), &groups, &signal, &primTables));
    fuzz::WriteSeed(folder, "grid", SeedOf(grid.get(), signal, primTables));
}

// Reads every value the model's pointers reach; a pointer outside its data stops the sanitizer.
float WalkNode(const vyk::CollisionModel& model, const vyk::CollisionBoxNode& node, int32_t depth)
{
    const vyk::CollisionVertexStore& store = *model.VertexStore();
    float sum = store.Vertex(node.MinIndex()).x + store.Vertex(node.MaxIndex()).y;
    if (depth > model.Nodes().Count())
        abort();
    if (!node.leaf)
        return sum + WalkNode(model, *node.left, depth + 1) + WalkNode(model, *node.right, depth + 1);
    const uint32_t* word = node.words;
    for (int32_t t = 0; t < node.triangleCount; ++t) {
        vyk::CollisionPrimWord triangle;
        word = triangle.Unpack(word);
        for (uint16_t v : triangle.vertex)
            sum += store.Vertex(v).z;
    }
    return sum;
}

// A unit sphere swept down through the middle of each of the model's first triangles and across each of
// its first spheres: the geometry takes whatever the reader let through.
void SweepModel(const vyk::CollisionModel& model)
{
    const vyk::CollisionVertexStore& store = *model.VertexStore();
    int32_t swept = 0;
    for (const vyk::CollisionBoxNode& node : model.Nodes()) {
        const uint32_t* word = node.leaf ? node.words : nullptr;
        for (int32_t t = 0; word && t < node.triangleCount && swept < kSweepsPerModel; ++t, ++swept) {
            vyk::CollisionPrimWord triangle;
            word = triangle.Unpack(word);
            const vyk::Vec3 v0 = store.Vertex(triangle.vertex[0]);
            const vyk::Vec3 v1 = store.Vertex(triangle.vertex[1]);
            const vyk::Vec3 v2 = store.Vertex(triangle.vertex[2]);
            const vyk::Vec3 normal = (v1 - v0).Cross(v2 - v0).Normalized();
            const vyk::Vec3 middle = (v0 + v1 + v2) * (1.0f / 3.0f);
            vyk::SweepHit hit;
            vyk::SweptSphereVsTriangle(middle + normal * 5.0f, normal * -10.0f, 1.0f, v0, v1, v2, normal,
                                       -normal.Dot(v0), &hit, 1.0f, triangle.edgeClass);
        }
    }
    for (int32_t i = 0; i < model.Spheres().Count() && i < kSweepsPerModel; ++i) {
        const vyk::CollisionSphere& sphere = model.Spheres()[i];
        vyk::SweepHit hit;
        vyk::SweptSphereVsSphere(sphere.centre + vyk::Vec3{10, 0, 0}, {-20, 0, 0}, 1.0f, sphere.centre, sphere.radius,
                                 &hit, 1.0f);
    }
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_COLLISION_CHAIN_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    {
        vyk::MemResourceInput in(data, int32_t(size));
        fuzz::ReadSymbolList(in);
        vyk::KeywordTable modelTable;
        modelTable.Load(in, "fuzz");
        const uint32_t tableCount = in.ReadUInt32();
        if (uint64_t(tableCount) * kMinTableBytes > in.BytesLeft())
            return 0;
        vyk::Array<vyk::KeywordTable> primTables(int32_t(tableCount), vyk::KeywordTable(), vyk::AllocKind::Misc);
        for (vyk::KeywordTable& table : primTables)
            table.Load(in, "fuzz");
        std::unique_ptr<vyk::CollisionModel> chain(vyk::CollisionModel::ReadChain(in, &modelTable, &primTables, "fuzz"));
        volatile float sink = 0;
        for (const vyk::CollisionModel* model = chain.get(); model; model = model->Next()) {
            if (model->PrimAttributes().Count() != primTables.Count() || !model->Root())
                abort();
            sink = sink + WalkNode(*model, *model->Root(), 0);
            for (const vyk::CollisionSphere& sphere : model->Spheres())
                sink = sink + sphere.radius;
            SweepModel(*model);
        }
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace CollisionChainFuzz
