// Reading every record of a cell group payload from memory: a generated group of 2,000 terrains, 300 cells
// with their portals, attribute tables, terrain lists and debug models, and 500 lights and markers, without
// models or reels, written once and then read again and again by the records' readers; beside it, memcpy
// of the same bytes.

#include "tests/support/GeneratedCellGroup.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykScene/world/CellGroupData.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The payload after its prefix, written once, with the table its names are numbered in.
struct Payload {
    Payload()
    {
        vyk::SymbolManager::Create();
        vyk::CellGroupData data;
        GenerateCellGroup(data, 2000, 300, 500);
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 1 << 20, vyk::AllocKind::Cell);
        vyk::ResourceOutput output(&memory, &symbols);
        data.Write(output);
        bytes = memory.Written();
    }

    vyk::SymbolTable symbols;
    vyk::DataBuffer bytes;
};

Payload& Generated()
{
    static Payload payload;
    return payload;
}

void ReadCellGroupRecords(benchmark::State& state)
{
    Payload& payload = Generated();
    for (auto _ : state) {
        vyk::MemResourceInput input(payload.bytes);
        input.SetSymbolTableShared(&payload.symbols);
        vyk::CellGroupData data;
        if (!data.Read(input, "bench") || data.cells.Count() != 300 || data.terrains.Count() != 2000)
            abort();
        benchmark::DoNotOptimize(data.cells.begin());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * payload.bytes.Size());
    state.counters["KB"] = double(payload.bytes.Size()) / 1024;
}

void MemcpySameBytes(benchmark::State& state)
{
    Payload& payload = Generated();
    std::vector<uint8_t> target(payload.bytes.Size());
    for (auto _ : state) {
        std::memcpy(target.data(), payload.bytes.Data(), payload.bytes.Size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * payload.bytes.Size());
}

BENCHMARK(ReadCellGroupRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
