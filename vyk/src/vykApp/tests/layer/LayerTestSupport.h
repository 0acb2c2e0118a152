/*
 * Fakes and a fixture for testing the main layer without a renderer, sound or a real game. The
 * services and the game hook append to one CallLog held by reference, so a test sees the calls of
 * both in a single sequence and can compare it with the expected order; the log must outlive both.
 * Public fields set what the services answer and keep what they were given. The fixture sets up
 * the process-wide options, debug flags, time scales and profile before each test, and a derived
 * fixture calls its SetUp first and its TearDown last.
 */
#pragma once

#include "vykApp/layer/DebugMessages.h"
#include "vykApp/layer/FrameProfile.h"
#include "vykApp/layer/MainLayerServices.h"
#include "vykSys/debug/ConsoleKeys.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include "tests/support/TestGameHook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// What the layer called, in order, each entry a name with its time argument when it takes one.
using CallLog = std::vector<std::string>;

// %g drops trailing zeros and keeps six significant digits: 1.0f gives "AfterFrame(1)", 0.5f gives
// "AfterFrame(0.5)" and a thirtieth of a second "AfterFrame(0.0333333)". Expected entries have to
// be written the same way. Text beyond 63 characters is cut.
inline std::string WithTime(const char* name, float seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s(%g)", name, seconds);
    return text;
}

// The common channels of one frame: each channel's state bits, up when not given. Consumed channels
// are recorded.
class FakeChannels : public vyk::InputChannels {
public:
    // Looks the channel up with find, so asking about an unknown one does not add it to states.
    uint32_t ChannelState(int32_t channel) const override
    {
        auto it = states.find(channel);
        return it == states.end() ? vyk::kChannelUp : it->second;
    }
    // Only noted: the state bits stay, so a later question about the same channel still shows it
    // pressed.
    void ConsumeChannel(int32_t channel) override { consumed.push_back(channel); }

    // Press is down with the edge bit, Hold is down without it, and Release is up with its own
    // edge bit. Each replaces the earlier bits and nothing moves on by itself, so a test that goes
    // on to the next frame calls Hold after Press.
    void Press(int32_t channel) { states[channel] = vyk::kChannelDown | vyk::kChannelPressed; }
    void Hold(int32_t channel) { states[channel] = vyk::kChannelDown; }
    void Release(int32_t channel) { states[channel] = vyk::kChannelUp | vyk::kChannelReleased; }

    std::map<int32_t, uint32_t> states;
    std::vector<int32_t> consumed;
};

// Services that record every call and otherwise do what the defaults do; text lines are kept.
class RecordingServices : public vyk::MainLayerServices {
public:
    explicit RecordingServices(CallLog& log) : calls(log) {}

    // Questions like this one leave no entry in the log, so an expected sequence does not depend
    // on how often the layer asks.
    bool HasRenderDevice() override { return renderDevice; }
    bool RenderDeviceLost() override { return deviceLost; }
    // Points into this object, so the channels a test sets up are the ones the layer reads, for as
    // long as the services live.
    vyk::InputChannels* CommonChannels() override { return &channels; }

    void RegisterCommonDebugFlags() override { Note("RegisterCommonDebugFlags"); }
    void ClearCreatureLists() override { Note("ClearCreatureLists"); }
    // Kept in a list of its own and not in the call log, so expected sequences leave the behaviors
    // out.
    void RegisterBehavior(const char* name) override { behaviors.push_back(name); }
    void CreateCommonInput() override { Note("CreateCommonInput"); }
    void DestroyCommonInput() override { Note("DestroyCommonInput"); }
    void HoldDefaultPixmap() override { Note("HoldDefaultPixmap"); }
    void HoldLevelKeeperFactory() override { Note("HoldLevelKeeperFactory"); }
    void HoldStringTables() override { Note("HoldStringTables"); }
    void ReleaseHeld() override { Note("ReleaseHeld"); }
    bool LoadPackage(const char* name) override
    {
        // The name becomes part of the entry: LoadPackage("x") is logged as "LoadPackage x". Note
        // copies the text before the temporary string goes.
        Note((std::string("LoadPackage ") + name).c_str());
        return true;
    }
    void ReleasePackages() override { Note("ReleasePackages"); }
    bool CompileScripts() override
    {
        // Logged before the answer, so a failed compile has its place in the sequence too.
        Note("CompileScripts");
        return compileSucceeds;
    }
    // Stays at the number the test set; FlushScriptMessages does not lower it.
    int32_t ScriptMessageCount() override { return scriptMessages; }
    void FlushScriptMessages() override { Note("FlushScriptMessages"); }
    void SpawnAndDeleteCreature(const char* className) override
    {
        Note((std::string("SpawnAndDeleteCreature ") + className).c_str());
    }
    void ApplyLevelKeeperDefaults() override { Note("ApplyLevelKeeperDefaults"); }
    void CreateCreatureView() override { Note("CreateCreatureView"); }
    void DeleteCreatureView() override { Note("DeleteCreatureView"); }
    void ClearAllCreatures() override { Note("ClearAllCreatures"); }
    void RemoveCreatureClasses() override { Note("RemoveCreatureClasses"); }
    void CloseDebugLogFile() override { Note("CloseDebugLogFile"); }

    // Answers false each time: a test can see that the layer asked, but has to override this to
    // follow what comes after a reset.
    bool PerformPendingCreatureReset() override
    {
        Note("PerformPendingCreatureReset");
        return false;
    }
    void SoundManagerUpdate() override { Note("SoundManagerUpdate"); }
    void AsyncReaderService() override { Note("AsyncReaderService"); }
    void InputFrameHook() override { Note("InputFrameHook"); }
    void UpdateChannelSources() override { Note("UpdateChannelSources"); }
    void UIStackUpdate() override { Note("UIStackUpdate"); }
    void RenderDeviceDebugKeyHook() override { Note("RenderDeviceDebugKeyHook"); }
    void ClearFrameItems() override { Note("ClearFrameItems"); }
    // The time is part of the entry, so a wrongly scaled time fails the comparison just as a wrong
    // order does.
    void CreatureSimLodUpdate(float t) override { calls.push_back(WithTime("CreatureSimLodUpdate", t)); }
    void ScriptManagerUpdate(float s) override { calls.push_back(WithTime("ScriptManagerUpdate", s)); }
    void AnimationSystemUpdate(float s) override { calls.push_back(WithTime("AnimationSystemUpdate", s)); }
    int32_t ProcessCreatures() override
    {
        Note("ProcessCreatures");
        // The number comes from the test and not from any creatures, so it can be told apart from
        // a count left over elsewhere.
        return processed;
    }
    void CreatureVMOManagerUpdate() override { Note("CreatureVMOManagerUpdate"); }
    void TerrainVMOManagerUpdate(float t) override { calls.push_back(WithTime("TerrainVMOManagerUpdate", t)); }
    void ResolveCollisions(float t) override { calls.push_back(WithTime("ResolveCollisions", t)); }
    void UpdateMovedCreatures() override { Note("UpdateMovedCreatures"); }
    void EnvironmentBlendUpdate(float t) override { calls.push_back(WithTime("EnvironmentBlendUpdate", t)); }
    void EndOfTickProcessCreatures() override { Note("EndOfTickProcessCreatures"); }
    void EffectManagerUpdate(float s) override { calls.push_back(WithTime("EffectManagerUpdate", s)); }
    void CamViewManagerUpdate(float t) override { calls.push_back(WithTime("CamViewManagerUpdate", t)); }
    void SoundManagerEndFrame() override { Note("SoundManagerEndFrame"); }
    void RegionManagerUpdate() override { Note("RegionManagerUpdate"); }

    void CountRenderFrame() override { Note("CountRenderFrame"); }
    // Recorded twice: the copy in lights is for checking its values, the log entry for its place
    // among the drawing calls.
    void AddLight(const vyk::DefaultLight& light) override
    {
        lights.push_back(light);
        Note("AddLight");
    }
    void CamViewManagerDraw() override { Note("CamViewManagerDraw"); }
    void ConsoleDraw() override { Note("ConsoleDraw"); }
    void UIStackDraw() override { Note("UIStackDraw"); }
    void ClearLights() override { Note("ClearLights"); }
    void SoundDebugDisplays() override { Note("SoundDebugDisplays"); }

    // Each call makes one element, with its line end included, so an index into lines counts
    // calls.
    void PrintLine(const char* text) override { lines.push_back(text); }
    void DrawCreatureDebugTextAtBone(vyk::Creature* creature, const vyk::Vec4& color, int32_t bone,
                                     const char* text) override
    {
        char line[512];
        // The creature is written as its address, in a form that depends on the C library, so an
        // expected text is best built with the same format. Text beyond 511 characters is cut.
        std::snprintf(line, sizeof line, "%p bone %d (%g %g %g %g) %s", static_cast<void*>(creature), bone,
                      color.x, color.y, color.z, color.w, text);
        creatureTexts.push_back(line);
    }

    void Note(const char* name) { calls.push_back(name); }

    CallLog& calls;
    FakeChannels channels;
    bool renderDevice = true;
    bool deviceLost = false;
    bool compileSucceeds = true;
    int32_t scriptMessages = 0;
    int32_t processed = 0;
    std::vector<vyk::DefaultLight> lights;
    std::vector<std::string> behaviors;
    std::vector<std::string> lines;
    std::vector<std::string> creatureTexts;
};

// A game hook that records the main layer's calls into the same log.
class RecordingHook : public TestGameHook {
public:
    // Constructing one also makes it the engine's current hook, through its base class, so a test
    // only has to keep it alive while the layer runs.
    explicit RecordingHook(CallLog& log) : calls(log) {}

    void LevelLoadHook() override { calls.push_back("LevelLoadHook"); }
    void RegisterDebugBehaviors() override { calls.push_back("RegisterDebugBehaviors"); }
    void CreateCamView() override { calls.push_back("CreateCamView"); }
    void StartLevel() override { calls.push_back("StartLevel"); }
    void LevelTeardown() override { calls.push_back("LevelTeardown"); }
    void ResetAllCreatures() override { calls.push_back("ResetAllCreatures"); }
    void RestoreGame() override { calls.push_back("RestoreGame"); }
    void FrameStartHook() override { calls.push_back("FrameStartHook"); }
    // Logs the time it is given and leaves *seconds alone, so the frame goes on with the
    // unadjusted time.
    void AdjustFrameTime(float* seconds) override { calls.push_back(WithTime("AdjustFrameTime", *seconds)); }
    void FrameCamera() override { calls.push_back("FrameCamera"); }
    void UpdateFrontEnd(float seconds) override { calls.push_back(WithTime("UpdateFrontEnd", seconds)); }
    void AfterFrame(float seconds) override { calls.push_back(WithTime("AfterFrame", seconds)); }
    // The state is part of the entry, so pausing and resuming can be told apart in the log.
    void SetPausedInput(bool paused) override { calls.push_back(paused ? "SetPausedInput(1)" : "SetPausedInput(0)"); }

    CallLog& calls;
};

// Registers the debug-flag groups the frame reads ("Debug Timing" and a "Debug Common" of 34 flags)
// on an option store of the test's own, all flags off; puts everything process-wide back afterwards.
class LayerTest : public ::testing::Test {
protected:
    // The slot for "Debug Common", used again in TearDown. Tests that switch a common flag have to
    // name the same slot.
    static constexpr uint32_t kCommon = 5;
    static constexpr uint32_t kCommonFlagCount = 34;

    void SetUp() override
    {
        // The test's store goes in before the groups are registered, so that their options are
        // looked up there and not in the store of the process.
        previousStore = Args::SetStore(&store);
        for (uint32_t i = 0; i < kCommonFlagCount; ++i)
            commonFlags[i] = DebugFlag{0, "flag", nullptr};
        DebugFlagGroup common;
        common.name = vyk::String::FromText("Debug Common");
        common.count = kCommonFlagCount;
        // The group refers to the fixture's own array, so it must not stay registered once the
        // fixture is gone.
        common.flags = commonFlags;
        DebugFlags::Register(kCommon, &common);
        DebugFlags::Register(kDebugTiming, DebugFlags::CoreGroup(kDebugTiming));
        // This group is the engine's own and not built here, so a flag that an earlier test left
        // set could otherwise make the profile print.
        DebugFlags::Clear(kDebugTiming, DebugTimingFlag::SubsystemTimes);
        // With the scales at 1 and the clock at 0, tests start alike and logged times are not
        // stretched by a scale from an earlier test.
        vyk::SetAllTimeScales(1.0f);
        vyk::LayerClock = 0.0f;
        vyk::DebugMessages::Reset();
        vyk::FrameProfile::Reset();
    }
    void TearDown() override
    {
        vyk::DebugMessages::Reset();
        vyk::FrameProfile::Reset();
        vyk::SetAllTimeScales(1.0f);
        // Registering an empty group replaces the one that refers to commonFlags, before that
        // array is destroyed with the fixture.
        const DebugFlagGroup empty;
        DebugFlags::Register(kCommon, &empty);
        DebugFlags::Register(kDebugTiming, &empty);
        // Comes last, so the registrations above still work on the test's store, and before store
        // itself is destroyed.
        Args::SetStore(previousStore);
    }

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previousStore = nullptr;
    DebugFlag commonFlags[kCommonFlagCount];
};
