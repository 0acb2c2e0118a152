// Speed of particle emission in the game's effects: 100 effects, each placed by its own turned and moved
// matrix, emit 1,000 particles a frame through SphereEmitter and EmitInterval (250 particles every 1/32 s,
// frames of 1/8 s) into stub particles that die at birth, beside a plain loop that draws the same
// rejection-sampled points from the same generator and transforms them by the same matrices. The
// difference is the cost of the effect's event queue, EmitOne's checks and the particle's pool block,
// construction, birth, update and destruction. Before timing, both sides must emit the same particles.

#include "tests/support/TestGameEffects.h"
#include "vykSys/math/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kEffects = 100;
constexpr int32_t kPerEvent = 250;
constexpr float kInterval = 1.0f / 32.0f;
// Four events a frame: a frame's end is the next frame's first event.
constexpr float kFrameSeconds = 1.0f / 8.0f;
constexpr int32_t kPerFrame = 1000;
constexpr int32_t kFrames = 10;
constexpr float kRadius = 3.0f;

vyk::Matrix Placement(int32_t e)
{
    vyk::Matrix m;
    m.SetEulerTranslation({0.1f * float(e % 7), 0.0f, 0.3f * float(e)}, {float(e), 2.0f * float(e % 10), 5.0f});
    return m;
}

// What the emitted points add up to, so that neither side can skip them.
struct Sums {
    double position = 0.0;
    double direction = 0.0;
    int64_t count = 0;
};

class Effects {
public:
    Effects()
    {
        type = database.MakeType();
        type->maxParticles = kPerFrame;
        gamefxtest::Enable<PEAttrSphereEmitter>(*type).radius = kRadius;
        PEAttrEmitInterval& interval = gamefxtest::Enable<PEAttrEmitInterval>(*type);
        interval.interval[0] = interval.interval[1] = kInterval;
        interval.count = kPerEvent;
        type->Finalise();
        for (int32_t e = 0; e < kEffects; ++e) {
            effects.push_back(vyk::RefCountPtr<vyk::ParticleEffect>(type->CreateEffect()));
            effects.back()->SetTransform(Placement(e));
            effects.back()->Start();
        }
        // The first frame holds three of the four events.
        Frame();
    }
    ~Effects()
    {
        effects.clear();
        type = nullptr;
    }

    void Frame()
    {
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : effects)
            effect->impl->Simulate(kFrameSeconds);
    }
    int64_t Emitted() const
    {
        int64_t count = 0;
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : effects)
            count += effect->impl->emissionCount;
        return count;
    }

    gamefxtest::TestDatabase database;
    vyk::RefCountPtr<vyk::ParticleType> type;
    std::vector<vyk::RefCountPtr<vyk::ParticleEffect>> effects;
};

float Draw()
{
    return static_cast<float>(static_cast<double>(vyk::GlobalRandom.Next()) * 0x1p-32);
}

float Sign()
{
    return static_cast<double>(vyk::GlobalRandom.Next()) * 0x1p-32 >= 0.5 ? 1.0f : -1.0f;
}

// The same points in a plain loop: rejection sampling of the unit ball's positive part, a sign for each
// axis, the radius, the direction from the centre, both placed by the effect's matrix; and after each
// event's points the value the effect draws for its next interval.
class Loop {
public:
    Loop()
    {
        for (int32_t e = 0; e < kEffects; ++e)
            placements.push_back(Placement(e));
    }

    void Frame(Sums& sums)
    {
        for (const vyk::Matrix& m : placements) {
            for (int32_t k = 0; k < kPerFrame; ++k) {
                // Each event's emission is followed by the draw of the next interval.
                if (k > 0 && k % kPerEvent == 0)
                    Draw();
                float x, y, z;
                do {
                    x = Draw();
                    y = Draw();
                    z = Draw();
                } while (x * x + y * y + z * z > 1.0f);
                x *= Sign();
                y *= Sign();
                z *= Sign();
                const vyk::Vec3 p{kRadius * x, kRadius * y, kRadius * z};
                vyk::Vec3 d = p.Normalized();
                m.RotateVectorInPlace(&d);
                vyk::Vec3 placed;
                m.Transform(&placed, p);
                sums.position += placed.x;
                sums.direction += d.z;
                ++sums.count;
            }
            Draw();
        }
    }

    std::vector<vyk::Matrix> placements;
};

// Both sides take the same number of points from the generator in a frame, or the figures mean nothing.
void CheckSameEmission()
{
    static const bool checked = [] {
        vyk::GlobalRandom = vyk::Random();
        std::vector<gamefxtest::Birth> births;
        gamefxtest::BirthParticle::births = &births;
        gamefxtest::BirthParticle::lifetime = 0.0f;
        Effects effects;
        births.clear();
        const vyk::Random before = vyk::GlobalRandom;
        effects.Frame();
        const vyk::Random afterEffects = vyk::GlobalRandom;
        gamefxtest::BirthParticle::births = nullptr;
        vyk::GlobalRandom = before;
        Loop loop;
        Sums sums;
        loop.Frame(sums);
        const bool sameDraws = vyk::GlobalRandom.i == afterEffects.i && vyk::GlobalRandom.j == afterEffects.j &&
                               std::equal(std::begin(afterEffects.table), std::end(afterEffects.table),
                                          std::begin(vyk::GlobalRandom.table));
        double placed = 0.0;
        for (const gamefxtest::Birth& birth : births)
            placed += birth.position.x;
        const bool samePoints = std::fabs(placed - sums.position) <= 1e-6 * (1.0 + std::fabs(placed));
        if (births.size() != size_t(sums.count) || !sameDraws || !samePoints) {
            std::fprintf(stderr, "effect_emit: the two sides emit different particles (%zu and %lld)\n", births.size(),
                         static_cast<long long>(sums.count));
            std::exit(1);
        }
        return true;
    }();
    (void)checked;
}

void BM_EffectEmit(benchmark::State& state)
{
    CheckSameEmission();
    gamefxtest::BirthParticle::lifetime = 0.0f;
    Effects effects;
    const int64_t before = effects.Emitted();
    for (auto _ : state) {
        for (int32_t frame = 0; frame < kFrames; ++frame)
            effects.Frame();
    }
    state.SetItemsProcessed(effects.Emitted() - before);
}
BENCHMARK(BM_EffectEmit)->Unit(benchmark::kMillisecond);

void BM_PlainLoop(benchmark::State& state)
{
    CheckSameEmission();
    Loop loop;
    Sums sums;
    for (auto _ : state) {
        for (int32_t frame = 0; frame < kFrames; ++frame)
            loop.Frame(sums);
    }
    benchmark::DoNotOptimize(sums);
    state.SetItemsProcessed(sums.count);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

} // namespace
