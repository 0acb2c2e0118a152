// Speed of the react rules: RunReaction over every reaction, once over the game's shipped rules (the
// player's rule file and its include, built as the game builds them) and once over a generated set (33
// reactions of 8 rules; each test of 6 terms with two references to other tests, one of them timed), each
// beside a hand-written C++ chain of ifs that decides the same from the same snapshot, flags and timed
// history. The inputs are 64 frames of drawn flags, sticks and buttons, played in turn; the history is
// aged once per frame as the player does. Before timing, both sides must agree on every decision of every
// frame, and a rule set must compile without a message. "allocs/run" counts the heap requests per
// reaction run while timing.

#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTables.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/text/SymbolManager.h"
#include "vykFile/tests/MemoryFiles.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    // Every action the game asks is defined, as in the game's rules; no reaction reads them.
    for (int32_t a = 0; a < ReactTables::kActionCount; ++a)
        text += std::string(ReactTables::ActionName(a)) + " = t_g" + std::to_string(a) + ";\n";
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

// The game's shipped rules by hand, test by test and reaction by reaction in the order of the rule file:
// the first rule that holds names the behaviour; "r_ready r_run" asks the one and then the other.
class ShippedChain {
public:
    vyk::BehaviorCreator Run(int32_t reaction, BenchPlayer& player) const
    {
        ReactInputSnapshot snapshot;
        SampleReactInput(player, snapshot);
        const Tests t{player, snapshot};
        switch (reaction) {
        case 0: // r_bloodsuck
        case 12: // r_hitreact
            return t.Jump() ? m_jump : t.RunStick() ? m_run : nullptr;
        case 3: // r_charmselect
            return t.CastCharm() ? m_charmSelectFinish : t.GiftReleased() ? m_ready : nullptr;
        case 5: // r_combatjump
        case 15: // r_lookaround
        case 23: // r_ruptureselect
            if (vyk::BehaviorCreator ready = Ready(t))
                return ready;
            return Running(t);
        case 6: // r_combatmove
            return t.Grab() ? m_grab : t.InAir() ? m_fall : t.Sliding() ? m_slide : t.Attack() ? m_combo
                 : t.Jump() ? m_jump : t.BlockHeld() ? m_evade : t.OutOfCombat() ? m_ready : nullptr;
        case 7: // r_combo
            return t.InAir() ? m_fall : nullptr;
        case 8: // r_defend
        case 9: // r_easydefend
        case 24: // r_sliding
            return t.InAir() ? m_fall : t.Jump() ? m_jump : nullptr;
        case 11: // r_falling
            return t.LadderGrab() ? m_ontoLadder : t.Sliding() ? m_slide : nullptr;
        case 13: // r_ladder
            return t.Jump() ? m_ladderJump : nullptr;
        case 14: // r_landing
            return t.InAir() ? m_fall : t.Sliding() ? m_slide : t.Jump() ? m_jump : nullptr;
        case 18: // r_rangedcombataim
            return t.InAir() ? m_fall : t.Attack() ? m_rangedShoot : t.OutOfCombat() ? m_awayWeapon : nullptr;
        case 19: // r_ready
            return Ready(t);
        case 20: // r_readytopush
            return t.PushAway() ? m_push : t.PullBack() ? m_pull : t.LetGo() ? m_cancelPush : nullptr;
        case 21: // r_run
            return Running(t);
        case 26: // r_stealth
            return t.LeaveStealth() ? m_stealthExit : t.InAir() ? m_fall : t.Jump() ? m_jump
                 : t.Attack() ? m_combo : nullptr;
        case 28: // r_superjump
            return t.LaunchSuperJump() ? m_superJumping : t.GiftReleased() ? m_ready : nullptr;
        case 30: // r_telekinesisselect
            return t.GiftReleased() ? m_telekinesis : nullptr;
        case 31: // r_back
            return t.InAir() ? m_fall : t.Sliding() ? m_slide : t.Jump() ? m_jump : t.StickNotBack() ? m_ready
                                                                                                   : nullptr;
        case 32: // r_wallhug
            return t.PulledBack() ? m_wallhugOut : nullptr;
        default: // the reactions that play to their end: t_never : b_fall
            return t.Never() ? m_fall : nullptr;
        }
    }
    void NextFrame() {}

private:
    // The tests of the shipped rules on one snapshot, by their t_ names.
    struct Tests {
        BenchPlayer& player;
        const ReactInputSnapshot& snapshot;

        bool Flag(int32_t number) const { return player.PlayerFlag(number); }
        bool Pressed(int32_t channel) const { return (player.Digital(channel) & vyk::DigitalPressed) != 0; }
        bool Down(int32_t channel) const { return (player.Digital(channel) & vyk::DigitalDown) != 0; }

        // $half and $quarter as the compiler keeps them: 0.5 and 0.25 of 255, truncated.
        bool StickBeyondHalf() const { return snapshot.leftMagnitude > 127; }
        bool StickWithinHalf() const { return snapshot.leftMagnitude <= 127; }
        bool StickBack() const { return Flag(40); }
        bool StickNotBack() const { return !Flag(40); }
        bool RunStick() const { return StickBeyondHalf() && StickNotBack(); }
        bool Jump() const { return Pressed(92); }
        bool InAir() const { return Flag(0); }
        bool Sliding() const { return Flag(1); }
        bool Never() const { return Flag(37); }
        bool Feed() const { return Pressed(96) && Flag(21); }
        bool LadderGrab() const { return Flag(11) && Flag(9) && Flag(39); }
        bool Grab() const { return Pressed(96) && Flag(20) && Flag(7); }
        bool WallHug() const { return Flag(10) && Pressed(96); }
        bool PulledBack() const { return snapshot.leftY > 63; }
        bool BlockHeld() const { return Down(94); }
        bool Pickup() const { return Flag(15) && Pressed(96); }
        bool Draw() const { return Flag(2) && Flag(12) && !Flag(13) && !Flag(45); }
        bool PutAway() const { return !Flag(2) && Flag(13) && !Flag(45); }
        bool SidestepLeft() const { return Flag(2) && Flag(41); }
        bool SidestepRight() const { return Flag(2) && Flag(42); }
        bool OutOfCombat() const { return !Flag(2); }
        bool Attack() const { return Pressed(93) && Flag(6); }
        bool Interact() const { return Pressed(96) && Flag(16); }
        bool PushGrab() const { return Pressed(96) && Flag(17); }
        bool PushAway() const { return Flag(18) && Flag(39); }
        bool PullBack() const { return Flag(19) && Flag(40); }
        bool LetGo() const { return Pressed(96); }
        bool UseGift() const { return Pressed(99) && Flag(47); }
        bool CastCharm() const { return !Down(99) && Flag(44); }
        bool GiftReleased() const { return !Down(99); }
        bool LaunchSuperJump() const { return !Down(99) && !Flag(31); }
        bool LeaveStealth() const { return Pressed(99) && Flag(32); }
    };

    vyk::BehaviorCreator Ready(const Tests& t) const
    {
        return t.InAir() ? m_fall : t.Sliding() ? m_slide : t.Pickup() ? m_pickupWeapon : t.Feed() ? m_bloodsuck
             : t.Interact() ? m_interact : t.PushGrab() ? m_prepareToPush : t.UseGift() ? m_darkGift
             : t.Attack() ? m_combo : t.Jump() ? m_jump : t.LadderGrab() ? m_ontoLadder : t.WallHug() ? m_wallhug
             : t.BlockHeld() ? m_evade : t.Draw() ? m_drawWeapon : t.PutAway() ? m_awayWeapon
             : t.SidestepLeft() || t.SidestepRight() ? m_combatMove : t.StickBack() ? m_walkBack
             : t.RunStick() ? m_run : nullptr;
    }
    vyk::BehaviorCreator Running(const Tests& t) const
    {
        return t.InAir() ? m_fall : t.Sliding() ? m_slide : t.Interact() ? m_interact
             : t.PushGrab() ? m_prepareToPush : t.UseGift() ? m_darkGift : t.Attack() ? m_combo : t.Jump() ? m_jump
             : t.LadderGrab() ? m_ontoLadder : t.WallHug() ? m_wallhug : t.StickWithinHalf() ? m_ready : nullptr;
    }

    vyk::BehaviorCreator m_run = CreatorNamed("b_run");
    vyk::BehaviorCreator m_ready = CreatorNamed("b_ready");
    vyk::BehaviorCreator m_fall = CreatorNamed("b_fall");
    vyk::BehaviorCreator m_slide = CreatorNamed("b_slide");
    vyk::BehaviorCreator m_jump = CreatorNamed("b_jump");
    vyk::BehaviorCreator m_ladderJump = CreatorNamed("b_ladderjump");
    vyk::BehaviorCreator m_ontoLadder = CreatorNamed("b_ontoladder");
    vyk::BehaviorCreator m_pickupWeapon = CreatorNamed("b_pickupweapon");
    vyk::BehaviorCreator m_bloodsuck = CreatorNamed("b_bloodsuck");
    vyk::BehaviorCreator m_interact = CreatorNamed("b_interact");
    vyk::BehaviorCreator m_prepareToPush = CreatorNamed("b_preparetopush");
    vyk::BehaviorCreator m_darkGift = CreatorNamed("b_darkgift");
    vyk::BehaviorCreator m_combo = CreatorNamed("b_combo");
    vyk::BehaviorCreator m_wallhug = CreatorNamed("b_wallhug");
    vyk::BehaviorCreator m_wallhugOut = CreatorNamed("b_wallhugout");
    vyk::BehaviorCreator m_evade = CreatorNamed("b_evade");
    vyk::BehaviorCreator m_drawWeapon = CreatorNamed("b_combatdrawweapon");
    vyk::BehaviorCreator m_awayWeapon = CreatorNamed("b_combatawayweapon");
    vyk::BehaviorCreator m_combatMove = CreatorNamed("b_combatmove");
    vyk::BehaviorCreator m_walkBack = CreatorNamed("b_walkback");
    vyk::BehaviorCreator m_grab = CreatorNamed("b_grab");
    vyk::BehaviorCreator m_rangedShoot = CreatorNamed("b_rangedcombatshoot");
    vyk::BehaviorCreator m_push = CreatorNamed("b_push");
    vyk::BehaviorCreator m_pull = CreatorNamed("b_pull");
    vyk::BehaviorCreator m_cancelPush = CreatorNamed("b_cancelpush");
    vyk::BehaviorCreator m_charmSelectFinish = CreatorNamed("b_charmselectfinish");
    vyk::BehaviorCreator m_stealthExit = CreatorNamed("b_stealthexit");
    vyk::BehaviorCreator m_superJumping = CreatorNamed("b_superjumping");
    vyk::BehaviorCreator m_telekinesis = CreatorNamed("b_telekinesis");
};

// Counts the lines the rules' compile prints: a rule set that says anything is not the one measured.
class CompileMessages : public vyk::DebugLog {
public:
    CompileMessages() : DebugLog(kDefaultChannelMask, false)
    {
        vyk::DebugLog::SetPrimary(this);
        vyk::DebugLog::SetSecondary(this);
    }
    ~CompileMessages() override
    {
        vyk::DebugLog::SetPrimary(nullptr);
        vyk::DebugLog::SetSecondary(nullptr);
    }
    void Write(const char* text) override
    {
        std::fputs(text, stderr);
        ++lines;
    }
    bool Echo(const char*) override { return true; }
    int32_t lines = 0;
};

// A rule set made fresh for each benchmark: compiled from text, or the game's shipped rules built as the
// game builds them, from a memory copy of the data folder's react files.
class CompiledRules {
public:
    explicit CompiledRules(const std::string& text)
    {
        CompileMessages messages;
        ReactRuleSet::Create();
        yyBuildReactText(text.data(), text.size(), "bench.react");
        Check(messages);
    }
    struct Shipped {};
    explicit CompiledRules(Shipped)
    {
        CompileMessages messages;
        vyk::SymbolManager::Create();
        vyk::ResourceManager* resources = vyk::CreateResourceManager("/data/");
        resources->SetLoadOverrideFile(false);
        {
            ScopedMemoryFileSystem files;
            const std::filesystem::path data = std::filesystem::path(VYK_SOURCE_DIR) / "data";
            for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "assets" / "etypes")) {
                if (entry.path().extension() != ".react")
                    continue;
                std::ifstream in(entry.path(), std::ios::binary);
                files.backEnd->files["/data/" + entry.path().lexically_relative(data).string()] =
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            ReactRuleSet::Create();
            BuildPlayerReactRules();
        }
        vyk::DestroyResourceManager();
        m_symbols = true;
        Check(messages);
    }
    ~CompiledRules()
    {
        ReactRuleSet::Destroy();
        if (m_symbols)
            vyk::SymbolManager::Shutdown();
    }
    const ReactRuleSet& operator*() const { return *ReactRuleSet::Instance(); }

private:
    static void Check(const CompileMessages& messages)
    {
        if (!ReactRuleSet::Instance()->Usable() || messages.lines > 0) {
            fprintf(stderr, "bench_react: the rules did not compile cleanly\n");
            abort();
        }
    }

    bool m_symbols = false;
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

template <class Chain, class Source>
void RunRules(benchmark::State& state, const Source& source)
{
    CompiledRules rules(source);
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
    RunRules<ShippedChain>(state, CompiledRules::Shipped{});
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
