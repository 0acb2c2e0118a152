// The convex hull and the intersection of two regions of 12 points each, the size of a portal's projected
// region, on the world's 2-D hulls and on Boost.Geometry's convex_hull and intersection given the same
// points. Each iteration starts from the raw points: both sides build both hulls and clip one by the other.
// 256 random pairs are cycled through, so neither side sees one case only. Boost's points and results take
// the peers' memory over malloc; the working memory inside its algorithms still comes through the global
// operator new, which is the engine's.

#include "bench/PeerMemory.h"
#include "vykScene/world/Hull2d.h"

#include <benchmark/benchmark.h>

// Only the algorithms compared and the hull strategy they need: the library's header of everything
// (boost/geometry.hpp) took a good part of this file's compile.
#include <boost/geometry/algorithms/append.hpp>
#include <boost/geometry/algorithms/convex_hull.hpp>
#include <boost/geometry/algorithms/intersection.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/strategies/agnostic/hull_graham_andrew.hpp>

#include <memory_resource>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<float>;
// Points on the peers' memory; the list of inner rings stays empty.
using BoostPolygon = bg::model::polygon<BoostPoint, false, false, std::vector, std::vector,
                                       std::pmr::polymorphic_allocator, std::allocator>;
using BoostPoints = bg::model::multi_point<BoostPoint, std::vector, std::pmr::polymorphic_allocator>;

constexpr int kPoints = 12;
constexpr int kPairs = 256;

struct RegionPair {
    std::vector<vyk::Vec2> a;
    std::vector<vyk::Vec2> b;
};

// Two overlapping clouds in the unit square, as two portals seen one behind the other.
const std::vector<RegionPair>& Pairs()
{
    static const std::vector<RegionPair> pairs = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> offset(-0.25f, 0.25f);
        std::uniform_real_distribution<float> centre(0.35f, 0.65f);
        std::vector<RegionPair> made(kPairs);
        for (RegionPair& pair : made) {
            const float ax = centre(random), ay = centre(random), bx = centre(random), by = centre(random);
            for (int i = 0; i < kPoints; ++i) {
                pair.a.push_back({ax + offset(random), ay + offset(random)});
                pair.b.push_back({bx + offset(random), by + offset(random)});
            }
        }
        return made;
    }();
    return pairs;
}

void BM_Hull2dIntersect(benchmark::State& state)
{
    const std::vector<RegionPair>& pairs = Pairs();
    size_t next = 0;
    for (auto _ : state) {
        const RegionPair& pair = pairs[next++ % pairs.size()];
        vyk::Hull2d a;
        a.AddPoints(pair.a.data(), kPoints);
        vyk::Hull2d b;
        b.AddPoints(pair.b.data(), kPoints);
        a.Intersect(b);
        benchmark::DoNotOptimize(a.HullPoints().Count());
    }
}
BENCHMARK(BM_Hull2dIntersect);

BoostPolygon BoostHull(const std::vector<vyk::Vec2>& points)
{
    BoostPoints cloud;
    for (const vyk::Vec2& p : points)
        bg::append(cloud, BoostPoint(p.x, p.y));
    BoostPolygon hull;
    bg::convex_hull(cloud, hull);
    return hull;
}

void BM_BoostGeometryIntersect(benchmark::State& state)
{
    // Boost's geometries make their allocators from the default resource.
    std::pmr::memory_resource* previous = std::pmr::set_default_resource(bench::PeerMemory());
    const std::vector<RegionPair>& pairs = Pairs();
    size_t next = 0;
    for (auto _ : state) {
        const RegionPair& pair = pairs[next++ % pairs.size()];
        std::pmr::vector<BoostPolygon> overlap;
        bg::intersection(BoostHull(pair.a), BoostHull(pair.b), overlap);
        benchmark::DoNotOptimize(overlap.size());
    }
    std::pmr::set_default_resource(previous);
}
BENCHMARK(BM_BoostGeometryIntersect);

} // namespace
