#pragma once

#include "tests/support/EngineScope.h"
#include "tests/support/FakeInput.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "vykApp/frame/FrameDevice.h"
#include "vykApp/frame/GameBase.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykInput/common/CommonInput.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/RenderEffect.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/world/EnvironmentBlend.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/Options.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// What the layer called, in order, each entry a name with its time argument when it takes one.
using CallLog = std::vector<std::string>;

inline std::string WithTime(const char* name, float seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s(%g)", name, seconds);
    return text;
}

// The game's one hook, with no game behind it: it notes in the log what the main layer and the scene ask
// of it, keeps the texts drawn in its camera views, and wires every common channel to the same channel of
// the test's keys.
class RecordingHook : public GameSpecificSceneBase {
public:
    RecordingHook(CallLog& log, vyk::ChannelSource& keys) : calls(log), m_keys(keys) {}

    void AddAssetPaths() override {}
    void RegisterStartup() override {}
    bool SetupInputMap(vyk::ChannelMap& map, vyk::Gamepad&) override
    {
        for (int32_t channel = 0; channel < CommonInput::kDigitalCount; ++channel)
            map.SetDigital(channel, &m_keys, channel);
        return true;
    }

    void RegisterDebugFlags() override { calls.push_back("RegisterDebugFlags"); }
    void RegisterDebugBehaviors() override { calls.push_back("RegisterDebugBehaviors"); }
    void CreateCamView() override { calls.push_back("CreateCamView"); }
    void StartLevel() override { calls.push_back("StartLevel"); }
    void LevelTeardown() override { calls.push_back("LevelTeardown"); }
    void ResetCreatures() override { calls.push_back("ResetCreatures"); }
    void RestoreGame(float) override { calls.push_back("RestoreGame"); }
    void BeginFrame() override { calls.push_back("BeginFrame"); }
    void AdjustFrameTime(float& seconds) override { calls.push_back(WithTime("AdjustFrameTime", seconds)); }
    void UpdateViews() override { calls.push_back("UpdateViews"); }
    void UpdateFrontEnd(float seconds) override { calls.push_back(WithTime("UpdateFrontEnd", seconds)); }
    void AfterFrame(float seconds) override { calls.push_back(WithTime("AfterFrame", seconds)); }
    bool IsPaused() const override { return paused; }
    void SetPaused(bool value) override { paused = value; }
    bool IsFrozen() const override { return frozen; }
    void SetFrozen(bool value) override { frozen = value; }
    bool IsQuitRequested() const override { return quitRequested; }
    void RequestQuit() override { quitRequested = true; }
    void SetInputPaused(bool paused) override { calls.push_back(paused ? "SetInputPaused(1)" : "SetInputPaused(0)"); }

    void UpdateCamViews(float seconds) override { calls.push_back(WithTime("UpdateCamViews", seconds)); }
    void DrawCamViews() override { calls.push_back("DrawCamViews"); }
    void DrawTextInCamViews(const vyk::Vec3& point, const vyk::Vec4& colour, const char* text) override
    {
        char line[512];
        std::snprintf(line, sizeof line, "(%g %g %g) (%g %g %g %g) %s", point.x, point.y, point.z, colour.x, colour.y,
                      colour.z, colour.w, text);
        creatureTexts.push_back(line);
    }
    void UpdateUIStack() override { calls.push_back("UpdateUIStack"); }
    void DrawUIStack() override { calls.push_back("DrawUIStack"); }
    void EmptyUIStack() override { calls.push_back("EmptyUIStack"); }

    CallLog& calls;
    std::vector<std::string> creatureTexts;
    // The pause flags and the quit request, which the engine's hook does not keep.
    bool paused = false;
    bool frozen = false;
    bool quitRequested = false;

private:
    vyk::ChannelSource& m_keys;
};

// The program's render device for the tests: besides keeping every call, it notes in the log what the
// frame asks of it (the lights, its debug key) and keeps its debug text lines.
class LayerDevice : public vyk::RecordingRenderDevice {
public:
    explicit LayerDevice(CallLog& log) : calls(log) { SetInstance(this); }
    ~LayerDevice() override { SetInstance(nullptr); }

    bool AddLight(vyk::DeviceLight* light) override
    {
        calls.push_back("AddLight");
        return RecordingRenderDevice::AddLight(light);
    }
    void ClearLights() override
    {
        calls.push_back("ClearLights");
        RecordingRenderDevice::ClearLights();
    }
    bool DebugKeyHook() override
    {
        calls.push_back("DebugKeyHook");
        return true;
    }

    // The debug text lines printed since the last ClearCalls.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const vyk::RenderCall* call : CallsOf(vyk::RenderOp::PrintLine))
            lines.push_back(call->text.CText());
        return lines;
    }

    CallLog& calls;

protected:
    void DrawNextLine(const char* text) override
    {
        calls.push_back(std::string("PrintLine ") + text);
        RecordingRenderDevice::DrawNextLine(text);
    }
};

// The scene's subsystems the layer drives (the collision's resolution, the environment blend, regions), in
// one stand-in that notes each frame call in the log. Its collision manager, its blend and a region
// manager are the services while it lives; the region manager notes its update through a queued callback.
class RecordingScene final {
public:
    explicit RecordingScene(CallLog& log) : m_collision(log), m_blend(log) { s_log = &log; }
    ~RecordingScene() { s_log = nullptr; }

    // The region manager's next update notes itself: it works off one queued entry per frame.
    void NoteNextRegionUpdate()
    {
        if (m_regions->Queue().IsEmpty())
            m_regions->QueueCallback([] { s_log->push_back("RegionManagerUpdate"); });
    }

private:
    class Collision final : public vyk::CollisionManager {
    public:
        explicit Collision(CallLog& log) : m_log(log) {}
        void Resolve(float dt) override { m_log.push_back(WithTime("ResolveCollisions", dt)); }

    private:
        CallLog& m_log;
    };
    class Blend final : public vyk::EnvironmentBlend {
    public:
        explicit Blend(CallLog& log) : m_log(log) {}
        void Update(float dt) override { m_log.push_back(WithTime("EnvironmentBlendUpdate", dt)); }

    private:
        CallLog& m_log;
    };

    static inline CallLog* s_log = nullptr;
    vyktest::ScopedService<vyk::CollisionManager, Collision> m_collision;
    vyktest::ScopedService<vyk::EnvironmentBlend, Blend> m_blend;
    vyktest::ScopedService<vyk::RegionManager> m_regions;
};

// An effect that always plays, in the effect manager's list updated every frame: it logs the dt of each
// update.
class LoggingEffect final : public vyk::RenderEffect {
public:
    explicit LoggingEffect(CallLog& log) : m_log(log) { simOnDraw = false; }
    vyk::ParticleType* GetType() override { return nullptr; }
    bool IsPlaying() override { return true; }
    void Start() override {}
    void Stop() override {}
    void Reset() override {}
    void QueueDraw(float dt) override { m_log.push_back(WithTime("EffectManagerUpdate", dt)); }
    vyk::Matrix* GetTransform() override { return nullptr; }
    bool Draw() override { return false; }

private:
    CallLog& m_log;
};

// The effect manager with one logging effect.
class RecordingEffects {
public:
    explicit RecordingEffects(CallLog& log)
    {
        vyk::CreateEffectManager();
        m_effect = new LoggingEffect(log);
        vyk::EffectManager::Instance()->Activate(m_effect.Get());
    }
    ~RecordingEffects()
    {
        m_effect = nullptr;
        vyk::DestroyEffectManager();
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugEffects, &empty);
    }

private:
    vyk::RefCountPtr<LoggingEffect> m_effect;
};

// How many debug tables of the name the debug manager holds.
inline int32_t TablesNamed(const char* name)
{
    int32_t count = 0;
    vyk::DebugManager* manager = vyk::DebugManager::Instance();
    for (int32_t slot = 0; slot < manager->TableSlots(); ++slot) {
        vyk::Debug::Table* table = manager->TableAt(slot);
        if (table && std::string(table->Name()) == name)
            ++count;
    }
    return count;
}

// Registers the debug-flag groups the frame reads ("Debug Timing" and a "Debug Common" of 34 flags) on an
// option store of the test's own, all flags off, and brings up the creature tick with the services a
// fixture lists before this SetUp, with the debug messages; puts everything process-wide back afterwards.
class LayerTest : public EngineFixture {
protected:
    static constexpr uint32_t kCommon = 5;
    static constexpr uint32_t kCommonFlagCount = 34;

    void SetUp() override
    {
        previousStore = Args::SetStore(&store);
        for (uint32_t i = 0; i < kCommonFlagCount; ++i)
            commonFlags[i] = DebugFlag{0, "flag", nullptr};
        DebugFlagGroup common;
        common.name = vyk::String::FromText("Debug Common");
        common.count = kCommonFlagCount;
        common.flags = commonFlags;
        DebugFlags::Register(kCommon, &common);
        DebugFlags::Register(kDebugTiming, DebugFlags::CoreGroup(kDebugTiming));
        DebugFlags::Clear(kDebugTiming, DebugTimingFlag::SubsystemTimes);
        services.push_back(EngineService::CreatureTick);
        services.push_back(EngineService::DebugMessages);
        EngineFixture::SetUp();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        const DebugFlagGroup empty;
        DebugFlags::Register(kCommon, &empty);
        DebugFlags::Register(kDebugTiming, &empty);
        Args::SetStore(previousStore);
    }

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previousStore = nullptr;
    DebugFlag commonFlags[kCommonFlagCount];
};
