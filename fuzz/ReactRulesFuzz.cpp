// Compiles arbitrary bytes as react rules and evaluates what they give. The input is split at NUL bytes:
// the first piece is the main file, the others are the include files "0.react", "1.react"... held in
// memory, so that includes, their nesting and their failures are reached. Every input must end with a
// rule set or a failed compile, never a crash or a hang. Every reaction and action is then run over
// several frames of flags, sticks and buttons drawn from the input's own bytes, with the history aged in
// between: cycles must have been broken and every reference must lead somewhere. Beside it runs the
// evaluation as the rules define it, every term in turn with nothing left out or remembered, on a player
// of its own: every answer and every history entry must be the same, or the run aborts.

#include "fuzz/FuzzSupport.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/Behavior.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The evaluation term by term as the rules define it, on one snapshot and one history.
class Oracle {
public:
    Oracle(ReactSubject& state, vyk::Behavior* caller) : m_state(state), m_caller(caller)
    {
        SampleReactInput(state.InputChannels(), m_snapshot);
    }

    bool Evaluate(const ReactTerm* test)
    {
        bool result = true;
        for (const ReactTerm* term = test; term->opcode != 0; ++term) {
            if (term->opcode == kControlRelease || term->opcode == kBitRelease)
                continue;
            if (term->opcode != kTestReference) {
                const bool value = TermValue(*term);
                result = term->combine == 0 ? ReactCombineAnd(result, value) : ReactCombineOr(result, value);
            } else if (term->windowMax < 1) {
                if (result)
                    result = term->test && Evaluate(term->test);
            } else {
                if (result)
                    result = term->test && HeldWithin(term->test, term->windowMin, term->windowMax);
                if (term->test && Evaluate(term->test))
                    m_state.TestHistory().NoteHeld(term->test);
            }
        }
        return result;
    }

    vyk::BehaviorCreator RunList(const ReactEntry* entries)
    {
        for (const ReactEntry* entry = entries; entry && entry->kind != ReactEntry::kEnd; ++entry) {
            if (entry->kind == ReactEntry::kRule) {
                if (!entry->creator)
                    return nullptr;
                if (entry->test && Evaluate(entry->test))
                    return entry->creator;
            } else if (vyk::BehaviorCreator creator = RunList(entry->nested)) {
                return creator;
            }
        }
        return nullptr;
    }

private:
    bool TermValue(const ReactTerm& term)
    {
        const vyk::ChannelSource& channels = m_state.InputChannels();
        const int32_t sticks[] = {m_snapshot.leftX,  m_snapshot.leftY,  m_snapshot.leftMagnitude,
                                  m_snapshot.rightX, m_snapshot.rightY, m_snapshot.rightMagnitude};
        const vyk::BehaviorCreator kind = m_caller ? m_caller->Kind() : nullptr;
        switch (term.opcode) {
        case kControlPress:
        case kBitPress:
            return channels.Digital(term.operand) & vyk::DigitalPressed;
        case kControlOn:
        case kBitOn:
            return channels.Digital(term.operand) & vyk::DigitalDown;
        case kControlOff:
        case kBitOff:
            return !(channels.Digital(term.operand) & vyk::DigitalDown);
        case kFlagOn:
            return m_state.PlayerFlag(term.operand);
        case kFlagOff:
            return !m_state.PlayerFlag(term.operand);
        case kInBehavior:
            return kind == term.creator;
        case kNotInBehavior:
            return kind != term.creator;
        default:
            break;
        }
        if (term.opcode < kAnalogXLte || term.opcode > kAnalog2MagGt)
            return false;
        const int32_t value = sticks[(term.opcode - kAnalogXLte) / 2];
        return (term.opcode - kAnalogXLte) % 2 == 0 ? value <= term.operand : value > term.operand;
    }

    // Any entry of the test, wherever it lies, whose age in whole sixtieths lies within the window.
    bool HeldWithin(const ReactTerm* test, int32_t windowMin, int32_t windowMax)
    {
        for (const ReactTestHistory::Entry& entry : m_state.TestHistory().Entries()) {
            const int32_t sixtieths = int32_t(entry.age * ReactTestHistory::kSixtiethsPerSecond);
            if (entry.test == test && sixtieths >= windowMin && sixtieths <= windowMax)
                return true;
        }
        return false;
    }

    ReactSubject& m_state;
    vyk::Behavior* m_caller;
    ReactInputSnapshot m_snapshot;
};

void Agree(bool same, const char* what, int32_t index)
{
    if (same)
        return;
    fprintf(stderr, "ReactRulesFuzz: the evaluation and the rules' definition differ on %s %d\n", what, index);
    abort();
}

void Evaluate(const ReactRuleSet& rules, uint64_t seed)
{
    DrawnSubject subject(seed);
    DrawnSubject definition(seed);
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        subject.NextFrame();
        definition.NextFrame();
        for (int32_t i = 0; i < rules.ReactionCount(); ++i) {
            const vyk::BehaviorCreator creator = rules.RunReaction(i, subject, nullptr);
            Agree(creator == Oracle(definition, nullptr).RunList(rules.Reaction(i)), "reaction", i);
        }
        for (int32_t i = 0; i < ReactRuleSet::kActionCount; ++i) {
            const ReactTerm* action = rules.Action(i);
            const bool holds = ReactTest::EvaluateNow(action, subject, nullptr);
            Agree(holds == (action && Oracle(definition, nullptr).Evaluate(action)), "action", i);
        }
        for (int32_t i = 0; rules.Usable() && i < rules.TestCount(); ++i) {
            const bool holds = ReactTest::EvaluateNow(rules.Test(i), subject, nullptr);
            Agree(holds == Oracle(definition, nullptr).Evaluate(rules.Test(i)), "test", i);
        }
        const vyk::Array<ReactTestHistory::Entry>& entries = subject.TestHistory().Entries();
        const vyk::Array<ReactTestHistory::Entry>& expected = definition.TestHistory().Entries();
        Agree(entries.Count() == expected.Count(), "the history's length in frame", frame);
        for (int32_t i = 0; i < entries.Count(); ++i)
            Agree(entries[i].test == expected[i].test && entries[i].age == expected[i].age, "history entry", i);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
