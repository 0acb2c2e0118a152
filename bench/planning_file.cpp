// Reading a planning file of 20,000 nodes from memory: PlanningData::Read with its checks of every count,
// index and list and its filling of the blocks, beside a plain reader of the same bytes into std::vector
// records and a std::map of std::set blocks that checks nothing.
//
// The graph is laid out by hand: 100 rows of 200 nodes 60 units apart, runs of five joined in a row, every
// tenth connection over a bend kept in a link info, and the blocks marked at 90.

#include "game/planning/graph/PlanningData.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr int32_t kRows = 100;
constexpr int32_t kColumns = 200;
constexpr int32_t kNodes = kRows * kColumns;

struct File {
    File()
    {
        vyk::SymbolManager::Create();
        PlanningData data;
        PlanningGraph& graph = *data.graph;
        for (int32_t i = 0; i < kNodes; ++i)
            graph.AddNode({60.0f * static_cast<float>(i % kColumns), 60.0f * static_cast<float>(i / kColumns), 0});
        RoutePoints straight(vyk::AllocKind::PlannerEci);
        // Nodes are taken from the head of the in-use list, so index i sits where AddNode put the i-th.
        for (int32_t i = 0; i + 1 < kNodes; ++i) {
            if (i % 5 == 4)
                continue;
            if (i % 10 == 0) {
                RoutePoints bend(vyk::AllocKind::PlannerEci);
                RoutePoint point;
                point.position = graph.NodePosition(i);
                bend.Add(point);
                point.position = graph.NodePosition(i) + vyk::Vec3{30, 20, 0};
                bend.Add(point);
                point.position = graph.NodePosition(i + 1);
                bend.Add(point);
                graph.AddConnection(i, i + 1, bend, 0, vyk::String());
            } else {
                graph.AddConnection(i, i + 1, straight, PlanningGraph::kLinkDirect, vyk::String());
            }
        }
        data.blockIndex->MarkForExpansion(vyk::Box{{0, 0, 0}, {60.0f * kColumns, 60.0f * kRows, 10}}, 90.0f);
        vyk::Array<uint8_t> written(vyk::AllocKind::Planner);
        if (!data.WriteFile(written))
            abort();
        bytes.assign(written.begin(), written.end());
    }

    std::vector<uint8_t> bytes;
};

File& Generated()
{
    static File file;
    return file;
}

void ReadPlanningFile(benchmark::State& state)
{
    File& file = Generated();
    const vyk::String name = vyk::String::FromText("bench.pln");
    for (auto _ : state) {
        vyk::MemResourceInput input(file.bytes.data(), static_cast<int32_t>(file.bytes.size()));
        PlanningData data;
        if (!data.Read(input, name) || data.graph->NodeRecordCount() < kNodes)
            abort();
        benchmark::DoNotOptimize(data.blockIndex->BlockCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes.size()));
    state.counters["KB"] = double(file.bytes.size()) / 1024;
}

struct PlainNode {
    float x, y, z;
    int16_t firstLink, nextNode;
    int32_t flags, type;
};
struct PlainLink {
    int16_t target, nextLink, flags;
    uint16_t info;
};
struct PlainPoint {
    float x, y, z;
    int32_t kind;
};
struct PlainGraph {
    int16_t firstNode = -1, freeNode = -1, freeLink = -1;
    std::vector<PlainNode> nodes;
    std::vector<PlainLink> links;
    std::vector<std::vector<PlainPoint>> infos;
    std::map<int32_t, float> spacings;
    std::map<int32_t, std::set<int32_t>> blocks;
};

template <typename T>
T Take(const uint8_t*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

void PlainPlanningReader(benchmark::State& state)
{
    File& file = Generated();
    for (auto _ : state) {
        PlainGraph graph;
        const uint8_t* at = file.bytes.data() + 32;
        graph.firstNode = Take<int16_t>(at);
        graph.freeNode = Take<int16_t>(at);
        graph.freeLink = Take<int16_t>(at);
        at += 2;
        graph.nodes.resize(static_cast<size_t>(Take<int32_t>(at)));
        std::memcpy(graph.nodes.data(), at, graph.nodes.size() * sizeof(PlainNode));
        at += graph.nodes.size() * sizeof(PlainNode);
        graph.links.resize(static_cast<size_t>(Take<int32_t>(at)));
        std::memcpy(graph.links.data(), at, graph.links.size() * sizeof(PlainLink));
        at += graph.links.size() * sizeof(PlainLink);
        graph.infos.resize(static_cast<size_t>(Take<int32_t>(at)));
        for (std::vector<PlainPoint>& info : graph.infos) {
            info.resize(static_cast<size_t>(Take<int32_t>(at)));
            std::memcpy(info.data(), at, info.size() * sizeof(PlainPoint));
            at += info.size() * sizeof(PlainPoint);
        }
        at += 16;
        const int32_t blockCount = Take<int32_t>(at);
        for (int32_t i = 0; i < blockCount; ++i) {
            const int32_t bx = Take<int32_t>(at), by = Take<int32_t>(at), bz = Take<int32_t>(at);
            graph.spacings[PlanBlockIndex::BlockKey(bx, by, bz)] = Take<float>(at);
        }
        for (int32_t node = graph.firstNode; node != -1; node = graph.nodes[static_cast<size_t>(node)].nextNode) {
            const PlainNode& record = graph.nodes[static_cast<size_t>(node)];
            graph.blocks[PlanBlockIndex::BlockKey(PlanBlockIndex::BlockCoordinateXY(record.x),
                                                  PlanBlockIndex::BlockCoordinateXY(record.y),
                                                  PlanBlockIndex::BlockCoordinateZ(record.z))]
                .insert(node);
        }
        if (graph.nodes.size() < static_cast<size_t>(kNodes))
            abort();
        benchmark::DoNotOptimize(graph.blocks.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes.size()));
}

} // namespace

BENCHMARK(ReadPlanningFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainPlanningReader)->Unit(benchmark::kMicrosecond);
