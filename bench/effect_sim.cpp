// Speed of particle simulation in playing effects: 100 effects of 200 line particles (position += velocity
// x dt, death at a set time), 60 frames of Simulate at 60 frames a second, beside a loop over arrays of
// positions, velocities and death times that integrates and ends the same particles. The difference is
// the cost of the effect's list walk, the particle's virtual step (Bind and Update in one call, as the
// game's particle classes take it) and the particle pool. Each repetition starts from full effects,
// refilled outside the timing. Before timing, both sides must update the same particles in every frame.

#include "tests/support/TestEffects.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kEffects = 100;
constexpr int32_t kParticles = 200;
constexpr int32_t kFrames = 60;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// Particle k of every effect dies between half a second and a second and a half: about half of them
// within the 60 frames.
float DeathTime(int32_t k)
{
    return 0.5f + static_cast<float>(k % 100) * 0.01f;
}

vyk::Vec3 Velocity(int32_t k)
{
    return {static_cast<float>(k % 7) - 3.0f, static_cast<float>(k % 5) - 2.0f, 1.0f};
}

class Effects {
public:
    Effects()
    {
        type = database.MakeType();
        type->maxParticles = kParticles;
        for (int32_t e = 0; e < kEffects; ++e) {
            effects.push_back(vyk::RefCountPtr<vyk::ParticleEffect>(type->CreateEffect()));
            vyk::Recording(*effects.back()).recordSteps = false;
            effects.back()->Start();
        }
    }
    ~Effects()
    {
        effects.clear();
        type = nullptr;
    }

    void Refill()
    {
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : effects) {
            effect->impl->Reset();
            const vyk::Vec3 origin;
            for (int32_t k = 0; k < kParticles; ++k) {
                const vyk::Vec3 velocity = Velocity(k);
                effect->impl->Emit(type.Get(), &origin, &velocity, DeathTime(k), 0.0f);
            }
        }
    }
    // The particles updated in each frame.
    std::vector<int32_t> Run()
    {
        std::vector<int32_t> updated;
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            int32_t live = 0;
            for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : effects) {
                live += effect->GetParticleCount();
                effect->impl->Simulate(kFrameSeconds);
            }
            updated.push_back(live);
        }
        return updated;
    }

    vyk::LineDatabase database;
    vyk::RefCountPtr<vyk::ParticleType> type;
    std::vector<vyk::RefCountPtr<vyk::ParticleEffect>> effects;
};

// One effect's particles as arrays; a dead particle's place is taken by the last one.
struct ParticleArrays {
    float* x;
    float* y;
    float* z;
    float* vx;
    float* vy;
    float* vz;
    float* death;
    int32_t count = 0;
    float time = 0.0f;
};

class Arrays {
public:
    Arrays()
    {
        for (ParticleArrays& effect : effects) {
            float** fields[] = {&effect.x, &effect.y, &effect.z, &effect.vx, &effect.vy, &effect.vz, &effect.death};
            for (float** field : fields)
                *field = static_cast<float*>(std::malloc(sizeof(float) * kParticles));
        }
    }
    ~Arrays()
    {
        for (ParticleArrays& effect : effects) {
            for (float* field : {effect.x, effect.y, effect.z, effect.vx, effect.vy, effect.vz, effect.death})
                std::free(field);
        }
    }

    void Refill()
    {
        for (ParticleArrays& effect : effects) {
            for (int32_t k = 0; k < kParticles; ++k) {
                const vyk::Vec3 velocity = Velocity(k);
                effect.x[k] = effect.y[k] = effect.z[k] = 0.0f;
                effect.vx[k] = velocity.x;
                effect.vy[k] = velocity.y;
                effect.vz[k] = velocity.z;
                effect.death[k] = DeathTime(k);
            }
            effect.count = kParticles;
            effect.time = 0.0f;
        }
    }
    static void Step(ParticleArrays& effect, float dt)
    {
        for (int32_t i = 0; i < effect.count;) {
            effect.x[i] += effect.vx[i] * dt;
            effect.y[i] += effect.vy[i] * dt;
            effect.z[i] += effect.vz[i] * dt;
            if (effect.time + dt >= effect.death[i]) {
                const int32_t last = --effect.count;
                effect.x[i] = effect.x[last];
                effect.y[i] = effect.y[last];
                effect.z[i] = effect.z[last];
                effect.vx[i] = effect.vx[last];
                effect.vy[i] = effect.vy[last];
                effect.vz[i] = effect.vz[last];
                effect.death[i] = effect.death[last];
                // The particle moved here from the end is updated in this place next.
                continue;
            }
            ++i;
        }
        effect.time += dt;
    }
    std::vector<int32_t> Run()
    {
        std::vector<int32_t> updated;
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            int32_t live = 0;
            for (ParticleArrays& effect : effects) {
                live += effect.count;
                Step(effect, kFrameSeconds);
            }
            updated.push_back(live);
        }
        return updated;
    }

    ParticleArrays effects[kEffects];
};

int64_t Sum(const std::vector<int32_t>& counts)
{
    int64_t sum = 0;
    for (int32_t count : counts)
        sum += count;
    return sum;
}

// Both sides update the same number of particles in every frame, or the figures mean nothing.
int64_t CheckedUpdates()
{
    static const int64_t updates = [] {
        Effects effects;
        Arrays arrays;
        effects.Refill();
        arrays.Refill();
        const std::vector<int32_t> a = effects.Run();
        const std::vector<int32_t> b = arrays.Run();
        if (a != b) {
            std::fprintf(stderr, "effect_sim: the two sides update different particles\n");
            std::exit(1);
        }
        return Sum(a);
    }();
    return updates;
}

void BM_EffectSimulate(benchmark::State& state)
{
    const int64_t updates = CheckedUpdates();
    Effects effects;
    for (auto _ : state) {
        state.PauseTiming();
        effects.Refill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(effects.Run());
    }
    state.SetItemsProcessed(state.iterations() * updates);
}
BENCHMARK(BM_EffectSimulate)->Unit(benchmark::kMillisecond);

void BM_StructOfArrays(benchmark::State& state)
{
    const int64_t updates = CheckedUpdates();
    Arrays arrays;
    for (auto _ : state) {
        state.PauseTiming();
        arrays.Refill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(arrays.Run());
    }
    state.SetItemsProcessed(state.iterations() * updates);
}
BENCHMARK(BM_StructOfArrays)->Unit(benchmark::kMillisecond);

} // namespace
