// The swept sphere against a triangle on 1,000,000 generated moves, beside Bullet's GJK convex cast of a
// sphere shape against a triangle shape over the same moves. Each side starts from the raw case: the
// engine computes the triangle's plane, Bullet builds its two shapes. Every move approaches the
// triangle's front (the engine's test is one-sided, Bullet's triangle two-sided) and none starts in
// contact, so that both answer the same question; the agreement benchmark compares their hits.

#include "vykScene/collision/CollisionGeometry.h"
#include "vykSys/math/Random.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using vyk::Vec3;

constexpr int kCases = 1000000;

struct Case {
    Vec3 v0, v1, v2;
    Vec3 start, displacement;
    float radius;
};

float Uniform(vyk::Random& random, float lo, float hi)
{
    return lo + (hi - lo) * float(random.Next() >> 8) / float(1 << 24);
}

Vec3 RandomPoint(vyk::Random& random, float extent)
{
    return {Uniform(random, -extent, extent), Uniform(random, -extent, extent), Uniform(random, -extent, extent)};
}

// Triangles of a few units, spheres of a creature's size, moves aimed near the triangle (at times past its
// edges and corners) from a start in front of it: about half of them touch it.
const std::vector<Case>& Cases()
{
    static std::vector<Case> cases;
    if (!cases.empty())
        return cases;
    cases.reserve(kCases);
    vyk::Random random;
    while (int(cases.size()) < kCases) {
        Case c;
        c.v0 = RandomPoint(random, 4);
        c.v1 = RandomPoint(random, 4);
        c.v2 = RandomPoint(random, 4);
        Vec3 n = (c.v1 - c.v0).Cross(c.v2 - c.v0);
        if (n.Length() < 0.5f)
            continue;
        n.Normalize();
        c.radius = Uniform(random, 0.25f, 1.5f);
        float u = Uniform(random, -0.4f, 1.0f);
        float w = Uniform(random, -0.4f, 1.0f - std::max(u, 0.0f));
        Vec3 aim = c.v0 + (c.v1 - c.v0) * u + (c.v2 - c.v0) * w;
        c.start = aim + n * Uniform(random, c.radius + 0.1f, 8.0f) + RandomPoint(random, 6);
        c.displacement = (aim - c.start) * Uniform(random, 0.6f, 1.6f) + RandomPoint(random, 1);
        if (c.displacement.Dot(n) >= 0.0f || n.Dot(c.start - c.v0) <= c.radius ||
            vyk::SphereTouchesTriangle(c.start, c.radius + 0.01f, c.v0, c.v1, c.v2, n, -n.Dot(c.v0)))
            continue;
        cases.push_back(c);
    }
    return cases;
}

bool Ours(const Case& c, float* time)
{
    Vec3 n = (c.v1 - c.v0).Cross(c.v2 - c.v0);
    n.Normalize();
    vyk::SweepHit hit;
    bool touched = vyk::SweptSphereVsTriangle(c.start, c.displacement, c.radius, c.v0, c.v1, c.v2, n, -n.Dot(c.v0),
                                              &hit, 1.0f, vyk::kEdgeClassRidge);
    *time = hit.time;
    return touched;
}

btVector3 Bt(const Vec3& v) { return {v.x, v.y, v.z}; }

bool Bullet(const Case& c, btVoronoiSimplexSolver* solver, float* time)
{
    btSphereShape sphere(c.radius);
    btTriangleShape triangle(Bt(c.v0), Bt(c.v1), Bt(c.v2));
    triangle.setMargin(0.0f);
    btGjkConvexCast cast(&sphere, &triangle, solver);
    btTransform from(btMatrix3x3::getIdentity(), Bt(c.start));
    btTransform to(btMatrix3x3::getIdentity(), Bt(c.start + c.displacement));
    btTransform still = btTransform::getIdentity();
    btConvexCast::CastResult result;
    bool touched = cast.calcTimeOfImpact(from, to, still, still, result);
    *time = result.m_fraction;
    return touched;
}

// Runs test over every case per iteration.
template <typename Test>
void Throughput(benchmark::State& state, Test test)
{
    const std::vector<Case>& cases = Cases();
    int64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Case& c : cases) {
            float time;
            hits += test(c, &time);
            benchmark::DoNotOptimize(time);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCases);
    state.counters["hits"] = double(hits);
}

void SweptSphereVsTriangle(benchmark::State& state) { Throughput(state, Ours); }

void BulletGjkConvexCast(benchmark::State& state)
{
    btVoronoiSimplexSolver solver;
    Throughput(state, [&solver](const Case& c, float* time) { return Bullet(c, &solver, time); });
}

// The share of cases where the two agree on a hit, the cases only one side hits, and how far apart the
// times of common hits lie (as fractions of the move).
void HitAgreement(benchmark::State& state)
{
    const std::vector<Case>& cases = Cases();
    btVoronoiSimplexSolver solver;
    int64_t same = 0, onlyOurs = 0, onlyBullet = 0, both = 0;
    double largestGap = 0.0, gapSum = 0.0;
    for (auto _ : state) {
        for (const Case& c : cases) {
            float ourTime, bulletTime;
            bool ours = Ours(c, &ourTime);
            bool bullet = Bullet(c, &solver, &bulletTime);
            same += ours == bullet;
            onlyOurs += ours && !bullet;
            onlyBullet += bullet && !ours;
            if (ours && bullet) {
                ++both;
                double gap = std::fabs(double(ourTime) - double(bulletTime));
                largestGap = std::max(largestGap, gap);
                gapSum += gap;
            }
        }
    }
    state.counters["agreement_pct"] = 100.0 * double(same) / double(kCases);
    state.counters["only_ours"] = double(onlyOurs);
    state.counters["only_bullet"] = double(onlyBullet);
    state.counters["both"] = double(both);
    state.counters["mean_time_gap"] = both ? gapSum / double(both) : 0.0;
    state.counters["max_time_gap"] = largestGap;
}

} // namespace

BENCHMARK(SweptSphereVsTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletGjkConvexCast)->Unit(benchmark::kMillisecond);
BENCHMARK(HitAgreement)->Unit(benchmark::kMillisecond)->Iterations(1);
