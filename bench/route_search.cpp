// Route searches over a planning graph of 10,000 nodes: a 100 by 100 grid of spacing 100, each node moved
// up to 30 units off its place and up to 20 units up or down, joined to its 8 neighbours, a tenth of the
// connections blocked. 1,000 seeded pairs of nodes are searched per iteration.
//
// The graph's A* (binary-heap open list, every in-use node reset per search) runs beside Boost Graph's
// astar_search with the same Euclidean heuristic, and beside a plain Dijkstra on std::priority_queue, both
// over an adjacency list of the same open links weighted by the straight node distance. Both yardsticks
// stop when the goal is taken; Boost's way to stop is an exception thrown by its visitor. Every search's
// cost is checked against the others once before timing.

#include "game/planning/graph/PlanningGraph.h"
#include "vykSys/math/Random.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

namespace {

using vyk::Vec3;

// Nodes lie row by row, so x and y give index y * kSide + x. The jitter stays under half the
// spacing: two neighbours along x, both moved 30 towards each other, are still 40 apart.
constexpr int kSide = 100;
constexpr float kSpacing = 100.0f;
constexpr float kJitter = 30.0f;
constexpr float kRise = 20.0f;
constexpr int kPairs = 1000;

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using BoostVertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

struct Edge {
    int32_t to;
    float weight;
};

// In [0, 1). For a 32-bit draw the shift leaves 24 bits, which a float holds exactly, so the
// largest result is 16777215/16777216 and rounding can't lift it to 1.
float Unit(vyk::Random& random)
{
    return static_cast<float>(random.Next() >> 8) * (1.0f / 16777216.0f);
}

// In [-1, 1).
float Signed(vyk::Random& random)
{
    return Unit(random) * 2.0f - 1.0f;
}

float Distance(const Vec3& a, const Vec3& b)
{
    return (a - b).Length();
}

struct World {
    World()
    {
        vyk::SymbolManager::Create();
        graph = new PlanningGraph;
        vyk::Random random;
        random.Seed(2024);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // A braced list is evaluated left to right, so the three draws go to x, y and z in
                // that order, and the fixed seed gives the same grid each run.
                const Vec3 at{x * kSpacing + Signed(random) * kJitter, y * kSpacing + Signed(random) * kJitter,
                              Signed(random) * kRise};
                nodes.push_back(graph->AddNode(at));
                positions.push_back(at);
            }
        // Sized before the links are made, because a link is also written into the list of its far
        // end, which may come later in the grid.
        adjacency.resize(positions.size());
        std::vector<std::pair<int, int>> edges;
        std::vector<float> weights;
        const RoutePoints none{vyk::AllocKind::PlannerEci};
        // Half of the eight directions: the other four are covered when the neighbour takes its
        // turn, so a pair is linked once. That makes 2 * 9,900 + 2 * 9,801 = 39,402 connections.
        const int steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (const auto& step : steps) {
                    const int nx = x + step[0], ny = y + step[1];
                    if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide)
                        continue;
                    // From x 3, y 2 the step {1, -1} gives a = 203 and b = 104.
                    const int a = y * kSide + x, b = ny * kSide + nx;
                    // Drawn after the bounds check, so steps off the grid use up no draw. A
                    // blocked connection still enters the planning graph with its flag, while the
                    // two yardsticks never get it.
                    const bool blocked = random.Next() % 10 == 0;
                    graph->AddConnection(nodes[a], nodes[b], none, blocked ? PlanningGraph::kLinkBlocked : 0,
                                         vyk::String());
                    if (blocked)
                        continue;
                    // Taken from the graph itself, so all three searches add up the same link
                    // lengths.
                    const float weight = graph->NodeDistance(nodes[a], nodes[b]);
                    adjacency[a].push_back({b, weight});
                    adjacency[b].push_back({a, weight});
                    // Both arrays grow by two together, since Boost pairs the edge and the weight
                    // at the same place. The graph is directed, hence one edge each way.
                    edges.insert(edges.end(), {{a, b}, {b, a}});
                    weights.insert(weights.end(), {weight, weight});
                }
        // The vertex count is passed so that vertices are numbered exactly like positions,
        // including a node left with no open link.
        boost = std::make_unique<BoostGraph>(edges.begin(), edges.end(), weights.begin(), positions.size());
        for (int i = 0; i < kPairs; ++i)
            pairs.push_back({int(random.Next() % positions.size()), int(random.Next() % positions.size())});
    }

    PlanningGraph* graph;
    // The ids AddNode returned, by grid index. Only calls into the planning graph use them; Boost,
    // Dijkstra and the pairs work with the grid index.
    std::vector<int32_t> nodes;
    std::vector<Vec3> positions;
    std::vector<std::vector<Edge>> adjacency;
    std::unique_ptr<BoostGraph> boost;
    std::vector<std::pair<int, int>> pairs;
};

// Built on the first call and shared by the three benchmarks, so its cost falls outside their
// timed loops.
World& TheWorld()
{
    static World world;
    return world;
}

// The cost of the graph's route, or -1.
float GraphSearch(World& world, int start, int goal)
{
    PlanningGraph& graph = *world.graph;
    // The search answers -1 when there is no route; otherwise its answer is what SearchCost takes.
    const int32_t found = graph.Search(world.nodes[start], world.nodes[goal], false);
    return found == -1 ? -1.0f : graph.SearchCost(found);
}

struct GoalReached {};

class StopAtGoal : public boost::default_astar_visitor {
public:
    explicit StopAtGoal(BoostVertex goal) : m_goal(goal) {}
    // Boost calls this when a vertex is taken from the queue, not when it is first seen. With this
    // heuristic the goal's distance is final by then.
    void examine_vertex(BoostVertex vertex, const BoostGraph&)
    {
        if (vertex == m_goal)
            throw GoalReached{};
    }

private:
    BoostVertex m_goal;
};

// Boost takes the heuristic by value, so it holds a pointer and not the 10,000 positions; the
// vector must outlive the search. A straight line is never longer than a route made of straight
// links, which keeps the found cost the lowest.
class EuclideanHeuristic : public boost::astar_heuristic<BoostGraph, float> {
public:
    EuclideanHeuristic(const std::vector<Vec3>& positions, const Vec3& target)
        : m_positions(&positions), m_target(target)
    {
    }
    float operator()(BoostVertex vertex) const { return Distance((*m_positions)[vertex], m_target); }

private:
    const std::vector<Vec3>* m_positions;
    Vec3 m_target;
};

// The caller's distances need one entry per vertex. They outlive the throw, so the goal's cost can
// be read in the handler; returning normally from astar_search means the goal was never taken.
float BoostSearch(World& world, std::vector<float>& distances, int start, int goal)
{
    try {
        const EuclideanHeuristic heuristic(world.positions, world.positions[goal]);
        boost::astar_search(*world.boost, BoostVertex(start), heuristic,
                            boost::visitor(StopAtGoal(BoostVertex(goal)))
                                .distance_map(boost::make_iterator_property_map(
                                    distances.begin(), boost::get(boost::vertex_index, *world.boost))));
    } catch (const GoalReached&) {
        return distances[goal];
    }
    return -1.0f;
}

float DijkstraSearch(World& world, std::vector<float>& distances, int start, int goal)
{
    using Entry = std::pair<float, int>;
    distances.assign(world.positions.size(), std::numeric_limits<float>::infinity());
    // std::greater puts the lowest cost on top; the default order would give the highest.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    distances[start] = 0.0f;
    open.push({0.0f, start});
    while (!open.empty()) {
        const auto [cost, node] = open.top();
        open.pop();
        // Tested when the node is taken, as a cheaper way to the goal may still turn up after it
        // is first pushed.
        if (node == goal)
            return cost;
        // Entries are not updated in place. A node pushed at 250 and again at 230 is handled at
        // 230, and the old entry is dropped here because 250 > 230.
        if (cost > distances[node])
            continue;
        for (const Edge& edge : world.adjacency[node]) {
            const float next = cost + edge.weight;
            if (next < distances[edge.to]) {
                distances[edge.to] = next;
                open.push({next, edge.to});
            }
        }
    }
    return -1.0f;
}

void CheckCosts(World& world)
{
    static bool checked = false;
    if (checked)
        return;
    // Each benchmark calls this, so the check happens whichever of them is selected to run, but
    // just once per process.
    checked = true;
    std::vector<float> distances(world.positions.size());
    int found = 0;
    for (const auto& [start, goal] : world.pairs) {
        const float ours = GraphSearch(world, start, goal);
        const float boost = BoostSearch(world, distances, start, goal);
        const float dijkstra = DijkstraSearch(world, distances, start, goal);
        // Relative, because the searches may round their float sums differently: a cost of 5,000
        // allows a difference of 5. The floor of 1 keeps short routes from demanding an exact
        // match.
        const float tolerance = 1e-3f * std::max(1.0f, dijkstra);
        const bool agree = dijkstra < 0.0f
                               ? ours < 0.0f && boost < 0.0f
                               : std::fabs(ours - boost) <= tolerance && std::fabs(ours - dijkstra) <= tolerance;
        if (!agree) {
            std::fprintf(stderr, "costs differ from %d to %d: %f, Boost %f, Dijkstra %f\n", start, goal, ours, boost,
                         dijkstra);
            std::abort();
        }
        found += dijkstra >= 0.0f;
    }
    std::fprintf(stderr, "route_search: the three agree on all %d pairs, %d of them joined\n", kPairs, found);
}

void GraphAstar(benchmark::State& state)
{
    World& world = TheWorld();
    CheckCosts(world);
    for (auto _ : state)
        for (const auto& [start, goal] : world.pairs)
            benchmark::DoNotOptimize(GraphSearch(world, start, goal));
}

void BoostAstar(benchmark::State& state)
{
    World& world = TheWorld();
    CheckCosts(world);
    // Made outside the timed loop and reused, so no search pays for allocating it.
    std::vector<float> distances(world.positions.size());
    for (auto _ : state)
        for (const auto& [start, goal] : world.pairs)
            benchmark::DoNotOptimize(BoostSearch(world, distances, start, goal));
}

void PriorityQueueDijkstra(benchmark::State& state)
{
    World& world = TheWorld();
    CheckCosts(world);
    std::vector<float> distances(world.positions.size());
    for (auto _ : state)
        for (const auto& [start, goal] : world.pairs)
            benchmark::DoNotOptimize(DijkstraSearch(world, distances, start, goal));
}

} // namespace

// One iteration runs all 1,000 pairs, so a reading in milliseconds is also the mean microseconds
// per search.
BENCHMARK(GraphAstar)->Unit(benchmark::kMillisecond);
BENCHMARK(BoostAstar)->Unit(benchmark::kMillisecond);
BENCHMARK(PriorityQueueDijkstra)->Unit(benchmark::kMillisecond);
