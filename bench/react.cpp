// Speed of the react rules: RunReaction over every reaction, once over the shipped rules and once over a
// generated set (33 reactions of 8 rules; each test of 6 terms with two references to other tests, one of
// them timed), each beside a hand-written C++ chain of ifs that decides the same from the same snapshot,
// flags and timed history. The inputs are 64 frames of drawn flags, sticks and buttons, played in turn;
// the history is aged once per frame as the player does. Before timing, both sides must agree on every
// decision of every frame. "allocs/run" counts the heap requests per reaction run while timing.

#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTables.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykSys/memory/HeapAllocator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kFrameCount = 64;
constexpr int32_t kReactions = 33;
constexpr int32_t kRules = 8;
constexpr int32_t kChannels = 128;
constexpr float kFrameSeconds = 1.0f / 60.0f;
// The window of the timed reference in sixtieths: 0.3 s.
constexpr int32_t kWindow = 18;

struct Frame {
    uint64_t flags;
    int32_t digital[kChannels];
    float analog[4];
};

// The player of the benchmark: the frames in turn, as flags and channels.
class BenchPlayer : public ReactSubject, public vyk::ChannelSource {
public:
    BenchPlayer()
    {
        uint64_t state = 0x9E3779B97F4A7C15u;
        auto draw = [&] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        for (Frame& frame : m_frames) {
            frame.flags = draw() & draw();
            for (int32_t& digital : frame.digital)
                digital = (draw() & 3) == 0 ? vyk::DigitalDown | int32_t(draw() & vyk::DigitalPressed) : vyk::DigitalUp;
            for (float& value : frame.analog)
                value = float(int32_t(draw() % 2001) - 1000) / 1000.0f;
        }
    }

    bool PlayerFlag(int32_t flag) const override { return (Current().flags >> flag) & 1; }
    ReactTestHistory& TestHistory() override { return m_history; }
    const vyk::ChannelSource& InputChannels() const override { return *this; }
    int32_t Digital(int32_t channel) const override { return Current().digital[channel & (kChannels - 1)]; }
    float Analog(int32_t channel) const override { return Current().analog[channel & 3]; }
    void Update() override {}

    void NextFrame()
    {
        m_frame = (m_frame + 1) % kFrameCount;
        ++m_frameCount;
        m_history.Age(kFrameSeconds);
    }
    int64_t FrameCount() const { return m_frameCount; }

private:
    const Frame& Current() const { return m_frames[size_t(m_frame)]; }

    std::array<Frame, kFrameCount> m_frames;
    int32_t m_frame = 0;
    int64_t m_frameCount = 0;
    ReactTestHistory m_history;
};

// The parameters of generated test i, and so of rule i % 8 of reaction i / 8:
// flagon(F1) | analogxgt(X) & t_leafa & t_leafb(0.0, 0.3) | bitpress(B) & flagoff(F2).
struct GeneratedTest {
    int32_t flagOn;
    int32_t threshold;
    int32_t channel;
    int32_t flagOff;
    int32_t behavior;
};

const char* const kFlagNames[] = {"falling", "sliding", "incombatmode", "lockedon", "wallhug", "ladder", "hasweapon", "stealthon"};
constexpr int32_t kFlagNumbers[] = {0, 1, 2, 3, 10, 11, 12, 32};
const char* const kChannelNames[] = {"left", "right", "up", "down", "jump", "attack", "evade", "combatmode"};
const float kThresholds[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f};

GeneratedTest Parameters(int32_t i)
{
    return {(i * 3) % 8, (i * 7) % 5, (i * 5 + 1) % 8, (i + 3) % 8, i % (ReactTables::kBehaviorCount - 1)};
}

std::string GeneratedRules()
{
    std::string text = "t_leafa = controlon(c_jump) & flagoff(ladder);\nt_leafb = biton(attack);\n";
    char line[256];
    for (int32_t i = 0; i < kReactions * kRules; ++i) {
        const GeneratedTest p = Parameters(i);
        snprintf(line, sizeof(line),
                 "t_g%d = flagon(%s) | analogxgt(%.1f) & t_leafa & t_leafb(0.0, 0.3) | bitpress(%s) & flagoff(%s);\n", i,
                 kFlagNames[p.flagOn], double(kThresholds[p.threshold]), kChannelNames[p.channel], kFlagNames[p.flagOff]);
        text += line;
    }
    for (int32_t r = 0; r < kReactions; ++r) {
        text += std::string(ReactTables::ReactionName(r)) + " =";
        for (int32_t k = 0; k < kRules; ++k) {
            const int32_t i = r * kRules + k;
            text += " t_g" + std::to_string(i) + " : " + ReactTables::BehaviorName(Parameters(i).behavior);
        }
        text += ";\n";
    }
    return text;
}

// The generated rules by hand, from the same snapshot, flags and history of t_leafb.
class GeneratedChain {
public:
    vyk::BehaviorCreator Run(int32_t reaction, BenchPlayer& player)
    {
        ReactInputSnapshot snapshot;
        SampleReactInput(player, snapshot);
        for (int32_t k = 0; k < kRules; ++k) {
            const int32_t i = reaction * kRules + k;
            const GeneratedTest& p = m_tests[size_t(i)];
            bool result = player.PlayerFlag(kFlagNumbers[p.flagOn]) || snapshot.leftX > m_thresholds[size_t(p.threshold)];
            if (result)
                result = (player.Digital(92) & vyk::DigitalDown) && !player.PlayerFlag(11);
            // The timed reference: asked before t_leafb is looked at now, which it always is. The newest
            // frame t_leafb held in is the one a window from 0 finds first.
            result = result && m_leafSeen && int32_t(m_leafAge * 60.0f) <= kWindow;
            if (player.Digital(93) & vyk::DigitalDown) {
                m_leafSeen = true;
                m_leafAge = 0.0f;
            }
            result = result || (player.Digital(88 + p.channel) & vyk::DigitalPressed);
            result = result && !player.PlayerFlag(kFlagNumbers[p.flagOff]);
            if (result)
                return m_creators[size_t(i)];
        }
        return nullptr;
    }

    void NextFrame()
    {
        m_leafAge += kFrameSeconds;
        m_leafSeen = m_leafSeen && m_leafAge <= ReactTestHistory::kMaxAge;
    }

    GeneratedChain()
    {
        for (int32_t i = 0; i < kReactions * kRules; ++i) {
            m_tests[size_t(i)] = Parameters(i);
            m_creators[size_t(i)] = ReactTables::BehaviorCreator(m_tests[size_t(i)].behavior);
        }
        for (size_t t = 0; t < std::size(kThresholds); ++t)
            m_thresholds[t] = int32_t(kThresholds[t] * 255.0f);
    }

private:
    std::array<GeneratedTest, kReactions * kRules> m_tests;
    std::array<vyk::BehaviorCreator, kReactions * kRules> m_creators;
    std::array<int32_t, std::size(kThresholds)> m_thresholds;
    bool m_leafSeen = false;
    float m_leafAge = 0.0f;
};

vyk::BehaviorCreator CreatorNamed(const char* name)
{
    for (int32_t i = 0; ReactTables::BehaviorName(i); ++i) {
        if (std::string(ReactTables::BehaviorName(i)) == name)
            return ReactTables::BehaviorCreator(i);
    }
    return nullptr;
}

// The shipped rules by hand: the stick beyond half runs from ready, within half stands ready from run;
// every other reaction asks both.
class ShippedChain {
public:
    vyk::BehaviorCreator Run(int32_t reaction, BenchPlayer& player) const
    {
        ReactInputSnapshot snapshot;
        SampleReactInput(player, snapshot);
        const bool beyond = snapshot.leftMagnitude > 127;
        if (reaction == 19)
            return beyond ? m_run : nullptr;
        if (reaction == 21)
            return beyond ? nullptr : m_ready;
        return beyond ? m_run : m_ready;
    }
    void NextFrame() {}

private:
    vyk::BehaviorCreator m_run = CreatorNamed("b_run");
    vyk::BehaviorCreator m_ready = CreatorNamed("b_ready");
};

const char* const kShipped =
    "$half = 0.5;\nt_stickbeyondhalf = analogmaggt($half);\nt_stickwithinhalf = analogmaglte($half);\n"
    "t_combatheld = controlon(c_combat);\nt_never = flagon(candropweapon);\n"
    "r_ready = t_stickbeyondhalf : b_run;\nr_run = t_stickwithinhalf : b_ready;\n";

std::string ShippedRules()
{
    std::string text = kShipped;
    for (int32_t r = 0; r < kReactions; ++r) {
        if (r != 19 && r != 21)
            text += std::string(ReactTables::ReactionName(r)) + " = r_ready r_run;\n";
    }
    return text;
}

// The rule set compiled from the text, made fresh for each benchmark.
class CompiledRules {
public:
    explicit CompiledRules(const std::string& text)
    {
        ReactRuleSet::Create();
        yyBuildReactText(text.data(), text.size(), "bench.react");
        if (!ReactRuleSet::Instance()->Usable()) {
            fprintf(stderr, "bench_react: the rules did not compile\n");
            abort();
        }
    }
    ~CompiledRules() { ReactRuleSet::Destroy(); }
    const ReactRuleSet& operator*() const { return *ReactRuleSet::Instance(); }
};

// The requests the engine's heap has had so far; every allocation of the process's main thread is one.
uint64_t HeapRequests()
{
    const auto* heap = dynamic_cast<const vyk::HeapAllocator*>(vyk::Allocator::Heap());
    return heap ? heap->AllocCount() : 0;
}

// Items and allocations per run of a reaction: what the heap was asked while the state ran.
void Report(benchmark::State& state, uint64_t requestsBefore)
{
    const int64_t runs = state.iterations() * kReactions;
    state.SetItemsProcessed(runs);
    state.counters["allocs/run"] = runs ? double(HeapRequests() - requestsBefore) / double(runs) : 0.0;
}

template <class Chain>
void CheckAgreement(const ReactRuleSet& rules, Chain& chain)
{
    BenchPlayer rulesPlayer;
    BenchPlayer chainPlayer;
    for (int32_t frame = 0; frame < kFrameCount * 2; ++frame) {
        for (int32_t r = 0; r < kReactions; ++r) {
            if (rules.RunReaction(r, rulesPlayer, nullptr) != chain.Run(r, chainPlayer)) {
                fprintf(stderr, "bench_react: reaction %d decides otherwise in frame %d\n", r, frame);
                abort();
            }
        }
        rulesPlayer.NextFrame();
        chainPlayer.NextFrame();
        chain.NextFrame();
    }
}

template <class Chain>
void RunRules(benchmark::State& state, const std::string& text)
{
    CompiledRules rules(text);
    Chain check;
    CheckAgreement(*rules, check);
    BenchPlayer player;
    const uint64_t requests = HeapRequests();
    for (auto _ : state) {
        for (int32_t r = 0; r < kReactions; ++r)
            benchmark::DoNotOptimize((*rules).RunReaction(r, player, nullptr));
        player.NextFrame();
    }
    Report(state, requests);
}

template <class Chain>
void RunChain(benchmark::State& state)
{
    Chain chain;
    BenchPlayer player;
    const uint64_t requests = HeapRequests();
    for (auto _ : state) {
        for (int32_t r = 0; r < kReactions; ++r)
            benchmark::DoNotOptimize(chain.Run(r, player));
        player.NextFrame();
        chain.NextFrame();
    }
    Report(state, requests);
}

void BM_ShippedRules(benchmark::State& state)
{
    RunRules<ShippedChain>(state, ShippedRules());
}

void BM_ShippedChain(benchmark::State& state)
{
    RunChain<ShippedChain>(state);
}

void BM_GeneratedRules(benchmark::State& state)
{
    RunRules<GeneratedChain>(state, GeneratedRules());
}

void BM_GeneratedChain(benchmark::State& state)
{
    RunChain<GeneratedChain>(state);
}

} // namespace

BENCHMARK(BM_ShippedRules);
BENCHMARK(BM_ShippedChain);
BENCHMARK(BM_GeneratedRules);
BENCHMARK(BM_GeneratedChain);
