// Compiles arbitrary bytes as react rules and evaluates what they give. The input is split at NUL bytes:
// the first piece is the main file, the others are the include files "0.react", "1.react"... held in
// memory, so that includes, their nesting and their failures are reached. Every input must end with a
// rule set or a failed compile, never a crash or a hang. Every reaction and action is then run over
// several frames of flags, sticks and buttons drawn from the input's own bytes, with the history aged in
// between: cycles must have been broken and every reference must lead somewhere.

#include "fuzz/FuzzSupport.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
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

void Evaluate(const ReactRuleSet& rules, uint64_t seed)
{
    DrawnSubject subject(seed);
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        subject.NextFrame();
        for (int32_t i = 0; i < rules.ReactionCount(); ++i)
            rules.RunReaction(i, subject, nullptr);
        for (int32_t i = 0; i < ReactRuleSet::kActionCount; ++i)
            ReactTest::EvaluateNow(rules.Action(i), subject, nullptr);
        for (int32_t i = 0; rules.Usable() && i < rules.TestCount(); ++i)
            ReactTest::EvaluateNow(rules.Test(i), subject, nullptr);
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
