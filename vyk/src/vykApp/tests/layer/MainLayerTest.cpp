#include "vykApp/layer/MainLayer.h"

#include "tests/support/ScopedService.h"
#include "vykApp/tests/layer/LayerTestSupport.h"
#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/time/Timer.h"

#include <memory>

namespace {

using vyk::MainLayer;

// Fixture whose member order matters: services and hook are both built from calls, so the log must
// be declared before them. Members are destroyed in reverse order, which keeps the log alive for
// as long as anything can write to it.
class MainLayerTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        layer = std::make_unique<MainLayer>(services);
    }
    void TearDown() override
    {
        // The layer's destructor calls many services, as DestructorOrder shows, so it has to run
        // while the recorders and whatever the base fixture set up are still there. If a test has
        // already reset the layer, this does nothing.
        layer.reset();
        LayerTest::TearDown();
    }
    // Init, then a clean log and no keys.
    void Start()
    {
        // ASSERT_TRUE compiles only in a function returning void. A failure here ends Start, while
        // the test that called it goes on.
        ASSERT_TRUE(layer->Init());
        calls.clear();
    }
    void Frame(float t)
    {
        // Cleared before the update, not after it, so that the log still holds exactly this
        // frame's calls when the test looks at it.
        calls.clear();
        layer->Update(t);
        // A pressed key lasts for one frame: tests press before Frame, and the states are emptied
        // once Update has read them. A test that wants the key again must press it again.
        services.channels.states.clear();
    }

    // Must stay above services and hook, which keep being handed this log.
    CallLog calls;
    RecordingServices services{calls};
    vyktest::ScopedService<GameSpecificBase, RecordingHook> hook{calls};
    std::unique_ptr<MainLayer> layer;
};

TEST_F(MainLayerTest, InitRunsItsStepsInOrderAndHoldsTheDefaultLights)
{
    ASSERT_TRUE(layer->Init());
    // Vector equality makes this list a contract on the whole of Init: inserting, dropping or
    // swapping a step means changing it here too.
    const CallLog expected = {
        "RegisterCommonDebugFlags", "LevelLoadHook", "ClearCreatureLists", "CreateCommonInput", "HoldDefaultPixmap", "HoldLevelKeeperFactory", "RegisterDebugBehaviors",
        "LoadPackage native", "LoadPackage sounds", "LoadPackage creatures", "CompileScripts", "CreateCamView",
        "SpawnAndDeleteCreature levelkeeper", "ApplyLevelKeeperDefaults", "CreateCreatureView", "StartLevel",
        "HoldStringTables",
    };
    EXPECT_EQ(calls, expected);
    // Behavior names are recorded in a list of their own, not in calls, so their registration
    // order is checked separately.
    const std::vector<std::string> behaviors = {
        "teapot", "donothing", "donothing_lit", "testcollision", "animated", "dumbanimated", "regionloader",
        "flythrough_camera", "ExportedCamera", "AnimTimeSettable", "ColorSettable", "Component", "PauseFade",
        "ScreenCut"};
    EXPECT_EQ(services.behaviors, behaviors);
    EXPECT_STREQ(vyk::AllocKindName(static_cast<unsigned>(vyk::AllocKind::Creature)), "Creature");

    // The lights are given to the device, in table order, on every draw.
    layer->Draw();
    // ASSERT rather than EXPECT, because the lines below index entries 0 to 3 and would read past
    // the end of a shorter list.
    ASSERT_EQ(services.lights.size(), 4u);
    const vyk::DefaultLight& key = services.lights[0];
    EXPECT_EQ(key.direction, (vyk::Vec4{0.0f, 0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(key.ambient, (vyk::Vec4{0.4f, 0.4f, 0.4f, 1.0f}));
    EXPECT_EQ(key.color, (vyk::Vec4{0.75f, 0.75f, 0.75f, 1.0f}));
    // The three fill lights follow the key light, hence lights[i + 1] below. Their ambient color
    // is black, so only the key light adds ambient light, 0.4 per channel.
    const vyk::Vec4 fillDirections[] = {{-1.0f, 1.0f, -0.5f, 0.0f}, {-1.0f, -1.0f, -0.5f, 0.0f}, {1.0f, 1.0f, -0.5f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(services.lights[i + 1].direction, fillDirections[i]) << i;
        EXPECT_EQ(services.lights[i + 1].ambient, (vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f})) << i;
        EXPECT_EQ(services.lights[i + 1].color, (vyk::Vec4{0.35f, 0.35f, 0.35f, 1.0f})) << i;
    }
}

TEST_F(MainLayerTest, InitFailsWithoutARenderDeviceBeforeAnythingNeedsIt)
{
    // SetUp has already built the layer, so the missing device is met by Init and not by the
    // constructor.
    services.renderDevice = false;
    EXPECT_FALSE(layer->Init());
    // The log stops after three steps: CreateCommonInput, the fourth in a full Init, is not
    // reached.
    const CallLog expected = {"RegisterCommonDebugFlags", "LevelLoadHook", "ClearCreatureLists"};
    EXPECT_EQ(calls, expected);
    // All 14 behavior names are there although Init failed, so they must be registered before it
    // gives up, even though the RegisterDebugBehaviors step is not in the log.
    EXPECT_EQ(services.behaviors.size(), 14u);
}

TEST_F(MainLayerTest, ScriptErrorsAreFlushedAndStartUpGoesOn)
{
    // One start-up: whether the scripts compile, how many messages they leave, and whether a flush
    // is expected. Either a failed compile or at least one message is enough, so {true, 2} flushes
    // and only {true, 0} does not.
    struct Case {
        bool compiles;
        int32_t messages;
        bool flushed;
    };
    for (const Case& c : {Case{true, 0, false}, Case{false, 0, true}, Case{true, 2, true}}) {
        // The old layer has to go first. Assigning over it would construct the new layer before
        // destroying the old one, and the old destructor's calls would land in the log after the
        // clear.
        layer.reset();
        calls.clear();
        services.compileSucceeds = c.compiles;
        services.scriptMessages = c.messages;
        layer = std::make_unique<MainLayer>(services);
        EXPECT_TRUE(layer->Init());
        // Only the presence of the flush matters here, so the log is searched instead of compared
        // whole.
        const bool flushed = std::find(calls.begin(), calls.end(), "FlushScriptMessages") != calls.end();
        EXPECT_EQ(flushed, c.flushed) << c.compiles << " " << c.messages;
        // HoldStringTables is the last step of a full Init, so finding it at the end shows that a
        // failed compile did not cut the start-up short.
        EXPECT_EQ(calls.back(), "HoldStringTables");
    }
}

// The frame's services, from the creature step on, for time step t and scaled step s.
CallLog Simulation(float t, float s)
{
    // These three run even when s is 0. With s above 0 the whole list has 17 entries; with s at 0
    // the script, animation, terrain and effect updates drop out and 13 remain.
    CallLog out = {"ClearFrameItems", WithTime("CreatureSimLodUpdate", t), WithTime("UpdateFrontEnd", t)};
    if (s > 0.0f) {
        out.push_back(WithTime("ScriptManagerUpdate", s));
        out.push_back(WithTime("AnimationSystemUpdate", s));
    }
    out.push_back("ProcessCreatures");
    out.push_back("CreatureVMOManagerUpdate");
    // The terrain update depends on s but is given t, unlike the script, animation and effect
    // updates, which are given s.
    if (s > 0.0f)
        out.push_back(WithTime("TerrainVMOManagerUpdate", t));
    for (const std::string& call : {WithTime("ResolveCollisions", t), std::string("UpdateMovedCreatures"),
                                    WithTime("EnvironmentBlendUpdate", t), WithTime("AfterFrame", t),
                                    std::string("EndOfTickProcessCreatures")})
        out.push_back(call);
    if (s > 0.0f)
        out.push_back(WithTime("EffectManagerUpdate", s));
    for (const std::string& call : {WithTime("CamViewManagerUpdate", t), std::string("SoundManagerEndFrame"),
                                    std::string("RegionManagerUpdate")})
        out.push_back(call);
    return out;
}

// The first list is taken by value and returned extended, so shared pieces such as start and input
// can be reused by several cases without being changed.
CallLog Joined(CallLog a, const CallLog& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(MainLayerTest, FrameOrderUnderPauseStepFreezeAndSlowMotion)
{
    // The time reaches AdjustFrameTime unscaled in every case, slow motion included, which places
    // the scaling by 0.25 after this step.
    const CallLog start = {"PerformPendingCreatureReset", "RestoreGame", "FrameStartHook", "SoundManagerUpdate",
                           "AsyncReaderService", WithTime("AdjustFrameTime", 0.04f)};
    const CallLog input = {"InputFrameHook", "UpdateChannelSources", "UIStackUpdate"};
    const float t = 0.04f;
    // One frame's setup, the full log it must give, and the clock value it must leave when
    // starting from 0.
    struct Case {
        const char* name;
        bool paused;
        bool slowMotion;
        int32_t pressed; // -1 for none
        CallLog expected;
        float clock;     // LayerClock after the frame
    };
    // A paused frame still handles input but stops after SetPausedInput(1), so its clock stays at
    // 0. With the step key the input runs unpaused, the pause is put back, and one full simulation
    // of 0.04 follows. In slow motion both times become 0.04 * 0.25 = 0.01, front end and clock
    // included.
    const Case cases[] = {
        {"normal", false, false, -1,
         Joined(Joined(Joined(start, {"FrameCamera"}), input), Joined({"SetPausedInput(0)"}, Simulation(t, t))), t},
        {"paused", true, false, -1,
         Joined(Joined(Joined(start, {"FrameCamera"}), input), {"SetPausedInput(1)"}), 0.0f},
        {"paused, step", true, false, MainLayer::kStepChannel1,
         Joined(Joined(Joined(start, {"FrameCamera", "SetPausedInput(0)"}), input),
                Joined({"SetPausedInput(1)"}, Simulation(t, t))),
         t},
        // Frozen this frame: s is 0, collision, front end, camera views and the clock go on with t,
        // and the frame's items are still emptied.
        {"frozen", false, false, MainLayer::kFreezeChannel,
         Joined(Joined(Joined(start, {"FrameCamera"}), input), Joined({"SetPausedInput(0)"}, Simulation(t, 0.0f))), t},
        {"slow motion", false, true, -1,
         Joined(Joined(Joined(start, {"FrameCamera"}), input),
                Joined({"SetPausedInput(0)"}, Simulation(t * 0.25f, t * 0.25f))),
         t * 0.25f},
    };
    for (const Case& c : cases) {
        // Destroyed before the new layer is made, so two layers never share the services. Start
        // then clears both the destructor's and Init's calls.
        layer.reset();
        layer = std::make_unique<MainLayer>(services);
        Start();
        // Both are globals that outlive the layer. Every case needs the clock at 0 for its
        // comparison, and a frozen frame leaves the scales at 0.
        vyk::SetAllTimeScales(1.0f);
        vyk::LayerClock = 0.0f;
        // The first flag alone is enough to pause, so the second is held off to keep the cases
        // comparable.
        hook->SetPause1(c.paused);
        hook->SetPause2(false);
        // Debug flag 2 turns on slow motion. It is set or cleared explicitly in each case, so that
        // no case depends on what ran before it.
        if (c.slowMotion)
            DebugFlags::Set(kCommon, 2);
        else
            DebugFlags::Clear(kCommon, 2);
        // Pressed after Start and before Frame, because Frame empties the key states when it ends.
        if (c.pressed >= 0)
            services.channels.Press(c.pressed);
        Frame(t);
        EXPECT_EQ(calls, c.expected) << c.name;
        EXPECT_FLOAT_EQ(vyk::LayerClock, c.clock) << c.name;
    }
}

TEST_F(MainLayerTest, FreezeHoldsTimeScalesAndTheStepKeysRunOneFrozenStep)
{
    Start();
    services.channels.Press(MainLayer::kFreezeChannel);
    Frame(0.02f);
    EXPECT_TRUE(layer->IsFrozen());
    // The first and a later entry stand for the whole table; the last loop of this test goes
    // through all of it.
    EXPECT_EQ(vyk::CreatureTimeScales[0], 0.0f);
    EXPECT_EQ(vyk::CreatureTimeScales[9], 0.0f);

    // Stepping a frozen layer lifts the scales to 1 for this frame, and the scripts run with the
    // full 0.02.
    services.channels.Press(MainLayer::kStepChannel2);
    Frame(0.02f);
    EXPECT_EQ(vyk::CreatureTimeScales[0], 1.0f);
    EXPECT_NE(std::find(calls.begin(), calls.end(), WithTime("ScriptManagerUpdate", 0.02f)), calls.end());

    // With no key pressed the layer falls back to being frozen: the step did not end the freeze,
    // it only interrupted it for one frame.
    Frame(0.02f);
    EXPECT_EQ(vyk::CreatureTimeScales[0], 0.0f);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), WithTime("ScriptManagerUpdate", 0.02f)), calls.end());

    // The same key toggles, so a second press ends the freeze and gives every scale its 1 back.
    services.channels.Press(MainLayer::kFreezeChannel);
    Frame(0.02f);
    EXPECT_FALSE(layer->IsFrozen());
    for (float scale : vyk::CreatureTimeScales)
        EXPECT_EQ(scale, 1.0f);
}

TEST_F(MainLayerTest, PauseKeys)
{
    Start();
    // Without the debug menus, releasing channel 0 clears the first flag; channel 3 clears both.
    hook->SetPause1(true);
    // A release, not a press: without the debug menus the pause key acts when it is let go.
    services.channels.Release(MainLayer::kPauseChannel);
    Frame(0.02f);
    EXPECT_FALSE(hook->GetPause1());

    hook->SetPause1(true);
    // Both flags are set so that clearing just one of them would leave IsPaused true and fail the
    // check.
    hook->SetPause2(true);
    services.channels.Press(MainLayer::kUnpauseChannel);
    Frame(0.02f);
    EXPECT_FALSE(hook->IsPaused());

    // Channels 9 and 10 toggle the second flag.
    services.channels.Press(MainLayer::kPauseToggle2);
    Frame(0.02f);
    EXPECT_TRUE(hook->GetPause2());
    // The flag takes effect in the same frame that toggled it: SetPausedInput(1) is the last call,
    // with no simulation after it.
    EXPECT_EQ(calls.back(), "SetPausedInput(1)");
    services.channels.Press(MainLayer::kPauseToggle1);
    Frame(0.02f);
    EXPECT_FALSE(hook->GetPause2());

    // With the debug menus, channel 0 sets both flags, and a second press clears the second.
    DebugFlags::Set(kCommon, 27);
    // Both flags are clear at this point. The first press makes them set and set, the second set
    // and clear, so the game is still paused by the first flag afterwards.
    services.channels.Press(MainLayer::kPauseChannel);
    Frame(0.02f);
    EXPECT_TRUE(hook->GetPause1());
    EXPECT_TRUE(hook->GetPause2());
    services.channels.Press(MainLayer::kPauseChannel);
    Frame(0.02f);
    EXPECT_TRUE(hook->GetPause1());
    EXPECT_FALSE(hook->GetPause2());
}

TEST_F(MainLayerTest, IsFinishedOnTheHooksRequestOrChannel44)
{
    Start();
    EXPECT_FALSE(layer->IsFinished());
    // IsFinished looks at the key states directly: no Frame is run here, and the answer turns
    // false again as soon as the states are cleared.
    services.channels.Press(MainLayer::kExitChannel);
    EXPECT_TRUE(layer->IsFinished());
    services.channels.states.clear();
    EXPECT_FALSE(layer->IsFinished());
    hook->RequestExit();
    EXPECT_TRUE(layer->IsFinished());
}

TEST_F(MainLayerTest, DrawOrderAndNothingWithoutADevice)
{
    Start();
    layer->Draw();
    // The four lights are added before the camera views and cleared only after the console and the
    // UI stack are drawn.
    const CallLog expected = {"CountRenderFrame", "AddLight",    "AddLight",    "AddLight",
                              "AddLight",         "CamViewManagerDraw", "ConsoleDraw", "UIStackDraw",
                              "ClearLights",      "SoundDebugDisplays"};
    EXPECT_EQ(calls, expected);
    // Each pass tests one condition alone: first a device that exists but is lost, then a device
    // that is absent but not lost. Either one must suppress the whole draw, even the frame count.
    for (bool lost : {true, false}) {
        services.deviceLost = lost;
        services.renderDevice = !lost ? false : true;
        calls.clear();
        layer->Draw();
        EXPECT_TRUE(calls.empty()) << lost;
    }
}

TEST_F(MainLayerTest, DestructorOrder)
{
    Start();
    // Start emptied the log, so it now holds only what the destructor does. The reset in TearDown
    // then finds no layer and adds nothing.
    layer.reset();
    const CallLog expected = {"DeleteCreatureView", "LevelTeardown", "ClearAllCreatures", "ReleaseHeld",
                              "RemoveCreatureClasses", "DestroyCommonInput", "CloseDebugLogFile",
                              "ReleasePackages"};
    EXPECT_EQ(calls, expected);
}

// Counts the console's stepping operations.
class CountingGroup : public vyk::ConsoleUIGroup {
public:
    CountingGroup() : vyk::ConsoleUIGroup(1, vyk::String::FromText("bar")) {}
    // The counters are dereferenced unchecked, so both pointers must be set before the console can
    // step. They point at locals of the test, which can then read the counts without going through
    // the group.
    bool SelectPrevious() override { ++*previous; return true; }
    bool SelectNext() override { ++*next; return true; }
    int* previous = nullptr;
    int* next = nullptr;
};

TEST_F(MainLayerTest, ConsoleKeysFreezeRepeatAtMostEvery250000MicrosecondsAndUnfreeze)
{
    // Time moves only when Advance is called, so the repeat interval is tested exactly and without
    // waiting.
    vyk::ManualClock clock;
    vyk::Clock* previousClock = vyk::SetClock(&clock);
    vyk::ConsoleUIStack* stack = vyk::ConsoleUIStack::Create();
    int previous = 0;
    int next = 0;
    auto* bar = new CountingGroup;
    bar->previous = &previous;
    bar->next = &next;
    stack->AppendEntry(bar);
    Start();

    // With the console closed and no key down, the call reports that it did nothing.
    EXPECT_FALSE(layer->HandleConsoleKeys());
    services.channels.Hold(vyk::ConsoleKeys::kOpenHold);
    services.channels.Press(vyk::ConsoleKeys::kOpenPress);
    EXPECT_TRUE(layer->HandleConsoleKeys());
    EXPECT_TRUE(stack->IsActive());
    // Opening the console freezes the layer too, and both keys are consumed, in the order hold and
    // then press.
    EXPECT_TRUE(layer->IsFrozen());
    EXPECT_EQ(services.channels.consumed, (std::vector<int32_t>{vyk::ConsoleKeys::kOpenHold, vyk::ConsoleKeys::kOpenPress}));

    // Held for 10 steps of 100000 us: a step at 0, then one whenever more than 250000 us passed.
    services.channels.states.clear();
    services.channels.Hold(vyk::ConsoleKeys::kPreviousChannel);
    for (int i = 0; i < 10; ++i) {
        // True on each of the ten calls, also on the six where too little time has passed to step.
        EXPECT_TRUE(layer->HandleConsoleKeys());
        clock.Advance(100000);
    }
    EXPECT_EQ(previous, 4); // at 0, 300000, 600000 and 900000 us
    EXPECT_EQ(next, 0);

    services.channels.states.clear();
    services.channels.Press(vyk::ConsoleKeys::kBackChannel);
    // Zeroed by hand so that the 1 checked below can only come from closing the console.
    vyk::SetAllTimeScales(0.0f);
    EXPECT_TRUE(layer->HandleConsoleKeys());
    EXPECT_FALSE(stack->IsActive());
    EXPECT_FALSE(layer->IsFrozen());
    EXPECT_EQ(vyk::CreatureTimeScales[0], 1.0f);

    // The stack and the clock are global, and the manual clock is a local about to go out of
    // scope, so both must be undone before the test ends.
    vyk::ConsoleUIStack::Destroy();
    vyk::SetClock(previousClock);
}

} // namespace
