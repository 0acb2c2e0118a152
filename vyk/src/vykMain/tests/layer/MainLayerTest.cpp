#include "vykMain/layer/MainLayer.h"

#include "tests/support/ScopedService.h"
#include "tests/support/LogCapture.h"
#include "vykApp/frame/PosixSystem.h"
#include "vykApp/tests/StubGame.h"
#include "vykMain/tests/layer/LayerTestSupport.h"
#include "vykRender/fx/CreatureLevel.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundType.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/Sequence.h"
#include "vykSys/time/Timer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using vyk::MainLayer;

class LayerFrameDevice : public vyk::FrameDevice {
public:
    void EndFrame() override {}
    void PrintLine(const char* text) override { lines.push_back(text); }

    std::vector<std::string> lines;
};

// The sound manager's kinds of sound do their shared per-frame work in its update: this one notes it.
class LoggingSoundType : public vyk::SoundType {
public:
    explicit LoggingSoundType(CallLog& log) : SoundType("logging"), m_log(log) {}
    vyk::Sound* CreateSound(const vyk::Symbol&, const vyk::KeywordTable&) override { return nullptr; }
    void Update(float) override { m_log.push_back("SoundManagerUpdate"); }

private:
    CallLog& m_log;
};

// An engine sequence the script manager updates with the scaled step: it notes the step.
class LoggingSequence : public vyk::Sequence {
public:
    explicit LoggingSequence(CallLog& log) : m_log(log) {}
    void Stop() override {}
    bool IsRunning() override { return true; }
    void Update(uintptr_t argument) override
    {
        float seconds;
        const auto bits = static_cast<uint32_t>(argument);
        std::memcpy(&seconds, &bits, sizeof seconds);
        m_log.push_back(WithTime("ScriptManagerUpdate", seconds));
    }

private:
    CallLog& m_log;
};

// A creature's shadow updated at the end of the tick: it notes the update.
class LoggingShadow : public vyk::CreatureShadow {
public:
    explicit LoggingShadow(CallLog& log) : CreatureShadow(ModelShadow), m_log(log) {}
    void Update(vyk::CreatureRenderState&) override { m_log.push_back("EndOfTickProcessCreatures"); }

private:
    CallLog& m_log;
};

// The engine's managers as the game makes them (the script manager, the sound manager, the asynchronous
// reader, the animation system, the creature services and the creature tick, the common keys over an
// input system), the game object with its device, and the game's hook; stand-ins only for the world's
// subsystems that have no implementation (collision, the environment blend, effects, regions). One live
// creature, simulated every frame and with a shadow, is in the level.
class MainLayerTest : public LayerTest {
protected:
    void SetUp() override
    {
        services = {EngineService::Streams,   EngineService::Scripts,        EngineService::Sounds,
                    EngineService::AsyncReader, EngineService::Animation, EngineService::CreatureSimLod,
                    EngineService::Behaviors};
        LayerTest::SetUp();
        CommonInput::ForgetDevices();
        input->devices.push_back(&gamepad);
        game->SetRenderDevice(&frameDevice);

        scripts = vyk::ScriptManager::Instance();
        scripts->AddSequence(&sequence);
        vyk::SoundManager::Instance()->RegisterType(new LoggingSoundType(calls));
        vyk::CreatureSimLod::Instance()->SetLevel(&level);
        layer = std::make_unique<MainLayer>();
    }
    void TearDown() override
    {
        layer.reset();
        vyk::CreatureTick::Instance()->ClearAllCreatures();
        level.liveCreatures.Clear();
        scripts->RemoveSequence(&sequence);
        game->SetRenderDevice(nullptr);
        CommonInput::ForgetDevices();
        LayerTest::TearDown();
    }

    // Init, then the level's creature (the layer deletes it when it goes), a clean log and no keys.
    void Start()
    {
        ASSERT_TRUE(layer->Init());
        const vyk::String name = vyk::String::FromText("walker");
        CreatureCreateInfo info;
        info.name = &name;
        creature = ::new (vyk::AllocKind::Creature) Creature(info);
        creature->SetFlags(Creature::kUpdateRateAlways);
        creature->SetShadow(new LoggingShadow(calls));
        level.liveCreatures.Clear();
        level.liveCreatures.Add(&creature->RenderState());
        calls.clear();
    }
    // A key the common keys see as pressed (held, released) from the frame that follows; the keys the
    // frame read are let go after it.
    void Press(int32_t channel) { Set(channel, vyk::DigitalDown | vyk::DigitalPressed); }
    void Hold(int32_t channel) { Set(channel, vyk::DigitalDown); }
    void Release(int32_t channel) { Set(channel, vyk::DigitalUp | vyk::DigitalReleased); }
    void Set(int32_t channel, int32_t state)
    {
        keys.digital[channel] = state;
        vyk::ChannelSource::UpdateAll();
    }
    void LetGo()
    {
        keys.digital.clear();
        vyk::ChannelSource::UpdateAll();
    }
    // The frame's calls stay in the log; letting go of the keys after it is no part of them.
    void Frame(float t)
    {
        calls.clear();
        scene.NoteNextRegionUpdate();
        layer->Update(t);
        const CallLog frame = calls;
        LetGo();
        calls = frame;
    }
    float Step() const { return creature->RenderState().sim.simStepDt; }

    CallLog calls;
    FakeChannelSource keys{"UpdateChannelSources", &calls};
    FakeGamepad gamepad{0};
    vyktest::ScopedService<vyk::InputSystem, FakeInputSystem> input;
    vyktest::ScopedService<GameSpecificBase, RecordingHook> hook{calls, keys};
    vyktest::ScopedService<vyk::GameBase, vyktest::StubGame> game{"Layer test"};
    LayerFrameDevice frameDevice;
    LayerDevice device{calls};
    LoggingSequence sequence{calls};
    vyk::ScriptManager* scripts = nullptr;
    RecordingScene scene{calls};
    RecordingEffects effects{calls};
    vyk::CreatureLevel level;
    Creature* creature = nullptr;
    std::unique_ptr<MainLayer> layer;
};

TEST_F(MainLayerTest, InitRunsItsStepsInOrderAndMakesWhatTheLevelHolds)
{
    vyk::DebugManager::Startup();
    const vyk::String name = vyk::String::FromText("left");
    CreatureCreateInfo info;
    info.name = &name;
    Creature* left = ::new (vyk::AllocKind::Creature) Creature(info);
    vyk::CreatureTick::Instance()->ScheduleCreatureForDeletion(left);
    // The names registered at static initialisation: "trackcreature", and those of the program's other
    // modules.
    const int32_t statics = vyk::BehaviorManager::Instance()->Count();
    ASSERT_TRUE(layer->Init());
    const CallLog expected = {"RegisterDebugFlags", "RegisterDebugBehaviors", "CreateCamView", "StartLevel"};
    EXPECT_EQ(calls, expected);
    EXPECT_STREQ(vyk::AllocKindName(static_cast<unsigned>(vyk::AllocKind::Creature)), "Creature");
    EXPECT_NE(DebugFlags::Group(kDebugCommon)->flags, commonFlags) << "the common flags are registered";
    EXPECT_NE(CommonInput::Get(), nullptr);
    EXPECT_TRUE(vyk::CreatureTick::Instance()->DeletionQueue().IsEmpty()) << "the queues start empty";
    const vyk::BehaviorManager& behaviors = *vyk::BehaviorManager::Instance();
    // The layer's names follow those registered at static initialisation.
    ASSERT_EQ(behaviors.Count(), statics + MainLayer::kCommonBehaviorCount + 2);
    EXPECT_EQ(behaviors.FindName("trackcreature"), &vyk::CreateRegisteredTrackCreatureBehavior);
    for (int32_t i = 0; i < MainLayer::kCommonBehaviorCount; ++i) {
        EXPECT_STRCASEEQ(behaviors.NameAt(statics + i), MainLayer::kCommonBehaviors[i].name) << i;
        EXPECT_EQ(behaviors.FindName(MainLayer::kCommonBehaviors[i].name), MainLayer::kCommonBehaviors[i].creator) << i;
    }
    EXPECT_EQ(behaviors.FindName("levelKeeper"), &vyk::CreateLevelKeeperBehavior);
    EXPECT_EQ(behaviors.FindName("donothing"), &vyk::CreateDoNothingBehavior);
    EXPECT_EQ(behaviors.FindName("donothing_lit"), &vyk::CreateDoNothingLitBehavior);
    EXPECT_EQ(behaviors.FindName("regionkeeper"), &vyk::CreateRegionKeeperBehavior);
    EXPECT_EQ(behaviors.FindName("teapot"), &vyk::CreateTeapotBehavior);
    EXPECT_EQ(behaviors.FindName("testcollision"), &vyk::CreateTestCollisionBehavior);
    EXPECT_EQ(behaviors.FindName("animated"), &vyk::CreateAnimatedBehavior);
    EXPECT_EQ(behaviors.FindName("dumbanimated"), &vyk::CreateDumbAnimatedBehavior);
    EXPECT_EQ(behaviors.FindName("regionloader"), &vyk::CreateRegionLoaderBehavior);
    // One "creatures" view, until the layer goes.
    EXPECT_EQ(TablesNamed("creatures"), 1);
    layer.reset();
    EXPECT_EQ(TablesNamed("creatures"), 0);
    vyk::DebugManager::Shutdown();
}

TEST_F(MainLayerTest, InitFailsWithoutTheGamesDeviceBeforeAnythingNeedsIt)
{
    game->SetRenderDevice(nullptr);
    EXPECT_FALSE(layer->Init());
    EXPECT_EQ(calls, CallLog{"RegisterDebugFlags"});
    EXPECT_EQ(CommonInput::Get(), nullptr);
}

TEST_F(MainLayerTest, ScriptMessagesAfterTheStartUpCompileAreFlushedAndStartUpGoesOn)
{
    LogCapture log;
    ASSERT_TRUE(layer->Init());
    EXPECT_FALSE(log.Has({"Script errors"})) << log.All();

    layer = std::make_unique<MainLayer>();
    vyk::ScriptManager::Instance()->Messages().AddText("a queued complaint", 1);
    ASSERT_TRUE(layer->Init());
    EXPECT_EQ(vyk::ScriptManager::Instance()->Messages().Count(), 0);
    EXPECT_TRUE(log.Has({"Script errors encountered in 'native', 'sounds', or 'creatures' package!"})) << log.All();
    EXPECT_EQ(calls.back(), "StartLevel");
}

// The frame from the creature services on, for time step t and scaled step s, as the managers and the
// hook see it.
CallLog Simulation(float t, float s)
{
    CallLog out = {WithTime("UpdateFrontEnd", t)};
    if (s > 0.0f)
        out.push_back(WithTime("ScriptManagerUpdate", s));
    for (const std::string& call : {WithTime("ResolveCollisions", t), WithTime("EnvironmentBlendUpdate", t),
                                    WithTime("AfterFrame", t), std::string("EndOfTickProcessCreatures")})
        out.push_back(call);
    if (s > 0.0f)
        out.push_back(WithTime("EffectManagerUpdate", s));
    for (const std::string& call : {WithTime("UpdateCamViews", t), std::string("RegionManagerUpdate")})
        out.push_back(call);
    return out;
}

CallLog Joined(CallLog a, const CallLog& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(MainLayerTest, FrameOrderUnderPauseStepFreezeAndSlowMotion)
{
    const CallLog start = {"RestoreGame", "BeginFrame", "SoundManagerUpdate", WithTime("AdjustFrameTime", 0.04f)};
    const CallLog input = {"UpdateChannelSources", "UpdateUIStack"};
    const float t = 0.04f;
    struct Case {
        const char* name;
        bool paused;
        bool slowMotion;
        int32_t pressed; // -1 for none
        CallLog expected;
        float clock; // LayerClock after the frame
    };
    const Case cases[] = {
        {"normal", false, false, -1,
         Joined(Joined(Joined(start, {"UpdateViews"}), input), Joined({"SetInputPaused(0)"}, Simulation(t, t))), t},
        {"paused", true, false, -1, Joined(Joined(Joined(start, {"UpdateViews"}), input), {"SetInputPaused(1)"}), 0.0f},
        {"paused, step", true, false, MainLayer::kStepChannel1,
         Joined(Joined(Joined(start, {"UpdateViews", "SetInputPaused(0)"}), input),
                Joined({"SetInputPaused(1)"}, Simulation(t, t))),
         t},
        // Frozen this frame: s is 0, collision, the front end, the camera views and the clock go on with t.
        {"frozen", false, false, MainLayer::kFreezeChannel,
         Joined(Joined(Joined(start, {"UpdateViews"}), input), Joined({"SetInputPaused(0)"}, Simulation(t, 0.0f))), t},
        {"slow motion", false, true, -1,
         Joined(Joined(Joined(start, {"UpdateViews"}), input),
                Joined({"SetInputPaused(0)"}, Simulation(t * 0.25f, t * 0.25f))),
         t * 0.25f},
    };
    for (const Case& c : cases) {
        layer = std::make_unique<MainLayer>();
        Start();
        vyk::CreatureTick::Instance()->SetAllTimeScales(1.0f);
        hook->SetPaused(c.paused);
        hook->SetFrozen(false);
        if (c.slowMotion)
            DebugFlags::Set(kDebugCommon, CommonDebugFlag::SlowMotion);
        else
            DebugFlags::Clear(kDebugCommon, CommonDebugFlag::SlowMotion);
        if (c.pressed >= 0)
            Press(c.pressed);
        Frame(t);
        EXPECT_EQ(calls, c.expected) << c.name;
        EXPECT_FLOAT_EQ(layer->LayerClock(), c.clock) << c.name;
        // The creature services stepped the creature with the frame's t whenever the frame ran.
        EXPECT_FLOAT_EQ(Step(), c.clock > 0.0f ? c.clock : 0.0f) << c.name;
        creature->RenderState().sim.simStepDt = 0.0f;
    }
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::SlowMotion);
}

TEST_F(MainLayerTest, TheFrameStartsWithARequestedCreatureResetAndEndsWithTheDebugMessages)
{
    Start();
    // The layer's start made the flag ask for the reset.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ResetCreatures);
    vyk::DebugMessages::Add("hello");
    vyk::DebugLineQueue& lines = vyk::RenderDevice::Instance()->DebugLines();
    lines.Add({{1, 0, 0, 1}, {0, 0, 0}, {1, 0, 0, 1}, {1, 1, 1}});
    Frame(0.02f);
    EXPECT_TRUE(lines.Lines().IsEmpty()) << "the simulation frame empties the debug line queue";
    const CallLog first = {"EmptyUIStack", "ResetCreatures", "RestoreGame"};
    ASSERT_GE(calls.size(), first.size());
    EXPECT_EQ(CallLog(calls.begin(), calls.begin() + 3), first);
    // The messages print between the camera views' update and the region manager's.
    const CallLog last = {WithTime("UpdateCamViews", 0.02f), "PrintLine hello\n", "PrintLine \n",
                          "RegionManagerUpdate"};
    ASSERT_GE(calls.size(), last.size());
    EXPECT_EQ(CallLog(calls.end() - 4, calls.end()), last);
    EXPECT_EQ(layer->ProcessedCreatureCount(), 1) << "the level's creature took its step";
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::ResetCreatures);
}

TEST_F(MainLayerTest, FreezeHoldsTimeScalesAndTheStepKeysRunOneFrozenStep)
{
    Start();
    const auto& scales = vyk::CreatureTick::Instance()->CreatureTimeScales();
    Press(MainLayer::kFreezeChannel);
    Frame(0.02f);
    EXPECT_TRUE(layer->IsFrozen());
    EXPECT_EQ(scales[0], 0.0f);
    EXPECT_EQ(scales[9], 0.0f);

    Press(MainLayer::kStepChannel2);
    Frame(0.02f);
    EXPECT_EQ(scales[0], 1.0f);
    EXPECT_NE(std::find(calls.begin(), calls.end(), WithTime("ScriptManagerUpdate", 0.02f)), calls.end());

    Frame(0.02f);
    EXPECT_EQ(scales[0], 0.0f);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), WithTime("ScriptManagerUpdate", 0.02f)), calls.end());

    Press(MainLayer::kFreezeChannel);
    Frame(0.02f);
    EXPECT_FALSE(layer->IsFrozen());
    for (float scale : scales)
        EXPECT_EQ(scale, 1.0f);
}

TEST_F(MainLayerTest, PauseKeys)
{
    Start();
    // Without the debug menus, releasing channel 0 clears the first flag; channel 3 clears both.
    hook->SetPaused(true);
    Release(MainLayer::kPauseChannel);
    Frame(0.02f);
    EXPECT_FALSE(hook->IsPaused());

    hook->SetPaused(true);
    hook->SetFrozen(true);
    Press(MainLayer::kUnpauseChannel);
    Frame(0.02f);
    EXPECT_FALSE(hook->IsHalted());

    // Channels 9 and 10 toggle the second flag.
    Press(MainLayer::kPauseToggle2);
    Frame(0.02f);
    EXPECT_TRUE(hook->IsFrozen());
    EXPECT_EQ(calls.back(), "SetInputPaused(1)");
    Press(MainLayer::kPauseToggle1);
    Frame(0.02f);
    EXPECT_FALSE(hook->IsFrozen());

    // With the debug menus, channel 0 sets both flags, and a second press clears the second.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
    Press(MainLayer::kPauseChannel);
    Frame(0.02f);
    EXPECT_TRUE(hook->IsPaused());
    EXPECT_TRUE(hook->IsFrozen());
    Press(MainLayer::kPauseChannel);
    Frame(0.02f);
    EXPECT_TRUE(hook->IsPaused());
    EXPECT_FALSE(hook->IsFrozen());
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
}

TEST_F(MainLayerTest, TheDeviceKeyGoesToTheRenderDevice)
{
    Start();
    Press(MainLayer::kDeviceKeyChannel);
    Frame(0.02f);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DebugKeyHook"), calls.end());
    Frame(0.02f);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "DebugKeyHook"), calls.end());
}

TEST_F(MainLayerTest, IsFinishedOnTheHooksRequestOrChannel44)
{
    Start();
    EXPECT_FALSE(layer->IsFinished());
    Press(MainLayer::kExitChannel);
    EXPECT_TRUE(layer->IsFinished());
    LetGo();
    EXPECT_FALSE(layer->IsFinished());
    hook->RequestQuit();
    EXPECT_TRUE(layer->IsFinished());
}

TEST_F(MainLayerTest, DrawGivesTheDeviceTheDefaultLightsAroundTheViewsAndTheUI)
{
    Start();
    layer->Draw();
    const CallLog expected = {"AddLight", "AddLight",    "AddLight", "AddLight",
                              "DrawCamViews", "DrawUIStack", "ClearLights"};
    EXPECT_EQ(calls, expected);
    vyk::Array<const vyk::RenderCall*> lights = device.CallsOf(vyk::RenderOp::AddLight);
    ASSERT_EQ(lights.Count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        const auto* light = dynamic_cast<const vyk::DirectedLight*>(static_cast<const vyk::DeviceLight*>(lights[i]->object));
        ASSERT_NE(light, nullptr) << i;
        const vyk::DefaultLight& table = MainLayer::kDefaultLights[i];
        vyk::Vec3 direction;
        vyk::Vec4 ambient;
        vyk::Vec4 color;
        light->GetDirection(&direction);
        light->GetAmbient(&ambient);
        light->GetColor(&color);
        EXPECT_EQ(light->GetType(), vyk::Light::kDirected) << i;
        EXPECT_EQ(direction, (vyk::Vec3{table.direction.x, table.direction.y, table.direction.z}.Normalized())) << i;
        EXPECT_EQ(ambient, table.ambient) << i;
        EXPECT_EQ(color, table.color) << i;
    }
    EXPECT_EQ(MainLayer::kDefaultLights[0].color, (vyk::Vec4{0.75f, 0.75f, 0.75f, 1.0f}));
    EXPECT_EQ(MainLayer::kDefaultLights[3].direction, (vyk::Vec4{1.0f, 1.0f, -0.5f, 0.0f}));

    // Without the game's device nothing is drawn.
    layer = std::make_unique<MainLayer>();
    calls.clear();
    layer->Draw();
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainLayerTest, DestroyingTheLayerTearsTheLevelDownAndDeletesTheCreatures)
{
    Start();
    layer.reset();
    EXPECT_EQ(calls, CallLog{"LevelTeardown"});
    EXPECT_TRUE(vyk::CreatureTick::Instance()->LiveCreatures().IsEmpty());
    EXPECT_EQ(CommonInput::Get(), nullptr);
    level.liveCreatures.Clear();
}

// Counts the creatures made with it as their top-level behaviour.
int32_t g_keepersMade = 0;
vyk::Behavior* CreateCountedKeeper()
{
    ++g_keepersMade;
    return nullptr;
}

TEST_F(MainLayerTest, TheLayerHoldsTheLevelKeeperClassForItsLifeAndMakesOneKeeperAtStart)
{
    vyk::BehaviorManager::Instance()->Register("countedKeeper", CreateCountedKeeper);
    auto* keeper = new CreatureFactory(vyk::String::FromText("levelkeeper"), nullptr, nullptr,
                                       vyk::String::FromText("countedKeeper"), nullptr, vyk::String(), vyk::String(),
                                       {}, nullptr, {});
    g_keepersMade = 0;
    LogCapture log;
    ASSERT_TRUE(layer->Init());
    EXPECT_EQ(g_keepersMade, 1);
    EXPECT_TRUE(vyk::CreatureTick::Instance()->LiveCreatures().IsEmpty()) << "deleted at once";
    EXPECT_EQ(keeper->GetRefCount(), 1) << "the layer's";
    layer.reset();
    EXPECT_FALSE(HasCreatureFactory(vyk::String::FromText("levelkeeper")));
    EXPECT_EQ(log.Count("still referenced"), 0) << "let go before the classes are removed";
}

// Counts the console's stepping operations.
class CountingGroup : public vyk::ConsoleUIGroup {
public:
    CountingGroup() : vyk::ConsoleUIGroup(1, vyk::String::FromText("bar")) {}
    bool SelectPrevious() override
    {
        ++*previous;
        return true;
    }
    bool SelectNext() override
    {
        ++*next;
        return true;
    }
    int* previous = nullptr;
    int* next = nullptr;
};

TEST_F(MainLayerTest, ConsoleKeysFreezeRepeatAtMostEvery250000MicrosecondsAndUnfreeze)
{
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

    EXPECT_FALSE(layer->HandleConsoleKeys());
    Hold(vyk::ConsoleKeys::kOpenHold);
    Press(vyk::ConsoleKeys::kOpenPress);
    EXPECT_TRUE(layer->HandleConsoleKeys());
    EXPECT_TRUE(stack->IsActive());
    EXPECT_TRUE(layer->IsFrozen());
    // The keys that opened it are used up: the common keys read them as up while they stay down.
    EXPECT_EQ(CommonInput::Get()->ChannelState(vyk::ConsoleKeys::kOpenHold), uint32_t(vyk::DigitalUp));
    EXPECT_EQ(CommonInput::Get()->ChannelState(vyk::ConsoleKeys::kOpenPress), uint32_t(vyk::DigitalUp));

    // Held for 10 steps of 100000 us: a step at 0, then one whenever more than 250000 us passed.
    LetGo();
    Hold(vyk::ConsoleKeys::kPreviousChannel);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(layer->HandleConsoleKeys());
        clock.Advance(100000);
    }
    EXPECT_EQ(previous, 4); // at 0, 300000, 600000 and 900000 us
    EXPECT_EQ(next, 0);

    LetGo();
    Press(vyk::ConsoleKeys::kBackChannel);
    vyk::CreatureTick::Instance()->SetAllTimeScales(0.0f);
    EXPECT_TRUE(layer->HandleConsoleKeys());
    EXPECT_FALSE(stack->IsActive());
    EXPECT_FALSE(layer->IsFrozen());
    EXPECT_EQ(vyk::CreatureTick::Instance()->CreatureTimeScales()[0], 1.0f);

    vyk::ConsoleUIStack::Destroy();
    vyk::SetClock(previousClock);
}

} // namespace
