// A planning graph of 20,000 nodes on the ground of a region of 10,000 by 10,000 units that rolls within 100
// units: about one node to each 70 by 70 units, as the ground sampling lays them.
//
// NearestNode scans the graph's node records (skipping the free ones, the oldest of equal distances winning)
// beside a plain loop over a packed array of the same positions, the least a nearest-point search can do
// without an index: the graph's records keep more than the position.
//
// A box holding about 1 % of the nodes (1,000 by 1,000 units over the ground's height) is searched through the
// block index's iterator, each node it visits tested against the box, beside testing every node of the graph
// against the box. Both answer the same count.

#include "game/planning/graph/PlanningData.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Random.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using vyk::Vec3;

constexpr int kNodes = 20000;
constexpr float kSide = 10000.0f;
constexpr float kHeight = 100.0f;
constexpr float kBoxSide = 1000.0f;
constexpr int kQueries = 256;

float Unit(vyk::Random& random)
{
    return static_cast<float>(random.Next() >> 8) * (1.0f / 16777216.0f);
}

Vec3 RandomPoint(vyk::Random& random)
{
    return {Unit(random) * kSide, Unit(random) * kSide, Unit(random) * kHeight};
}

struct World {
    World()
    {
        vyk::SymbolManager::Create();
        data = new PlanningData;
        vyk::Random random;
        random.Seed(1999);
        for (int i = 0; i < kNodes; ++i) {
            const Vec3 at = RandomPoint(random);
            data->graph->AddNode(at);
            packed.push_back(at);
        }
        for (int i = 0; i < kQueries; ++i) {
            queries.push_back(RandomPoint(random));
            const float x = Unit(random) * (kSide - kBoxSide);
            const float y = Unit(random) * (kSide - kBoxSide);
            boxes.push_back({{x, y, 0.0f}, {x + kBoxSide, y + kBoxSide, kHeight}});
        }
    }

    PlanningData* data;
    std::vector<Vec3> packed;
    std::vector<Vec3> queries;
    std::vector<vyk::Box> boxes;
};

World& TheWorld()
{
    static World world;
    return world;
}

int32_t PackedNearest(const std::vector<Vec3>& positions, const Vec3& point)
{
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vec3 d = positions[i] - point;
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (best == -1 || distance < bestDistance) {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void GraphNearestNode(benchmark::State& state)
{
    World& world = TheWorld();
    size_t query = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.data->graph->NearestNode(world.queries[query]));
        query = (query + 1) % world.queries.size();
    }
}

void PackedArrayNearest(benchmark::State& state)
{
    World& world = TheWorld();
    size_t query = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PackedNearest(world.packed, world.queries[query]));
        query = (query + 1) % world.queries.size();
    }
    // Nodes were added in index order, so a node's index is its place in the packed array.
    for (const Vec3& point : world.queries)
        if (PackedNearest(world.packed, point) != world.data->graph->NearestNode(point)) {
            std::fprintf(stderr, "the packed loop and the graph disagree\n");
            std::abort();
        }
}

int32_t CountByIterator(const PlanningData& data, const vyk::Box& box)
{
    int32_t count = 0;
    for (PlanBlockIterator it(*data.blockIndex, box); !it.Done(); it.Next())
        count += box.ContainsPoint(data.graph->NodePosition(it.Current()));
    return count;
}

int32_t CountByTestingEveryNode(const PlanningGraph& graph, const vyk::Box& box)
{
    int32_t count = 0;
    for (int32_t node = graph.FirstNode(); node != -1; node = graph.NextNode(node))
        count += box.ContainsPoint(graph.NodePosition(node));
    return count;
}

void BlockIteratorBox(benchmark::State& state)
{
    World& world = TheWorld();
    size_t box = 0;
    int64_t found = 0;
    for (auto _ : state) {
        found += CountByIterator(*world.data, world.boxes[box]);
        box = (box + 1) % world.boxes.size();
    }
    state.counters["nodes_in_box"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
    for (const vyk::Box& each : world.boxes)
        if (CountByIterator(*world.data, each) != CountByTestingEveryNode(*world.data->graph, each)) {
            std::fprintf(stderr, "the iterator and the full test disagree\n");
            std::abort();
        }
}

void TestEveryNodeBox(benchmark::State& state)
{
    World& world = TheWorld();
    size_t box = 0;
    int64_t found = 0;
    for (auto _ : state) {
        found += CountByTestingEveryNode(*world.data->graph, world.boxes[box]);
        box = (box + 1) % world.boxes.size();
    }
    state.counters["nodes_in_box"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(GraphNearestNode)->Unit(benchmark::kMicrosecond);
BENCHMARK(PackedArrayNearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlockIteratorBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(TestEveryNodeBox)->Unit(benchmark::kMicrosecond);
