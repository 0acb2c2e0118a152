// Reading a cooked model of about 20 MB from memory: a generated mesh of 500k vertices (positions,
// normals, one texture coordinate set, per-vertex indices and weights) and 500k triangles, cooked once
// and then read again and again into render data; beside it, memcpy of the same bytes.

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/model/EditModel.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kVertices = 500000;
constexpr int32_t kTriangles = 500000;

// E is an element type whose records take what fill(i) returns. Reserving the full vertex count up
// front keeps the half million Add calls from growing the array step by step.
template <typename E, typename Fill>
void AddElement(vyk::RenderModelData& data, int32_t slot, Fill fill)
{
    auto* element = new E;
    element->records.Reserve(kVertices);
    for (int32_t i = 0; i < kVertices; ++i)
        element->records.Add(fill(i));
    data.SetElementMarked(slot, element);
}

// The cooked bytes of the generated model, made once.
struct CookedBytes {
    CookedBytes()
    {
        using Slot = vyk::RenderModelElementIndex;
        // Both benchmarks reach this through Cooked(), so the symbol manager exists before any
        // model is built here or loaded in the timed loop.
        vyk::SymbolManager::Create();
        vyk::RefCountPtr<vyk::EditModel> model = new vyk::EditModel;
        model->renderData = new vyk::RenderModelData;
        vyk::RenderModelData& data = *model->renderData;
        // Vertices form a flat grid 1000 wide and 500 deep: vertex 1234 lies at (234, 1, 0).
        AddElement<vyk::RME_Vectors>(data, Slot::position, [](int32_t i) { return vyk::Vec3{float(i % 1000), float(i / 1000), 0.0f}; });
        AddElement<vyk::RME_Vectors>(data, Slot::normals, [](int32_t) { return vyk::Vec3{0.0f, 0.0f, 1.0f}; });
        AddElement<vyk::RME_texcoords>(data, Slot::uvs0, [](int32_t i) { return vyk::TexCoord{float(i % 1000) / 1000.0f, 0.5f}; });
        // The cast keeps the low 16 bits, so the values start again from 0 at vertex 65536.
        AddElement<vyk::RME_uint16s>(data, Slot::textures, [](int32_t i) { return uint16_t(i); });
        AddElement<vyk::RME_uint16s>(data, Slot::jointidx, [](int32_t i) { return uint16_t(i % 3); });
        AddElement<vyk::RME_floats>(data, Slot::vtxweigh, [](int32_t i) { return float(i % 2) * 0.5f; });
        auto* prims = new vyk::RME_primgroups;
        // Groups index 16-bit vertex numbers: one group per 50k triangles.
        for (int32_t first = 0; first < kTriangles; first += 50000) {
            vyk::PrimGroup group;
            group.NTris = 0;
            group.indices.Reserve(3 * 50000);
            for (int32_t t = 0; t < 50000; ++t) {
                // Triangle t joins vertices t, t + 1 and t + 2. The highest number is 49999 + 2 =
                // 50001, which fits in 16 bits. All ten groups hold these same indices, as first
                // only counts the groups.
                for (int32_t corner = 0; corner < 3; ++corner)
                    group.indices.Add(uint16_t((t + corner) % 60000));
            }
            prims->records.Add(group);
        }
        data.SetElementMarked(Slot::prims, prims);

        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 1 << 20, vyk::AllocKind::Model);
        vyk::ResourceOutput out(&memory, &symbols);
        model->WriteCooked(out, 0);
        buffer = memory.Written();
    }

    // Filled while the model is written and then lent to each read, so it has to stay alive beside
    // the bytes that were written with it.
    vyk::SymbolTable symbols;
    vyk::DataBuffer buffer;
};

CookedBytes& Cooked()
{
    // Built on the first call and shared afterwards. The benchmarks call this ahead of their timed
    // loops, so generating and cooking the model is never measured.
    static CookedBytes cooked;
    return cooked;
}

void ReadCookedModel(benchmark::State& state)
{
    CookedBytes& cooked = Cooked();
    for (auto _ : state) {
        // A new input for each iteration starts again at the first byte.
        vyk::MemResourceInput in(cooked.buffer);
        in.SetSymbolTableShared(&cooked.symbols);
        // The model is destroyed at the end of the iteration, so the measured time covers freeing
        // it as well as reading it.
        std::unique_ptr<vyk::CookedModel> model(vyk::CookedModel::Load(in, "bench"));
        if (!model || !model->renderData)
            abort();
        benchmark::DoNotOptimize(model.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * cooked.buffer.Size());
    state.counters["MB"] = double(cooked.buffer.Size()) / (1 << 20);
}

void MemcpySameBytes(benchmark::State& state)
{
    CookedBytes& cooked = Cooked();
    // The vector zeroes its memory before timing starts, so the copy measures neither allocation
    // nor the first touch of its pages.
    std::vector<uint8_t> target(cooked.buffer.Size());
    for (auto _ : state) {
        std::memcpy(target.data(), cooked.buffer.Data(), cooked.buffer.Size());
        benchmark::DoNotOptimize(target.data());
        // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * cooked.buffer.Size());
}

BENCHMARK(ReadCookedModel)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMillisecond);

} // namespace
