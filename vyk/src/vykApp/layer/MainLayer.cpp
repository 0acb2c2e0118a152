/*
 * Runs the in-game layer from start-up to teardown, driving the services object it was given and,
 * where one exists, the game's hook object. Init loads and prepares everything and fails only
 * without a render device. Each Update first turns input into pause, freeze and time-scale state,
 * then either returns early or runs the simulation steps in a fixed order, leaving their times in
 * the frame profile. Draw renders the result and closes that profile record. The console key
 * handler shares m_frozen with Update, so opening the console stops the world and closing it
 * releases it.
 */
#include "vykApp/layer/MainLayer.h"

#include "vykApp/frame/GameSpecificBase.h"
#include "vykApp/layer/DebugMessages.h"
#include "vykApp/layer/FrameProfile.h"
#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/time/Timer.h"

namespace vyk {

namespace {

// "Debug Common" flags the frame reads.
constexpr uint32_t kCommonGroup = 5;
constexpr uint32_t kSlowMotionFlag = 2;
constexpr uint32_t kDebugMenusFlag = 27;

constexpr const char* kStartupPackages[] = {"native", "sounds", "creatures"};
constexpr const char* kLevelKeeperClass = "levelkeeper";

// Narrowed to 32 bits, which is enough for about 71 minutes of microseconds.
uint32_t Since(uint64_t stamp)
{
    return static_cast<uint32_t>(ElapsedMicroseconds64(stamp));
}

} // namespace

const DefaultLight MainLayer::kDefaultLights[kLightCount] = {
    {{0.0f, 0.0f, -1.0f, 0.0f}, {0.4f, 0.4f, 0.4f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f}},
    {{-1.0f, 1.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}},
    {{-1.0f, -1.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}},
    {{1.0f, 1.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}},
};

const char* const MainLayer::kCommonBehaviors[kCommonBehaviorCount] = {
    "teapot", "donothing", "donothing_lit", "testcollision", "animated", "dumbanimated", "regionloader",
    "flythrough_camera", "ExportedCamera", "AnimTimeSettable", "ColorSettable", "Component", "PauseFade",
    "ScreenCut",
};

MainLayer::MainLayer(MainLayerServices& services) : m_services(services)
{
    // The destructor puts the former services back, so nested layers must be destroyed in the
    // reverse order of their making. The services object must outlive the layer.
    m_previousServices = MainLayerServices::SetCurrent(&services);
}

MainLayer::~MainLayer()
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    // The view goes first, then the game's own teardown runs while the creatures still exist.
    // Creature classes are removed only after the creatures have been cleared.
    m_services.DeleteCreatureView();
    if (hook)
        hook->LevelTeardown();
    m_services.ClearAllCreatures();
    m_services.ReleaseHeld();
    m_services.RemoveCreatureClasses();
    m_services.DestroyCommonInput();
    m_services.CloseDebugLogFile();
    m_services.ReleasePackages();
    MainLayerServices::SetCurrent(m_previousServices);
}

bool MainLayer::Init()
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    LayerClock = 0.0f;
    SetAllocKindName(static_cast<unsigned>(AllocKind::Creature), "Creature");
    m_services.RegisterCommonDebugFlags();
    if (hook)
        hook->LevelLoadHook();
    // Texture statistics print while the start-up loads, then the channel goes quiet again.
    const bool textureStats = DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::PrintTextureStatsAtStartup);
    if (textureStats)
        DebugLog::EnableChannel(kDebugChannelTexture);
    m_services.ClearCreatureLists();
    RegisterCommonFactories();
    if (!m_services.HasRenderDevice()) {
        // This exit bypasses the switch-off further down, so the channel has to be silenced here
        // too. m_initialised is not set on this path.
        if (textureStats)
            DebugLog::DisableChannel(kDebugChannelTexture);
        return false;
    }
    m_services.CreateCommonInput();
    m_services.HoldDefaultPixmap();
    m_services.HoldLevelKeeperFactory();
    if (hook)
        hook->RegisterDebugBehaviors();
    for (const char* name : kStartupPackages)
        m_services.LoadPackage(name);
    const bool compiled = m_services.CompileScripts();
    // Messages count as trouble even when the compilation succeeded. Either case is only reported,
    // and start-up goes on.
    if (!compiled || m_services.ScriptMessageCount() > 0) {
        m_services.FlushScriptMessages();
        DebugPrint("Script errors encountered in 'native', 'sounds', or 'creatures' package!\n");
    }
    if (hook)
        hook->CreateCamView();
    m_services.SpawnAndDeleteCreature(kLevelKeeperClass);
    m_services.ApplyLevelKeeperDefaults();
    if (textureStats)
        DebugLog::DisableChannel(kDebugChannelTexture);
    m_frozen = false;
    m_services.CreateCreatureView();
    if (hook)
        hook->StartLevel();
    m_services.HoldStringTables();
    m_initialised = true;
    return true;
}

void MainLayer::RegisterCommonFactories()
{
    for (const char* name : kCommonBehaviors)
        m_services.RegisterBehavior(name);
}

bool MainLayer::IsPressed(int32_t channel) const
{
    // Without common input channels nothing counts as pressed, so callers need no test of their
    // own.
    InputChannels* channels = m_services.CommonChannels();
    return channels && (channels->ChannelState(channel) & kChannelPressed) != 0;
}

bool MainLayer::IsReleased(int32_t channel) const
{
    InputChannels* channels = m_services.CommonChannels();
    return channels && (channels->ChannelState(channel) & kChannelReleased) != 0;
}

void MainLayer::Update(float t)
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    FrameProfile& profile = FrameProfile::Frame();
    const uint64_t frameStart = ReadCycleCounter64();

    // The services call stands on the left so that a pending reset is carried out even when there
    // is no hook.
    if (m_services.PerformPendingCreatureReset() && hook)
        hook->ResetAllCreatures();
    if (hook)
        hook->RestoreGame();

    uint64_t stamp = ReadCycleCounter64();
    if (hook)
        hook->FrameStartHook();
    m_services.SoundManagerUpdate();
    profile.sound += Since(stamp);
    m_services.AsyncReaderService();

    const uint64_t inputStart = ReadCycleCounter64();
    if (hook) {
        // With the debug menus on, a press sets both pauses, or clears just the second if that was
        // set. With them off, the channel can only lift the first pause, and does so on release.
        if (DebugFlags::IsSet(kCommonGroup, kDebugMenusFlag)) {
            if (IsPressed(kPauseChannel)) {
                if (hook->GetPause2()) {
                    hook->SetPause2(false);
                } else {
                    hook->SetPause1(true);
                    hook->SetPause2(true);
                }
            }
        } else if (IsReleased(kPauseChannel) && hook->GetPause1()) {
            hook->SetPause1(false);
        }
        if (hook->GetPause1() && IsPressed(kUnpauseChannel)) {
            hook->SetPause1(false);
            hook->SetPause2(false);
        }
        // The hook changes t in place, so its adjustment and the slow-motion factor below reach
        // each later step that uses t.
        hook->AdjustFrameTime(&t);
    }
    if (DebugFlags::IsSet(kCommonGroup, kSlowMotionFlag))
        t *= kSlowMotionFactor;
    if (hook) {
        hook->FrameCamera();
        // A step key lifts the paused input before the input update, for this frame only: further
        // down it is set from IsPaused again.
        if ((hook->IsPaused() || m_frozen) && StepPressed()) {
            hook->SetPausedInput(false);
            if (hook->GetPause1())
                hook->SetPause2(false);
        }
    }
    m_services.InputFrameHook();
    m_services.UpdateChannelSources();
    // Has to run before the freeze code: a console opened here sets m_frozen, and the scales can
    // then drop to zero in the same frame.
    if (DebugFlags::IsSet(kCommonGroup, kDebugMenusFlag))
        HandleConsoleKeys();
    m_services.UIStackUpdate();
    if (IsPressed(kDeviceKeyChannel) && m_services.HasRenderDevice())
        m_services.RenderDeviceDebugKeyHook();
    if (IsPressed(kFreezeChannel)) {
        m_frozen = !m_frozen;
        SetAllTimeScales(m_frozen ? 0.0f : 1.0f);
    }
    // The scales are written again on each frozen frame, so after a step they return from 1 to 0
    // without further bookkeeping.
    if (m_frozen) {
        // One frozen step while a step key is pressed.
        SetAllTimeScales(StepPressed() ? 1.0f : 0.0f);
    }
    if (hook) {
        if (IsPressed(kPauseToggle1) || IsPressed(kPauseToggle2))
            hook->SetPause2(!hook->GetPause2());
        hook->SetPausedInput(hook->IsPaused());
        // A paused frame without a step ends here. Input, the sound update and the UI stack have
        // run, but LayerClock and the simulation stand still.
        if (hook->IsPaused() && !StepPressed())
            return;
    }
    // Emptied on every simulated frame, frozen or not: a frozen world still queues items each frame,
    // and a list kept while frozen would grow without bound.
    m_services.ClearFrameItems();
    profile.inputs += Since(inputStart);

    stamp = ReadCycleCounter64();
    m_services.CreatureSimLodUpdate(t);
    profile.calcSimCull += Since(stamp);

    stamp = ReadCycleCounter64();
    if (hook)
        hook->UpdateFrontEnd(t);
    profile.gamespecSim += Since(stamp);
    // Advances by t rather than by the scaled step, so the clock keeps running while the world is
    // frozen.
    LayerClock += t;

    // A t of 0.016 with a scale of 0.5 gives 0.008. At a scale of 0, scripts, animation, terrain
    // and effects are skipped, while creature processing and collisions still run.
    const float s = t * CreatureTimeScales[0];

    stamp = ReadCycleCounter64();
    if (s > 0.0f)
        m_services.ScriptManagerUpdate(s);
    profile.script += Since(stamp);
    if (s > 0.0f)
        m_services.AnimationSystemUpdate(s);

    stamp = ReadCycleCounter64();
    ProcessedCreatureCount = m_services.ProcessCreatures();
    profile.process = Since(stamp);

    stamp = ReadCycleCounter64();
    m_services.CreatureVMOManagerUpdate();
    // The scaled step only decides whether this runs; the time handed over is t itself.
    if (s > 0.0f)
        m_services.TerrainVMOManagerUpdate(t);
    profile.vmoManagers = Since(stamp);

    stamp = ReadCycleCounter64();
    m_services.ResolveCollisions(t);
    profile.collision += Since(stamp);

    stamp = ReadCycleCounter64();
    m_services.UpdateMovedCreatures();
    profile.cells += Since(stamp);

    m_services.EnvironmentBlendUpdate(t);

    stamp = ReadCycleCounter64();
    if (hook)
        hook->AfterFrame(t);
    m_services.EndOfTickProcessCreatures();
    profile.eotProcess += Since(stamp);

    stamp = ReadCycleCounter64();
    if (s > 0.0f)
        m_services.EffectManagerUpdate(s);
    profile.effects += Since(stamp);

    m_services.CamViewManagerUpdate(t);
    DebugMessages::Update(s);
    m_services.SoundManagerEndFrame();
    m_services.RegionManagerUpdate();
    // Spans the whole update, including steps with no field of their own; Print shows that
    // remainder as "other".
    profile.simulate = Since(frameStart);
}

bool MainLayer::IsFinished()
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    return (hook && hook->ExitRequested()) || IsPressed(kExitChannel);
}

void MainLayer::Draw()
{
    // A skipped draw also skips Print, so phase times that are added up carry over into the next
    // frame that is drawn.
    if (!m_services.HasRenderDevice() || m_services.RenderDeviceLost())
        return;
    m_services.CountRenderFrame();
    const uint64_t renderStart = ReadCycleCounter64();
    // Added anew for each picture, because ClearLights below removes them again.
    for (const DefaultLight& light : kDefaultLights)
        m_services.AddLight(light);
    m_services.CamViewManagerDraw();
    // This span lies inside the one begun at renderStart, so UI time is part of processRender as
    // well.
    const uint64_t uiStart = ReadCycleCounter64();
    m_services.ConsoleDraw();
    m_services.UIStackDraw();
    FrameProfile::Frame().ui += Since(uiStart);
    m_services.ClearLights();
    FrameProfile::Frame().processRender += Since(renderStart);
    // Must come after both render times are stored, since Print folds the record into the averages
    // and then clears it.
    FrameProfile::Print();
    m_services.SoundDebugDisplays();
}

void MainLayer::Paint()
{
    // A repaint lets no time pass for the messages.
    DebugMessages::Update(0.0f);
    Draw();
}

bool MainLayer::HandleConsoleKeys()
{
    InputChannels* channels = m_services.CommonChannels();
    if (!channels)
        return false;
    ConsoleUIStack* stack = ConsoleUIStack::Instance();
    // Taken before the keys are handled, because only the change from closed to open may freeze
    // the world; a console that stays open leaves m_frozen alone.
    const bool wasActive = stack && stack->IsActive();
    const bool used = m_consoleKeys.Update(*channels);
    // Opening the console freezes the world; closing it (OnClosed) lets it go again.
    if (!wasActive && stack && stack->IsActive())
        m_frozen = true;
    return used;
}

void MainLayer::ConsoleKeyHandler::OnOpenedFromPad()
{
    // With both pauses lifted, the world is held by m_frozen instead, which HandleConsoleKeys sets
    // once it finds the stack active.
    if (GameSpecificBase* hook = GameSpecificBase::Instance()) {
        hook->SetPause1(false);
        hook->SetPause2(false);
    }
}

void MainLayer::ConsoleKeyHandler::OnClosed()
{
    // Both steps are needed: with m_frozen left set, the next Update would zero the scales again,
    // and with only the flag cleared they would stay at zero.
    SetAllTimeScales(1.0f);
    m_layer.m_frozen = false;
}

} // namespace vyk
