// Speed of the general particle algorithm: 20 effects of 500 "sparks"-like particles (sprite, own gravity,
// resistance, floor bounce, colour change, a lifetime of 1.5 to 2.5 s) stepped 120 frames of 1/60 s through
// Simulate, beside a struct-of-arrays loop that does the same integration, bounce, colour interpolation
// and deaths on copies of the same births. Only the stepping is timed; births are made with the timer
// paused.

#include "game/particles/EffectAttrs.h"
#include "game/particles/GameParticleDatabase.h"
#include "game/particles/Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/math/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Steps the same kind of particles in three benchmark cases. Sparks owns the particle type and its
// effects: Start makes and ages them by one frame, then Frame steps them through Simulate. Two
// cases run that path and differ only in the constructor held by the type; the third copies the
// newborn particles into Columns and steps those arrays instead. Throughput counts the particles
// alive before each frame, so it is a rate per particle step, at most 20 * 500 * 120 = 1,200,000
// an iteration.
constexpr int32_t kEffects = 20;
constexpr int32_t kParticles = 500;
constexpr int32_t kFrames = 120;
constexpr float kFrame = 1.0f / 60.0f;

template <class Attr>
Attr& On(vyk::PAttrSet& set)
{
    // The cast is unchecked, so Attr must be the class the set holds at Attr::kIndex.
    Attr& attr = static_cast<Attr&>(*set.Item(Attr::kIndex));
    attr.enabled = true;
    return attr;
}

class Sparks {
public:
    // The database picks the sprite algorithm for these particles; general runs them through the general
    // one instead.
    explicit Sparks(bool general = false)
    {
        vyk::CreateEffectManager();
        type = vyk::RefCountPtr<vyk::ParticleType>(vyk::ParticleType::Create(database));
        type->maxParticles = kParticles;
        type->simOnDraw = false;
        On<PEAttrEmitStart>(*type->effectAttrs).count = kParticles;
        vyk::PAttrSet& p = *type->particleAttrs;
        PAttrLifetime& life = On<PAttrLifetime>(p);
        // The 120 frames cover 2 s, so these lifetimes let deaths begin during the stepping, from
        // about frame 90, and the live count can fall.
        life.lifetime[0] = 1.5f;
        life.lifetime[1] = 2.5f;
        PAttrInitVelocity& init = On<PAttrInitVelocity>(p);
        init.speed[0] = 100.0f;
        init.speed[1] = 300.0f;
        PAttrAngle& angle = On<PAttrAngle>(p);
        angle.angle[0] = 0.0f;
        angle.angle[1] = 1.2f;
        On<PAttrGravity>(p).acceleration = vyk::Vec3{0.0f, 0.0f, -500.0f};
        PAttrResistance& resistance = On<PAttrResistance>(p);
        resistance.resistance[0] = 0.5f;
        resistance.resistance[1] = 1.0f;
        On<PAttrZCollide>(p);
        On<PAttrSpriteDraw>(p);
        PAttrSpriteColorChange& colour = On<PAttrSpriteColorChange>(p);
        colour.changeTime[0] = colour.changeTime[1] = 1.0f;
        type->Finalise();
        // Replaced after Finalise, so that nothing done there can override it, and before any
        // effect is created from the type.
        if (general)
            type->particleCtor = Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx::Construct;
    }
    ~Sparks()
    {
        // Effects go before their type, and both before the manager; left to the member
        // destructors, they would be released after the manager was destroyed.
        effects.clear();
        type = nullptr;
        vyk::EffectManager::Instance()->Flush();
        vyk::DestroyEffectManager();
    }

    // New effects, their particles born and run through the first frame.
    void Start()
    {
        // Drops the previous iteration's effects; until the first Start the list is empty and Live
        // gives 0.
        effects.clear();
        vyk::Matrix up;
        // Births start 20 units above the floor, because the bounce test only catches particles
        // coming from at or above 0.
        up.SetTranslation(vyk::Vec3{0.0f, 0.0f, 20.0f});
        for (int32_t e = 0; e < kEffects; ++e) {
            effects.push_back(vyk::RefCountPtr<vyk::ParticleEffect>(type->CreateEffect()));
            effects.back()->SetTransform(up);
            effects.back()->Start();
            effects.back()->impl->Simulate(kFrame);
        }
    }
    void Frame()
    {
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : effects)
            effect->impl->Simulate(kFrame);
    }
    int64_t Live() const
    {
        int64_t live = 0;
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : effects)
            live += effect->impl->liveCount;
        return live;
    }

    GameParticleDatabase database;
    vyk::RefCountPtr<vyk::ParticleType> type;
    std::vector<vyk::RefCountPtr<vyk::ParticleEffect>> effects;
};

// The same particles as columns.
struct Columns {
    // Index i is the same particle in every column. Dead ones are flagged, not erased, so indexes
    // stay valid.
    std::vector<float> px, py, pz, vx, vy, vz, death, resistance, gravity, elapsed, inverse;
    std::vector<float> start[4], delta[4], colour[4];
    std::vector<uint8_t> dead;
    float time = 0.0f;

    // The context must already be bound to p, since the attribute values are read through it. Only
    // gravity's z is kept, as Sparks leaves x and y at 0. One clock serves all columns and the
    // last call sets it, so every particle added must be at the same time.
    void Add(const vyk::Particle& p, const ParticleContext& c, float now)
    {
        px.push_back(p.position.x);
        py.push_back(p.position.y);
        pz.push_back(p.position.z);
        vx.push_back(p.velocity.x);
        vy.push_back(p.velocity.y);
        vz.push_back(p.velocity.z);
        death.push_back(c.lifetime->deathTime);
        resistance.push_back(c.resistance->resistance);
        gravity.push_back(c.gravity->acceleration.z);
        elapsed.push_back(c.spriteColor->elapsed);
        inverse.push_back(c.spriteColor->inverseChangeTime);
        for (int32_t k = 0; k < 4; ++k) {
            start[k].push_back(c.spriteColor->startColour[k]);
            delta[k].push_back(c.spriteColor->colourDelta[k]);
            colour[k].push_back(c.spriteDraw->colour[k]);
        }
        dead.push_back(0);
        time = now;
    }

    // One span without events for particle i; the floor is at 0.
    void Advance(size_t i, float s)
    {
        while (true) {
            // Resistance is applied to the mean of the old and new velocity: dv = -k * (v + dv /
            // 2), solved for dv. With resistance 1 and s = 1/60, damp is about 0.01653. Gravity is
            // added undamped.
            const float k = resistance[i] * s;
            const float damp = k / (k * 0.5f + 1.0f);
            float dvx = -vx[i] * damp, dvy = -vy[i] * damp, dvz = -vz[i] * damp + gravity[i] * s;
            float dx = s * (vx[i] + 0.5f * dvx), dy = s * (vy[i] + 0.5f * dvy), dz = s * (vz[i] + 0.5f * dvz);
            float rest = 0.0f;
            bool hit = false;
            // With pz = 2 and dz = -8 the floor is reached at f = 0.25: the particle moves for
            // 1/240 s of a 1/60 s span and rest keeps 1/80 s. Setting dz to -pz lands it at
            // exactly 0, so the next pass can test it again.
            if (0.0f <= pz[i] && pz[i] + dz < 0.0f) {
                const float f = -pz[i] / dz;
                dx *= f;
                dy *= f;
                dvx *= f;
                dvy *= f;
                dz = -pz[i];
                // Added to vz, this gives the impact velocity reversed without loss: vz = -100,
                // dvz = -8 and f = 0.25 give 202, so vz becomes 102.
                dvz = -2.0f * vz[i] - f * dvz;
                // Must be taken before s is shortened on the next line.
                rest = s - f * s;
                s *= f;
                hit = true;
            }
            elapsed[i] += s;
            px[i] += dx;
            py[i] += dy;
            pz[i] += dz;
            vx[i] += dvx;
            vy[i] += dvy;
            vz[i] += dvz;
            // A particle already at 0 and heading down gives f = 0: its velocity is reversed, no
            // time passes, and the rest of the span is dropped, which keeps the loop from spinning
            // without progress.
            if (!hit || s == 0.0f)
                return;
            s = rest;
        }
    }

    void Frame()
    {
        const float end = time + kFrame;
        for (size_t i = 0; i < px.size(); ++i) {
            if (dead[i])
                continue;
            // A dying particle moves only up to its death time and keeps its last colour.
            // Survivors have a death time beyond end, which becomes the next time, so this span
            // stays positive on later frames.
            if (death[i] <= end) {
                Advance(i, death[i] - time);
                dead[i] = 1;
                continue;
            }
            Advance(i, kFrame);
            // Held at 1 once the change is complete: with an inverse of 1, 0.5 s gives 0.5 and
            // anything past 1 s gives the full delta.
            const float f = std::min(1.0f, inverse[i] * elapsed[i]);
            for (int32_t k = 0; k < 4; ++k)
                colour[k][i] = start[k][i] + f * delta[k][i];
        }
        time = end;
    }
};

void RunSparks(benchmark::State& state, bool general)
{
    // Replaced once a run, outside the loop, so later iterations carry on its sequence instead of
    // restarting it.
    vyk::GlobalRandom = vyk::Random();
    Sparks sparks(general);
    int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sparks.Start();
        state.ResumeTiming();
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            // Counted before the step, so a particle that dies in this frame still counts for it.
            steps += sparks.Live();
            sparks.Frame();
        }
    }
    state.SetItemsProcessed(steps);
}
void BM_GeneralParticles(benchmark::State& state)
{
    RunSparks(state, true);
}
BENCHMARK(BM_GeneralParticles)->Unit(benchmark::kMillisecond);

void BM_SpriteParticles(benchmark::State& state)
{
    RunSparks(state, false);
}
BENCHMARK(BM_SpriteParticles)->Unit(benchmark::kMillisecond);

void BM_ColumnLoop(benchmark::State& state)
{
    vyk::GlobalRandom = vyk::Random();
    Sparks sparks;
    int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sparks.Start();
        Columns columns;
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : sparks.effects)
            for (vyk::Particle* p = effect->impl->particles; p; p = p->next) {
                // Bind points the global context at this particle's data; without it Add would
                // read another particle's attributes.
                p->Bind(effect->impl);
                columns.Add(*p, g_particleContext, effect->impl->particleTime);
            }
        state.ResumeTiming();
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            // Same rule as Live in the other cases: count what is alive before the frame.
            for (uint8_t d : columns.dead)
                steps += d ? 0 : 1;
            columns.Frame();
        }
        benchmark::DoNotOptimize(columns.pz.data());
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_ColumnLoop)->Unit(benchmark::kMillisecond);

} // namespace
