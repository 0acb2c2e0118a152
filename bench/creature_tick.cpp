// Speed of the creature tick: ProcessCreatures over 5,000 creatures, each with a two-deep behaviour chain
// whose inner handler advances a float by the creature's step, beside a plain loop that calls a virtual
// Update(dt) on the same handlers held in a std::vector. The tick is timed twice: with creatures that
// move, whose transforms the tick rebuilds after the messages, and with static ones, which it leaves.
// Every way's total is checked before anything is timed, and that the tick allocates nothing. The plain
// loop's vector lives on the C library's allocator, as a program of its own would keep it.

#include "bench/PeerMemory.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory_resource>
#include <vector>

namespace {

constexpr int32_t kCreatures = 5000;
constexpr float kStep = 1.0f / 60.0f;

// What the plain loop calls.
class Updatable {
public:
    virtual void Update(float dt) = 0;

protected:
    ~Updatable() = default;
};

// The inner behaviour: its per-frame handler advances its clock.
class Clock final : public vyk::CreatureBehavior, public Updatable {
public:
    void HandleProcess(vyk::ProcessMsg& msg) override { Update(msg.dt); }
    void Update(float dt) override { time += dt; }

    float time = 0.0f;
};

// The outer behaviour: a link of the chain that takes the message and does nothing with it.
class Outer final : public vyk::CreatureBehavior {};

// The creature tick with its creatures, made once for the whole program.
class Level {
public:
    Level()
    {
        vyk::SymbolManager::Create();
        vyk::RegisterCommonMsgTypes();
        vyk::CreatureTick::Create();
        for (int32_t i = 0; i < kCreatures; ++i) {
            const vyk::Vec3 position{float(i), 0.0f, 0.0f};
            CreatureCreateInfo info;
            info.position = &position;
            Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
            creature->RenderState().sim.simStepDt = kStep;
            auto* outer = new Outer;
            auto* clock = new Clock;
            creature->SetTopBehavior(outer);
            outer->SetCreature(creature);
            outer->SetSubBehavior(clock, nullptr);
            creatures.push_back(creature);
            clocks.push_back(clock);
        }
    }

    void SetStatic(bool on)
    {
        for (Creature* creature : creatures) {
            if (on)
                creature->SetFlags(Creature::kStaticClass);
            else
                creature->ClearFlags(Creature::kStaticClass);
        }
    }
    double Total() const
    {
        double total = 0.0;
        for (const Clock* clock : clocks)
            total += clock->time;
        return total;
    }
    void Reset()
    {
        for (Clock* clock : clocks)
            clock->time = 0.0f;
    }

    std::vector<Creature*> creatures;
    std::vector<Clock*> clocks;
};

Level& TheLevel()
{
    static Level level;
    return level;
}

void Check(const char* way, double total, int32_t frames)
{
    const double expected = double(kCreatures) * frames * kStep;
    if (std::fabs(total - expected) > expected * 1e-4) {
        std::fprintf(stderr, "%s: the clocks show %f, not %f\n", way, total, expected);
        std::abort();
    }
}

// The requests the engine's heap has had so far; every allocation of the process's main thread is one.
uint64_t HeapRequests()
{
    const auto* heap = dynamic_cast<const vyk::HeapAllocator*>(vyk::Allocator::Heap());
    return heap ? heap->AllocCount() : 0;
}

void RunTick(benchmark::State& state, bool statics)
{
    Level& level = TheLevel();
    level.SetStatic(statics);
    level.Reset();
    vyk::CreatureTick& tick = *vyk::CreatureTick::Instance();
    for (int32_t frame = 0; frame < 3; ++frame) {
        ++FrameNumber;
        if (tick.ProcessCreatures() != kCreatures)
            std::abort();
    }
    Check("ProcessCreatures", level.Total(), 3);
    // A tick allocates nothing, the periodic check for ended scripts included.
    const uint64_t requests = HeapRequests();
    for (uint32_t frame = 0; frame < vyk::CreatureTick::kScriptEndCheckPeriod; ++frame) {
        ++FrameNumber;
        tick.ProcessCreatures();
    }
    if (HeapRequests() != requests) {
        std::fprintf(stderr, "ProcessCreatures: %llu allocations in %u ticks\n",
                     static_cast<unsigned long long>(HeapRequests() - requests),
                     vyk::CreatureTick::kScriptEndCheckPeriod);
        std::abort();
    }
    for (auto _ : state) {
        ++FrameNumber;
        benchmark::DoNotOptimize(tick.ProcessCreatures());
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

void BM_ProcessCreatures(benchmark::State& state)
{
    RunTick(state, false);
}

void BM_ProcessCreaturesStatic(benchmark::State& state)
{
    RunTick(state, true);
}

// The handlers lie where the heap put them, one creature's blocks apart, and this loop's speed depends on
// that spacing: at exactly 1 KiB apart (a creature of 832 bytes did that) they fall into a few cache sets
// and the loop runs five times slower than at any spacing a little off it.
void BM_PlainVirtualUpdate(benchmark::State& state)
{
    Level& level = TheLevel();
    level.Reset();
    std::pmr::vector<Updatable*> objects(level.clocks.begin(), level.clocks.end(), bench::PeerMemory());
    benchmark::DoNotOptimize(objects.data());
    for (int32_t frame = 0; frame < 3; ++frame) {
        for (Updatable* object : objects)
            object->Update(kStep);
    }
    Check("plain loop", level.Total(), 3);
    for (auto _ : state) {
        for (Updatable* object : objects)
            object->Update(kStep);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

BENCHMARK(BM_PlainVirtualUpdate);
BENCHMARK(BM_ProcessCreatures);
BENCHMARK(BM_ProcessCreaturesStatic);

} // namespace
