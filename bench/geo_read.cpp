// Reading a lightmap geometry cache: a generated ".geo" file of 20 MB, 200 cell group records of 2,400
// vertices each, written once and read again and again by the geometry database as the import reads it;
// beside it, memcpy of the same bytes. And the rebuild that writes such a cache: the lightmap geometry of a grid of
// textured quads, built from scratch.

#include "vykFile/chunk/DataBuffer.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/model/LightMapGeomBuilder.h"
#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Slot = vyk::RenderModelElementIndex;

// Times the geometry database reading a cache held in memory, a plain memcpy of the same bytes,
// and the builder working on a grid of quads. The first call of Generated() makes the records,
// writes them through LightMapGeomManager behind a 12-byte header and keeps the result in two
// equal buffers. That call also creates the symbol table and the geometry manager, so each
// benchmark goes through it before its loop. Reading and rebuilding share the one manager, and
// each clears it at the end of an iteration.
constexpr int32_t kRecords = 200;
constexpr int32_t kVertices = 2400;
// Three corners a triangle make 3 * 800 = 2400 indices, equal to kVertices, so the index loop in
// MakeRecord names each vertex once. Raising this alone would index past the vertices.
constexpr int32_t kTriangles = 800;

// A record of kVertices vertices and one prim group of kTriangles triangles.
vyk::LightMapGeomRecord* MakeRecord(int32_t index)
{
    auto* record = new (vyk::AllocKind::RModel) vyk::LightMapGeomRecord;
    record->index = index;
    // The top bit keeps the checksum from being zero and the index makes it differ between
    // records: record 5 gets 0x80000005.
    record->checksum = 0x80000000u | uint32_t(index);
    record->name = vyk::Symbol::FromText("terrain");
    record->positions = new vyk::RME_Vectors;
    record->normals = new vyk::RME_Vectors;
    record->vertexIndices = new vyk::RME_uint16s;
    record->texCoords = new vyk::RME_texcoords;
    record->lightmapCoords = new vyk::RME_texcoords;
    for (int32_t i = 0; i < kVertices; ++i) {
        record->positions->records.Add({float(i), float(index), 1.0f});
        record->normals->records.Add({0.0f, 1.0f, 0.0f});
        record->vertexIndices->records.Add(uint16_t(i));
        // The integer division makes rows of 100 vertices: vertex 2399 gets 99 / 100 and 23 / 100,
        // so (0.99, 0.23).
        record->texCoords->records.Add({float(i % 100) / 100.0f, float(i / 100) / 100.0f});
        record->lightmapCoords->records.Add({0.5f, 0.5f});
    }
    record->primGroups = new vyk::RME_primgroups;
    vyk::PrimGroup group;
    group.NTris = kTriangles;
    for (int32_t i = 0; i < 3 * kTriangles; ++i)
        group.indices.Add(uint16_t(i));
    group.rebuildData.lightmapWidth = 64;
    group.rebuildData.lightmapHeight = 64;
    record->primGroups->records.Add(group);
    return record;
}

struct Cache {
    Cache()
    {
        // Has to come before the loop below, where MakeRecord asks for a symbol.
        vyk::SymbolManager::Create();
        vyk::LightMapGeomManager::Create();
        vyk::Array<uint8_t> written(vyk::AllocKind::RModel);
        uint32_t tag = vyk::LightMapGeomManager::kFileTag;
        int32_t counts[2] = {0, kRecords};
        // The tag and the two counts go in as raw bytes in the machine's own order, 4 + 8 = 12
        // bytes ahead of the records. The second count has to match the number of records the loop
        // writes.
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&tag), reinterpret_cast<uint8_t*>(&tag) + 4);
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(counts), reinterpret_cast<uint8_t*>(counts) + 8);
        for (int32_t i = 0; i < kRecords; ++i) {
            vyk::LightMapGeomRecord* record = MakeRecord(i);
            vyk::LightMapGeomManager::WriteRecord(*record, written);
            delete record;
        }
        bytes.insert(bytes.end(), written.begin(), written.end());
        shared = vyk::DataBuffer(uint32_t(bytes.size()), vyk::AllocKind::RModel);
        std::memcpy(shared.Reserve(uint32_t(bytes.size())), bytes.data(), bytes.size());
    }

    std::vector<uint8_t> bytes;
    // The same bytes, for inputs that read them in place.
    vyk::DataBuffer shared;
};

Cache& Generated()
{
    // Built by the first caller and reused by the later ones, so generating the records stays out
    // of the timed loops.
    static Cache cache;
    return cache;
}

void ReadGeoCache(benchmark::State& state)
{
    Cache& cache = Generated();
    vyk::LightMapGeomManager& geometry = *vyk::LightMapGeomManager::Instance();
    for (auto _ : state) {
        // A new input each time, so that every iteration reads from the first byte again.
        vyk::MemResourceInput input(cache.shared);
        // Both calls advance the same input, so the order matters. A failed or short read ends the
        // program instead of passing for a fast one.
        if (geometry.ReadDatabase(input, true) < 0 || !geometry.ReadCellGroupRecords(input) ||
            geometry.CellGroupRecordCount() != kRecords)
            abort();
        // Inside the timed loop, so the figure covers dropping the records as well as reading
        // them.
        geometry.Clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cache.bytes.size()));
    state.counters["MB"] = double(cache.bytes.size()) / (1024 * 1024);
}

void MemcpySameBytes(benchmark::State& state)
{
    Cache& cache = Generated();
    std::vector<uint8_t> target(cache.bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), cache.bytes.data(), cache.bytes.size());
        // Marks the copy as used; without this and the clobber the compiler could drop the memcpy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cache.bytes.size()));
}

// A texture that only has a size.
class SizedPixmap : public vyk::Pixmap {
public:
    bool UsesAlpha() const override { return false; }
    bool IsTranslucent() const override { return false; }
    int32_t GetWidth() const override { return 256; }
    int32_t GetHeight() const override { return 256; }
    int32_t GetMemorySize() const override { return 256 * 256 * 4; }
    int32_t GetBitsPerPixel() const override { return 32; }
};

// A grid of side x side quads, each with the whole texture, so that every quad is a sub-group of its own.
vyk::RefCountPtr<vyk::RenderModelData> Grid(int32_t side)
{
    vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    auto* positions = new vyk::RME_Vectors;
    auto* texCoords = new vyk::RME_texcoords;
    for (int32_t y = 0; y <= side; ++y) {
        for (int32_t x = 0; x <= side; ++x) {
            positions->records.Add({float(x), 0.0f, float(y)});
            // The lowest bit alternates 0 and 1, so each quad spans the texture from edge to edge:
            // u runs 0 to 1 across the first quad and back from 1 to 0 across the second.
            texCoords->records.Add({float(x & 1), float(y & 1)});
        }
    }
    auto* groups = new vyk::RME_primgroups;
    vyk::PrimGroup group;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            // A row holds side + 1 vertices. With side 8, the quad at x 2, y 1 has a = 11, b = 12,
            // c = 20 and d = 21, giving triangles 11, 12, 20 and 12, 21, 20 with the same winding.
            const uint16_t a = uint16_t(y * (side + 1) + x);
            const uint16_t b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + side + 1);
            const uint16_t d = uint16_t(c + 1);
            for (uint16_t vertex : {a, b, c, b, d, c})
                group.indices.Add(vertex);
        }
    }
    // The cast holds up to side 181, where the count is 65522; at 182 it would wrap.
    group.NTris = uint16_t(2 * side * side);
    groups->records.Add(group);
    auto* materials = new vyk::RME_pixmaps;
    vyk::PixmapEntry entry;
    entry.frames.Add(vyk::RefCountPtr<vyk::Pixmap>(new SizedPixmap));
    materials->records.Add(entry);
    data->SetElementMarked(Slot::position, positions);
    data->SetElementMarked(Slot::uvs0, texCoords);
    data->SetElementMarked(Slot::prims, groups);
    data->SetElementMarked(Slot::texture0, materials);
    return data;
}

void RebuildGrid(benchmark::State& state)
{
    // Called only for its side effect: the symbols and the manager must exist before the builder
    // runs.
    Generated();
    const int32_t side = int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // A new model for every build, made with the clock stopped. It is released at the end of
        // the iteration, when the clock is running again.
        vyk::RefCountPtr<vyk::RenderModelData> data = Grid(side);
        state.ResumeTiming();
        vyk::LightMapGeomBuilder builder(0, vyk::Symbol(), vyk::Symbol(), 2, data.Get(), false);
        if (builder.Build(false) != 0)
            abort();
        vyk::LightMapGeomManager::Instance()->Clear();
    }
    state.counters["triangles"] = 2.0 * side * side;
}

BENCHMARK(ReadGeoCache)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMillisecond);
// The arguments are the grid's side: 8 gives 128 triangles and 16 gives 512.
BENCHMARK(RebuildGrid)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
