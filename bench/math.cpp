// Throughput of matrix products and point transforms, beside the same loops written with GLM.
// Both sides run over arrays large enough to leave the loop overhead out and small enough to stay in cache.

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <memory_resource>
#include <vector>

#include "bench/GlmMatrix.h"
#include "bench/PeerMemory.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Random.h"

namespace {

constexpr int kCount = 1024;

float Sample(vyk::Random& random) { return float(random.Next() >> 8) / float(1 << 24) * 2.0f - 1.0f; }

vyk::Matrix MakeVyk(vyk::Random& random, int kind)
{
    vyk::Matrix m;
    m.SetEuler({Sample(random) * 3, Sample(random), Sample(random) * 3});
    m.SetTranslation({Sample(random) * 10, Sample(random) * 10, Sample(random) * 10});
    if (kind == vyk::Matrix::kFull) {
        m.Expand();
        m.m[0][3] = Sample(random) * 0.1f;
        m.m[3][3] = 1.5f;
        m.kind = vyk::Matrix::kFull;
    }
    return m;
}

// The same transform as a GLM matrix: GLM is column-major with column vectors, so its entry [c][r] is
// the row-vector entry [r][c] and the product order turns round. GLM's arrays come from the C library's
// allocator, as a program of its own would have them, not from the engine's heap.
struct Fixture {
    std::vector<vyk::Matrix> a, b, out;
    std::pmr::vector<glm::mat4> ga, gb, gout;
    std::vector<vyk::Vec3> points, transformed;
    std::pmr::vector<glm::vec3> gpoints, gtransformed;

    explicit Fixture(int kind) : a(kCount), b(kCount), out(kCount), ga(kCount, bench::PeerMemory()),
        gb(kCount, bench::PeerMemory()), gout(kCount, bench::PeerMemory()), points(kCount), transformed(kCount),
        gpoints(kCount, bench::PeerMemory()), gtransformed(kCount, bench::PeerMemory())
    {
        vyk::Random random;
        for (int i = 0; i < kCount; ++i) {
            a[i] = MakeVyk(random, kind);
            b[i] = MakeVyk(random, kind);
            ga[i] = ToGlm(a[i]);
            gb[i] = ToGlm(b[i]);
            points[i] = {Sample(random), Sample(random), Sample(random)};
            gpoints[i] = {points[i].x, points[i].y, points[i].z};
        }
    }
};

void MultiplyVyk(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i)
            f.out[i].Multiply(f.a[i], f.b[i]);
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void MultiplyGlm(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i)
            f.gout[i] = f.ga[i] * f.gb[i];
        benchmark::DoNotOptimize(f.gout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void TransformPointsVyk(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        f.a[0].TransformPoints(f.points.data(), f.transformed.data(), kCount);
        benchmark::DoNotOptimize(f.transformed.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void TransformEachVyk(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        const vyk::Matrix& m = f.a[0];
        for (int i = 0; i < kCount; ++i)
            m.Transform(&f.transformed[i], f.points[i]);
        benchmark::DoNotOptimize(f.transformed.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void TransformGlm(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        const glm::mat4& m = f.ga[0];
        for (int i = 0; i < kCount; ++i)
            f.gtransformed[i] = glm::vec3(m * glm::vec4(f.gpoints[i], 1.0f));
        benchmark::DoNotOptimize(f.gtransformed.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Argument: the kind of the matrices (4 affine, 8 full).
BENCHMARK(MultiplyVyk)->Arg(vyk::Matrix::kAffine)->Arg(vyk::Matrix::kFull);
BENCHMARK(MultiplyGlm)->Arg(vyk::Matrix::kAffine)->Arg(vyk::Matrix::kFull);
BENCHMARK(TransformPointsVyk)->Arg(vyk::Matrix::kAffine);
BENCHMARK(TransformEachVyk)->Arg(vyk::Matrix::kAffine);
BENCHMARK(TransformGlm)->Arg(vyk::Matrix::kAffine);

}  // namespace
