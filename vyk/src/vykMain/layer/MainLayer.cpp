/*
 * Runs the in-game frame on top of the engine's singletons, which it looks up at the point of use
 * and tests for null. Init registers behaviours before it loads packages and spawns a first level
 * keeper, and lets the game's hook start the level last. Update handles input, may stop there when
 * the game is halted, then steps scripts, animation, creatures, collisions and effects; Draw
 * renders the result and closes the profile that Update filled. There are two ways to stand still:
 * m_frozen zeroes the creature tick's time scales, while the hook's halted state ends Update
 * early. The step keys get past both.
 */
#include "vykMain/layer/MainLayer.h"

#include "vykAnim/system/AnimationSystem.h"
#include "vykApp/frame/GameBase.h"
#include "vykFile/async/AsyncRead.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykInput/common/CommonInput.h"
#include "vykInput/devices/InputSystem.h"
#include "vykMain/layer/CreatureTable.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/fx/CreatureVMOManager.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykRender/vmo/TerrainVMOManager.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureLighting.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/region/CreatureReset.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykScene/world/EnvironmentBlend.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/runtime/Package.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/sample/SampleManager.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/time/TimeDatabase.h"
#include "vykSys/time/Timer.h"

namespace vyk {

namespace {

constexpr const char* kStartupPackages[] = {"native", "sounds", "creatures"};
constexpr const char* kDefaultPixmap = "$default";
constexpr const char* kLevelKeeperClass = "levelkeeper";

// Microseconds since the stamp, cut to 32 bits to fit the profile's fields; that is enough for
// about 71 minutes.
uint32_t Since(uint64_t stamp)
{
    return static_cast<uint32_t>(ElapsedMicroseconds64(stamp));
}

bool CommonFlag(uint32_t flag)
{
    return DebugFlags::IsSet(kDebugCommon, flag);
}

InputChannels* CommonChannels()
{
    return CommonInput::Get();
}

// Update multiplies its step by the creature tick's first time scale, which is how a scale of zero
// set here also reaches scripts, animation and effects.
void SetAllTimeScales(float scale)
{
    if (CreatureTick* tick = CreatureTick::Instance())
        tick->SetAllTimeScales(scale);
}

} // namespace

// Only the first entry carries ambient, so the set as a whole contributes 0.4 and not four times
// that. The directions are not unit vectors: (-1, 1, -0.5) has length 1.5.
const DefaultLight MainLayer::kDefaultLights[kLightCount] = {
    {{0.0f, 0.0f, -1.0f, 0.0f}, {0.4f, 0.4f, 0.4f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f}},
    {{-1.0f, 1.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}},
    {{-1.0f, -1.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}},
    {{1.0f, 1.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}},
};

// The array size is fixed by kCommonBehaviorCount. One entry too many fails to compile, but one
// too few leaves a last entry with a null name, which RegisterCommonFactories would still
// register, so change the count together with the table.
const MainLayer::CommonBehavior MainLayer::kCommonBehaviors[kCommonBehaviorCount] = {
    {"teapot", CreateTeapotBehavior},
    {"donothing", CreateDoNothingBehavior},
    {"donothing_lit", CreateDoNothingLitBehavior},
    {"testcollision", CreateTestCollisionBehavior},
    {"animated", CreateAnimatedBehavior},
    {"dumbanimated", CreateDumbAnimatedBehavior},
    {"regionloader", CreateRegionLoaderBehavior},
    {"flythrough_camera", nullptr},
    {"ExportedCamera", nullptr},
    {"AnimTimeSettable", nullptr},
    {"ColorSettable", nullptr},
    {"Component", nullptr},
    {"PauseFade", nullptr},
    {"ScreenCut", nullptr},
};

// Builds a new light on each call, so a caller can change its light without touching the table.
// The fourth component of the direction is dropped.
RefCountPtr<DirectedLight> MainLayer::MakeDefaultLight(int32_t index)
{
    const DefaultLight& light = kDefaultLights[index];
    RefCountPtr<DirectedLight> made(new DirectedLight);
    made->SetDirection({light.direction.x, light.direction.y, light.direction.z});
    made->SetAmbient(light.ambient);
    made->SetColor(light.color);
    return made;
}

MainLayer::MainLayer()
{
    for (int32_t i = 0; i < kLightCount; ++i)
        m_lights[i] = MakeDefaultLight(i);
    // CreatureLighting gets plain pointers while m_lights keeps the ownership, which is why the
    // destructor withdraws them before the members go.
    DeviceLight* defaults[kLightCount];
    for (int32_t i = 0; i < kLightCount; ++i)
        defaults[i] = m_lights[i].Get();
    CreatureLighting::SetDefaultLights(defaults, kLightCount);
    // The clock is registered by address, so line-of-sight code reads whatever Update last wrote
    // to m_layerClock. The destructor has to take it back.
    LosDatabase::SetClock(&m_layerClock);
}

MainLayer::~MainLayer()
{
    CreatureLighting::SetDefaultLights(nullptr, 0);
    // Withdraws only this layer's own clock. If another layer has registered its clock in the
    // meantime, that one stays in place.
    if (LosDatabase::Clock() == &m_layerClock)
        LosDatabase::SetClock(nullptr);
    // The view holds a reference to the creature tick's live list, so it goes before the creatures
    // are cleared.
    m_creatureView.reset();
    // The game's teardown runs while the creatures still exist, so it can still reach them.
    if (GameSpecificBase* hook = GameSpecificBase::Instance())
        hook->LevelTeardown();
    if (CreatureTick* tick = CreatureTick::Instance())
        tick->ClearAllCreatures();
    m_defaultPixmap = RefCountPtr<Pixmap>();
    m_levelKeeperClass = RefCountPtr<CreatureFactory>();
    // Factories are removed only once the creatures have been cleared and the layer's own
    // reference to one has been released.
    RemoveAllCreatureFactories();
    ForgetLevelKeeperClass();
    CommonInput::Destroy();
    OpenDebugLogFile(nullptr);
    m_packages.Clear();
}

bool MainLayer::Init()
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    m_layerClock = 0.0f;
    SetAllocKindName(static_cast<unsigned>(AllocKind::Creature), "Creature");
    RegisterCommonDebugFlags(&CommonInput::OnExitGame, &ResetCreatures::OnDebugFlag);
    if (hook)
        hook->RegisterDebugFlags();
    // Texture statistics print while the start-up loads, then the channel goes quiet again.
    const bool textureStats = DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::PrintTextureStatsAtStartup);
    if (textureStats)
        DebugLog::EnableChannel(kDebugChannelTexture);
    CreatureTick* tick = CreatureTick::Instance();
    if (tick)
        tick->ClearCreatureQueues();
    RegisterCommonFactories();
    GameBase* game = GameBase::Instance();
    m_renderDevice = game ? game->RenderDevice() : nullptr;
    if (!m_renderDevice) {
        // This return skips the normal end of start-up, so it has to silence the texture channel
        // itself. Flags and behaviours are already registered by this point.
        if (textureStats)
            DebugLog::DisableChannel(kDebugChannelTexture);
        return false;
    }
    CommonInput::Create();
    if (PixmapManager* pixmaps = PixmapManager::Instance())
        m_defaultPixmap = pixmaps->GetPixmap(Symbol::FromText(kDefaultPixmap));
    const String levelKeeper = String::FromText(kLevelKeeperClass);
    m_levelKeeperClass = RefCountPtr<CreatureFactory>(FindCreatureFactory(levelKeeper));
    if (hook)
        hook->RegisterDebugBehaviors();
    LoadStartupPackages();
    if (hook)
        hook->CreateCamView();
    // One level keeper made and ended at once loads what its creatures need before any level does.
    if (Creature* keeper = SpawnCreature(levelKeeper, nullptr))
        delete keeper;
    ApplyLevelKeeperTune();
    if (textureStats)
        DebugLog::DisableChannel(kDebugChannelTexture);
    m_frozen = false;
    SetCreatureTableRoutines();
    // Built only when there is a creature tick, because the view refers directly to that tick's
    // list instead of copying it.
    if (tick)
        m_creatureView.reset(new (AllocKind::Debug)
                                 Debug::CollectionView<List<Creature*>>(tick->LiveCreatures().Entries(), "creatures", 0));
    // Comes last, so the game starts its level with the packages loaded, the tuning applied and
    // the layer unfrozen.
    if (hook)
        hook->StartLevel();
    return true;
}

void MainLayer::LoadStartupPackages()
{
    ScriptManager* scripts = ScriptManager::Instance();
    if (!scripts)
        return;
    // A package that does not load is skipped and the others still go in. The references kept in
    // m_packages hold the loaded ones until the layer is destroyed.
    for (const char* name : kStartupPackages) {
        if (RefCountPtr<Package> package = scripts->LoadPackage(scripts->Names().Intern(String::FromText(name))))
            m_packages.Add(package);
    }
    Compiler compiler(Compiler::kGenerateCode);
    const bool compiled = compiler.Run();
    ScriptMessageLog& messages = ScriptManager::Instance()->Messages();
    // Any logged message triggers the report, even when the compiler run itself succeeded.
    if (!compiled || messages.Count() > 0) {
        messages.Flush();
        DebugPrint("Script errors encountered in 'native', 'sounds', or 'creatures' package!\n");
    }
}

void MainLayer::RegisterCommonFactories()
{
    BehaviorManager* behaviors = BehaviorManager::Instance();
    if (!behaviors)
        return;
    for (const CommonBehavior& behavior : kCommonBehaviors)
        behaviors->Register(behavior.name, behavior.creator);
    // These two are registered on top of the table and are not part of kCommonBehaviorCount.
    behaviors->Register("levelKeeper", CreateLevelKeeperBehavior);
    behaviors->Register("RegionKeeper", CreateRegionKeeperBehavior);
}

// Without common input no channel counts as pressed, so the key handling in this layer simply
// falls idle.
bool MainLayer::IsPressed(int32_t channel) const
{
    InputChannels* channels = CommonChannels();
    return channels && (channels->ChannelState(channel) & kChannelPressed) != 0;
}

bool MainLayer::IsReleased(int32_t channel) const
{
    InputChannels* channels = CommonChannels();
    return channels && (channels->ChannelState(channel) & kChannelReleased) != 0;
}

// With debug menus enabled, a first press of the pause key sets both paused and frozen, and a
// second press clears frozen alone, leaving paused set. Without debug menus the key never starts a
// pause here; its release only ends one. The unpause key works in both modes and clears both
// flags, but only while the game is paused.
void MainLayer::HandlePauseKeys()
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    if (!hook)
        return;
    if (CommonFlag(CommonDebugFlag::EnableDebugMenus)) {
        if (IsPressed(kPauseChannel)) {
            if (hook->IsFrozen()) {
                hook->SetFrozen(false);
            } else {
                hook->SetPaused(true);
                hook->SetFrozen(true);
            }
        }
    } else if (IsReleased(kPauseChannel) && hook->IsPaused()) {
        hook->SetPaused(false);
    }
    if (hook->IsPaused() && IsPressed(kUnpauseChannel)) {
        hook->SetPaused(false);
        hook->SetFrozen(false);
    }
}

void MainLayer::Update(float t)
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    GameSpecificSceneBase* sceneHook = GameSpecificSceneBase::Instance();
    FrameProfile::Times& profile = m_profile.Frame();
    CreatureTick* creatures = CreatureTick::Instance();
    const uint64_t frameStart = ReadCycleCounter64();

    // The last frame's debug lines have been drawn; this frame queues its own.
    if (RenderDevice* device = RenderDevice::Instance())
        device->DebugLines().Clear();
    ResetCreatures::Poll();
    if (hook)
        hook->RestoreGame(t);

    uint64_t stamp = ReadCycleCounter64();
    if (hook)
        hook->BeginFrame();
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->Update();
    profile.sound += Since(stamp);
    if (AsyncRead* reader = AsyncRead::Instance())
        reader->Service();

    const uint64_t inputStart = ReadCycleCounter64();
    HandlePauseKeys();
    if (hook)
        hook->AdjustFrameTime(t);
    // A step of 16 ms becomes 4 ms. This happens before m_layerClock advances, so the clock slows
    // down too, which time scaling does not do to it.
    if (CommonFlag(CommonDebugFlag::SlowMotion))
        t *= kSlowMotionFactor;
    if (hook) {
        hook->UpdateViews();
        // Lifts the input pause for the input updates that follow; further down, SetInputPaused
        // sets it again from the halted state.
        if ((hook->IsHalted() || m_frozen) && StepPressed()) {
            hook->SetInputPaused(false);
            if (hook->IsPaused())
                hook->SetFrozen(false);
        }
    }
    if (InputSystem* input = InputSystem::Instance())
        input->FrameHook();
    ChannelSource::UpdateAll();
    if (CommonFlag(CommonDebugFlag::EnableDebugMenus))
        HandleConsoleKeys();
    if (sceneHook)
        sceneHook->UpdateUIStack();
    RenderDevice* device = RenderDevice::Instance();
    if (IsPressed(kDeviceKeyChannel) && device)
        device->DebugKeyHook();
    if (IsPressed(kFreezeChannel)) {
        m_frozen = !m_frozen;
        SetAllTimeScales(m_frozen ? 0.0f : 1.0f);
    }
    // Repeated on each frozen frame and not just when the key is hit. Opening the console only
    // sets m_frozen, so it is this block that actually brings the time scales to zero, and it
    // returns them to zero after a step.
    if (m_frozen) {
        // One frozen step while a step key is pressed.
        SetAllTimeScales(StepPressed() ? 1.0f : 0.0f);
    }
    if (hook) {
        if (IsPressed(kPauseToggle1) || IsPressed(kPauseToggle2))
            hook->SetFrozen(!hook->IsFrozen());
        hook->SetInputPaused(hook->IsHalted());
        // A halted game gets no further than this: the layer clock, scripts and creatures stand
        // still, and the processed creature count keeps its last value. A pressed step key lets
        // one frame through.
        if (hook->IsHalted() && !StepPressed())
            return;
    }
    profile.inputs += Since(inputStart);

    stamp = ReadCycleCounter64();
    if (CreatureSimLod* simLod = CreatureSimLod::Instance())
        simLod->Update(t);
    profile.calcSimCull += Since(stamp);

    stamp = ReadCycleCounter64();
    if (hook)
        hook->UpdateFrontEnd(t);
    profile.gamespecSim += Since(stamp);
    // Advances by the unscaled step, so the clock runs on while m_frozen holds the world through
    // the time scales.
    m_layerClock += t;

    // Without a creature tick the frame's step is not scaled.
    const float s = creatures ? t * creatures->CreatureTimeScales()[0] : t;

    stamp = ReadCycleCounter64();
    ScriptManager* scripts = ScriptManager::Instance();
    // With t at 0.016 and a scale of 0.5, s is 0.008. When frozen, s is 0 and scripts, animation,
    // terrain and effects are skipped, but the creature step below is still called.
    if (s > 0.0f && scripts)
        scripts->Update(s);
    profile.script += Since(stamp);
    AnimationSystem* animation = AnimationSystem::Instance();
    if (s > 0.0f && animation)
        animation->Update(s);

    stamp = ReadCycleCounter64();
    m_processedCreatureCount = creatures ? creatures->ProcessCreatures() : 0;
    profile.process = Since(stamp);

    stamp = ReadCycleCounter64();
    if (CreatureVMOManager* creatureVmos = CreatureVMOManager::Instance())
        creatureVmos->Update();
    TerrainVMOManager* terrainVmos = TerrainVMOManager::Instance();
    // Here s only decides whether terrain advances at all; the step passed on is the unscaled t.
    if (terrainVmos && s > 0.0f)
        terrainVmos->Update(t);
    profile.vmoManagers = Since(stamp);

    stamp = ReadCycleCounter64();
    ResolveCollisions(t);
    profile.collision += Since(stamp);

    stamp = ReadCycleCounter64();
    // Follows both the creature step and collision, so that creatures moved by either are covered.
    if (creatures)
        creatures->RefreshMovedCreatures();
    profile.cells += Since(stamp);

    if (EnvironmentBlend* blend = EnvironmentBlend::Instance())
        blend->Update(t);

    stamp = ReadCycleCounter64();
    // The hook's work after the frame is timed together with the end-of-tick creature pass, so a
    // slow hook shows up under "eot process".
    if (hook)
        hook->AfterFrame(t);
    if (creatures)
        creatures->EndOfTickProcessCreatures();
    profile.eotProcess += Since(stamp);

    stamp = ReadCycleCounter64();
    EffectManager* effects = EffectManager::Instance();
    if (s > 0.0f && effects)
        effects->Update(s);
    profile.effects += Since(stamp);

    if (sceneHook)
        sceneHook->UpdateCamViews(t);
    // Takes the scaled step, so messages do not age while the world is frozen.
    DebugMessages::Update(s);
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->EndFrame();
    if (RegionManager* regions = RegionManager::Instance())
        regions->Update();
    // Measured from the top of Update, so it includes work that has no field of its own, such as
    // animation, the environment blend and region updates. That work appears as "other" in the
    // printout.
    profile.simulate = Since(frameStart);
}

bool MainLayer::IsFinished()
{
    GameSpecificBase* hook = GameSpecificBase::Instance();
    // The exit channel works even when no game hook is present.
    return (hook && hook->IsQuitRequested()) || IsPressed(kExitChannel);
}

void MainLayer::Draw()
{
    // Also protects DrawSoundDisplays, which dereferences m_renderDevice without testing it.
    if (!m_renderDevice)
        return;
    GameSpecificSceneBase* sceneHook = GameSpecificSceneBase::Instance();
    RenderDevice* device = RenderDevice::Instance();
    if (::Debug::TimeDatabase* timing = ::Debug::TimeDatabase::Instance())
        timing->CountRender();
    const uint64_t renderStart = ReadCycleCounter64();
    for (const RefCountPtr<DirectedLight>& light : m_lights) {
        if (device)
            device->AddLight(light.Get());
    }
    if (sceneHook)
        sceneHook->DrawCamViews();
    const uint64_t uiStart = ReadCycleCounter64();
    if (ConsoleUIStack* console = ConsoleUIStack::Instance())
        console->Draw();
    if (sceneHook)
        sceneHook->DrawUIStack();
    // The UI interval lies inside the one started at renderStart, so this time is contained in
    // processRender as well and the two must not be added together.
    m_profile.Frame().ui += Since(uiStart);
    // The default lights are added anew by each Draw, so without this they would pile up from
    // frame to frame.
    if (device)
        device->ClearLights();
    m_profile.Frame().processRender += Since(renderStart);
    // Must follow the two additions above, because Print folds the record into the average and
    // then clears it. Time added later would count towards the next frame.
    m_profile.Print(device, m_processedCreatureCount);
    DrawSoundDisplays();
}

// Call it only after m_renderDevice has been checked, as Draw does. Each display has its own flag,
// so several can show at once.
void MainLayer::DrawSoundDisplays()
{
    const SoundManager* sounds = SoundManager::Instance();
    if (sounds && DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowMusicVars0))
        sounds->ShowMusicRegisters(*m_renderDevice, 0);
    if (sounds && DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowMusicVars1))
        sounds->ShowMusicRegisters(*m_renderDevice, 1);
    const SampleManager* samples = SampleManager::Instance();
    if (samples && DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowFreeSram))
        samples->ShowFreeSram(*m_renderDevice);
    if (sounds && DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowSoundGroupVolume))
        sounds->ShowGroupVolumes(*m_renderDevice);
}

void MainLayer::Paint()
{
    DebugMessages::Update(0.0f);
    Draw();
}

bool MainLayer::HandleConsoleKeys()
{
    InputChannels* channels = CommonChannels();
    if (!channels)
        return false;
    ConsoleUIStack* stack = ConsoleUIStack::Instance();
    // Taken before the keys are handled, so that only the change from closed to open freezes the
    // world. While the console stays open, m_frozen is left alone and the freeze key can still
    // toggle it.
    const bool wasActive = stack && stack->IsActive();
    const bool used = m_consoleKeys.Update(*channels);
    // Opening the console freezes the world; closing it (OnClosed) lets it go again.
    if (!wasActive && stack && stack->IsActive())
        m_frozen = true;
    return used;
}

// Lifts the game's own pause and freeze. HandleConsoleKeys then sets m_frozen, so the world is
// held by the time scales instead and Update can keep running for the console.
void MainLayer::ConsoleKeyHandler::OnOpenedFromPad()
{
    if (GameSpecificBase* hook = GameSpecificBase::Instance()) {
        hook->SetPaused(false);
        hook->SetFrozen(false);
    }
}

void MainLayer::ConsoleKeyHandler::OnClosed()
{
    // The scales must be restored here: Update adjusts them only while m_frozen is set or when the
    // freeze key is pressed, so clearing the flag alone would leave them at zero.
    SetAllTimeScales(1.0f);
    m_layer.m_frozen = false;
}

} // namespace vyk
