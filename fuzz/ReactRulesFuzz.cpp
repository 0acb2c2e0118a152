// Compiles arbitrary bytes as react rules and evaluates what they give. The input is split at NUL bytes:
// the first piece is the main file, the others are the include files "0.react", "1.react"... held in
// memory, so that includes, their nesting and their failures are reached. Every input must end with a
// rule set or a failed compile, never a crash or a hang. The predefined reactions, the actions and a
// sample of the other reactions and of the tests are then run over several frames of flags, sticks and
// buttons drawn from the input's own bytes, with the history aged in between: cycles must have been broken
// and every reference must lead somewhere. Beside it runs the evaluation as the rules define it
// (ReactDefinition), on a player of its own, for as long as its budget lasts: every answer and every
// history entry must be the same, or the run aborts.

#include "fuzz/FuzzSupport.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTables.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/Behavior.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "game/player/tests/react/ReactDefinition.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ReactRulesFuzz {

namespace {

constexpr int32_t kMaxIncludes = 16;

struct World {
    World()
    {
        vyk::SymbolManager::Create();
        vyk::StreamManager::Create();
        vyk::CreateResourceManager("/data/")->SetLoadOverrideFile(false);
    }

    ScopedMemoryFileSystem files;
};

constexpr int32_t kFrames = 4;
constexpr int32_t kChannels = 128;

// Flags, sticks and buttons from a generator seeded by the input.
class DrawnSubject : public ReactSubject, public vyk::ChannelSource {
public:
    explicit DrawnSubject(uint64_t seed) : m_state(seed | 1) {}

    bool PlayerFlag(int32_t flag) const override { return (m_flags >> (flag & 63)) & 1; }
    ReactTestHistory& TestHistory() override { return m_history; }
    const vyk::ChannelSource& InputChannels() const override { return *this; }
    int32_t Digital(int32_t channel) const override { return m_digital[channel & (kChannels - 1)]; }
    float Analog(int32_t channel) const override { return m_analog[channel & 3]; }
    void Update() override {}

    void NextFrame()
    {
        m_flags = Draw();
        for (int32_t& state : m_digital)
            state = int32_t(Draw() & 15);
        for (float& value : m_analog)
            value = float(int32_t(Draw() % 2001) - 1000) / 1000.0f;
        m_history.Age(1.0f / 60.0f);
    }

private:
    uint64_t Draw()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }

    uint64_t m_state;
    uint64_t m_flags = 0;
    int32_t m_digital[kChannels] = {};
    float m_analog[4] = {};
    ReactTestHistory m_history;
};

void Agree(bool same, const char* what, int32_t index)
{
    if (same)
        return;
    fprintf(stderr, "ReactRulesFuzz: the evaluation and the rules' definition differ on %s %d\n", what, index);
    abort();
}

// Whether the harness runs reaction or test i of count: all of the first `every`, then at most kSampled
// more spread evenly up to the last, where chains of references and nestings have their heads. A run costs
// up to the size of the rules, so that running them all would cost their square.
bool Sampled(int32_t i, int32_t count, int32_t every)
{
    constexpr int32_t kSampled = 16;
    const int32_t stride = (count - every) / kSampled + 1;
    return i < every || (count - 1 - i) % stride == 0;
}

void Evaluate(const ReactRuleSet& rules, uint64_t seed)
{
    DrawnSubject subject(seed);
    DrawnSubject definition(seed);
    // Terms the definition may take over the whole input: it re-evaluates every reference in full.
    int64_t budget = int64_t(1) << 20;
    auto check = [&](bool same, const char* what, int32_t index, const ReactDefinition& defined) {
        if (!defined.Exhausted())
            Agree(same, what, index);
    };
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        subject.NextFrame();
        definition.NextFrame();
        for (int32_t i = 0; i < rules.ReactionCount(); ++i) {
            if (!Sampled(i, rules.ReactionCount(), ReactTables::kReactionCount))
                continue;
            const vyk::BehaviorCreator creator = rules.RunReaction(i, subject, nullptr);
            ReactDefinition defined(definition, nullptr, budget);
            check(creator == defined.RunList(rules.Reaction(i)), "reaction", i, defined);
        }
        for (int32_t i = 0; i < ReactRuleSet::kActionCount; ++i) {
            const ReactTerm* action = rules.Action(i);
            const bool holds = ReactTest::EvaluateNow(action, subject, nullptr);
            ReactDefinition defined(definition, nullptr, budget);
            check(holds == (action && defined.Evaluate(action)), "action", i, defined);
        }
        for (int32_t i = 0; rules.Usable() && i < rules.TestCount(); ++i) {
            if (!Sampled(i, rules.TestCount(), 0))
                continue;
            const bool holds = ReactTest::EvaluateNow(rules.Test(i), subject, nullptr);
            ReactDefinition defined(definition, nullptr, budget);
            check(holds == defined.Evaluate(rules.Test(i)), "test", i, defined);
        }
        if (budget < 0)
            continue;
        const vyk::Array<ReactTestHistory::Entry>& entries = subject.TestHistory().Entries();
        const vyk::Array<ReactTestHistory::Entry>& expected = definition.TestHistory().Entries();
        Agree(entries.Count() == expected.Count(), "the history's length in frame", frame);
        for (int32_t i = 0; i < entries.Count(); ++i)
            Agree(entries[i].test == expected[i].test && entries[i].age == expected[i].age, "history entry", i);
    }
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World;
    const vyk::String directory = vyk::ResourceManager::Instance()->GetRootPath() +
                                  vyk::ResourceManager::Instance()->GetTypeDirectory(vyk::kResourceEntityTemplate);
    world->files.backEnd->files.clear();
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    const char* piece = static_cast<const char*>(memchr(text, 0, size));
    const size_t mainSize = piece ? size_t(piece - text) : size;
    for (int32_t n = 0; piece && n < kMaxIncludes; ++n) {
        const char* start = piece + 1;
        piece = static_cast<const char*>(memchr(start, 0, size_t(end - start)));
        const std::string name = std::string(directory.CText()) + std::to_string(n) + ".react";
        world->files.backEnd->files[name] = std::string(start, piece ? piece : end);
    }
    ReactRuleSet::Create();
    yyBuildReactText(text, mainSize, "fuzz.react");
    uint64_t seed = 0;
    for (size_t i = 0; i < size; ++i)
        seed = seed * 1099511628211u + data[i];
    Evaluate(*ReactRuleSet::Instance(), seed);
    ReactRuleSet::Destroy();
    return 0;
}

} // namespace ReactRulesFuzz
