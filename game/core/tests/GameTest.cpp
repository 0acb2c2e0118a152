#include "game/core/Game.h"
#include "tests/support/RecordingRenderDevice.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/RumbleManager.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "tests/support/FakeInput.h"
#include "tests/support/TestText.h"
#include "vykFile/tables/StringTableManager.h"
#include "game/planning/PlanningSystem.h"
#include "game/planning/PlannerFlags.h"
#include "game/planning/data/PlanningManager.h"
#include "game/planning/graph/PlanningData.h"
#include "game/planning/graph/TargetCheck.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/Polywalker.h"
#include "game/planning/walker/WalkerSearch.h"

#include "game/camera/setup/CameraSetup.h"
#include "game/camera/GameCamera.h"
#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "game/player/behaviors/climbing/WallHugBehaviors.h"
#include "game/player/behaviors/harm/DeathBehaviors.h"
#include "game/hud/HUD.h"
#include "game/hud/CaptionManager.h"
#include "game/hud/HUDDarkGifts.h"
#include "game/hud/HUDHintPopup.h"
#include "game/hud/HUDHealthBar.h"
#include "game/hud/HUDLoreBar.h"
#include "game/ui/component/RigidModelComponent.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSys/math/MathUtil.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "game/save/SavedGameManager.h"
#include "game/script/binding/ScriptEvents.h"
#include "game/scriptclasses/cinematic/Scinematicscript.h"
#include "game/scriptclasses/cinematic/Sconversationscript.h"
#include "game/scriptclasses/creature/Szr2creaturescript.h"
#include "game/scriptclasses/detector/Sdetectorscript.h"
#include "game/world/checkpoints/CheckpointBehavior.h"
#include "vykScene/collision/ProbeResult.h"
#include "game/scriptclasses/hud/Shud.h"
#include "game/scriptclasses/actor/Sbossscript.h"
#include "game/scriptclasses/actor/Sdumbactorscript.h"
#include "game/scriptclasses/monster/Smonsterscript.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/scriptclasses/world/Sbasedropperemitterscript.h"
#include "game/world/droppers/DropperBehavior.h"
#include "game/scriptclasses/hud/Shudhint.h"
#include "game/scriptclasses/hud/Shudhintpopup.h"
#include "game/ui/GameUI.h"
#include "game/ui/frontend/FrontEndMenuSystem.h"
#include "game/ui/menu/GameMenu.h"
#include "game/ui/frontend/FrontEndCheatCodeListener.h"
#include "game/ui/frontend/LocaleChoiceDialog.h"
#include "game/input/Input.h"
#include "game/ui/component/Text.h"
#include "game/ui/menu/GameMenuItem.h"
#include "game/ui/menu/PauseMenu.h"
#include "game/ui/savegames/StartGameMenu.h"
#include "vykInput/common/CommonInput.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykScene/creature/DebugMessages.h"
#include "game/core/GameSpecific.h"
#include "game/core/GameDebugMenus.h"
#include "game/ui/component/ScreenCut.h"
#include "vykSys/debug/ConsoleUI.h"
#include "game/keeper/GameKeeper.h"
#include "game/messages/AttachedMissileRegistry.h"
#include "game/ai/combat/MobMgr.h"
#include "game/player/behaviors/combat/BaseAttackBehavior.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/player/behaviors/combat/ComboBehavior.h"
#include "game/player/behaviors/grab/GrabBehavior.h"
#include "game/player/behaviors/combat/EvadeBehavior.h"
#include "game/player/behaviors/scripted/CinematicBehaviors.h"
#include "game/ai/speech/ControllerBehavior.h"
#include "game/ai/speech/SpeechHandler.h"
#include "game/ai/actor/Actor.h"
#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/actor/MonsterTune.h"
#include "game/ai/melee/AttackBehavior.h"
#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/ai/ranged/RangeCombatBehaviors.h"
#include "game/ai/ranged/RangeHuntLiteBehavior.h"
#include "game/ai/melee/CombatBehavior.h"
#include "game/ai/melee/DefendBehavior.h"
#include "game/ai/melee/MoveToAttackBehavior.h"
#include "game/ai/movement/GotoposBehavior.h"
#include "game/ai/movement/UsedoorBehavior.h"
#include "game/ai/movement/WalkwaypointsBehavior.h"
#include "game/ai/lite/LiteActors.h"
#include "game/ai/reactions/CreatureReactions.h"
#include "vykScene/creature/CreatureLighting.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/GameRand.h"
#include "game/ai/states/CrowdControl.h"
#include "game/ai/throw/HeldBehaviors.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "game/ai/throw/TrajectoryChecks.h"
#include "game/ai/states/GetSuckedBehavior.h"
#include "game/player/behaviors/feed/BloodSuckBehaviors.h"
#include "game/player/behaviors/select/SelectCreatureBehavior.h"
#include "game/player/behaviors/gifts/CharmBehaviors.h"
#include "game/player/behaviors/gifts/SuperJumpBehaviors.h"
#include "game/player/behaviors/gifts/TelekinesisBehavior.h"
#include "game/world/collectables/CollectableBehavior.h"
#include "game/world/weapons/WeaponBehavior.h"
#include "vykRender/effect/ParticleEffect.h"
#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "vykSys/math/Random.h"
#include "game/messages/ZR2Msg.h"
#include "game/particles/GameParticleDatabase.h"
#include "game/particles/ParticleAttrs.h"
#include "platform/audio/AudioMixer.h"
#include "vykAnim/system/AnimationSystem.h"
#include "game/input/Input.h"
#include "platform/input/InputInjection.h"
#include "platform/store/SettingsStore.h"
#include "tests/support/DriverLeakScope.h"
#include "tests/support/FakeInput.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingMoviePlayer.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestMovie.h"
#include "vykApp/frame/ProcessLayer.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/PosixArgs.h"
#include "vykFile/async/AsyncRead.h"
#include "vykFile/async/AsyncReadWorker.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/fs/ArchiveFile.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/PosixMemoryUnit.h"
#include "vykFile/resource/BigFileOut.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykInput/gamepad/PCInputSystem.h"
#include "vykInput/gamepad/VirtualGamepad.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/pc/GlRenderDevice.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykScene/region/RegionManager.h"
#include "vykRender/pc/PcFrameDevice.h"
#include "vykRender/texture/Pixmap.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/collision/ModelCollision.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykScene/template/TuneData.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/core/ScriptToken.h"
#include "game/core/ScriptTypeRegistration.h"
#include "game/script/binding/ScriptBinding.h"
#include "game/script/natives/ValueTypes.h"
#include "tests/support/SourcePackages.h"
#include "vykScript/package/PackageBinaryLoader.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/effect/SoundEffect.h"
#include "vykSound/effect/SoundEffectType.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/stream/StrStream.h"
#include "vykSound/stream/StrStreamType.h"
#include "vykSound/voice/VoicePhrase.h"
#include "vykSys/debug/Options.h"
#include "vykSys/memory/AllocLog.h"
#include "vykSys/text/SymbolManager.h"
#include "vykSys/time/DeferredDeleter.h"
#include "vykSys/time/TimeDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The game's start-up as the platform object runs it around Init: options with the game's defaults, a
// scratch install folder and save folder, the time database and the file-system manager.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.UseAsHome();
        vyk::SettingsStore store(vyk::String::FromText((home / "settings.reg").c_str()));
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", vyk::String::FromText(home.Path().c_str()));
        args = vyk::PosixArgs::Create(1, argv, "Ashgrave 2");
        game->SetConfigDefaults();
        args->Load(&store);
        KeepTheCryptQuiet(true);
        pcSettings->SetDefaults();
        Debug::TimeDatabase::Create();
        vyk::CreateFileSystemManager(Args::GetString("Volume", Args::EmptyString));
    }
    void TearDown() override
    {
        vyk::DeleteFileSystemManager();
        Debug::TimeDatabase::Destroy();
        vyk::PosixArgs::Destroy();
        vyk::SetInstallPath("");
    }

    // The program started with these words after its name: the options are loaded again over them.
    void UseCommandLine(std::initializer_list<const char*> words)
    {
        vyk::PosixArgs::Destroy();
        commandLine = {"ashgrave2"};
        commandLine.insert(commandLine.end(), words);
        vyk::SettingsStore store(vyk::String::FromText((home / "settings.reg").c_str()));
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", vyk::String::FromText(home.Path().c_str()));
        args = vyk::PosixArgs::Create(int(commandLine.size()), commandLine.data(), "Ashgrave 2");
        game->SetConfigDefaults();
        args->Load(&store);
        KeepTheCryptQuiet(true);
    }

    // Quiet, the crypt's guards and its lord stand without their scripts, which would hunt malrek, and the
    // crypt's creatures judge nothing they sense (the enemy debug flag "disable enemies" is preset on): nothing
    // takes malrek for a foe while a test moves him about, and a test drives the guard alone. The tests of the
    // creatures' minds wake the crypt before the game starts.
    void KeepTheCryptQuiet(bool quiet)
    {
        quietCrypt = quiet;
        Args::SetInt("ZR2 Enemy Debug Flags\\disable enemies", quiet ? 1 : 0);
    }

    // The game reads its bundled data from the home folder, from no volume, and a new game plays level
    // when one is named.
    void UseBundledData(const char* level = nullptr)
    {
        std::filesystem::copy(VYK_GAME_DATA, home / "data", std::filesystem::copy_options::recursive);
        if (quietCrypt)
            for (const std::string& type : scriptless)
                DropScriptOf(home / ("data/assets/etypes/" + type + ".etp"));
        Args::SetString("basePath", vyk::String::FromText(""));
        Args::SetString("Volume", vyk::String::FromText(""));
        if (level) {
            Args::SetString("Level", vyk::String::FromText(level));
            startLevel = level;
        }
    }

    // The game started on the data in place, its log captured from the start; the game opens on its menu,
    // so the level UseBundledData named is loaded as a new game loads it (the hook's LoadRegion). Body runs
    // with the main layer, then the layer is deleted and the game shut down.
    void WithTheMainLayer(const std::function<void(vyk::ProcessLayer*, LogCapture&)>& body)
    {
        LogCapture log;
        ASSERT_TRUE(game->Init());
        // The libraries the game's device loads (the software GL driver among them) keep state of their
        // own that they never free, and are unloaded before the leak check, which then takes that state
        // for a leak: with more drawn (a scripted creature in view) across a reload of the crypt, it did.
        // They stay loaded until the process ends.
        DriverLeakScope::KeepDriverLoaded();
        vyk::ProcessLayer* layer = game->CreateMainLayer();
        ASSERT_NE(layer, nullptr);
        if (!startLevel.empty())
            GameSpecificBase::Instance()->LoadRegion(vyk::String::FromText(startLevel.c_str()));
        body(layer, log);
        vyk::ProcessLayer::Delete(layer);
        game->Shutdown();
    }

    // The bundled test crypt, its main layer made and one frame of dt run; body runs with the layer, the
    // player and its root behaviour, then the layer is deleted and the game shut down.
    using PlayerRoot = malrek::MalrekTopLevelBehavior;
    void WithTheCryptsPlayer(float dt,
                             const std::function<void(vyk::ProcessLayer*, Creature*, PlayerRoot*)>& body)
    {
        UseBundledData("testcrypt");
        WithThePlayer(dt, body);
    }
    // The same on the data UseBundledData copied, which the test may have changed.
    void WithThePlayer(float dt, const std::function<void(vyk::ProcessLayer*, Creature*, PlayerRoot*)>& body)
    {
        WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
            layer->Update(dt);
            Creature* player =
                vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("malrek"), nullptr);
            ASSERT_NE(player, nullptr) << log.All();
            auto* root = dynamic_cast<PlayerRoot*>(player->TopBehavior());
            ASSERT_NE(root, nullptr);
            body(layer, player, root);
        });
    }

    static void RunFrames(vyk::ProcessLayer* layer, int32_t count)
    {
        for (int32_t frame = 0; frame < count; ++frame) {
            ++FrameNumber;
            layer->Update(0.016f);
        }
    }

    // A key held across frames, as a player's press is.
    static void PressKey(vyk::ProcessLayer* layer, int32_t key)
    {
        ASSERT_TRUE(vyk::InputInjection::PushKey(key, true));
        RunFrames(layer, 2);
        ASSERT_TRUE(vyk::InputInjection::PushKey(key, false));
        RunFrames(layer, 2);
    }

    // The start's look at the save unit, half a second of frames of 16 ms before the logos: the frames it took.
    static int32_t PassTheCardCheck(vyk::ProcessLayer* layer)
    {
        const auto* hook = static_cast<GameSpecific*>(GameSpecificBase::Instance());
        int32_t frames = 0;
        for (; hook->FrontEndState() == GameSpecific::State_CheckCard && frames < 60; ++frames) {
            ++FrameNumber;
            layer->Update(0.016f);
        }
        return frames;
    }

    // Puts the text in place of a script of the copied data (its path below "assets/scripts/"): a probe
    // that shows what a creature's events carry, where the demo script keeps quiet.
    void ReplaceScript(const char* relative, const std::string& text)
    {
        std::ofstream file(home / (std::string("data/assets/scripts/") + relative), std::ios::binary | std::ios::trunc);
        file << text;
        ASSERT_TRUE(file.good()) << relative;
    }

    static Names Locales()
    {
        Names names;
        for (const vyk::Symbol& locale : vyk::ResourceManager::Instance()->GetLocales())
            names.push_back(locale.CText());
        return names;
    }

    // The class template without its "goscript" line: its creatures start without a script.
    static void DropScriptOf(const std::filesystem::path& etp)
    {
        std::ifstream in(etp);
        std::string kept;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("goscript", 0) != 0)
                kept += line + "\n";
        }
        in.close();
        std::ofstream(etp, std::ios::trunc) << kept;
    }

    ScratchFolder home;
    bool quietCrypt = true;
    // The class templates whose creatures start without their scripts in a quiet crypt.
    std::vector<std::string> scriptless = {"cryptguard", "cryptlord"};
    std::string startLevel;
    const char* argv[1] = {"ashgrave2"};
    std::vector<const char*> commandLine;
    vyk::PosixArgs* args = nullptr;
    vyktest::ScopedService<PcSettings> pcSettings;
    vyktest::ScopedService<vyk::GameBase, Game> game;
};

TEST_F(GameTest, InitStartsTheCoreAndFileServicesAndShutdownEndsThem)
{
    Args::SetString("basePath", vyk::String::FromText("/Tessivar/ZR2/"));
    Args::SetString("Volume", vyk::String::FromText(""));
    LogCapture log;
    ASSERT_TRUE(game->Init());

    EXPECT_NE(vyk::SymbolManager::Instance(), nullptr);
    EXPECT_TRUE(DeferredDeleter::Instance());
    const Debug::TimeDatabase& timing = *Debug::TimeDatabase::Instance();
    ASSERT_EQ(timing.PhaseCount(), 2);
    EXPECT_EQ(timing.PhaseName(0), "Simulation");
    EXPECT_EQ(timing.PhaseName(1), "Render");
    EXPECT_EQ(timing.TimerName(timing.TimerCount() - 1), "Creature");

    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->GetRootPath(), "/tessivar/zr2/");
    EXPECT_EQ(Locales(), (Names{"default", "english"}));
    EXPECT_STREQ(resources->GetCurrentLocale().CText(), "english");
    EXPECT_STREQ(resources->GetTypeExtension(vyk::kResourceAnimation).CText(), ".anc");
    EXPECT_STREQ(resources->GetTypeExtension(vyk::kResourceTexture).CText(), ".dds");

    ASSERT_NE(vyk::AsyncRead::Instance(), nullptr);
    vyk::FileSystemManager* files = vyk::FileSystemManager::Instance();
    ASSERT_EQ(files->GetMemoryUnitCount(), 1);
    auto* unit = dynamic_cast<vyk::PosixMemoryUnit*>(files->GetMemoryUnit(0));
    ASSERT_NE(unit, nullptr);
    WString name;
    EXPECT_EQ(unit->GetName(name).ToNarrow(), "saveslot");
    EXPECT_EQ(unit->Directory(), vyk::PosixArgs::SaveFolder());
    ASSERT_NE(TheArchive(), nullptr);
    EXPECT_FALSE(TheArchive()->IsOpen()); // no "ArchiveFile": audio comes from loose files, quietly
    EXPECT_TRUE(log.Has({"Game::Init:", (home / "data").c_str(), "'english'", "overlapped file reader"})) << log.All();
    // Then the processor's extensions and the graphics device, opened without a display.
    EXPECT_TRUE(log.Has({"PcFrameDevice::Open:", "800 by 600, without a display"})) << log.All();
    // The data root holds no creature classes: the rumble data base is missing, and said so.
    EXPECT_TRUE(log.Has({"RumbleManager::Create: no creature class 'rumbleDataBase'"})) << log.All();
    // Nor the game keeper, which names the captions' font.
    EXPECT_TRUE(log.Has({"CaptionManager failed to initialize font ''"})) << log.All();
    EXPECT_EQ(log.lines.size(), 6u) << log.All();
    auto* device = dynamic_cast<vyk::PcFrameDevice*>(game->RenderDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsOpen());
    ASSERT_NE(SND_GetMixer(), nullptr);
    EXPECT_TRUE(SND_GetMixer()->IsOpen());
    EXPECT_NE(vyk::StreamManager::Instance(), nullptr);
    EXPECT_NE(vyk::SoundManager::Instance(), nullptr);
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    ASSERT_NE(scripts, nullptr);
    EXPECT_EQ(scripts->Options(), 0u);
    EXPECT_GE(scripts->Names().Count(), vyk::kFirstFreeNameId);
    EXPECT_TRUE(vyk::ScriptManager::Instance()->Messages().ShortFormat());
    EXPECT_NE(vyk::TuneDataLoader::Instance(), nullptr);
    EXPECT_FALSE(vyk::BigFile::IsOpen()); // normal mode

    game->Shutdown();
    EXPECT_EQ(vyk::TuneDataLoader::Instance(), nullptr);
    EXPECT_EQ(game->RenderDevice(), nullptr);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(vyk::ScriptManager::Instance(), nullptr);
    EXPECT_EQ(SND_GetMixer(), nullptr);
    EXPECT_EQ(vyk::SoundManager::Instance(), nullptr);
    EXPECT_EQ(vyk::StreamManager::Instance(), nullptr);
    EXPECT_EQ(vyk::SymbolManager::Instance(), nullptr);
    EXPECT_FALSE(DeferredDeleter::Instance());
    EXPECT_EQ(vyk::ResourceManager::Instance(), nullptr);
    EXPECT_EQ(TheArchive(), nullptr);
    EXPECT_EQ(vyk::AsyncRead::Instance(), nullptr);
}

TEST_F(GameTest, TheGameTakesTheFirstMessageIdsAndTheEngineTheOnesAfterThem)
{
    GameMsgTypeScope types;
    ASSERT_TRUE(game->Init());
    const vyk::MsgTypeRegistry& registry = vyk::MsgTypeRegistry::Process();
    EXPECT_EQ(GameMsgIdBase(), 0);
    EXPECT_EQ(IsCharmedMsg().TypeId(), 108);
    EXPECT_EQ(registry.CommonBase(), 109);
    EXPECT_EQ(vyk::StartFxMsg().TypeId(), 143);
    EXPECT_EQ(registry.NextId(), 144);
    game->Shutdown();
}

TEST_F(GameTest, StartUpRegistersTheGamesScriptTypesInTableOrderNativeTypesFirst)
{
    ASSERT_TRUE(game->Init());
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    const auto typeOf = [](const auto& object) -> const std::type_info& { return typeid(object); };
    int32_t previous = -1;
    bool factories = false;
    for (const ScriptTypeRow& row : GameScriptTypes()) {
        // Each name is filed under its lower-case index, the indexes rising in table order.
        const int32_t key = InternClassName(row.name);
        EXPECT_GT(key, previous) << row.name;
        previous = key;
        if (row.makeType) {
            EXPECT_FALSE(factories) << row.name << " comes after a factory";
            vyk::RefCountPtr<vyk::NativeType> fresh(row.makeType());
            const vyk::NativeType* filed = scripts->FindNativeType(uint16_t(key));
            ASSERT_NE(filed, nullptr) << row.name;
            EXPECT_EQ(typeOf(*filed), typeOf(*fresh)) << row.name;
            EXPECT_EQ(vyk::ScriptManager::NameText(filed->Name().spelled), vyk::String::FromText(row.name));
        } else {
            factories = true;
            vyk::RefCountPtr<vyk::ScriptFactory> fresh(row.makeFactory());
            vyk::ScriptFactory* filed = scripts->FindFactory(key);
            ASSERT_NE(filed, nullptr) << row.name;
            EXPECT_EQ(typeOf(*filed), typeOf(*fresh)) << row.name;
            EXPECT_EQ(filed->ClassIndex(), key) << row.name;
        }
    }
    EXPECT_EQ(typeOf(*scripts->FindNativeType(uint16_t(InternClassName("position")))), typeid(NTposition));

    // A package that declares a type the game did not register does not compile.
    SourcePackages packages;
    ASSERT_TRUE(packages.Add("mystery", "type Mystery\n{\n}\n"));
    EXPECT_NE(packages.Compile().find("Definition of unregistered native type."), std::string::npos);
    packages = SourcePackages();
    game->Shutdown();
}

TEST_F(GameTest, TheRegistrationHoldsSeventeenNativeTypesAndFortyFourFactoriesInTheirOrder)
{
    const std::vector<std::string> types = {
        "Waypoints", "Position", "Rotation", "Color", "Effect", "CreatureGroup", "CreatureList", "CreatureController",
        "Timer", "Sound", "SoundGroup", "GridPosition", "StringList", "Creature", "Terrain", "activation_info",
        "CheckpointID"};
    const std::vector<std::string> classes = {
        "basescript", "soundscript", "basecreaturescript", "creaturescript", "lightscript", "animserverscript",
        "basedropperemitterscript", "zr2creaturescript", "doorscript", "interactablescript", "monsterscript",
        "pushgridscript", "swapablescript", "conversationscript", "pressureobjectscript", "regionkeeper",
        "abcsuperjumppath", "cinematicscript", "detectorscript", "dumbactorscript", "malrekactorscript",
        "conveyorscript", "checkpointscript", "camerasetup", "gamecamera", "playingexportedcamera", "exportedcamera",
        "exportedcamerainstance", "cameratransition", "instantcameratransition", "runwaycameratransition",
        "camerashake", "simplecamerashake", "platformscript", "animblockablescript", "stringtable", "hud", "hudhint",
        "hudhintpopup", "actorscript", "bossscript", "collectablescript", "turretscript", "wardgatebasescript"};
    ASSERT_EQ(types.size(), 17u);
    ASSERT_EQ(classes.size(), 44u);
    std::vector<std::string> registeredTypes;
    std::vector<std::string> registeredClasses;
    for (const ScriptTypeRow& row : GameScriptTypes())
        (row.makeType ? registeredTypes : registeredClasses).push_back(row.name);
    EXPECT_EQ(registeredTypes, types);
    EXPECT_EQ(registeredClasses, classes);

    ASSERT_TRUE(game->Init());
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    for (const std::string& name : types)
        EXPECT_NE(scripts->FindNativeType(uint16_t(InternClassName(name.c_str()))), nullptr) << name;
    for (const std::string& name : classes)
        EXPECT_NE(scripts->FindFactory(InternClassName(name.c_str())), nullptr) << name;
    game->Shutdown();
}

TEST_F(GameTest, WhileRecordingStartUpWritesThePreCodeBigfileAndKeepsTheCodeBigfileOpen)
{
    home.Write("data/tessivar/zr2/game.txt", ""); // the resource root's folder
    Args::SetInt("usebigfile", 2);
    ASSERT_TRUE(game->Init());
    EXPECT_TRUE(vyk::BigFile::IsOpen());
    const vyk::String root = vyk::ResourceManager::Instance()->GetRootPath();
    vyk::FileSystem* disk = vyk::FileSystem::Default();
    EXPECT_TRUE(disk->FileExists(root + "PreCode.big")) << root.CText();
    EXPECT_FALSE(disk->FileExists(root + "Code.big"));
    game->Shutdown();
    EXPECT_FALSE(vyk::BigFile::IsOpen());
}

// A hook that ships other locales and only counts the start-up calls the game object makes on it.
class CountingHook : public GameSpecificBase {
public:
    void AddAssetPaths() override { ++assetPathCalls; }
    void RegisterStartup() override { ++startupCalls; }

    vyk::Array<vyk::Symbol> DefaultLocaleSet() const override
    {
        vyk::Array<vyk::Symbol> locales;
        for (const char* name : {"french", "german"})
            locales.Add(vyk::Symbol::FromText(name));
        return locales;
    }
    int assetPathCalls = 0;
    int startupCalls = 0;
};

TEST_F(GameTest, TheGameStartsThroughTheEnginesOneHook)
{
    EXPECT_NE(dynamic_cast<GameSpecific*>(GameSpecificBase::Instance()), nullptr);
    GameSpecificBase::Destroy();
    {
        vyktest::ScopedService<GameSpecificBase, CountingHook> hook;
        ASSERT_TRUE(game->Init());
        EXPECT_EQ(Locales(), (Names{"default", "french", "german"}));
        // The hook's default locale: the first of its set.
        EXPECT_STREQ(vyk::ResourceManager::Instance()->GetCurrentLocale().CText(), "french");
        EXPECT_EQ(hook->assetPathCalls, 1);
        EXPECT_EQ(hook->startupCalls, 1);
        EXPECT_EQ(vyk::FileSystemManager::Instance()->GetMemoryUnitCount(), 0); // the game's hook was not asked
        game->Shutdown();
    }
    LogCapture log;
    EXPECT_FALSE(game->Init()); // the hook is gone
    EXPECT_TRUE(log.Has({"Game::Init: there is no game hook"})) << log.All();
    EXPECT_EQ(vyk::SymbolManager::Instance(), nullptr);
}

// A hook with the engine's bodies that notes each start-up and shutdown call with the services running
// then: R resources, T tune data, A the asynchronous reader, G regions, S string tables, C camera views;
// and, once the script manager exists, k while it keeps package sources, once there is a render device,
// t while its text renderer is started.
class RecordingStartHook : public GameSpecificSceneBase {
public:
    void InitLocales() override { Note("InitLocales"); }
    void AddAssetPaths() override { Note("AddAssetPaths"); }
    void RegisterScriptTypes() override { Note("RegisterScriptTypes"); }
    void ChooseLanguage() override { Note("ChooseLanguage"); }
    void RegisterStartup() override { Note("RegisterStartup"); }
    void GameDestroy() override { Note("GameDestroy"); }
    vyk::Symbol DefaultLocale() const override
    {
        ++defaultLocaleCalls;
        return GameSpecificSceneBase::DefaultLocale();
    }
    void Title(vyk::String& title) override
    {
        ++titleCalls;
        title = vyk::String::FromText("Recorded");
    }

    void Note(const char* call)
    {
        std::string running;
        const std::pair<char, bool> services[] = {
            {'R', vyk::ResourceManager::Instance() != nullptr}, {'T', vyk::TuneDataLoader::Instance() != nullptr},
            {'A', vyk::AsyncRead::Instance() != nullptr},      {'G', vyk::RegionManager::Instance() != nullptr},
            {'S', vyk::StringTableManager::Instance() != nullptr}, {'C', CamViewManager::Instance() != nullptr}};
        for (const auto& [letter, up] : services)
            running += up ? letter : '-';
        if (const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance())
            running += (scripts->Options() & vyk::ScriptManager::kKeepSources) ? " k" : " -";
        if (vyk::RenderDevice* device = vyk::RenderDevice::Instance()) {
            const auto* renderer = dynamic_cast<const vyk::TextRendererImpl*>(device->GetTextRenderer());
            running += renderer && renderer->IsStarted() ? " t" : " -";
        }
        calls.push_back(Cat(call, " ", running));
    }

    Names calls;
    mutable int32_t defaultLocaleCalls = 0;
    int32_t titleCalls = 0;
};

class ShutdownListener : public GameListener {
public:
    explicit ShutdownListener(Names& log) : calls(log) {}
    void GameShuttingDown() override { calls.push_back("GameShuttingDown"); }
    Names& calls;
};

// The game object's start-up calls the hook at its steps, between the services those steps need; its
// shutdown tells its listeners, then the hook, while every service still runs.
TEST_F(GameTest, StartUpAndShutdownCallTheHookBetweenTheServicesInTheirOrder)
{
    GameSpecificBase::Destroy();
    vyktest::ScopedService<GameSpecificBase, RecordingStartHook> hook;
    ShutdownListener listener(hook->calls);
    game->AddListener(&listener);
    ASSERT_TRUE(game->Init());
    // Package sources are let go from the step after the effects on; the text renderer takes its font
    // before the language choice draws.
    const bool device = vyk::RenderDevice::Instance() != nullptr;
    const std::string unstarted = device ? " -" : "";
    const std::string started = device ? " t" : "";
    EXPECT_EQ(hook->calls, (Names{"InitLocales ------", "AddAssetPaths RT---- k",
                                  "RegisterScriptTypes RTAG-- -" + unstarted, "ChooseLanguage RTAGS- -" + started,
                                  "RegisterStartup RTAGSC -" + started}));
    EXPECT_EQ(hook->defaultLocaleCalls, 1) << "the options name no locale";
    game->Shutdown();
    game->RemoveListener(&listener);
    EXPECT_EQ(hook->calls.back(), "GameDestroy RTAGSC -" + started);
    EXPECT_EQ(hook->calls[hook->calls.size() - 2], "GameShuttingDown");
    EXPECT_EQ(CamViewManager::Instance(), nullptr);
}

// The locales and the locale of the options win over the hook's; the hook's default locale is asked only
// when the options name none.
TEST_F(GameTest, TheHooksDefaultLocaleIsAskedOnlyWhenTheOptionsNameNone)
{
    GameSpecificBase::Destroy();
    vyktest::ScopedService<GameSpecificBase, RecordingStartHook> hook;
    struct Case {
        const char* localeSet;
        const char* locale;
        Names locales;
        const char* current;
        int32_t asked;
    };
    const Case cases[] = {
        {"", "", {"default", "english"}, "english", 1},
        {"Italian,FRENCH", "", {"default", "italian", "french"}, "italian", 1},
        {"Italian,FRENCH", "French", {"default", "italian", "french"}, "french", 0},
        {"italian", "klingon", {"default", "italian"}, "default", 0},
    };
    for (const Case& c : cases) {
        Args::SetString("LocaleSet", vyk::String::FromText(c.localeSet));
        Args::SetString("Locale", vyk::String::FromText(c.locale));
        hook->defaultLocaleCalls = 0;
        LogCapture log;
        ASSERT_TRUE(game->Init()) << c.localeSet;
        EXPECT_EQ(Locales(), c.locales) << c.localeSet;
        EXPECT_STREQ(vyk::ResourceManager::Instance()->GetCurrentLocale().CText(), c.current) << c.localeSet;
        EXPECT_EQ(hook->defaultLocaleCalls, c.asked) << c.localeSet;
        game->Shutdown();
    }
}

// While a bigfile is recorded, the stream manager records for the platform the switches and "usebigfile"
// name: "-bg2" the second, "-bgx" or "usebigfile" 2 the Xbox, else none.
TEST_F(GameTest, TheRecordedBigfilesPlatformFollowsTheSwitches)
{
    home.Write("data/tessivar/zr2/game.txt", ""); // the resource root's folder
    struct Case {
        std::initializer_list<const char*> words;
        int32_t useBigFile;
        int32_t platform;
    };
    const Case cases[] = {
        {{"-r"}, 0, vyk::kPlatformNone},
        {{"-r", "-bg2"}, 0, vyk::kPlatformPs2},
        {{"-r", "-bgx"}, 0, vyk::kPlatformXbox},
        {{}, 2, vyk::kPlatformXbox},
        {{"-bg2"}, 2, vyk::kPlatformPs2},
    };
    for (const Case& c : cases) {
        UseCommandLine(c.words);
        Args::SetInt("usebigfile", c.useBigFile);
        ASSERT_TRUE(game->Init());
        EXPECT_EQ(vyk::StreamManager::Instance()->GetStreamLoader().GetTargetPlatform(), c.platform)
            << c.useBigFile << " " << c.words.size();
        game->Shutdown();
    }
}

// "-b" runs the whole start-up, the hook's last registrations too, and asks the game to quit; the planner
// is quiet. The game's name is asked of the hook until it has one.
TEST_F(GameTest, ABuildOnlyRunStartsWholeAndQuitsAndTheNameIsAskedOnce)
{
    GameSpecificBase::Destroy();
    vyktest::ScopedService<GameSpecificBase, RecordingStartHook> hook;
    UseCommandLine({"-b"});
    ASSERT_TRUE(game->Init());
    EXPECT_TRUE(game->IsQuitting());
    EXPECT_TRUE(PlanningSystem::IsQuiet());
    const std::string started = vyk::RenderDevice::Instance() ? " t" : "";
    EXPECT_EQ(hook->calls.back(), "RegisterStartup RTAGSC -" + started);
    EXPECT_TRUE(vyk::BigFile::LoadingEnabled() || !vyk::BigFile::IsOpen());
    game->Shutdown();
    UseCommandLine({});
    ASSERT_TRUE(game->Init());
    EXPECT_FALSE(PlanningSystem::IsQuiet());
    game->Shutdown();

    // The title is kept once given (by whichever hook gave it first in this process).
    const vyk::String name = game->Name();
    EXPECT_FALSE(name.IsEmpty());
    const int32_t asked = hook->titleCalls;
    EXPECT_STREQ(game->Name().CText(), name.CText());
    EXPECT_EQ(hook->titleCalls, asked);
}

// The engine's hook alone, with no game: the main layer's start loads the region of the option "Level" and
// makes it current, and the frames run.
TEST_F(GameTest, TheEnginesHookAloneLoadsTheLevelOfTheOption)
{
    struct RegionLoadHook : GameSpecificSceneBase {
        void SetupPlayerActor(const vyk::String& name) override { calls.push_back(Cat("SetupPlayerActor ", name.CText())); }
        void AfterRegionLoad() override { calls.push_back("AfterRegionLoad"); }
        void RegionLoaded(const vyk::String& name) override { calls.push_back(Cat("RegionLoaded ", name.CText())); }
        void BeforeCreaturePlacement() override { calls.push_back("BeforeCreaturePlacement"); }
        void AfterCreaturePlacement() override { calls.push_back("AfterCreaturePlacement"); }
        Names calls;
    };
    UseBundledData("testcrypt");
    GameSpecificBase::Destroy();
    vyktest::ScopedService<GameSpecificBase, RegionLoadHook> hook;
    ASSERT_TRUE(game->Init());
    vyk::ProcessLayer* layer = game->CreateMainLayer();
    ASSERT_NE(layer, nullptr);
    RegionDBase* crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
    ASSERT_NE(crypt, nullptr);
    EXPECT_EQ(hook->CurrentRegion(), crypt);
    EXPECT_EQ(hook->calls, (Names{"SetupPlayerActor testcrypt", "AfterRegionLoad", "RegionLoaded testcrypt",
                                  "BeforeCreaturePlacement", "AfterCreaturePlacement"}));
    for (int frame = 0; frame < 3; ++frame)
        layer->Update(0.016f);
    vyk::ProcessLayer::Delete(layer);
    game->Shutdown();
}

// The halt reads the two flags through the hook's operations, so a hook that keeps either one halts.
TEST(GameSpecificBaseTest, TheHaltReadsBothFlagsThroughTheHooksOperations)
{
    struct FrozenHook : GameSpecificBase {
        bool IsFrozen() const override { return frozen; }
        bool frozen = false;
    };
    FrozenHook hook;
    EXPECT_FALSE(hook.IsHalted());
    hook.frozen = true;
    EXPECT_TRUE(hook.IsHalted());
    GameSpecific game;
    game.SetPaused(true);
    EXPECT_TRUE(game.IsHalted());
    game.SetPaused(false);
    game.SetFrozen(true);
    EXPECT_TRUE(game.IsHalted());
    game.SetFrozen(false);
    EXPECT_FALSE(game.IsHalted());
}

TEST_F(GameTest, LocalesAndTheArchiveFollowTheOptions)
{
    struct Case {
        const char* localeSet;
        const char* locale;
        Names locales;
        const char* current;
    };
    const Case cases[] = {
        {"", "", {"default", "english"}, "english"},
        {"French;GERMAN", "German", {"default", "french", "german"}, "german"},
        {"english/french", "", {"default", "english", "french"}, "english"},
        {"", "french", {"default", "english"}, "default"}, // not a locale of the set: left as it was
    };
    for (const Case& c : cases) {
        Args::SetString("LocaleSet", vyk::String::FromText(c.localeSet));
        Args::SetString("Locale", vyk::String::FromText(c.locale));
        Args::SetString("ArchiveFile", vyk::String::FromText("sounds/streams.arc"));
        LogCapture log;
        ASSERT_TRUE(game->Init()) << c.localeSet;
        EXPECT_EQ(Locales(), c.locales) << c.localeSet;
        EXPECT_STREQ(vyk::ResourceManager::Instance()->GetCurrentLocale().CText(), c.current) << c.localeSet;
        EXPECT_STREQ(TheArchive()->Name().CText(), "sounds/streams.arc");
        EXPECT_STREQ(TheArchive()->Locale().CText(), c.current);
        EXPECT_TRUE(log.Has({"ArchiveFile::Open: cannot open the archive 'sounds/streams.arc'"})) << log.All();
        game->Shutdown();
        Debug::TimeDatabase::Destroy();
        Debug::TimeDatabase::Create();
    }
}

TEST_F(GameTest, TheReaderFormFollowsTheUse9xFileSysSetting)
{
    for (int32_t use9x : {0, 1}) {
        PcSettings::Instance()->Use9xFileSys = use9x;
        ASSERT_TRUE(game->Init());
        EXPECT_EQ(dynamic_cast<vyk::AsyncReadWorker*>(vyk::AsyncRead::Instance()) != nullptr, use9x != 0);
        game->Shutdown();
    }
}

int CountCompletion(void*, int32_t bytes, void* context, int32_t status)
{
    if (status == vyk::AsyncLoadRequest::kDone)
        *static_cast<int32_t*>(context) += bytes;
    return 0;
}

TEST_F(GameTest, EachFrameOfTheLayerServicesTheReader)
{
    home.Write("data/piece.bin", std::string(5000, 'x'));
    ASSERT_TRUE(game->Init());
    const int file = vyk::AsyncRead::Open((home / "data/piece.bin").c_str());
    ASSERT_GE(file, 0);
    int32_t completed = 0;
    vyk::AsyncRead::Instance()->Read(vyk::AsyncRead::NewGroup(), file, 0, 5000, CountCompletion, &completed, nullptr);
    vyk::ProcessLayer* layer = game->CreateMainLayer();
    // Completions run only inside the reader's service call, which nothing but the frame makes here. The
    // wait is bounded by time, not frames: on a loaded machine the read may take seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (completed == 0 && std::chrono::steady_clock::now() < deadline) {
        layer->Update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(completed, 5000);
    vyk::ProcessLayer::Delete(layer);
    vyk::AsyncRead::Close(file);
    game->Shutdown();
}

// The player's volumes, 0 (silent) to 9 (full), reach the music and the sound effects.
TEST_F(GameTest, ThePlayersVolumesTakeEffect)
{
    PcSettings::Instance()->MusicVolume = 0;
    PcSettings::Instance()->SfxVolume = 6;
    ASSERT_TRUE(game->Init());
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    EXPECT_FLOAT_EQ(sounds->GetGroup(vyk::Symbol::FromText("music"))->Volume(), 0.0f);
    EXPECT_FLOAT_EQ(sounds->GetGroup(vyk::Symbol::FromText("sfx"))->Volume(), 6.0f / 9);
    EXPECT_FLOAT_EQ(sounds->GetGroup(vyk::Symbol::FromText("menu"))->Volume(), 6.0f / 9);
    EXPECT_FLOAT_EQ(sounds->GetGroup(vyk::Symbol::FromText("vo"))->Volume(), 6.0f / 9);
    vyk::SoundGroup* menuMusic = sounds->GetGroup(vyk::Symbol::FromText("menumusic"));
    EXPECT_FLOAT_EQ(menuMusic->Volume(), 0.0f);
    EXPECT_EQ(menuMusic->Parent(), sounds->MainGroup());
    EXPECT_FLOAT_EQ(MUSIC_GetVolume(), 0.0f) << "the music synthesizer plays at the music's volume";
    game->Shutdown();
}

TEST_F(GameTest, TheGameOpensWithItsStartupSoundAndThemeFromItsDataAndItsFramesDriveTheSoundManager)
{
    for (const char* file : {"assets/sounds/menu/start.snd", "resources/sounds/menu/pc/start.spl",
                             "assets/sounds/music/theme.snd", "resources/sounds/music/pc/theme.mus",
                             "resources/sounds/music/pc/theme.sam",
                             "assets/sounds/vo/welcome.snd", "resources/sounds/vo/pc/welcome.str",
                             "resources/sounds/vo/welcome.lip"})
        home.Write(std::string("data/") + file, ScratchFolder::Read(std::string(VYK_GAME_DATA) + "/" + file));
    Args::SetString("basePath", vyk::String::FromText(""));
    Args::SetString("Volume", vyk::String::FromText(""));
    ASSERT_TRUE(game->Init());
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    vyk::Sound* start = sounds->FindSound(vyk::Symbol::FromText("menu/start"));
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->AsSoundEffect(), nullptr);
    EXPECT_GT(start->AsSoundEffect()->SampleBytes(), 0);
    const auto& playing = vyk::SoundEffectType::Instance()->Playing();
    ASSERT_EQ(playing.Count(), 1);
    EXPECT_EQ(playing[0]->Parent(), sounds->GetGroup(vyk::Symbol::FromText("menu")));
    ASSERT_NE(sounds->FindSound(vyk::Symbol::FromText("music/theme")), nullptr);
    EXPECT_TRUE(MUSIC_IsSlotPlaying(0));
    // The welcome line streams after it, with its lip track, and the phrase table is there for the regions.
    const auto& streams = vyk::StrStreamType::Instance()->Playing();
    ASSERT_EQ(streams.Count(), 1);
    EXPECT_STREQ(streams[0]->GetSound()->Name().CText(), "vo/welcome");
    ASSERT_NE(streams[0]->GetLipStream(), nullptr);
    EXPECT_NE(vyk::VoicePhraseTable::Instance(), nullptr);

    vyk::ProcessLayer* layer = game->CreateMainLayer();
    const float clock = vyk::SoundManager::Clock();
    layer->Update(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    layer->Update(0.016f);
    EXPECT_GT(vyk::SoundManager::Clock(), clock);
    vyk::ProcessLayer::Delete(layer);
    game->Shutdown();
}

// The game's own data, copied whole, read through the paths the game's hook sets up: its textures come
// from the platform folders under the PC texture extension, so the debug text has its font.
TEST_F(GameTest, TheBundledTexturesAndFontsLoadThroughTheGamesOwnPathsAndTheDebugTextShows)
{
    UseBundledData();
    LogCapture log;
    ASSERT_TRUE(game->Init());
    // The checks hold pixmaps and fonts, which must go before the game's device and managers do: they run
    // in a scope of their own, left early by a failed assertion, and the game is shut down after it.
    [&] {
        vyk::PixmapManager* pixmaps = vyk::PixmapManager::Instance();
        ASSERT_NE(pixmaps, nullptr);
        const vyk::RefCountPtr<vyk::Pixmap> fallback = pixmaps->GetPixmap(vyk::Symbol::FromText("$default"));
        ASSERT_TRUE(fallback) << "the stand-in for missing textures is there";
        EXPECT_STREQ(fallback->GetName().CText(), "$default");
        // Each texture answers its own pixmap, not the stand-in.
        for (const char* name : {"fonts/debug", "boxcreature_body", "boxcreature_head", "crate"}) {
            const vyk::RefCountPtr<vyk::Pixmap> pixmap = pixmaps->GetPixmap(vyk::Symbol::FromText(name));
            ASSERT_TRUE(pixmap) << name;
            EXPECT_STREQ(pixmap->GetName().CText(), name);
        }
        for (const char* name : {"debug", "main"}) {
            const vyk::RefCountPtr<vyk::PixmapFont> font =
                vyk::PixmapFontManager::Instance()->GetFont(vyk::Symbol::FromText(name));
            ASSERT_TRUE(font) << name;
            EXPECT_STREQ(font->GetPixmap()->GetName().CText(), "fonts/debug") << name;
            // Printable ASCII and the Latin-1 letters and signs, less the special glyph codes and the soft
            // hyphen.
            EXPECT_EQ(font->GlyphCount(), 94 + 78) << name;
        }
        // The models cooked from their sources find their materials' textures.
        for (const char* name : {"boxcreature", "crate"}) {
            EXPECT_TRUE(vyk::ModelManager::Instance()->GetModel(vyk::Symbol::FromText(name))) << name;
            EXPECT_TRUE(pixmaps->LastMissingResource().IsEmpty())
                << name << " misses " << pixmaps->LastMissingResource().CText();
        }
        // The box creature's animation compiles for its model through the game's function lookup.
        {
            const vyk::RefCountPtr<vyk::Model> box =
                vyk::ModelManager::Instance()->GetModel(vyk::Symbol::FromText("boxcreature"));
            ASSERT_TRUE(box);
            vyk::AnimationSystem* animations = vyk::AnimationSystem::Instance();
            vyk::AnimationSystem::ReelList reels(vyk::AllocKind::Animation);
            reels.Add(animations->LoadReel(vyk::Symbol::FromText("box_walk")));
            ASSERT_TRUE(reels[0]);
            EXPECT_TRUE(animations->GetAnimation(reels, box->GetSkeleton(), vyk::String::FromText("creatures/box"),
                                                 vyk::Symbol::FromText("box"), nullptr));
        }
        // The crate's collision data cooks and reads back through the collision hook the game installs.
        const vyk::RefCountPtr<vyk::Model> crate = vyk::ModelManager::Instance()->GetModel(vyk::Symbol::FromText("crate"));
        ASSERT_TRUE(crate);
        EXPECT_EQ(vyk::ModelCollisionHook::Instance(), vyk::ModelCollision::Instance());
        const auto* collision = static_cast<const vyk::CollisionModel*>(crate->GetCollisionModel());
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(collision->TriangleCount(), 12);
        EXPECT_EQ(collision->VertexStore()->VertexCount(), 8 + 2);

        // Through the game's own device, where OpenGL can be had: a debug text line lights grey-to-white
        // pixels (the glyphs' white texels, filtered at this small size), none of the stand-in's checker.
        if (auto* frame = dynamic_cast<vyk::PcFrameDevice*>(game->RenderDevice()); frame && frame->Render()) {
            DriverLeakScope driverLeaks;
            DriverLeakScope::KeepDriverLoaded();
            vyk::GlRenderDevice& render = *frame->Render();
            int32_t width = 0, height = 0;
            render.GetDisplaySize(&width, &height);
            render.PrintAtPixel(40, 40, "HHHH");
            render.EndFrame();
            std::vector<uint32_t> pixels(size_t(width) * size_t(height));
            ASSERT_TRUE(frame->Device()->Gfx().ReadBackBuffer(0, 0, width, height, pixels.data()));
            int32_t lit = 0, bright = 0, coloured = 0;
            for (uint32_t pixel : pixels) {
                const uint32_t r = pixel >> 16 & 255, g = pixel >> 8 & 255, b = pixel & 255;
                const bool grey = r == g && g == b;
                lit += grey && r >= 0x40;
                bright += grey && r >= 0xA0;
                coloured += !grey;
            }
            EXPECT_GE(lit, 40) << "the four H's strokes";
            EXPECT_GE(bright, 8) << "the H's bars";
            EXPECT_EQ(coloured, 0) << "no checker of the stand-in";
        }
    }();
    EXPECT_EQ(log.Count("Texture"), 0) << log.All();
    EXPECT_EQ(log.Count("font"), 0) << log.All();
    game->Shutdown();
}

// The game reads its effects with its own particle database, and the particle attributes resolve the
// models, textures and sounds they name through the game's managers: a texture that is missing is
// answered by "$default", a model or sound that is missing by nothing, an empty name by nothing.
TEST_F(GameTest, TheGamesParticleDatabaseReadsItsEffectsAndTheirAttributesResolveWhatTheyName)
{
    UseBundledData();
    ASSERT_TRUE(game->Init());
    // What the checks hold goes before the managers do.
    [&] {
        auto* database = dynamic_cast<GameParticleDatabase*>(vyk::ParticleManager::Instance()->GetDatabase());
        ASSERT_NE(database, nullptr) << "handed to the particle manager at start-up";
        // The stand-in for missing textures, which the main layer loads and keeps.
        const vyk::RefCountPtr<vyk::Pixmap> standIn =
            vyk::PixmapManager::Instance()->GetPixmap(vyk::Symbol::FromText("$default"));
        ASSERT_TRUE(standIn);
        const auto held = [](vyk::ParticleType& type, int32_t index) -> vyk::PAttr& {
            return *type.particleAttrs->Item(index);
        };
        const vyk::RefCountPtr<vyk::ParticleType> debris = vyk::GetParticleType(vyk::Symbol::FromText("debris"));
        ASSERT_TRUE(debris);
        const auto& draw = static_cast<PAttrModelDraw&>(held(*debris, ParticleAttr::ModelDraw));
        ASSERT_TRUE(draw.model);
        EXPECT_STREQ(draw.model->GetName().CText(), "crate");
        const vyk::RefCountPtr<vyk::ParticleType> puff = vyk::GetParticleType(vyk::Symbol::FromText("puff"));
        ASSERT_TRUE(puff);
        const auto& sprite = static_cast<PAttrSpriteDraw&>(held(*puff, ParticleAttr::SpriteDraw));
        ASSERT_TRUE(sprite.texture);
        EXPECT_STREQ(sprite.texture->GetName().CText(), "spark") << "the demo data ships the spark texture";
        EXPECT_FALSE(sprite.depthTexture);

        vyk::KeywordTable table;
        const auto text = [&](const char* key, const char* value) {
            table.SetString(vyk::Symbol::FromText(key), vyk::String::FromText(value));
        };
        for (const char* key : {"particle.ModelDraw", "particle.SpriteDraw", "particle.ChangeSpriteOnTrigger",
                                "particle.ChangeSpriteOnTrigger2", "particle.BirthSound", "particle.DeathSound",
                                "particle.CollideSound"})
            table.SetInt8(vyk::Symbol::FromText(key), 1);
        text("particle.ModelDraw.TModel", "nothing");
        text("particle.SpriteDraw.TSprite", "crate");
        text("particle.SpriteDraw.TSpriteZ", "nothing");
        text("particle.ChangeSpriteOnTrigger.TChangeSprite", "crate");
        text("particle.BirthSound.TBirthSoundRes", "menu/confirm");
        text("particle.DeathSound.TDeathSoundRes", "nothing");
        vyk::RefCountPtr<vyk::ParticleType> type(vyk::ParticleType::Create(*database));
        type->Read(table);
        type->Finalise();
        EXPECT_FALSE(static_cast<PAttrModelDraw&>(held(*type, ParticleAttr::ModelDraw)).model);
        const auto& named = static_cast<PAttrSpriteDraw&>(held(*type, ParticleAttr::SpriteDraw));
        ASSERT_TRUE(named.texture);
        EXPECT_STREQ(named.texture->GetName().CText(), "crate");
        ASSERT_TRUE(named.depthTexture);
        EXPECT_STREQ(named.depthTexture->GetName().CText(), "$default");
        const auto& change = static_cast<PAttrChangeSpriteOnTrigger&>(held(*type, ParticleAttr::ChangeSpriteOnTrigger));
        EXPECT_EQ(change.texture, named.texture);
        const auto& change2 =
            static_cast<PAttrChangeSpriteOnTrigger2&>(held(*type, ParticleAttr::ChangeSpriteOnTrigger2));
        EXPECT_FALSE(change2.texture) << "an empty name";
        const auto& birth = static_cast<PAttrBirthSound&>(held(*type, ParticleAttr::BirthSound));
        ASSERT_TRUE(birth.sound);
        EXPECT_EQ(birth.sound.Get(), vyk::SoundManager::Instance()->FindSound(vyk::Symbol::FromText("menu/confirm")));
        EXPECT_FALSE(static_cast<PAttrDeathSound&>(held(*type, ParticleAttr::DeathSound)).sound);
        EXPECT_FALSE(static_cast<PAttrCollideSound&>(held(*type, ParticleAttr::CollideSound)).sound);
    }();
    game->Shutdown();
}

TEST_F(GameTest, EachFrameOfTheLayerPollsTheInputDevicesOnce)
{
    ASSERT_TRUE(game->Init());
    vyk::PCInputSystem* input = vyk::PCInputSystem::Instance();
    ASSERT_EQ(vyk::InputSystem::Instance(), input);
    vyk::VirtualGamepad* gamepad = input->Gamepad();
    ASSERT_GE(gamepad->CurrentDeviceIndex(), 0);
    vyk::ProcessLayer* layer = game->CreateMainLayer();
    layer->Update(0.016f);
    // "x" is virtual button 0, channel 5, in every configuration.
    ASSERT_TRUE(vyk::InputInjection::PushKey(0x2D, true));
    EXPECT_EQ(gamepad->Digital(5), vyk::DigitalUp);
    layer->Update(0.016f);
    EXPECT_EQ(gamepad->Digital(5), vyk::DigitalDown | vyk::DigitalPressed);
    layer->Update(0.016f);
    EXPECT_EQ(gamepad->Digital(5), vyk::DigitalDown);
    vyk::ProcessLayer::Delete(layer);
    game->Shutdown();
    EXPECT_EQ(vyk::InputSystem::Instance(), nullptr);
}

TEST_F(GameTest, StartAndShutdownAreMarkedInTheAllocationLog)
{
    // Only the marks: the log is opened over no allocator, so no block is recorded.
    const std::string path = home / "alloc.log";
    vyk::AllocLog::Main().Open(path.c_str(), vyk::AllocLog::HeapInfo(), 0, 0);
    const bool started = game->Init();
    if (started)
        game->Shutdown();
    vyk::AllocLog::Main().Close();
    ASSERT_TRUE(started);

    const std::string bytes = ScratchFolder::Read(path);
    const size_t init = bytes.find("Starting game init");
    const size_t destroy = bytes.find("Starting game destroy");
    const size_t complete = bytes.find("Game destroy complete");
    ASSERT_NE(init, std::string::npos);
    ASSERT_NE(destroy, std::string::npos);
    ASSERT_NE(complete, std::string::npos);
    EXPECT_LT(init, destroy);
    EXPECT_LT(destroy, complete);
}

// Runs a ghoul of the game's creatures package until it rests; answers its state and data.
std::string RunGhoul()
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    vyk::RefCountPtr<vyk::ScriptObject> ghoul(scripts->CreateObject(vyk::String::FromText("creatures/ghoul")));
    if (!ghoul)
        return "no ghoul";
    ghoul->StartObject();
    for (int update = 0; update < 6; ++update)
        ghoul->Resume(0);
    std::string out = "state " + std::to_string(ghoul->CurrentState());
    for (const char* member : {"hunger", "meals", "health", "dead", "kincount"}) {
        uint32_t offset = 0;
        const uint16_t key = uint16_t(scripts->Names().Intern(vyk::String::FromText(member)));
        out += std::string(" ") + member + " " +
               (ghoul->FindDataOffset(key, offset) ? std::to_string(vyk::LoadScriptInt(ghoul->Data() + offset)) : "?");
    }
    return out;
}

TEST_F(GameTest, TheGamesPackagesLoadCleanFromSourceAndRunTheSameFromBinaryAndFromARecordedBigfile)
{
    for (const char* file : {"native/native.pkg", "native/types.vys", "native/basescript.vys", "native/creature.vys",
                             "native/entity.vys", "native/soundscript.vys", "native/server.vys", "native/camera.vys",
                             "native/hud.vys", "native/zr2creaturescript.vys", "native/regionkeeper.vys",
                             "native/monster.vys", "native/cinematic.vys", "native/conversation.vys",
                             "native/worldobject.vys", "native/boss.vys", "native/dumbactor.vys", "native/detector.vys",
                             "sounds/sounds.pkg", "sounds/cues.vys", "sounds/confirm.vys", "creatures/creatures.pkg",
                             "creatures/ghoul.vys", "creatures/warden.vys", "creatures/sentry.vys",
                             "creatures/watchman.vys", "creatures/cryptcp1.vys", "creatures/cryptintro.vys",
                             "creatures/crypttalk.vys", "creatures/yardgate.vys", "creatures/cryptlord.vys",
                             "creatures/monk.vys", "creatures/crypteye.vys", "creatures/cryptplate.vys",
                             "creatures/cryptkeeper.vys", "creatures/lever.vys",
                             "creatures/guard.vys"})
        home.Write(std::string("data/assets/scripts/") + file,
                   ScratchFolder::Read(std::string(VYK_GAME_DATA) + "/assets/scripts/" + file));
    Args::SetString("basePath", vyk::String::FromText(""));
    Args::SetString("Volume", vyk::String::FromText(""));
    ASSERT_TRUE(game->Init());
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    ASSERT_TRUE(scripts->BinaryPackageLoader() && scripts->SourcePackageLoader());
    const auto id = [&](const char* name) { return scripts->Names().Intern(vyk::String::FromText(name)); };

    // Loaded while a bigfile is recorded: each package lands in it in binary form.
    vyk::StreamLoader& streams = vyk::StreamManager::Instance()->GetStreamLoader();
    streams.BeginBigFile(vyk::String::FromText("scripts.big"));
    LogCapture log;
    vyk::ProcessLayer* layer = game->CreateMainLayer();
    EXPECT_FALSE(log.Has({"Script errors encountered"})) << log.All();
    EXPECT_EQ(vyk::ScriptManager::Instance()->Messages().Count(), 0);
    for (const char* name : {"native", "sounds", "creatures"}) {
        const vyk::Package* package = scripts->FindPackage(id(name));
        ASSERT_TRUE(package) << name;
        EXPECT_GT(package->TypeCount(), 0) << name;
        for (const auto& entry : package->Types())
            EXPECT_TRUE(entry.second->IsCompiled()) << name;
    }
    const std::string fromSource = RunGhoul();
    EXPECT_EQ(fromSource, "state 1 hunger 0 meals 3 health 90 dead 0 kincount 2");
    {
        // A camera setup's script object is of the engine class that the game registered at its start.
        vyk::RefCountPtr<CameraSetup> setup(new CameraSetup(vyk::String::FromText("normal")));
        ASSERT_NE(setup->GetScript(), nullptr) << log.All();
        EXPECT_EQ(setup->GetScript()->GetOwner(), setup.Get());
        EXPECT_FALSE(log.Has({"Scripted:"})) << log.All();
    }

    // The recorded payloads, taken before the packages go.
    struct Recorded {
        std::string name;
        vyk::DataBuffer data;
        vyk::SymbolTable symbols;
    };
    std::vector<std::unique_ptr<Recorded>> recorded;
    for (const char* name : {"native", "sounds", "creatures"}) {
        vyk::StreamLoader::ResourceRecord* record =
            streams.GetRecord(vyk::Symbol::FromText(name), scripts->BinaryPackageLoader());
        ASSERT_TRUE(record && record->HoldsData()) << name;
        auto copy = std::make_unique<Recorded>();
        copy->name = name;
        copy->data = record->Variants()[0].data;
        record->Variants()[0].symbols.AddAllTo(copy->symbols);
        recorded.push_back(std::move(copy));
    }
    streams.TakeBigFile();
    vyk::ProcessLayer::Delete(layer);
    ASSERT_FALSE(scripts->FindPackage(id("creatures")));

    // Without their sources they are read back in the order they were recorded, dependencies first.
    std::filesystem::remove_all(home / "data/assets/scripts");
    std::vector<vyk::RefCountPtr<vyk::Package>> held;
    for (const auto& copy : recorded) {
        vyk::MemResourceInput input(copy->data);
        input.SetSymbolTableShared(&copy->symbols);
        held.emplace_back(static_cast<vyk::Package*>(
            scripts->BinaryPackageLoader()->Load(input, vyk::Symbol::FromText(copy->name.c_str()))));
        ASSERT_TRUE(held.back()) << copy->name;
    }
    EXPECT_EQ(RunGhoul(), fromSource);
    held.clear();
    recorded.clear();
    game->Shutdown();
}

// Debug keys the test holds down: each listed channel reads down, the first frame also pressed.
class HeldKeys final : public vyk::ChannelSource {
public:
    int32_t Digital(int32_t channel) const override
    {
        for (int32_t held : channels)
            if (held == channel)
                return fresh ? vyk::DigitalDown | vyk::DigitalPressed : vyk::DigitalDown;
        return vyk::DigitalUp;
    }
    float Analog(int32_t) const override { return 0.0f; }
    void Update() override {}

    std::vector<int32_t> channels;
    bool fresh = false;
};

TEST_F(GameTest, TheGameViewFliesTheFreeFlyCameraAndSwitchesModesByItsKeys)
{
    UseBundledData();
    ASSERT_TRUE(game->Init());
    vyk::ProcessLayer* layer = game->CreateMainLayer();
    layer->Update(0.016f);
    [&] {
        GameCamView* view = GetSingleCamView();
        ASSERT_NE(view, nullptr) << "the level start added the game view";
        Creature* fly = view->FlythroughCreature();
        ASSERT_NE(fly, nullptr) << "the free-fly cameras come from their class";
        ASSERT_NE(view->DebugflyCreature(), nullptr);
        EXPECT_EQ(view->Mode(), 1) << "the menu's view, whose input is the HUD buttons";
        view->SetMode(0);
        EXPECT_EQ(view->CameraCreature(), fly);

        // The view's keys read the test's source: thrust along the camera's +y, then the key of mode 1.
        HeldKeys keys;
        CommonInput* input = view->DebugInput();
        for (int32_t channel : {1, 5, 8, 28})
            input->SetDigital(channel, &keys, channel);
        const vyk::Vec3 start = fly->Position();
        keys.channels = {28};
        for (int i = 0; i < 10; ++i)
            layer->Update(0.033f);
        EXPECT_GT(fly->Position().y - start.y, 10.0f) << "the free-fly camera flew";
        vyk::Vec3 eye;
        view->MainCamera()->GetTransform().GetTranslation(&eye);
        EXPECT_NEAR((eye - fly->Position()).Length(), 0.0f, 1e-3f) << "the view looks from the free-fly camera";

        // The frame's mode keys are read before the frame's input update: a key acts on the next frame.
        DebugFlags::Set(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
        const auto press = [&](int32_t channel) {
            keys.channels = {channel};
            keys.fresh = true;
            layer->Update(0.033f);
            keys.channels = {};
            keys.fresh = false;
            layer->Update(0.033f);
        };
        press(5);
        EXPECT_EQ(view->Mode(), 1);
        EXPECT_STREQ(view->CameraCreature()->Name().CText(), "staticCam");
        press(8);
        EXPECT_EQ(view->Mode(), 2);
        EXPECT_EQ(view->CameraCreature(), fly);
        press(8);
        EXPECT_EQ(view->Mode(), 0) << "mode 3 has no camera without the culling flag";

        // The game camera from its class, with its script object; the hook's camera focus is its place.
        GameSpecificBase* hook = GameSpecificBase::Instance();
        vyk::Vec3 position;
        vyk::Vec3 angles;
        EXPECT_FALSE(hook->GetCameraFocus(position, angles)) << "no game camera yet";
        LogCapture log;
        view->SpawnGameCamera();
        GameCamera* camera = view->GetGameCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_NE(camera->GetScript(), nullptr) << log.All();
        view->SetMode(1);
        EXPECT_EQ(view->CameraCreature(), view->GameCameraCreature());
        view->GameCameraCreature()->SetPosRot({1, 2, 3}, {0.0f, 0.25f, 0.5f});
        ASSERT_TRUE(hook->GetCameraFocus(position, angles));
        EXPECT_NEAR((position - vyk::Vec3{1, 2, 3}).Length(), 0.0f, 1e-4f);
        EXPECT_NEAR(angles.y, 0.25f, 1e-4f);
        EXPECT_NEAR(angles.z, 0.5f, 1e-4f);
        view->DespawnGameCamera();
        EXPECT_STREQ(view->CameraCreature()->Name().CText(), "staticCam");
        DebugFlags::Clear(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
    }();
    vyk::ProcessLayer::Delete(layer);
    game->Shutdown();
}

} // namespace

namespace {

// The game as it runs: the level's region drawn through the game's view on the game's own device, from
// the free-fly camera where the level starts it, at the region's camera by the yard door looking down the
// nave; the first frame shows the crypt's plank-textured walls and floor under their baked light (on a
// black background), and the box creatures standing in the nave.
TEST_F(GameTest, TheGameViewDrawsTheLevelFromTheFreeFlyCameraOnTheGamesDevice)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        auto* frameDevice = dynamic_cast<vyk::PcFrameDevice*>(game->RenderDevice());
        if (!frameDevice || !frameDevice->Render())
            GTEST_SKIP() << "no OpenGL on this machine";
        layer->Update(0.016f);
        GameCamView* view = GetSingleCamView();
        ASSERT_NE(view, nullptr);
        // The view looks through the game camera, which follows the player, until the free-fly camera is
        // chosen.
        EXPECT_EQ(view->Mode(), 1);
        // The free-fly cameras start where the region's camera stands, looking down the nave (+y), a
        // little down.
        for (Creature* fly : {view->FlythroughCreature(), view->DebugflyCreature()}) {
            ASSERT_NE(fly, nullptr);
            EXPECT_NEAR((fly->Position() - vyk::Vec3{0, 32, 96}).Length(), 0.0f, 1e-4f);
            EXPECT_NEAR(fly->Rotation().y, 0.15f, 1e-4f) << "pitched down";
            EXPECT_NEAR(fly->Rotation().z, 1.5707964f, 1e-4f) << "heading along +y";
        }
        view->SetMode(0);
        layer->Update(0.016f);
        DriverLeakScope driverLeaks;
        DriverLeakScope::KeepDriverLoaded();
        vyk::GlRenderDevice& render = *frameDevice->Render();
        render.BeginFrame();
        layer->Draw();
        render.EndFrame();
        const int32_t width = frameDevice->Device()->DisplayWidth();
        const int32_t height = frameDevice->Device()->DisplayHeight();
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        ASSERT_TRUE(frameDevice->Device()->Gfx().ReadBackBuffer(0, 0, width, height, pixels.data()));
        size_t planks = 0, pale = 0;
        for (uint32_t pixel : pixels) {
            const int32_t r = int32_t(pixel >> 16 & 255), g = int32_t(pixel >> 8 & 255), b = int32_t(pixel & 255);
            planks += r >= 20 && r > g && g > b && r < 120;
            pale += r >= 150 && g >= 130 && b >= 110;
        }
        EXPECT_GT(planks, pixels.size() / 4) << "the crypt's walls and floor";
        EXPECT_GT(pale, 100u) << "a box creature's pale head";
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    });
}

// The game's own frames, as its main loop runs, draws and shows them on the test crypt: the game camera,
// placed at its setup's range behind the player, looks down the nave, whose plank walls under the warm
// light of its torch fill both sides of the picture's middle rows, with the floor between them.
TEST_F(GameTest, TheGamesOwnFramesShowTheCryptThroughTheGameCamera)
{
    // The game opens on its menu; its first frame loads the level through the hook, as a new game does. The
    // frames run on until the game camera stands at its setup's range from the player's focus.
    struct NewGame : vyk::Runnable {
        explicit NewGame(vyk::GameBase& game) : game(game) {}
        void Run(uintptr_t) override
        {
            if (!loaded)
                GameSpecificBase::Instance()->LoadRegion(vyk::String::FromText("testcrypt"));
            loaded = true;
            GameCamView* view = GetSingleCamView();
            GameCamera* camera = view ? view->GetGameCamera() : nullptr;
            Creature* focus = camera ? camera->GetFocusCreature() : nullptr;
            const CameraSetup* setup = camera ? camera->GetCurrentSetup() : nullptr;
            if (!focus || !setup)
                return;
            vyk::Vec3 eye;
            camera->GetTransform().GetTranslation(&eye);
            const vyk::Vec3 target = focus->Position() + vyk::Vec3{0, 0, setup->FocusHeight};
            if ((eye - target).Length() > 0.95f * setup->Range) {
                settled = true;
                game.Quit();
            }
        }
        vyk::GameBase& game;
        bool loaded = false;
        bool settled = false;
    };
    UseBundledData();
    Args::SetString("basePath", vyk::String::FromText(""));
    Args::SetString("Volume", vyk::String::FromText(""));
    Args::SetString("Level", vyk::String::FromText("testcrypt"));
    Args::SetInt("FrameLimit", 600);
    LogCapture log;
    ASSERT_TRUE(game->Init());
    auto* frameDevice = dynamic_cast<vyk::PcFrameDevice*>(game->RenderDevice());
    if (!frameDevice || !frameDevice->Render()) {
        game->Shutdown();
        GTEST_SKIP() << "no OpenGL on this machine";
    }
    DriverLeakScope driverLeaks;
    DriverLeakScope::KeepDriverLoaded();
    NewGame newGame(*game);
    GameSpecificBase::Instance()->Add(&newGame);
    game->Run();
    GameSpecificBase::Instance()->Remove(&newGame);
    EXPECT_TRUE(newGame.settled) << "the game camera reached its range within the frames";
    const int32_t width = frameDevice->Device()->DisplayWidth();
    const int32_t height = frameDevice->Device()->DisplayHeight();
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    ASSERT_TRUE(frameDevice->Device()->Gfx().ReadBackBuffer(0, 0, width, height, pixels.data()));
    // The walls' texels of (120, 85, 45) and (150, 110, 60) times the torch's baked light, about a half to
    // four fifths in red and less in green and blue.
    const auto planks = [&](int32_t x0, int32_t x1) {
        int32_t count = 0;
        for (int32_t y = height / 3; y < 2 * height / 3; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                const uint32_t pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
                const int32_t r = int32_t(pixel >> 16 & 255), g = int32_t(pixel >> 8 & 255), b = int32_t(pixel & 255);
                count += r >= 55 && r <= 170 && g >= 30 && g <= 115 && b >= 12 && b <= 60 && r > g && g > b;
            }
        }
        return double(count) / double((x1 - x0) * (2 * height / 3 - height / 3));
    };
    EXPECT_GT(planks(0, width / 6), 0.5) << "the nave's west wall";
    EXPECT_GT(planks(width - width / 6, width), 0.5) << "the nave's east wall";
    EXPECT_GT(planks(0, width), 0.4) << "the crypt fills the middle rows";
    EXPECT_EQ(log.Count("Error"), 0) << log.All();
    game->Shutdown();
}

// The level without a player: the game view spawns the game camera, which follows the level's first box
// creature with the "normal" setup the camera script made, and the view looks through it; the camera
// script says nothing.
TEST_F(GameTest, WithoutAPlayerTheGameCameraFollowsTheFirstBoxCreature)
{
    UseBundledData("testcrypt");
    // The crypt's player is of a class that makes no creatures.
    std::ofstream(home / "data/assets/etypes/malrek.etp") << "model boxcreature\nbehavior noplayer\n";
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        for (int32_t frame = 0; frame < 30; ++frame)
            layer->Update(0.016f);
        GameCamView* view = GetSingleCamView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Mode(), 1);
        GameCamera* camera = view->GetGameCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
        Creature* box = camera->GetFocusCreature();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetClass()->GetClassName(), "boxcreature");
        CameraSetup* normal = camera->GetCurrentSetup();
        ASSERT_NE(normal, nullptr);
        EXPECT_EQ(normal->name, "normal");
        EXPECT_EQ(camera->GetFollowCamera().GetSetup(), normal);
        EXPECT_FLOAT_EQ(normal->Range, 128.0f);
        EXPECT_FALSE(GameSpecific::StartCameraOnBox()) << "the camera starts once";
        for (const char* piece : {"Script", "GameCamera.", "CameraSetup.", "ExportedCamera"})
            EXPECT_EQ(log.Count(piece), 0) << piece << "\n" << log.All();
    });
}

// The test crypt's player: its root behaviour runs each frame, with b_ready the player behaviour, the
// class data's first lore level and health, and stealth, the crypt's gift, selected.
TEST_F(GameTest, ThePlayerOfTheTestCryptRunsItsRootBehaviourEachFrame)
{
    WithTheCryptsPlayer(0.016f, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        malrek::MalrekState& state = root->State();
        const float start = state.playTime;
        // The frame counter moves with the drawing, which this test does not do.
        for (int frame = 0; frame < 10; ++frame) {
            ++FrameNumber;
            layer->Update(0.016f);
        }
        EXPECT_NEAR(state.playTime - start, 10 * 0.016f, 1e-4f) << "the root runs once a frame";
        ASSERT_NE(root->SubBehavior(), nullptr);
        EXPECT_EQ(root->SubBehavior()->Kind(), malrek::GetBehaviorCreator("b_ready"));
        EXPECT_EQ(state.lastCheckpoint.region, "testcrypt");
        EXPECT_EQ(state.lastCheckpoint.checkpoint, "auto_start");
        ASSERT_NE(root->Health(), nullptr);
        EXPECT_EQ(root->Health()->ShownHealth(), 100.0f);
        ASSERT_NE(root->Lore(), nullptr);
        EXPECT_EQ(root->Lore()->Level(), 0);
        const DarkGift* stealth = state.GetGift(kDarkGiftStealth);
        ASSERT_NE(stealth, nullptr);
        EXPECT_TRUE(stealth->IsAvailable());
        EXPECT_EQ(state.GetSelected(), kDarkGiftStealth);
        // The player's camera step took the game camera over from the boxes' stand-in.
        GameCamView* view = GetSingleCamView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetGameCamera(), nullptr);
        EXPECT_EQ(view->GetGameCamera()->GetFocusCreature(), player);
    });
}

// The main layer's teardown takes the player and the game UI with it, before the world's other creatures go.
TEST_F(GameTest, TheLevelsTeardownDeletesThePlayerAndTheGameUIBeforeTheWorld)
{
    WithTheCryptsPlayer(0.016f, [&](vyk::ProcessLayer*, Creature*, PlayerRoot*) {
        vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        const auto named = [&](const char* name) { return tick->FindCreatureByName(vyk::String::FromText(name), nullptr); };
        ASSERT_NE(GetGameUI(), nullptr);
        GameSpecificBase::Instance()->LevelTeardown();
        EXPECT_EQ(GetGameUI(), nullptr);
        EXPECT_EQ(named("malrek"), nullptr);
        EXPECT_NE(named("guard"), nullptr) << "the world's creatures go after, with the world";
    });
}

// The test crypt's player plays its own script over its own reels: made in the standing state, its run
// starts the blend and the lean on their machines, and nothing in the load complains.
TEST_F(GameTest, TheCryptsPlayerPlaysItsOwnAnimationScriptAndReels)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        layer->Update(0.016f);
        Creature* player = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("malrek"), nullptr);
        ASSERT_NE(player, nullptr) << log.All();
        vyk::AnimationInst* animation = player->GetAnimationInst();
        ASSERT_NE(animation, nullptr) << log.All();
        EXPECT_STREQ(animation->GetStateName(0), "ready");
        animation->RequestState(1, nullptr, 0);
        EXPECT_STREQ(animation->GetStateName(0), "run");
        EXPECT_TRUE(animation->SetBlendWeight(2, 1, 0.5f));
        EXPECT_TRUE(animation->SetFuncInputValue(2, 0, 0.75f));
        EXPECT_TRUE(animation->SetControllerRotation(3, 1, vyk::Vec3{0.1f, 0.0f, 0.0f}));
        // The combo's, interaction's and push's states, and the name a combo test links a blow by.
        const std::pair<int32_t, const char*> states[] = {{28, "attack"},       {32, "attackblocked"},
                                                          {40, "groundattack"}, {113, "interact"},
                                                          {130, "pushtakehold"}, {133, "push"},
                                                          {134, "pull"}};
        for (const auto& [number, name] : states) {
            animation->RequestState(number, nullptr, 0);
            EXPECT_STREQ(animation->GetStateName(0), name) << number;
        }
        EXPECT_EQ(animation->FindState(vyk::Symbol::FromText("attack")), 28);
        for (const char* complaint : {"AnimationSystem::", "AnimStateMachine::", "Anim::", "in file"})
            EXPECT_EQ(log.Count(complaint), 0) << complaint << "\n" << log.All();
    });
}

// The test crypt's player goes into combat mode while the combat key ("c") is held: the game camera takes
// its combat setup, and one combat timeout after the key is let go the player leaves combat mode again.
TEST_F(GameTest, HoldingTheCombatKeyPutsThePlayerInCombatModeUntilOneTimeoutAfterItIsLetGo)
{
    constexpr int32_t kCombatKey = 0x2E;
    constexpr float kFrame = 0.05f;
    WithTheCryptsPlayer(kFrame, [&](vyk::ProcessLayer* layer, Creature*, PlayerRoot* root) {
        malrek::MalrekState& state = root->State();
        GameCamera* camera = GetSingleCamView() ? GetSingleCamView()->GetGameCamera() : nullptr;
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(camera->GetCurrentSetup(), nullptr);
        EXPECT_EQ(camera->GetCurrentSetup()->name, "normal");
        EXPECT_FALSE(state.IsInCombatMode());

        ASSERT_TRUE(vyk::InputInjection::PushKey(kCombatKey, true));
        for (int frame = 0; frame < 3; ++frame) {
            ++FrameNumber;
            layer->Update(kFrame);
        }
        EXPECT_TRUE(state.IsInCombatMode());
        EXPECT_EQ(camera->GetCurrentSetup()->name, "combat");

        ASSERT_TRUE(vyk::InputInjection::PushKey(kCombatKey, false));
        const float timeout = state.Tune()->combatTimeout;
        ASSERT_GT(timeout, 0.0f);
        float held = 0.0f;
        while (state.IsInCombatMode() && held < timeout + 1.0f) {
            ++FrameNumber;
            layer->Update(kFrame);
            held += kFrame;
        }
        EXPECT_FALSE(state.IsInCombatMode());
        // The frame that reads the release starts the timeout, the frames after it count it down.
        EXPECT_NEAR(held, timeout + kFrame, 1.5f * kFrame);
        EXPECT_EQ(camera->GetCurrentSetup()->name, "normal");
    });
}

// The player steers with the keys of the chosen input configuration: "w" in the mouse and keyboard one,
// which is chosen first, the up arrow in the keyboard one. Holding the key runs within two frames;
// letting it go readies again.
TEST_F(GameTest, TheUpKeyOfTheInputConfigurationMakesThePlayerRun)
{
    WithTheCryptsPlayer(0.016f, [&](vyk::ProcessLayer* layer, Creature*, PlayerRoot* root) {
        vyk::VirtualGamepad* gamepad = vyk::PCInputSystem::Instance()->Gamepad();
        ASSERT_GE(gamepad->CurrentDeviceIndex(), 0);
        EXPECT_EQ(gamepad->DeviceRecord(gamepad->CurrentDeviceIndex()).kind, vyk::InputDeviceRecord::kMouse);
        const auto running = [&](vyk::BehaviorCreator expected) {
            for (int frame = 0; frame < 2; ++frame) {
                ++FrameNumber;
                layer->Update(0.016f);
                if (root->SubBehavior() && root->SubBehavior()->Kind() == expected)
                    return true;
            }
            return false;
        };
        struct Case {
            int32_t kind;
            int32_t key;
        };
        // "w" and the up arrow by their scan codes.
        const Case cases[] = {{vyk::InputDeviceRecord::kMouse, 0x11}, {vyk::InputDeviceRecord::kKeyboard, 0xC8}};
        for (const Case& c : cases) {
            for (int32_t i = 0; i < gamepad->DeviceCount(); ++i) {
                if (gamepad->DeviceRecord(i).kind == c.kind) {
                    ASSERT_TRUE(gamepad->SelectDevice(gamepad->DeviceRecord(i).id)) << c.kind;
                }
            }
            ASSERT_EQ(gamepad->DeviceRecord(gamepad->CurrentDeviceIndex()).kind, c.kind);
            ASSERT_TRUE(running(malrek::GetBehaviorCreator("b_ready"))) << c.kind;
            ASSERT_TRUE(vyk::InputInjection::PushKey(c.key, true));
            EXPECT_TRUE(running(malrek::GetBehaviorCreator("b_run"))) << c.kind;
            ASSERT_TRUE(vyk::InputInjection::PushKey(c.key, false));
            EXPECT_TRUE(running(malrek::GetBehaviorCreator("b_ready"))) << c.kind;
        }
    });
}

// The player's locomotion as the keys drive it over the crypt at 1/60 s: "w" runs, "s" walks back, "a" turns
// to the left, "x" jumps.
class PlayerKeys {
public:
    static constexpr int32_t kForward = 0x11;
    static constexpr int32_t kBack = 0x1F;
    static constexpr int32_t kLeft = 0x1E;
    static constexpr int32_t kJump = 0x2D;
    static constexpr float kFrame = 1.0f / 60.0f;

    PlayerKeys(vyk::ProcessLayer* layer, Creature* player, malrek::MalrekTopLevelBehavior* root)
        : m_layer(layer), m_player(player), m_root(root)
    {
    }
    void Frame()
    {
        ++FrameNumber;
        m_layer->Update(kFrame);
    }
    bool Is(const char* behavior) const
    {
        return m_root->SubBehavior() && m_root->SubBehavior()->Kind() == malrek::GetBehaviorCreator(behavior);
    }
    const char* Name() const
    {
        static std::string name;
        name = m_root->SubBehavior() ? malrek::GetBehaviorName(m_root->SubBehavior()->Kind()).CText() : "none";
        return name.c_str();
    }
    static void Key(int32_t key, bool down) { ASSERT_TRUE(vyk::InputInjection::PushKey(key, down)); }
    // A key down for a frame and up for the next.
    void Press(int32_t key)
    {
        Key(key, true);
        Frame();
        Key(key, false);
        Frame();
    }
    bool OnGround() const { return m_root->State().movementState == malrek::MalrekTopLevelBehavior::kOnGround; }
    // Whether the player stands ready on the floor after half a second more.
    bool Settle()
    {
        if (!FramesUntil("b_ready", 30))
            return false;
        for (int32_t i = 0; i < 30; ++i)
            Frame();
        return OnGround();
    }
    // Frames until the behaviour runs, at most the count; whether it did.
    bool FramesUntil(const char* behavior, int32_t count)
    {
        for (int32_t i = 0; i < count && !Is(behavior); ++i)
            Frame();
        return Is(behavior);
    }
    // A jump from where the player stands: the behaviours it passes through, in order, and the highest its
    // feet rose above the take-off, until it stands or runs again (at most four seconds).
    std::vector<std::string> Jump(bool hold, float* peak)
    {
        const float ground = m_player->Position().z;
        Key(kJump, true);
        Frame();
        if (!hold)
            Key(kJump, false);
        std::vector<std::string> path;
        *peak = 0.0f;
        for (int32_t i = 0; i < 240; ++i) {
            if (path.empty() || path.back() != Name())
                path.push_back(Name());
            *peak = std::max(*peak, m_player->Position().z - ground);
            if (path.size() > 1 && (Is("b_ready") || Is("b_run")))
                break;
            Frame();
        }
        Key(kJump, false);
        return path;
    }

private:
    vyk::ProcessLayer* m_layer;
    Creature* m_player;
    malrek::MalrekTopLevelBehavior* m_root;
};

TEST_F(GameTest, TheKeysRunWalkBackAndTurnThePlayerOverTheCryptsFloor)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());

        // Forward runs within two frames and carries the player along its heading, on the ground throughout.
        const vyk::Vec3 start = player->Position();
        const vyk::Vec3 heading = malrek::HeadingForward(player->Rotation().z);
        PlayerKeys::Key(PlayerKeys::kForward, true);
        keys.Frame();
        keys.Frame();
        EXPECT_TRUE(keys.Is("b_run")) << keys.Name();
        bool grounded = true;
        for (int32_t i = 2; i < 60; ++i) {
            keys.Frame();
            grounded = grounded && keys.OnGround();
        }
        EXPECT_TRUE(grounded);
        EXPECT_GE((player->Position() - start).Dot(heading), 200.0f);
        PlayerKeys::Key(PlayerKeys::kForward, false);
        EXPECT_TRUE(keys.FramesUntil("b_ready", 2)) << keys.Name();

        // Back walks the player back.
        const vyk::Vec3 before = player->Position();
        const vyk::Vec3 facing = malrek::HeadingForward(player->Rotation().z);
        PlayerKeys::Key(PlayerKeys::kBack, true);
        for (int32_t i = 0; i < 30; ++i)
            keys.Frame();
        EXPECT_TRUE(keys.Is("b_walkback")) << keys.Name();
        EXPECT_LE((player->Position() - before).Dot(facing), -40.0f);
        PlayerKeys::Key(PlayerKeys::kBack, false);
        EXPECT_TRUE(keys.FramesUntil("b_ready", 2)) << keys.Name();

        // Left held for 30 frames of a run turns the player by the stick's factor times the run's turn rate
        // over half a second.
        PlayerKeys::Key(PlayerKeys::kForward, true);
        ASSERT_TRUE(keys.FramesUntil("b_run", 2));
        keys.Frame();
        const MalrekTuning& tune = *root->State().Tune();
        const float expected = std::min(1.0f / (1.0f - tune.stickDeadZone), 4.0f) * tune.runTurnRate * 0.5f;
        const float heading0 = player->Rotation().z;
        PlayerKeys::Key(PlayerKeys::kLeft, true);
        for (int32_t i = 0; i < 30; ++i)
            keys.Frame();
        EXPECT_TRUE(keys.Is("b_run")) << keys.Name();
        EXPECT_NEAR(player->Rotation().z - heading0, expected, 0.05f * expected);
        PlayerKeys::Key(PlayerKeys::kLeft, false);
        PlayerKeys::Key(PlayerKeys::kForward, false);
        EXPECT_TRUE(keys.FramesUntil("b_ready", 2)) << keys.Name();
    });
}

// A room of the crypt as the player stands in it: the rectangle its walls close and its floor's height.
struct CryptRoom {
    const char* name;
    float x0, x1, y0, y1;
    float floor;

    // Whether the player stands on a floor of the room, between its walls.
    bool Holds(const vyk::Vec3& at) const
    {
        return at.x > x0 && at.x < x1 && at.y > y0 && at.y < y1 && at.z > floor - 2.0f;
    }
};
const CryptRoom kNave{"the nave", -192.0f, 192.0f, 0.0f, 640.0f, 0.0f};
const CryptRoom kYard{"the yard", -256.0f, 256.0f, -320.0f, 0.0f, 0.0f};
const CryptRoom kStair{"the stair", -64.0f, 64.0f, 640.0f, 832.0f, -192.0f};
const CryptRoom kCrypt{"the crypt", -192.0f, 192.0f, 832.0f, 1216.0f, -192.0f};

// Forward held runs the player at each wall of the crypt's rooms, from a standing start clear of the
// creatures (and, for some, with a jump on the way): a wall stops him, and he stands on the room's floor
// between its walls a second and a half later. Each room is closed where no doorway leads on: the nave's
// side walls and its end beside the stair's doorway, the yard's three sides and the ends of its wall to
// the nave, the stair's sides and the crypt's walls.
TEST_F(GameTest, RunningAndJumpingAtEachWallOfTheCryptLeavesThePlayerInsideItsRoom)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        const float east = 0.0f;
        const float north = 0.5f * vyk::kPi;
        const float west = vyk::kPi;
        const float south = -0.5f * vyk::kPi;
        const struct {
            const char* wall;
            vyk::Vec3 start;
            float heading;
            const CryptRoom& room;
            int32_t jumpAfter; // frames of the run before the jump key; none when negative
        } cases[] = {
            {"the nave's east wall", {100.0f, 324.0f, 0.0f}, east, kNave, -1},
            {"the nave's west wall", {-100.0f, 300.0f, 0.0f}, west, kNave, -1},
            {"the nave's end beside the stair", {72.0f, 560.0f, 0.0f}, north, kNave, -1},
            {"the yard's south side", {-100.0f, -200.0f, 0.0f}, south, kYard, -1},
            {"the yard's west side", {-150.0f, -100.0f, 0.0f}, west, kYard, -1},
            {"the yard's east side", {150.0f, -80.0f, 0.0f}, east, kYard, -1},
            {"the yard's north side beside the nave", {236.0f, -120.0f, 0.0f}, north, kYard, -1},
            {"the stair's east side", {0.0f, 736.0f, -96.0f}, east, kStair, -1},
            {"the crypt's west wall", {0.0f, 1000.0f, -192.0f}, west, kCrypt, -1},
            {"the crypt's far wall", {100.0f, 1100.0f, -192.0f}, north, kCrypt, -1},
            {"the crypt's wall beside the stair's foot", {128.0f, 1000.0f, -192.0f}, south, kCrypt, -1},
            {"a running jump at the nave's east wall", {100.0f, 324.0f, 0.0f}, east, kNave, 12},
            {"a jump off the gallery's top at the nave's west wall", {-140.0f, 512.0f, 128.0f}, west, kNave, 2},
        };
        for (const auto& c : cases) {
            // At rest at the start, whatever the case before left him doing.
            player->SetPosRot(c.start, {0.0f, 0.0f, c.heading});
            root->motion.velocity = {};
            root->State().Teleported();
            if (!keys.Settle()) {
                ADD_FAILURE() << c.wall << ": the player does not stand at the start but " << keys.Name();
                continue;
            }
            PlayerKeys::Key(PlayerKeys::kForward, true);
            // A jump is held to its highest.
            for (int32_t frame = 0; frame < 90; ++frame) {
                if (c.jumpAfter >= 0 && (frame == c.jumpAfter || frame == c.jumpAfter + 20))
                    PlayerKeys::Key(PlayerKeys::kJump, frame == c.jumpAfter);
                keys.Frame();
            }
            PlayerKeys::Key(PlayerKeys::kForward, false);
            const vyk::Vec3 at = player->Position();
            EXPECT_TRUE(keys.OnGround()) << c.wall << ": " << keys.Name() << " at z " << at.z;
            EXPECT_TRUE(c.room.Holds(at)) << c.wall << ": the player left " << c.room.name << " for (" << at.x
                                          << ", " << at.y << ", " << at.z << ")";
            EXPECT_GT((at - c.start).Dot(malrek::HeadingForward(c.heading)), 20.0f) << c.wall << ": ran on";
        }
    });
}

// A creature of the crypt that strikes the player: stood at the distance along the player's heading
// (negative: behind it), it announces its attack and hits with it; the hit's answer.
int32_t StrikePlayer(Creature* player, int32_t kind, int32_t level, float distance, float damage)
{
    vyk::Array<Creature*> creatures(vyk::AllocKind::Creature);
    vyk::CreatureTick::Instance()->GetAllCreatures(creatures);
    Creature* attacker = nullptr;
    for (Creature* creature : creatures)
        if (creature != player && creature->GetClass() && creature->GetClass()->GetClassName() == "boxcreature")
            attacker = creature;
    EXPECT_NE(attacker, nullptr) << "the crypt's box creature";
    if (!attacker)
        return -1;
    attacker->SetPosition(player->Position() + malrek::HeadingForward(player->Rotation().z) * distance);
    AttackStartingMsg attack;
    attack.attackClass = kind;
    attack.strength = level;
    attack.attacker = attacker;
    player->HandleMsg(attack);
    GetHitMsg hit;
    hit.damage = damage;
    hit.attacker = attacker;
    player->HandleMsg(hit);
    return hit.result;
}

// A creature's light blow from the front staggers the player, who stands ready again after it; a blow of
// kind 5 knocks it down to lie on the ground until the jump key, pressed often enough, gets it up quickly.
TEST_F(GameTest, ACreaturesBlowsStaggerAndKnockDownThePlayerWhoGetsUpAgain)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        malrek::MalrekState& state = root->State();

        EXPECT_EQ(StrikePlayer(player, 1, 1, 100.0f, 5.0f), 2);
        keys.Frame();
        EXPECT_TRUE(keys.Is("b_hitreact")) << keys.Name();
        EXPECT_EQ(state.animState, 91);
        EXPECT_TRUE(keys.FramesUntil("b_ready", 60)) << keys.Name();
        EXPECT_FALSE(state.flags & malrek::MalrekState::ActionLock);

        EXPECT_EQ(StrikePlayer(player, 5, 1, 100.0f, 5.0f), 3);
        keys.Frame();
        EXPECT_TRUE(keys.Is("b_falldownhitreact")) << keys.Name();
        ASSERT_TRUE(keys.FramesUntil("b_onground", 60)) << keys.Name();
        for (int32_t press = 0; press < state.Tune()->getUpPresses; ++press) {
            PlayerKeys::Key(PlayerKeys::kJump, true);
            keys.Frame();
            PlayerKeys::Key(PlayerKeys::kJump, false);
            keys.Frame();
        }
        EXPECT_TRUE(keys.Is("b_getup")) << keys.Name();
        EXPECT_EQ(state.animState, 108) << "the quick get-up, face up";
        EXPECT_TRUE(keys.FramesUntil("b_ready", 60)) << keys.Name();
    });
}

// A blow from behind that empties the player's health kills it at once, face down.
TEST_F(GameTest, ABlowFromBehindThatEmptiesTheHealthKillsThePlayerFaceDown)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        EXPECT_EQ(StrikePlayer(player, 2, 1, -100.0f, 10000.0f), 4);
        keys.Frame();
        EXPECT_TRUE(keys.Is("b_death")) << keys.Name();
        EXPECT_EQ(root->State().animState, 122);
        EXPECT_TRUE(root->State().flags & malrek::MalrekState::FaceDown);
    });
}

// Running into the yard's pit: the fall meets the pit's deadly floor and falls to death, the death plays
// no animation and cuts to black once, and limbo restores the captured start through the game's own
// restore; the player is reborn where it started and stands ready, visible and untinted.
TEST_F(GameTest, RunningIntoTheYardsPitKillsThePlayerWhoIsRebornAtItsStart)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        const vyk::Vec3 start = player->Position();
        ASSERT_TRUE(SavedGameManager::Instance()->HasGame());
        // At the pit's north edge (y -160), facing it.
        player->SetPosRot({160.0f, -120.0f, start.z}, {0.0f, 0.0f, -0.5f * vyk::kPi});
        root->State().Teleported();
        ASSERT_TRUE(keys.Settle());
        PlayerKeys::Key(PlayerKeys::kForward, true);
        std::vector<std::string> path;
        int32_t cuts = 0;
        bool animatedDeath = true;
        const auto thePlayer = [] {
            return vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("malrek"), nullptr);
        };
        for (int32_t frame = 0; frame < 900; ++frame) {
            ++FrameNumber;
            layer->Update(PlayerKeys::kFrame);
            Creature* now = thePlayer();
            auto* nowRoot = now ? dynamic_cast<PlayerRoot*>(now->TopBehavior()) : nullptr;
            vyk::Behavior* sub = nowRoot ? nowRoot->SubBehavior() : nullptr;
            const std::string name = sub ? malrek::GetBehaviorName(sub->Kind()).CText() : "none";
            if (path.empty() || path.back() != name)
                path.push_back(name);
            if (auto* death = dynamic_cast<malrek::DeathBehavior*>(sub)) {
                PlayerKeys::Key(PlayerKeys::kForward, false);
                animatedDeath = animatedDeath && death->animating;
                cuts = death->screenCutStarted;
            }
            if (path.size() > 3 && name == "b_ready")
                break;
        }
        const auto at = [&](const char* name) { return std::find(path.begin(), path.end(), name); };
        ASSERT_NE(at("b_falltodeath"), path.end()) << ::testing::PrintToString(path);
        EXPECT_LT(at("b_fall"), at("b_falltodeath"));
        EXPECT_LT(at("b_falltodeath"), at("b_death"));
        EXPECT_LT(at("b_death"), at("UnknownBehavior")) << "limbo";
        EXPECT_LT(at("UnknownBehavior"), at("b_resurrect")) << ::testing::PrintToString(path);
        EXPECT_EQ(path.back(), "b_ready") << ::testing::PrintToString(path);
        EXPECT_FALSE(animatedDeath) << "a fall's death plays no animation";
        EXPECT_EQ(cuts, 1);

        Creature* reborn = thePlayer();
        ASSERT_NE(reborn, nullptr);
        EXPECT_NEAR((reborn->Position() - start).LengthXY(), 0.0f, 1.0f) << "back at the start";
        // The fade back to full view takes no time: the player's next frame shows it whole.
        ++FrameNumber;
        layer->Update(PlayerKeys::kFrame);
        EXPECT_FALSE(reborn->IsHidden());
        EXPECT_EQ(reborn->RenderState().modelColors.kind2.w, 1.0f) << "visible";
        EXPECT_EQ(reborn->FadeAmount(), 0.0f) << "untinted";
        auto* rebornRoot = dynamic_cast<PlayerRoot*>(reborn->TopBehavior());
        ASSERT_NE(rebornRoot, nullptr);
        EXPECT_FALSE(rebornRoot->State().flags & malrek::MalrekState::ActionLock);
    });
}

TEST_F(GameTest, TheJumpKeyJumpsThePlayerToItsTunedHeightsAndARunningJumpLandsRunning)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        const JumpController& jump = root->State().Tune()->normalJump;
        const std::vector<std::string> standing = {"b_jump", "b_fall", "b_land", "b_ready"};

        // A tap peaks at the tapped jump's height.
        float peak = 0.0f;
        EXPECT_EQ(keys.Jump(false, &peak), standing);
        EXPECT_NEAR(peak, jump.minHeight, 3.0f);
        for (int32_t i = 0; i < 10; ++i)
            keys.Frame();

        // Held, the boost carries it to the height the controller's solve reports.
        const float boost = jump.maxTime - jump.holdTime;
        const float apex = (jump.riseTime - jump.maxTime) * boost * jump.boostAccel + jump.riseTime * jump.launchSpeed +
                           0.5f * jump.boostAccel * boost * boost + 0.5f * jump.gravityUp * jump.riseTime * jump.riseTime;
        EXPECT_EQ(keys.Jump(true, &peak), standing);
        EXPECT_NEAR(peak, apex, 3.0f);
        for (int32_t i = 0; i < 10; ++i)
            keys.Frame();

        // A running jump lands into the run.
        PlayerKeys::Key(PlayerKeys::kForward, true);
        ASSERT_TRUE(keys.FramesUntil("b_run", 2));
        for (int32_t i = 0; i < 10; ++i)
            keys.Frame();
        const std::vector<std::string> path = keys.Jump(false, &peak);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front(), "b_jump");
        EXPECT_EQ(path.back(), "b_run") << ::testing::PrintToString(path);
        PlayerKeys::Key(PlayerKeys::kForward, false);
    });
}

// With the rumble listing's debug flag set, the menu's vibration effect played in the game's frames is
// listed under the user interface's playlist, counted down by each frame, and gone after its half second:
// frames of an eighth of a second, which count it down exactly.
TEST_F(GameTest, TheRumbleListingShowsTheMenusEffectCountingDownOverTheFrames)
{
    WithTheCryptsPlayer(0.125f, [&](vyk::ProcessLayer* layer, Creature*, PlayerRoot*) {
        vyk::RenderDevice* gameDevice = vyk::RenderDevice::Instance();
        vyk::RecordingRenderDevice device;
        vyk::RenderDevice::SetInstance(&device);
        DebugFlags::Set(kDebugGame, GameDebugFlag::DebugRumbleEffects);
        // The frames show the listing alone: the crypt's scripts print nothing over it.
        vyk::DebugMessages::Reset();
        DebugFlags::Set(kDebugCommon, CommonDebugFlag::DisableScriptDebugPrint);
        const auto frame = [&] {
            ++FrameNumber;
            layer->Update(0.125f);
            std::vector<std::string> texts;
            for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintLine))
                texts.push_back(call->text.CText());
            device.ClearCalls();
            return texts;
        };
        ASSERT_TRUE(RumbleManager::PlayUIEffect(vyk::String::FromText("UI_rumble_option")));
        // The front end's frame ends its debug text with twelve line feeds, after the listing.
        const std::string feeds(12, '\n');
        const std::vector<std::string> listed = {"--rumble-playlist-start-\n", "--rumble-playlist-UI----\n",
                                                 "ui_rumble_option 0.5\n", "--rumble-playlist-end---\n", feeds};
        EXPECT_EQ(frame(), listed) << "listed before the frame counts it down";
        std::vector<std::string> texts;
        for (int i = 0; i < 3; ++i)
            texts = frame();
        EXPECT_EQ(texts, (std::vector<std::string>{"--rumble-playlist-start-\n", "--rumble-playlist-UI----\n",
                                                   "ui_rumble_option 0.1\n", "--rumble-playlist-end---\n", feeds}));
        EXPECT_EQ(frame(),
                  (std::vector<std::string>{"--rumble-playlist-start-\n", "--rumble-playlist-end---\n", feeds}))
            << "gone after its length";
        DebugFlags::Clear(kDebugGame, GameDebugFlag::DebugRumbleEffects);
        DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DisableScriptDebugPrint);
        vyk::RenderDevice::SetInstance(gameDevice);
    });
}

// The debug console as the program makes it before the game starts, driven by the keyboard alone: with the
// console's debug flag on, the console key opens it on the menu bar, Left Shift opens the "Debug" menu with
// the game's flag groups and the level-load menu among its entries and then a group's page of flags, and
// the console key goes back a step at a time until the console is closed.
TEST_F(GameTest, TheConsoleKeyOpensTheDebugConsoleOnTheGamesFlagPagesAndLevelLoadMenu)
{
    constexpr int32_t kConsoleKey = 0x3B; // F1
    constexpr int32_t kLeftShiftKey = 0x2A;
    UseBundledData("testcrypt");
    vyktest::ScopedService<vyk::ConsoleUIStack> console;
    console->AppendEntry(new vyk::ConsoleUIMenuBar(vyk::ConsoleUIMenuBar::kId));
    CreateDebugMenu();
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture&) {
        const auto press = [&](int32_t key) { PressKey(layer, key); };
        press(kConsoleKey);
        EXPECT_FALSE(console->IsActive()) << "closed while its debug flag is off";
        DebugFlags::Set(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
        press(kConsoleKey);
        ASSERT_TRUE(console->IsActive());
        EXPECT_EQ(console->EntryCount(), 1) << "on the menu bar";

        press(kLeftShiftKey);
        ASSERT_EQ(console->EntryCount(), 2);
        const vyk::ConsoleUIGroup* menu = console->Top();
        ASSERT_EQ(menu, DebugFlags::DebugMenu());
        Names entries;
        for (const vyk::ConsoleUIGroup* entry : menu->Children())
            entries.push_back(entry->Title().CText());
        for (const char* page : {"Ashgrave Specific Flags", "ZR2 Enemy Debug Flags", "Level Load Menu"})
            EXPECT_NE(std::find(entries.begin(), entries.end(), page), entries.end()) << page;
        // The console steps with the player's down (the pad's virtual button 8), which the keyboard
        // configurations bind to the down arrow or to S. One step only: a second one within the console's
        // key-repeat time would be dropped.
        vyk::VirtualGamepad* pad = vyk::PCInputSystem::Instance()->Gamepad();
        ASSERT_NE(pad, nullptr);
        const vyk::InputBinding& down = pad->Bindings()[8];
        const vyk::ConsoleUIGroup* first = menu->Selected();
        press(vyk::BindingWord::Number(vyk::BindingWord::IsKey(down.word1) ? down.word1 : down.word2));
        EXPECT_NE(menu->Selected(), first) << "down steps through the menu";

        press(kLeftShiftKey);
        ASSERT_EQ(console->EntryCount(), 3);
        EXPECT_EQ(console->Top()->Id(), DebugFlags::kFlagListId) << "the selected group's page of flags";
        for (int32_t entries = 3; entries > 0; --entries)
            press(kConsoleKey);
        EXPECT_FALSE(console->IsActive());
        EXPECT_EQ(console->EntryCount(), 1);
        DebugFlags::Clear(kDebugCommon, CommonDebugFlag::EnableDebugMenus);
    });
}

// The debug console's level-load menu offers the gamekeeper's level; its region row reloads the level with
// a level change, whose screen cut ends the cut that was running.
TEST_F(GameTest, TestcryptChosenInTheLevelLoadMenuReloadsThroughALevelChangeWithTheScreenCut)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        vyk::RegionManager* regions = vyk::RegionManager::Instance();
        const auto frames = [&](int32_t count) { RunFrames(layer, count); };
        const DebugFlagGroup& menu = *DebugFlags::Group(kDebugLevelLoad);
        EXPECT_STREQ(menu.name.CText(), "Level Load Menu");
        ASSERT_EQ(menu.count, 1u) << "one entry per level of the gamekeeper";
        EXPECT_STREQ(menu.flags[0].name, "testcrypt");

        vyktest::ScopedService<vyk::ConsoleUIStack> console;
        const int32_t entries = console->EntryCount();
        DebugFlags::Set(kDebugLevelLoad, 0);
        DebugFlags::Clear(kDebugLevelLoad, 0);
        ASSERT_EQ(console->EntryCount(), entries + 2) << "switching the entry off opens the list too";
        vyk::ConsoleUIGroup* list = console->Top();
        EXPECT_EQ(list->Id(), kRegionListId);
        EXPECT_STREQ(list->Title().CText(), "Load Region");
        ASSERT_EQ(list->ChildCount(), 1);
        vyk::ConsoleUIGroup* row = list->Selected();
        EXPECT_STREQ(row->Title().CText(), "testcrypt");
        EXPECT_NE(row->Flags() & vyk::ConsoleUIGroup::kLabelRow, 0u);

        // A box moved far off, and a long fade to red running on the screen cut.
        Creature* box = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("box_a"), nullptr);
        ASSERT_NE(box, nullptr) << log.All();
        vyk::Vec3 start;
        box->GetTransform()->GetTranslation(&start);
        vyk::Matrix away = *box->GetTransform();
        away.SetTranslation({start.x, start.y, start.z + 10000.0f});
        box->SetTransform(away);
        ScreenCut* cut = GetGameUI()->GetScreenCut();
        ASSERT_NE(cut, nullptr);
        vyk::Array<float> durations(vyk::AllocKind::Ui);
        durations.Add(60.0f);
        vyk::Array<vyk::Vec4> colours(vyk::AllocKind::Ui);
        colours.Add({1.0f, 0.0f, 0.0f, 1.0f});
        cut->Start(durations, colours, false);
        frames(1);
        ASSERT_TRUE(cut->IsFading());

        EXPECT_TRUE(row->Activate());
        EXPECT_TRUE(console->TakeCloseRequest());
        EXPECT_TRUE(regions->FlushRequested()) << "the change is worked off by the next update";
        frames(3);
        EXPECT_FALSE(cut->IsFading()) << "the level change's cut ended the red one";
        EXPECT_FALSE(cut->IsShown());
        ASSERT_NE(regions->Find(vyk::String::FromText("testcrypt")), nullptr) << log.All();
        Names boxes;
        vyk::CreatureTick::Instance()->LiveCreatures().ForEach([&](Creature* creature) {
            if (creature->Name() == "box_a") {
                boxes.push_back(creature->Name().CText());
                vyk::Vec3 at;
                creature->GetTransform()->GetTranslation(&at);
                EXPECT_LT(std::fabs(at.z - start.z), 100.0f) << "made again where the region places it";
            }
        });
        EXPECT_EQ(boxes, Names{"box_a"}) << "once";
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    });
}

TEST_F(GameTest, ThePlayerOfTheTestCryptStandsOnItsFloor)
{
    WithTheCryptsPlayer(0.016f, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        auto frames = [&](int count) {
            for (int frame = 0; frame < count; ++frame) {
                ++FrameNumber;
                layer->Update(0.016f);
            }
        };
        // The ground probe settles the player within a few frames, then holds it.
        frames(30);
        EXPECT_EQ(root->State().movementState, malrek::MalrekTopLevelBehavior::kOnGround);
        const float z = player->Position().z;
        frames(30);
        EXPECT_EQ(root->State().movementState, malrek::MalrekTopLevelBehavior::kOnGround);
        EXPECT_EQ(player->Position().z, z) << "the floor holds the player";
    });
}

// The crypt's region holds the planning record it is given: the graph of a creature is that of its home
// region, else of its current one; nodes laid on the crypt's floors sit in their blocks. The planner's
// flag typed on the command line is taken.
TEST_F(GameTest, TheCryptsRegionHoldsAPlanningGraphWhoseNodesSitInTheirBlocks)
{
    UseCommandLine({"-Planner Flags\\draw plan node graph=1"});
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer*, LogCapture& log) {
        EXPECT_TRUE(PlannerFlag(PlannerDebugFlag::DrawPlanNodeGraph));
        EXPECT_FALSE(PlannerFlag(PlannerDebugFlag::DrawPlanHelpers));
        RegionDBase* crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
        ASSERT_NE(crypt, nullptr) << log.All();
        vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        Creature* box = tick->FindCreatureByName(vyk::String::FromText("box_a"), crypt);
        Creature* wanderer = tick->FindCreatureByName(vyk::String::FromText("box_b"), crypt);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(wanderer, nullptr);
        ASSERT_EQ(box->HomeRegion(), crypt);
        EXPECT_EQ(PlanningGraph::ForCreature(nullptr), nullptr);
        // The planning manager handed the region its record when the region loaded.
        PlanningData* data = PlanningData::ForCreature(box);
        ASSERT_NE(data, nullptr);
        ASSERT_NE(PlanningManager::Instance(), nullptr);
        EXPECT_EQ(PlanningManager::Instance()->Find(vyk::String::FromText("testcrypt.pln")), data);
        EXPECT_EQ(data->region, crypt);
        EXPECT_EQ(PlanningGraph::ForCreature(box), data->graph.get());
        // Without a home region the current one counts; without either there is no graph.
        wanderer->ForgetRegion(crypt);
        EXPECT_EQ(PlanningGraph::ForCreature(wanderer), nullptr);
        wanderer->SetCurrentRegion(crypt);
        EXPECT_EQ(PlanningGraph::ForCreature(wanderer), data->graph.get());

        PlanningGraph& graph = *data->graph;
        const int32_t generated = graph.CountNodes();
        const vyk::Vec3 floors[] = {{0, -160, 0}, {32, 160, 0}, {0, 1024, -192}};
        int32_t last = -1;
        for (const vyk::Vec3& at : floors) {
            const int32_t node = graph.AddNode(at);
            last = node;
            const PlanBlock* block = data->blockIndex->FindBlock(PlanBlockIndex::BlockCoordinateXY(at.x),
                                                                 PlanBlockIndex::BlockCoordinateXY(at.y),
                                                                 PlanBlockIndex::BlockCoordinateZ(at.z));
            ASSERT_NE(block, nullptr) << at.y;
            EXPECT_TRUE(block->nodes.Contains(node)) << at.y;
        }
        EXPECT_EQ(graph.CountNodes(), generated + 3);
        EXPECT_EQ(graph.NearestNode({0, 1024, -191}), last);
        EXPECT_FALSE(log.Has({"Planner Flags"})) << log.All();

        // A region without planning data gives no graph; taking the record away dumps it from the manager.
        crypt->SetPlanningData(nullptr);
        EXPECT_EQ(PlanningData::ForCreature(box), nullptr);
        EXPECT_EQ(PlanningGraph::ForCreature(box), nullptr);
        EXPECT_EQ(PlanningManager::Instance()->Find(vyk::String::FromText("testcrypt.pln")), nullptr);
    });
}

// A world object's target check answers its value while the creature stands within the tuned reach of
// the object: of its animated model's bone when it has one (box_a), else of its transform (the keeper).
TEST_F(GameTest, ATargetCheckAnswersItsValueWithinReachOfTheObjectsBoneOrTransform)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        layer->Update(0.016f);
        vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        Creature* player = tick->FindCreatureByName(vyk::String::FromText("malrek"), nullptr);
        ASSERT_NE(player, nullptr) << log.All();
        vyk::TargetTestTuneBlock block{};
        block.flags[0] = 1;
        block.maxDistance = 48.0f;
        TargetCheck check;
        check.Init(7, block);
        for (const char* name : {"box_a", "keeper"}) {
            Creature* object = tick->FindCreatureByName(vyk::String::FromText(name), nullptr);
            ASSERT_NE(object, nullptr) << name;
            ASSERT_NE(object->TopBehavior(), nullptr) << name;
            EXPECT_EQ(object->GetAnimationInst() != nullptr, std::string(name) == "box_a") << name;
            const vyk::Vec3 at = object->Position();
            player->SetPosRot(at + vyk::Vec3{30, 0, 0}, player->Rotation());
            EXPECT_EQ(check.Check(player, object->TopBehavior()), 7) << name << " 30 away";
            player->SetPosRot(at + vyk::Vec3{0, -60, 0}, player->Rotation());
            EXPECT_EQ(check.Check(player, object->TopBehavior()), 0) << name << " 60 away";
        }
    });
}

// Nodes laid along the crypt from the yard to the altar, joined where a walker search joins them: box_a's
// path from the yard to the altar is planned over them and walked down the stair; refined a step a frame it
// ends its refinement; a flee from a threat in the nave leads away from it; and with "draw plan node graph"
// set a frame draws the graph's links.
TEST_F(GameTest, APathOverTheCryptsGraphIsWalkedRefinedAndDrawnInTheGamesFrames)
{
    UseCommandLine({"-Planner Flags\\draw plan node graph=1"});
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        RegionDBase* crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
        ASSERT_NE(crypt, nullptr) << log.All();
        Creature* box = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("box_a"), crypt);
        ASSERT_NE(box, nullptr);
        auto owned = std::make_unique<PlanningData>();
        PlanningGraph& graph = *owned->graph;
        crypt->SetPlanningData(std::move(owned));
        const vyk::Vec3 places[] = {{0, -160, 0},   {0, 160, 0},     {120, 400, 0},    {0, 620, 0},
                                    {0, 880, -192}, {0, 1000, -192}, {-120, 1100, -192}};
        std::vector<int32_t> nodes;
        for (const vyk::Vec3& place : places)
            nodes.push_back(graph.AddNode(place));
        for (size_t a = 0; a < nodes.size(); ++a) {
            for (size_t b = a + 1; b < nodes.size(); ++b) {
                RoutePoints walk(vyk::AllocKind::PlannerEci);
                if (graph.NodeDistance(nodes[a], nodes[b]) > 400.0f ||
                    !WalkerSearch(places[a], places[b], walk, false, nullptr, PlanPath::kClearanceMask, nullptr))
                    continue;
                PlanPath::Simplify(walk);
                walk[0].position = places[a];
                walk.Last().position = places[b];
                ASSERT_TRUE(graph.AddConnection(nodes[a], nodes[b], walk, 0, vyk::String()));
            }
        }
        SetPlanningReady(true);

        const vyk::Vec3 yard{0, -160, 0};
        const vyk::Vec3 altar{0, 1024, -192};
        const auto planStart = std::chrono::steady_clock::now();
        std::unique_ptr<PlanPath> path(PlanPath::CreateToPoint(box, yard, altar, 0x12, box, nullptr));
        const auto planTime = std::chrono::steady_clock::now() - planStart;
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->GetStatus(), PlanPath::kComplete);
        RecordProperty("createMicroseconds",
                       int(std::chrono::duration_cast<std::chrono::microseconds>(planTime).count()));

        // Walked point by point, the walker goes down the stair and stands by the altar.
        Polywalker walker;
        ASSERT_TRUE(walker.Start(box, path->GetStartPoint(), PlanPath::kClearanceMask));
        bool byTheStair = false;
        while (path->Advance()) {
            const vyk::Vec3 toward = path->GetCurrentPoint().position - walker.Position();
            const vyk::Vec3 flat{toward.x, toward.y, 0.0f};
            if (flat.Length() > 0.0f)
                walker.Walk(flat.Normalized(), flat.Length());
            byTheStair = byTheStair || (walker.Position().y > 640.0f && walker.Position().y < 832.0f);
        }
        EXPECT_TRUE(byTheStair);
        EXPECT_LT((walker.Position() - altar).Length(), 6.0f);

        // A step of refinement a frame until it is done.
        path->Rewind();
        int32_t frames = 0;
        int64_t slowestStep = 0;
        for (; frames < 200 && path->RefineStage() != PlanPath::kRefineDone; ++frames) {
            layer->Update(0.016f);
            const auto stepStart = std::chrono::steady_clock::now();
            path->RefineStep();
            slowestStep = std::max<int64_t>(
                slowestStep,
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - stepStart)
                    .count());
        }
        EXPECT_EQ(path->RefineStage(), PlanPath::kRefineDone);
        EXPECT_LT(frames, 200);
        EXPECT_LT((path->GetEndPoint() - altar).Length(), 6.0f);
        RecordProperty("slowestRefineStepMicroseconds", int(slowestStep));

        const vyk::Vec3 threat{0, 400, 0};
        const vyk::Vec3 from{0, 200, 0};
        std::unique_ptr<PlanPath> flee(PlanPath::CreateFlee(box, from, threat));
        ASSERT_NE(flee, nullptr);
        EXPECT_GT((flee->GetEndPoint() - threat).Length(), (from - threat).Length());

        // The frame's view draws the graph's links on the device.
        vyk::RenderDevice* gameDevice = vyk::RenderDevice::Instance();
        vyk::RecordingRenderDevice device;
        vyk::RenderDevice::SetInstance(&device);
        layer->Update(0.016f);
        layer->Draw();
        vyk::RenderDevice::SetInstance(gameDevice);
        int32_t lines = 0;
        for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::DrawLineList))
            lines += int32_t(call->values[call->values.Count() - 5]) / 2;
        EXPECT_GT(lines, int32_t(nodes.size()));
        SetPlanningReady(false);
    });
}

// The differences between two planning graphs: counts, links, flags and types exactly, positions and
// route points to 0.01. Empty when there are none.
std::string PlanningGraphDifference(const PlanningData& made, const PlanningData& shipped)
{
    const PlanningGraph& a = *made.graph;
    const PlanningGraph& b = *shipped.graph;
    std::ostringstream out;
    auto far = [](const vyk::Vec3& p, const vyk::Vec3& q) {
        return std::fabs(p.x - q.x) > 0.01f || std::fabs(p.y - q.y) > 0.01f || std::fabs(p.z - q.z) > 0.01f;
    };
    if (a.NodeRecordCount() != b.NodeRecordCount() || a.LinkRecordCount() != b.LinkRecordCount() ||
        a.LinkInfoCount() != b.LinkInfoCount() || a.FirstNode() != b.FirstNode() ||
        made.blockIndex->BlockCount() != shipped.blockIndex->BlockCount()) {
        out << "counts: nodes " << a.NodeRecordCount() << "/" << b.NodeRecordCount() << ", links "
            << a.LinkRecordCount() << "/" << b.LinkRecordCount() << ", infos " << a.LinkInfoCount() << "/"
            << b.LinkInfoCount() << ", blocks " << made.blockIndex->BlockCount() << "/"
            << shipped.blockIndex->BlockCount() << "\n";
        return out.str();
    }
    for (int32_t i = 0; i < a.NodeRecordCount(); ++i) {
        const PlanNode& p = *a.GetNode(i);
        const PlanNode& q = *b.GetNode(i);
        if (far(p.position, q.position) || p.firstLink != q.firstLink || p.nextNode != q.nextNode ||
            p.flags != q.flags || p.type != q.type)
            out << "node " << i << "\n";
    }
    for (int32_t i = 0; i < a.LinkRecordCount(); ++i) {
        const PlanLink& p = *a.GetLink(i);
        const PlanLink& q = *b.GetLink(i);
        if (p.target != q.target || p.nextLink != q.nextLink || p.flags != q.flags || p.info != q.info)
            out << "link " << i << "\n";
    }
    for (int32_t i = 0; i < a.LinkInfoCount(); ++i) {
        const RoutePoints& p = a.GetLinkInfo(i)->points;
        const RoutePoints& q = b.GetLinkInfo(i)->points;
        bool same = p.Count() == q.Count();
        for (int32_t k = 0; same && k < p.Count(); ++k)
            same = !far(p[k].position, q[k].position) && p[k].kind == q[k].kind;
        if (!same) {
            out << "route of info " << i << " (" << p.Count() << "/" << q.Count() << " points";
            for (int32_t k = 0; k < std::min(p.Count(), q.Count()); ++k)
                out << " " << (p[k].position - q[k].position).Length();
            out << ")\n";
        }
    }
    return out.str();
}

// A planning file's bytes read into a record.
std::unique_ptr<PlanningData> ReadPlanningBytes(const uint8_t* bytes, int32_t count)
{
    auto data = std::make_unique<PlanningData>();
    vyk::MemResourceInput input(bytes, count);
    EXPECT_TRUE(data->Read(input, vyk::String::FromText("testcrypt.pln")));
    return data;
}

std::unique_ptr<PlanningData> ReadShippedPlanningFile()
{
    std::ifstream file(std::string(VYK_GAME_DATA) + "/resources/levels/testcrypt/testcrypt.pln", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << "no shipped planning file";
    return ReadPlanningBytes(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
}

constexpr const char* kPlanningReportLines[] = {
    "    connecting planning nodes\n", "    total expand time = ",        "        probe time        = ",
    "                    nbody time= ", "                    prim time = ", "    num nodes connect = "};

// The command that remakes the shipped planning file.
constexpr const char* kRemakePlanningFile =
    "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy scripts/run -b '-Planner Flags\\Force plan database build=1'";

// The crypt's shipped planning file, newer than its cell groups, is read when the crypt loads: the plan
// helpers' areas are all sampled, so nothing is generated and nothing reported. A path from the yard to
// the crypt planned on it and walked by a walker ends by its goal.
TEST_F(GameTest, TheCryptLoadsItsShippedPlanningFileAndAPathFromTheYardToTheCryptIsWalkedOnIt)
{
    UseBundledData("testcrypt");
    const std::filesystem::path file = home / "data/resources/levels/testcrypt/testcrypt.pln";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    const std::unique_ptr<PlanningData> shipped = ReadShippedPlanningFile();
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        RegionDBase* crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
        ASSERT_NE(crypt, nullptr) << log.All();
        PlanningData* data = PlanningData::ForRegion(crypt);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->generated);
        EXPECT_EQ(PlanningGraphDifference(*data, *shipped), "");
        for (const char* line : kPlanningReportLines)
            EXPECT_EQ(log.Count(line), 0) << line << log.All();

        layer->Update(0.016f);
        Creature* box = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("box_a"), crypt);
        ASSERT_NE(box, nullptr);
        const vyk::Vec3 yard{0, -160, 0};
        const vyk::Vec3 altar{0, 1024, -192};
        std::unique_ptr<PlanPath> path(PlanPath::CreateToPoint(box, yard, altar, 0x12, box, nullptr));
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->GetStatus(), PlanPath::kComplete);
        Polywalker walker;
        ASSERT_TRUE(walker.Start(box, path->GetStartPoint(), PlanPath::kClearanceMask));
        while (path->Advance()) {
            const vyk::Vec3 toward = path->GetCurrentPoint().position - walker.Position();
            const vyk::Vec3 flat{toward.x, toward.y, 0.0f};
            if (flat.Length() > 0.0f)
                walker.Walk(flat.Normalized(), flat.Length());
        }
        EXPECT_LT((walker.Position() - altar).Length(), 6.0f);
    });
    // The run left the file as it was: the graph it kept is the one it read.
    std::ifstream saved(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    const std::unique_ptr<PlanningData> reread =
        ReadPlanningBytes(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
    EXPECT_EQ(PlanningGraphDifference(*reread, *shipped), "");
}

// A build-only run that records bigfiles takes along the files the level's load reads beside its
// resources, the react rules' include and the crypt's vertex lighting among them: a build-only run from
// those bigfiles, the disk closed to everything else, reads both without a complaint.
TEST_F(GameTest, ABuildOnlyRunFromRecordedBigfilesReadsTheReactIncludeAndTheVertexLighting)
{
    const auto loadsCleanly = [](vyk::ProcessLayer*, LogCapture& log) {
        ASSERT_NE(vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt")), nullptr) << log.All();
        EXPECT_GT(ReactRuleSet::Instance()->TestCount(), 0) << log.All();
        EXPECT_EQ(log.Count("Unable to open include file"), 0) << log.All();
        EXPECT_EQ(log.Count("vertex lighting"), 0) << log.All();
    };
    UseCommandLine({"-b", "-r"});
    UseBundledData("testcrypt");
    WithTheMainLayer(loadsCleanly);
    ASSERT_TRUE(std::filesystem::exists(home / "data/resources/levels/testcrypt/testcrypt.big"));

    UseCommandLine({"-b", "-p"});
    Args::SetString("basePath", vyk::String::FromText(""));
    Args::SetString("Volume", vyk::String::FromText(""));
    Args::SetString("Level", vyk::String::FromText("testcrypt"));
    WithTheMainLayer(loadsCleanly);
}

// A forced generation of the crypt makes the shipped file's graph again, with its report; a build-only
// run makes the same graph and reports nothing.
TEST_F(GameTest, TheShippedPlanningFileIsWhatGenerationMakesNowLoudOrQuiet)
{
    const std::unique_ptr<PlanningData> shipped = ReadShippedPlanningFile();
    for (const bool quiet : {false, true}) {
        if (quiet)
            UseCommandLine({"-b", "-Planner Flags\\Force plan database build=1"});
        else
            UseCommandLine({"-Planner Flags\\Force plan database build=1"});
        if (!quiet)
            UseBundledData("testcrypt");
        WithTheMainLayer([&](vyk::ProcessLayer*, LogCapture& log) {
            EXPECT_EQ(PlanningSystem::IsQuiet(), quiet);
            RegionDBase* crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
            ASSERT_NE(crypt, nullptr) << log.All();
            PlanningData* data = PlanningData::ForRegion(crypt);
            ASSERT_NE(data, nullptr);
            ASSERT_GT(data->FileBytes().Count(), 16);
            const std::unique_ptr<PlanningData> made =
                ReadPlanningBytes(data->FileBytes().begin(), data->FileBytes().Count());
            EXPECT_EQ(PlanningGraphDifference(*made, *shipped), "")
                << "the shipped planning file is out of date; remake it with: " << kRemakePlanningFile;
            EXPECT_GT(made->graph->CountNodes(), 40);
            for (const char* line : kPlanningReportLines)
                EXPECT_EQ(log.Count(line), quiet ? 0 : 1) << line << log.All();
        });
    }
}

// A box of the crypt given the polywalker test stands on the nave's floor, turns while channel 23 is held
// and walks the floor.
TEST_F(GameTest, ATestPolywalkerInTheCryptTurnsWithChannel23AndWalksTheFloor)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        layer->Update(0.016f);
        Creature* box = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("box_c"), nullptr);
        ASSERT_NE(box, nullptr) << log.All();
        const vyk::BehaviorCreator creator = vyk::BehaviorManager::Instance()->FindName("testpolywalker");
        ASSERT_NE(creator, nullptr);
        vyk::CreateBehavior(box, creator, nullptr, nullptr);
        // Stepped every frame, wherever the view is.
        box->SetFlags(Creature::kUpdateRateAlways);
        const vyk::Vec3 start = box->Position();
        const float heading = box->Rotation().z;
        FakeChannelSource keys;
        keys.digital[23] = vyk::DigitalDown;
        CommonInput::Instance()->SetDigital(23, &keys, 23);
        for (int32_t i = 0; i < 30; ++i) {
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
        }
        CommonInput::Instance()->SetDigital(23, nullptr, 23);
        float turned = box->Rotation().z - heading;
        vyk::WrapAnglePi(&turned);
        EXPECT_GT(std::fabs(turned), 0.5f);
        EXPECT_GT((box->Position() - start).Length(), 20.0f);
        EXPECT_NEAR(box->Position().z, 0.0f, 0.5f) << "on the nave's floor";
    });
}

// The game's data copied whole, started with the level its option file names: the test region loads
// when the main layer is made, and its creatures tick with the frames.
TEST_F(GameTest, TheLevelOfTheOptionLoadsAsARegionWhoseCreaturesTick)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        vyk::RegionManager* regions = vyk::RegionManager::Instance();
        RegionDBase* crypt = regions->Find(vyk::String::FromText("testcrypt"));
        ASSERT_NE(crypt, nullptr) << log.All();
        EXPECT_FALSE(regions->IsBusy());
        // The text's actors and the actor of the cell group's typed marker.
        for (const char* name : {"keeper", "box_a", "box_b", "box_c", "box_guard", "guard", "crate", "lever",
                                 "malrek", "plan_yard", "plan_nave", "plan_stair", "plan_crypt"})
            EXPECT_TRUE(crypt->ActorExists(vyk::String::FromText(name))) << name;
        vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        Names ticking;
        tick->GetSubscribers(vyk::CreatureTick::ProcessMsgName()).ForEach([&](Creature* creature) {
            if (creature->HomeRegion() == crypt && creature->IsEnabled())
                ticking.push_back(creature->Name().CText());
        });
        std::sort(ticking.begin(), ticking.end());
        EXPECT_EQ(ticking, (Names{"box_a", "box_b", "box_c", "box_guard", "crate", "crossbow", "crypt_cp1",
                                  "crypt_eye", "crypt_guard", "crypt_intro", "crypt_keeper", "crypt_plate",
                                  "crypt_shadow", "crypt_talk", "guard",
                                  "keeper", "lever", "lord", "malrek", "monk", "nave_sword", "plan_crypt",
                                  "plan_nave", "plan_stair", "plan_yard", "vial", "warden", "watchman",
                                  "yard_gate"}))
            << log.All();
        Creature* box = tick->FindCreatureByName(vyk::String::FromText("box_a"), crypt);
        ASSERT_NE(box, nullptr);
        const uint32_t before = box->LastProcessedFrame();
        // The view starts in the nave, near the boxes: a creature near the view but not drawn steps at the
        // level keeper's reduced rate, 15 a second, so a tenth of a second of frames reaches it.
        for (int i = 0; i < 6; ++i)
            layer->Update(0.016f);
        EXPECT_NE(box->LastProcessedFrame(), before) << "the frames tick the region's creatures";
    });
}

TEST_F(GameTest, TheBoxesOfTheTestRegionPlayTheirWalkReel)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        RegionDBase* crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
        ASSERT_NE(crypt, nullptr) << log.All();
        // Each box's reel time, and the frames in which it moved on.
        struct Box {
            const char* name;
            vyk::AnimationInst* animation = nullptr;
            Creature* creature = nullptr;
            float time = 0.0f;
            uint32_t lastFrame = 0;
            int32_t advanced = 0;
            int32_t processed = 0;
        };
        Box boxes[] = {{"box_a"}, {"box_b"}, {"box_c"}};
        for (Box& box : boxes) {
            Creature* creature = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText(box.name), crypt);
            ASSERT_NE(creature, nullptr) << box.name;
            box.creature = creature;
            box.animation = creature->GetAnimationInst();
            ASSERT_NE(box.animation, nullptr) << box.name;
            box.time = box.animation->GetReelTime();
            box.lastFrame = creature->LastProcessedFrame();
        }
        constexpr int32_t kFrames = 60;
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            // The frame timing numbers the frames; a creature takes one ProcessMsg a frame.
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
            for (Box& box : boxes) {
                const float time = box.animation->GetReelTime();
                box.advanced += time > box.time;
                box.time = time;
                box.processed += box.creature->LastProcessedFrame() != box.lastFrame;
                box.lastFrame = box.creature->LastProcessedFrame();
            }
        }
        // The level keeper steps a creature at its own rate, which depends on where the view is; every frame
        // that steps a box moves its reel on. The reel loops: a step that wraps round reads as one that did not
        // advance.
        for (const Box& box : boxes) {
            EXPECT_GE(box.processed, 4) << box.name;
            EXPECT_GE(box.advanced, box.processed - 2) << box.name;
        }
    });
}

// The crypt's warden runs its script: it wakes, calls up a scripted sentry and walks its beat twice; the
// prints show on screen in that order, and no script complains.
TEST_F(GameTest, TheCryptsWardenWakesCallsUpItsSentryAndWalksItsBeat)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        RegionDBase* crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
        ASSERT_NE(crypt, nullptr) << log.All();
        Creature* warden = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("warden"), crypt);
        ASSERT_NE(warden, nullptr);
        EXPECT_TRUE(warden->HasFlags(Creature::kUpdateRateAlways)) << "its script keeps it at the full rate";
        // The script's texts, each once, in the order they were first shown.
        std::vector<std::string> shown;
        const auto collect = [&shown] {
            for (int32_t i = 0; i < vyk::DebugMessages::MessageCount(); ++i) {
                const std::string text = vyk::DebugMessages::MessageText(i).CText();
                const bool scripted = text.rfind("warden", 0) == 0 || text.rfind("sentry", 0) == 0;
                if (scripted && std::find(shown.begin(), shown.end(), text) == shown.end())
                    shown.push_back(text);
            }
        };
        const std::vector<std::string> expected{"warden: awake", "sentry: up", "warden: walked"};
        collect();
        for (int32_t frame = 0; frame < 300 && shown != expected; ++frame) {
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
            collect();
        }
        EXPECT_EQ(shown, expected) << log.All();
        Creature* sentry =
            vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("Spawned boxcreature"), nullptr);
        ASSERT_NE(sentry, nullptr);
        EXPECT_NE(sentry->Script(), nullptr);
        for (const char* complaint : {"requested but could not be found", "== Null", "Scripted:", "failed"})
            EXPECT_EQ(log.Count(complaint), 0) << complaint << "\n" << log.All();
    });
}

// The crypt's watchman: its creature and its monster script, the frames run one by one.
struct Watchman {
    Creature* creature = nullptr;
    Smonsterscript* script = nullptr;
};

Watchman FindWatchman()
{
    Watchman found;
    found.creature = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("watchman"), nullptr);
    found.script = found.creature ? dynamic_cast<Smonsterscript*>(found.creature->Script()) : nullptr;
    return found;
}

// The watchman wakes at rest, then walks its patrol there and back twice; the second walk starts where
// the first one's route did and takes that route again rather than planning one.
TEST_F(GameTest, TheCryptsWatchmanWakesAtRestAndWalksItsPatrolTwiceTheSecondTimeOnTheKeptRoute)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        const Watchman watchman = FindWatchman();
        ASSERT_NE(watchman.script, nullptr) << log.All();
        // Unseen, it would be stepped only now and then.
        watchman.creature->SetFlags(Creature::kUpdateRateAlways);
        // How many times each of the script's texts has been put up.
        std::map<std::string, int32_t> shown;
        std::map<std::string, int32_t> standing;
        const auto collect = [&] {
            std::map<std::string, int32_t> now;
            for (int32_t i = 0; i < vyk::DebugMessages::MessageCount(); ++i) {
                const std::string text = vyk::DebugMessages::MessageText(i).CText();
                if (text.rfind("watchman", 0) == 0)
                    ++now[text];
            }
            for (const auto& [text, count] : now)
                if (count > standing[text])
                    shown[text] += count - standing[text];
            standing = now;
        };
        uint32_t patrolOffset = 0;
        const int32_t key = vyk::ScriptManager::Instance()->Names().Find("patrol", 6);
        ASSERT_TRUE(key >= 0 && watchman.script->FindDataOffset(uint16_t(key), patrolOffset));
        const auto* patrol = vyk::LoadScriptPointer<WaypointList>(watchman.script->Data() + patrolOffset);
        ASSERT_NE(patrol, nullptr);
        const PlanPath* kept = nullptr;
        int32_t frame = 0;
        for (; frame < 3600 && shown["watchman: patrolled"] < 2; ++frame) {
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
            collect();
            if (shown["watchman: awake"] == 1 && !kept) {
                EXPECT_EQ(watchman.script->AIStateNow(), Smonsterscript::None_aiState);
                kept = watchman.script->KeptRoute(patrol);
            }
        }
        EXPECT_EQ(shown["watchman: awake"], 1) << log.All();
        EXPECT_EQ(shown["watchman: patrolled"], 2) << "after " << frame << " frames\n" << log.All();
        ASSERT_NE(kept, nullptr) << "the first walk's route is kept";
        EXPECT_EQ(watchman.script->KeptRoute(patrol), kept) << "the second walk planned no route of its own";
        EXPECT_LE((watchman.creature->Position() - vyk::Vec3{-96.0f, 600.0f, 0.0f}).Length(), 6.0f);
        // The same block with other points is planned anew, though it starts where the kept route did.
        auto* moved = const_cast<WaypointList*>(patrol);
        moved->points[0].y = 530.0f;
        vyk::ScriptWord word = vyk::ScriptWord(moved);
        vyk::Sequence* walk = watchman.script->WalkWaypoints(watchman.script, {&word}, vyk::String::FromText("walk"));
        ASSERT_NE(walk, nullptr);
        EXPECT_NE(watchman.script->KeptRoute(patrol), nullptr);
        EXPECT_NE(watchman.script->KeptRoute(patrol), kept);
        walk->Stop();
        for (const char* complaint : {"== Null", "not found", "Potential A-Bug", "not registered"})
            EXPECT_EQ(log.Count(complaint), 0) << complaint << "\n" << log.All();
    });
}

// A blow as malrek's attack sends it: the watchman reacts at priority 300 and sets off home at priority 0;
// then the blow's contact, reported as the reaction ends, is judged, and a guard touched by malrek hunts
// it at 9.
TEST_F(GameTest, ABlowOnTheCryptsWatchmanGetsItHitThenItsContactSendsItAfterMalrek)
{
    KeepTheCryptQuiet(false);
    WithTheCryptsPlayer(1.0f / 30.0f, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot*) {
        const Watchman watchman = FindWatchman();
        ASSERT_NE(watchman.script, nullptr);
        watchman.creature->SetFlags(Creature::kUpdateRateAlways);
        AttackStartingMsg announced;
        announced.attackId = NextAttackId();
        announced.attacker = player;
        announced.attackClass = 1;
        announced.param = 1;
        announced.strength = 1;
        watchman.creature->HandleMsg(announced);
        GetHitMsg hit;
        hit.damage = 10.0f;
        hit.attacker = player;
        hit.source = -3;
        EXPECT_TRUE(watchman.creature->HandleMsg(hit));
        EXPECT_EQ(watchman.script->AIStateNow(), Smonsterscript::GetHit_aiState);
        EXPECT_EQ(watchman.script->AIPriority(), 300.0f);
        EXPECT_EQ(hit.result, 2) << "the reaction took the hit";
        std::vector<int32_t> states{watchman.script->AIStateNow()};
        for (int32_t frame = 0; frame < 1800 && states.back() != Smonsterscript::Hunt_aiState; ++frame) {
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
            if (watchman.script->AIStateNow() != states.back())
                states.push_back(watchman.script->AIStateNow());
        }
        EXPECT_EQ(states, (std::vector<int32_t>{12, 19, 7}));
        EXPECT_EQ(watchman.script->AITarget(), player);
        EXPECT_EQ(watchman.script->AIPriority(), 9.0f);
    });
}

// A blow from malrek stops the crypt's lord's script for the hit's reaction, whose contact the script hears;
// the script goes on when the reaction ends and, told "fight", hunts malrek; at health 0 the lord dies the
// light death and its script tells of it.
TEST_F(GameTest, TheCryptsLordReactsToABlowThenHuntsMalrekWhenToldAndDiesAtNoHealth)
{
    scriptless = {"cryptguard"};
    WithTheCryptsPlayer(1.0f / 30.0f, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot*) {
        Creature* lord = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("lord"), nullptr);
        ASSERT_NE(lord, nullptr);
        auto* boss = dynamic_cast<Sbossscript*>(lord->Script());
        ASSERT_NE(boss, nullptr);
        const auto frames = [&](int32_t count) {
            for (int32_t frame = 0; frame < count; ++frame) {
                ++FrameNumber;
                layer->Update(1.0f / 30.0f);
            }
        };
        const auto shown = [](const char* text) {
            int32_t count = 0;
            for (int32_t i = 0; i < vyk::DebugMessages::MessageCount(); ++i)
                count += std::string(vyk::DebugMessages::MessageText(i).CText()) == text ? 1 : 0;
            return count;
        };
        const auto hunt = [&]() -> HuntBehavior* {
            for (auto* node = boss->Behaviors().Head(); node; node = node->next)
                if (auto* hunting = dynamic_cast<HuntBehavior*>(node->value))
                    return hunting;
            return nullptr;
        };
        // A blow stops the script for the hit's reaction.
        AttackStartingMsg announced;
        announced.attackId = NextAttackId();
        announced.attacker = player;
        announced.attackClass = 1;
        announced.param = 1;
        announced.strength = 1;
        lord->HandleMsg(announced);
        GetHitMsg hit;
        hit.damage = 10.0f;
        hit.attacker = player;
        hit.source = -3;
        EXPECT_TRUE(lord->HandleMsg(hit));
        EXPECT_EQ(hit.result, 2);
        ASSERT_NE(boss->AIBehavior(), nullptr);
        EXPECT_EQ(boss->AIBehavior()->Name(), vyk::String::FromText("gethit"));
        EXPECT_EQ(boss->ReactionKind(), Sbossscript::kHitReaction);
        for (int32_t frame = 0; frame < 300 && boss->ReactionKind() != Sbossscript::kReactionDone; ++frame)
            frames(1);
        EXPECT_EQ(boss->ReactionKind(), Sbossscript::kReactionDone);
        EXPECT_EQ(boss->AIBehavior(), nullptr);
        EXPECT_GE(shown("lord: struck"), 1) << "the blow's contact";

        // The script goes on: told to fight, it hunts malrek.
        StringMsg fight;
        fight.text = vyk::String::FromText("fight");
        fight.sender = player;
        EXPECT_TRUE(lord->HandleMsg(fight));
        frames(2);
        ASSERT_NE(hunt(), nullptr);
        EXPECT_EQ(hunt()->Target(), player);

        boss->SetHealth(0.0f);
        frames(2);
        EXPECT_EQ(shown("lord: dying"), 1);
        ASSERT_NE(boss->AIBehavior(), nullptr);
        EXPECT_EQ(boss->AIBehavior()->Name(), vyk::String::FromText("death_lite"));
    });
}

// Told "talk monk", the watchman holds the crypt's conversation with the monk: the monk joins it, the two
// speak in turn and both are released; the watchman tells that it has ended, and the monk, told "walk",
// sets off at once.
TEST_F(GameTest, TheCryptsWatchmanTalksWithTheMonkWhoThenWalksWhenTold)
{
    WithTheCryptsPlayer(1.0f / 30.0f, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot*) {
        const Watchman watchman = FindWatchman();
        ASSERT_NE(watchman.script, nullptr);
        Creature* monk = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("monk"), nullptr);
        ASSERT_NE(monk, nullptr);
        auto* actor = dynamic_cast<Sdumbactorscript*>(monk->Script());
        ASSERT_NE(actor, nullptr);
        watchman.creature->SetFlags(Creature::kUpdateRateAlways);
        monk->SetFlags(Creature::kUpdateRateAlways);
        const auto shown = [](const char* text) {
            int32_t count = 0;
            for (int32_t i = 0; i < vyk::DebugMessages::MessageCount(); ++i)
                count += std::string(vyk::DebugMessages::MessageText(i).CText()) == text ? 1 : 0;
            return count;
        };
        // Sound time is the wall clock's and the frames run faster: each spoken line is ended once it plays.
        const auto endSpokenLines = [] {
            std::vector<vyk::StrStreamInst*> playing;
            for (vyk::StrStreamInst* stream : vyk::StrStreamType::Instance()->Playing())
                if (stream->IsPlaying() && stream->GetSound() &&
                    std::strcmp(stream->GetSound()->Name().CText(), "vo/welcome") == 0)
                    playing.push_back(stream);
            for (vyk::StrStreamInst* stream : playing)
                stream->Stop();
        };
        StringMsg talk;
        talk.text = vyk::String::FromText("talk monk");
        talk.sender = player;
        EXPECT_TRUE(watchman.creature->HandleMsg(talk));
        // The frame each first spoke and the monk's conversation behaviour.
        int32_t watchmanSpoke = -1;
        int32_t monkSpoke = -1;
        bool joined = false;
        bool talked = false;
        int32_t frame = 0;
        for (; frame < 1800 && (!talked || actor->AIBehavior()); ++frame) {
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
            if (watchmanSpoke < 0 && watchman.script->Speaking())
                watchmanSpoke = frame;
            if (monkSpoke < 0 && actor->Speaking())
                monkSpoke = frame;
            vyk::Behavior* talking = actor->AIBehavior();
            joined = joined || (talking && talking->Name() == vyk::String::FromText("inconversation_lite"));
            endSpokenLines();
            talked = talked || shown("watchman: talked") > 0;
        }
        EXPECT_TRUE(joined);
        EXPECT_GE(watchmanSpoke, 0);
        EXPECT_GT(monkSpoke, watchmanSpoke) << "the monk answers after the watchman";
        EXPECT_TRUE(talked) << "after " << frame << " frames";
        EXPECT_EQ(actor->AIBehavior(), nullptr) << "the monk is released";
        EXPECT_EQ(actor->ConversationController(), nullptr);
        EXPECT_NE(watchman.script->AIStateNow(), Smonsterscript::Conversation_aiState) << "so is the watchman";

        StringMsg walk;
        walk.text = vyk::String::FromText("walk");
        walk.sender = player;
        EXPECT_TRUE(monk->HandleMsg(walk));
        const vyk::Vec3 start = monk->Position();
        for (frame = 0; frame < 900 && shown("monk: walked") == 0; ++frame) {
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
        }
        EXPECT_EQ(shown("monk: walked"), 1) << "after " << frame << " frames";
        EXPECT_GT((monk->Position() - start).Length(), 20.0f);
    });
}

// A script's attack command: the watchman hunts malrek at command priority 9 and its blows land.
TEST_F(GameTest, TheCryptsWatchmanCommandedToAttackHuntsMalrekWhoseHealthFalls)
{
    WithTheCryptsPlayer(1.0f / 30.0f, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        const Watchman watchman = FindWatchman();
        ASSERT_NE(watchman.script, nullptr);
        watchman.creature->SetFlags(Creature::kUpdateRateAlways);
        // Its patrol ends with its script's thread; then, within the fight's range of malrek and facing it,
        // it is given the command as a script of its own would give it.
        watchman.script->StopObject();
        vyk::CreatureTick::Instance()->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), watchman.creature);
        WaypointList* place = WaypointList::Make(2);
        place->points[0] = vyk::Vec3{0.0f, 160.0f, 0.0f};
        place->points[1] = player->Position();
        vyk::ScriptWord word = vyk::ScriptWord(place);
        EXPECT_EQ(watchman.script->Teleport(watchman.script, {&word}), nullptr);
        ::operator delete(place);
        EXPECT_EQ(watchman.creature->Position().y, 160.0f);
        const float before = root->State().GetHealth()->Health();
        vyk::Sequence* attack = watchman.script->AttackTarget(watchman.script, vyk::String::FromText("malrek"));
        auto* hunt = dynamic_cast<vyk::Behavior*>(attack);
        ASSERT_NE(hunt, nullptr);
        EXPECT_EQ(hunt->Name(), vyk::String::FromText("hunt"));
        EXPECT_EQ(watchman.script->CommandPriority(), 9.0f);
        for (int32_t frame = 0; frame < 1800 && root->State().GetHealth()->Health() >= before; ++frame) {
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
        }
        EXPECT_LT(root->State().GetHealth()->Health(), before);
        attack->Stop();
    });
}

// The watchman's events told as they come, in place of its demo script: whom it sees (the name, then the
// creature's state), each event it judges and the player's distance; told "guard", it takes the player for a
// foe.
const char* const kWatchmanProbe = R"(
script Watchman : MonsterScript
{
    data activation_info unchanged;

    event oncreatureinsight(string name, int type, int creatureState, float distance)
    {
        Print("watchman: sees");
        Print(name);
        PrintFloat(creatureState);
    }
    function activation_info onevaluateevent(Creature source, int kind, int type, int creatureState, Creature other)
    {
        Print("watchman: judging");
        return unchanged;
    }
    event onplayerdistance(float distance)
    {
        Print("watchman: player at");
        PrintFloat(distance);
    }
    event onstringmessage(string text, string sender)
    {
        if (text == "guard")
        {
            TreatPlayerAsHostile(true);
        }
    }
}
)";

// Malrek put 200 in front of the watchman: its script hears that it sees him and is asked to judge him
// within half a second, and hears his distance four times a second. Told "guard" first, it takes him for a
// foe and hunts him at 7.5; else it stays at rest. Its voice names its sounds from its code "FSW" and
// number 1.
class WatchmanMeetingTest : public GameTest {
protected:
    void Meet(bool guarding)
    {
        KeepTheCryptQuiet(false);
        UseBundledData("testcrypt");
        ReplaceScript("creatures/watchman.vys", kWatchmanProbe);
        WithThePlayer(1.0f / 30.0f, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot*) {
            const Watchman watchman = FindWatchman();
            ASSERT_NE(watchman.script, nullptr);
            watchman.creature->SetFlags(Creature::kUpdateRateAlways);
            if (guarding) {
                StringMsg guard;
                guard.text = vyk::String::FromText("guard");
                guard.sender = player;
                EXPECT_TRUE(watchman.creature->HandleMsg(guard));
            }
            // Turned towards the nave, the watchman has malrek put 200 in front of it as a teleport puts him
            // (malrek takes a TeleportMsg only in a cinematic).
            const float heading = -1.5707964f;
            watchman.creature->SetRotation(vyk::Vec3{0.0f, 0.0f, heading});
            const vyk::Vec3 front = watchman.creature->Position() +
                                    vyk::Vec3{200.0f * std::cos(heading), 200.0f * std::sin(heading), 0.0f};
            player->SetPosRot(front, vyk::Vec3{0.0f, 0.0f, heading + 3.1415927f});
            // The texts of the last three seconds: all that the meeting posts.
            const auto lines = [&] {
                std::vector<std::string> texts;
                for (int32_t i = 0; i < vyk::DebugMessages::MessageCount(); ++i)
                    texts.push_back(vyk::DebugMessages::MessageText(i).CText());
                return texts;
            };
            const auto count = [&](const std::string& text) {
                const std::vector<std::string> texts = lines();
                return std::count(texts.begin(), texts.end(), text);
            };
            for (int32_t frame = 0; frame < 15; ++frame) {
                ++FrameNumber;
                layer->Update(1.0f / 30.0f);
            }
            std::vector<std::string> seen = lines();
            // The lord across the nave is seen too; malrek's sighting is the one followed by his name.
            const std::vector<std::string> sighting{"watchman: sees", "malrek"};
            const auto sees = std::search(seen.begin(), seen.end(), sighting.begin(), sighting.end());
            ASSERT_NE(sees, seen.end()) << guarding;
            ASSERT_LT(sees + 2, seen.end());
            EXPECT_EQ(*(sees + 2), "0.000000") << "malrek's state";
            EXPECT_GE(count("watchman: judging"), 1);
            if (guarding) {
                EXPECT_EQ(watchman.script->AIStateNow(), Smonsterscript::Hunt_aiState);
                EXPECT_EQ(watchman.script->AITarget(), player);
                EXPECT_EQ(watchman.script->AIPriority(), 7.5f);
            } else {
                EXPECT_EQ(watchman.script->AIStateNow(), Smonsterscript::None_aiState);
            }
            const int64_t distances = count("watchman: player at");
            for (int32_t frame = 0; frame < 30; ++frame) {
                ++FrameNumber;
                layer->Update(1.0f / 30.0f);
            }
            EXPECT_GE(count("watchman: player at") - distances, 3) << "a second tells it every quarter second";
            EXPECT_LE(count("watchman: player at") - distances, 4);
            vyk::GetSoundNameMsg sound(vyk::String::FromText("sees"));
            EXPECT_TRUE(watchman.creature->HandleMsg(sound));
            EXPECT_EQ(std::string(sound.answer.CText()), "vo/SCRSND/FSW01_sees");
            EXPECT_EQ(watchman.script->PreloadedVoices(), 2) << "its two sounds are kept loaded";
        });
    }
};

TEST_F(WatchmanMeetingTest, ToldToGuardTheCryptsWatchmanHuntsMalrekPutInFrontOfIt)
{
    Meet(true);
}

TEST_F(WatchmanMeetingTest, UntoldTheCryptsWatchmanSeesMalrekPutInFrontOfItAndRests)
{
    Meet(false);
}

// The texts the scripts have put up, oldest first.
std::vector<std::string> ShownTexts()
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < vyk::DebugMessages::MessageCount(); ++i)
        texts.push_back(vyk::DebugMessages::MessageText(i).CText());
    return texts;
}

// The welcome lines streaming now.
std::vector<vyk::StrStreamInst*> WelcomeStreams()
{
    std::vector<vyk::StrStreamInst*> streams;
    for (vyk::StrStreamInst* stream : vyk::StrStreamType::Instance()->Playing()) {
        const vyk::Sound* sound = stream->GetSound();
        if (sound && std::strcmp(sound->Name().CText(), "vo/welcome") == 0 && stream->IsPlaying())
            streams.push_back(stream);
    }
    return streams;
}

// Ends the welcome lines started since the ones given, as each ends once played: sound time is the wall
// clock's, and the frames here run faster. Whether there was one.
bool EndSpokenWelcome(const std::vector<vyk::StrStreamInst*>& before)
{
    bool ended = false;
    for (vyk::StrStreamInst* stream : WelcomeStreams()) {
        if (std::find(before.begin(), before.end(), stream) != before.end())
            continue;
        stream->Stop();
        ended = true;
    }
    return ended;
}

// Malrek put on the nave's first checkpoint is captured there (his body's detector meets its signal sphere):
// the checkpoint says so and starts the crypt's intro, which takes
// his controls while he speaks his welcome, ends, closes with its fade and gives them back; he is ready
// again and the scene rests.
TEST_F(GameTest, MalrekOnTheNavesCheckpointIsCapturedAndSitsThroughTheIntroWithoutHisControls)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        Creature* checkpoint = tick->FindCreatureByName(vyk::String::FromText("crypt_cp1"), nullptr);
        Creature* intro = tick->FindCreatureByName(vyk::String::FromText("crypt_intro"), nullptr);
        ASSERT_TRUE(checkpoint && intro);
        auto* scene = dynamic_cast<Scinematicscript*>(intro->Script());
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(Input::Instance()->IsEnabled());
        const std::vector<vyk::StrStreamInst*> opening = WelcomeStreams();
        player->SetPosition(checkpoint->Position());

        std::vector<std::string> events;
        const auto note = [&](const std::string& event) {
            if (std::find(events.begin(), events.end(), event) == events.end())
                events.push_back(event);
        };
        int32_t frame = 0;
        for (; frame < 900 && (frame < 10 || scene->IsRunning()); ++frame) {
            ++FrameNumber;
            layer->Update(dt);
            for (const std::string& text : ShownTexts())
                if (text == "checkpoint: crypt_cp1" || text.rfind("intro: ", 0) == 0)
                    note(text);
            if (scene->IsRunning() && !Input::Instance()->IsEnabled())
                note("controls taken");
            if (EndSpokenWelcome(opening))
                note("welcome");
        }
        EXPECT_EQ(events, (std::vector<std::string>{"checkpoint: crypt_cp1", "controls taken", "welcome",
                                                    "intro: ended", "intro: closing"}))
            << frame;
        EXPECT_EQ(scene->FadeDuration(), 0.5f);
        EXPECT_FALSE(scene->IsRunning());
        EXPECT_EQ(scene->CurrentState(), scriptbind::StateIndex(*scene, "donothingstate"));
        EXPECT_TRUE(Input::Instance()->IsEnabled());
        EXPECT_FALSE(Input::Instance()->IsSkipEnabled());
        auto* reached = dynamic_cast<CheckpointBehavior*>(checkpoint->TopBehavior());
        ASSERT_NE(reached, nullptr);
        EXPECT_TRUE(reached->IsTriggered());
        for (int32_t more = 0; more < 30; ++more) {
            ++FrameNumber;
            layer->Update(dt);
        }
        ASSERT_NE(root->SubBehavior(), nullptr);
        EXPECT_EQ(root->SubBehavior()->Kind(), malrek::GetBehaviorCreator("b_ready"));
        EXPECT_EQ(std::count(events.begin(), events.end(), "checkpoint: crypt_cp1"), 1);
    });
}

// Told "talk", the watchman joins the crypt's conversation (AI state 21) and speaks its welcome; once said,
// it is released, hears that the conversation ended and rests again (AI state 0).
TEST_F(GameTest, TheWatchmanToldToTalkJoinsTheCryptsConversationSpeaksAndIsReleased)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot*) {
        const Watchman watchman = FindWatchman();
        ASSERT_NE(watchman.script, nullptr);
        watchman.creature->SetFlags(Creature::kUpdateRateAlways);
        Creature* talkObject = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("crypt_talk"),
                                                                                  nullptr);
        ASSERT_NE(talkObject, nullptr);
        auto* talk = dynamic_cast<Sconversationscript*>(talkObject->Script());
        ASSERT_NE(talk, nullptr);
        const std::vector<vyk::StrStreamInst*> opening = WelcomeStreams();
        StringMsg told;
        told.text = vyk::String::FromText("talk");
        told.sender = player;
        EXPECT_TRUE(watchman.creature->HandleMsg(told));

        bool joined = false;
        bool spoke = false;
        int32_t frame = 0;
        std::vector<std::string> texts;
        for (; frame < 900; ++frame) {
            ++FrameNumber;
            layer->Update(dt);
            joined = joined || watchman.script->AIStateNow() == Smonsterscript::Conversation_aiState;
            spoke = EndSpokenWelcome(opening) || spoke;
            texts = ShownTexts();
            if (std::find(texts.begin(), texts.end(), "watchman: talked") != texts.end())
                break;
        }
        EXPECT_TRUE(joined);
        EXPECT_TRUE(spoke);
        EXPECT_EQ(talk->First(), watchman.creature);
        ASSERT_NE(std::find(texts.begin(), texts.end(), "watchman: talked"), texts.end()) << frame;
        EXPECT_EQ(watchman.script->AIStateNow(), Smonsterscript::None_aiState);
        // The conversation ends the frame after its line; the watchman, gone already, hears no second end.
        for (int32_t more = 0; more < 3; ++more) {
            ++FrameNumber;
            layer->Update(dt);
        }
        EXPECT_EQ(talk->CurrentState(), scriptbind::StateIndex(*talk, "donothingstate"));
        texts = ShownTexts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "watchman: talked"), 1);
        EXPECT_EQ(watchman.script->AIStateNow(), Smonsterscript::None_aiState);
    });
}

// Once it has walked its beat, the warden sounds its chime and waits for it to end, then brings the sound
// effects up to 0.8 over a second; no script complains.
TEST_F(GameTest, TheWardensChimePlaysToItsEndThenTheEffectsRampUp)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        const auto chiming = [] {
            for (vyk::SoundInst* instance = vyk::SoundInst::First(); instance; instance = instance->Next()) {
                const vyk::Sound* sound = instance->GetSound();
                if (sound && std::strcmp(sound->Name().CText(), "menu/confirm") == 0 && instance->IsPlaying())
                    return true;
            }
            return false;
        };
        const auto shown = [](const char* text) {
            for (int32_t i = 0; i < vyk::DebugMessages::MessageCount(); ++i)
                if (std::strcmp(vyk::DebugMessages::MessageText(i).CText(), text) == 0)
                    return true;
            return false;
        };
        const auto frame = [layer] {
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
        };
        int32_t frames = 0;
        while (!chiming() && frames++ < 600)
            frame();
        ASSERT_TRUE(chiming()) << log.All();
        EXPECT_FALSE(shown("warden: chimed")) << "the warden waits for its chime";
        // The chime's samples play in real time: frames run until it has ended, at most ten seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (chiming() && std::chrono::steady_clock::now() < until) {
            frame();
            EXPECT_TRUE(!chiming() || !shown("warden: chimed")) << "printed while the chime still plays";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(chiming());
        // The print comes in the frame the wait ends, or the next.
        for (int32_t i = 0; i < 2 && !shown("warden: chimed"); ++i)
            frame();
        EXPECT_TRUE(shown("warden: chimed")) << log.All();
        for (int32_t i = 0; i < 32; ++i)
            frame();
        const vyk::SoundGroup* effects = vyk::SoundManager::Instance()->GetGroup(vyk::Symbol::FromText("sfx"));
        EXPECT_NEAR(effects->Volume(), 0.8f, 1e-4f);
        for (const char* complaint : {"requested but could not be found", "== Null", "Scripted:", "failed"})
            EXPECT_EQ(log.Count(complaint), 0) << complaint << "\n" << log.All();
    });
}

// After its walk the warden, a ZR2 creature script, waits a second on its timer, and its controller moves it
// three units along x at three units a second; no script complains.
TEST_F(GameTest, TheWardenWaitsASecondAfterItsWalkThenStepsThreeUnitsAlongX)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        RegionDBase* crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
        ASSERT_NE(crypt, nullptr) << log.All();
        Creature* warden = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("warden"), crypt);
        ASSERT_NE(warden, nullptr);
        EXPECT_NE(dynamic_cast<Szr2creaturescript*>(warden->Script()), nullptr);
        // The frame each text was first shown in.
        std::map<std::string, int32_t> firstShown;
        int32_t frame = 0;
        const auto collect = [&] {
            for (int32_t i = 0; i < vyk::DebugMessages::MessageCount(); ++i)
                firstShown.emplace(vyk::DebugMessages::MessageText(i).CText(), frame);
        };
        float walkedX = 0.0f;
        for (; frame < 600 && !firstShown.count("warden: moved"); ++frame) {
            ++FrameNumber;
            layer->Update(1.0f / 30.0f);
            const bool walked = firstShown.count("warden: walked") != 0;
            collect();
            if (!walked && firstShown.count("warden: walked"))
                walkedX = warden->Position().x;
        }
        ASSERT_TRUE(firstShown.count("warden: walked")) << log.All();
        ASSERT_TRUE(firstShown.count("warden: moved")) << log.All();
        EXPECT_GE(firstShown["warden: moved"] - firstShown["warden: walked"], 30) << "a second and more later";
        EXPECT_NEAR(warden->Position().x, walkedX + 3.0f, 0.01f);
        for (const char* complaint : {"requested but could not be found", "== Null", "Scripted:", "failed", "NULL"})
            EXPECT_EQ(log.Count(complaint), 0) << complaint << "\n" << log.All();
    });
}

// A ZR2 script's level change over the game: the player reaches the level's "auto_end", which the saved
// game captures, and the hook switches the regions at the region manager's next update.
TEST_F(GameTest, AScriptsLoadLevelCapturesTheAutoEndAndAsksTheHookToChangeLevel)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        layer->Update(1.0f / 30.0f);
        Creature* warden = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("warden"), nullptr);
        ASSERT_NE(warden, nullptr) << log.All();
        auto* script = dynamic_cast<Szr2creaturescript*>(warden->Script());
        ASSERT_NE(script, nullptr);
        vyk::RegionManager* regions = vyk::RegionManager::Instance();
        ASSERT_FALSE(regions->FlushRequested());
        vyk::Sequence* wait = script->LoadLevel(script, vyk::String::FromText("testcrypt"));
        ASSERT_NE(wait, nullptr);
        wait->Stop();
        const SavedGameManager* saves = SavedGameManager::Instance();
        ASSERT_TRUE(saves->HasGame());
        EXPECT_EQ(saves->CurrentGame()->checkpoint.region, "testcrypt");
        EXPECT_EQ(saves->CurrentGame()->checkpoint.checkpoint, "auto_end");
        EXPECT_TRUE(regions->FlushRequested());
    });
}

// A game creature script reaches the crypt's player: its hit points, its lore level, raised only upwards,
// its feeding and health-drain flags, and a dark gift it enables.
TEST_F(GameTest, AGameCreatureScriptRaisesThePlayersLoreOnlyUpwardsAndSetsItsFlagsAndGifts)
{
    WithTheCryptsPlayer(0.016f, [&](vyk::ProcessLayer*, Creature*, PlayerRoot* root) {
        Creature* warden = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("warden"), nullptr);
        ASSERT_NE(warden, nullptr);
        auto* script = dynamic_cast<Szr2creaturescript*>(warden->Script());
        ASSERT_NE(script, nullptr);
        MalrekLore* lore = root->State().GetLore();
        ASSERT_NE(lore, nullptr);
        EXPECT_EQ(script->GetPlayerHitPoints(), root->State().GetHealth()->Health());
        lore->SetLevel(2, 5.0f);
        const float kept = lore->Lore();
        script->RaiseLoreLevel(1);
        EXPECT_EQ(lore->Level(), 2);
        EXPECT_EQ(lore->Lore(), kept);
        script->RaiseLoreLevel(3);
        EXPECT_EQ(lore->Level(), 3);
        EXPECT_EQ(lore->Lore(), 0.0f);
        EXPECT_EQ(script->GetLoreLevel(), lore->LevelAfterQueuedLore());

        script->SetFeedingEnabled(false);
        script->SetHealthDrainEnabled(false);
        EXPECT_FALSE(root->feedingAllowed);
        EXPECT_FALSE(root->healthDrain);
        script->SetFeedingEnabled(true);
        EXPECT_TRUE(root->feedingAllowed);

        DarkGift* rupture = root->State().GetGift(1);
        ASSERT_NE(rupture, nullptr);
        rupture->SetAvailable(false);
        script->GiveDarkGift(1);
        EXPECT_TRUE(rupture->IsAvailable());
    });
}

// A dropper emitter drops an object of the shipped class "dropper" at the target, its record in order with
// the spread in radians.
TEST_F(GameTest, ADropperEmitterDropsItsClassAtTheTargetWithTheSpreadInRadians)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer*, LogCapture& log) {
        vyk::RefCountPtr<vyk::ScriptObject> object(
            vyk::ScriptManager::Instance()->CreateObject(vyk::String::FromText("native/basedropperemitterscript")));
        auto* emitter = dynamic_cast<Sbasedropperemitterscript*>(object.Get());
        ASSERT_NE(emitter, nullptr) << log.All();
        EXPECT_NE(emitter->DropperFactory(), nullptr) << "the class stays loaded";
        vyk::Vec3 target{30.0f, 40.0f, 5.0f};
        vyk::ScriptWord word = vyk::ScriptWord(&target);
        emitter->Drop(vyk::String(), 1, {&word}, 2, vyk::String(), 90.0f);
        emitter->Drop(vyk::String::FromText("dropper"), 1, {nullptr}, 2, vyk::String(), 90.0f);
        EXPECT_EQ(vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("birthed dropper")), nullptr);
        // The drop's turn is scripted, leaving the game's rolls to the tests after this one as they were.
        GameRand::Script({GameRand::kMax});
        emitter->Drop(vyk::String::FromText("dropper"), 1, {&word}, 2, vyk::String::FromText("bone,rat"), 90.0f);
        Creature* dropped =
            vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("birthed dropper"));
        ASSERT_NE(dropped, nullptr) << log.All();
        auto* dropper = dynamic_cast<DropperBehavior*>(dropped->TopBehavior());
        ASSERT_NE(dropper, nullptr);
        EXPECT_EQ(dropper->Record().spread, 1.5707964f);
        EXPECT_EQ(dropper->Record().first, 1);
        EXPECT_EQ(dropper->Record().second, 2);
        EXPECT_EQ(dropper->Names().Count(), 2);
        EXPECT_EQ(dropped->Position().x, 30.0f);
        EXPECT_EQ(dropped->Position().y, 40.0f);
        EXPECT_FLOAT_EQ(dropped->Rotation().z, 1.5707964f) << "the highest roll turns by the whole spread";
    });
}

// The player's start reaches its level's "auto_start" checkpoint, which the saved-game manager captures.
TEST_F(GameTest, TheTestCryptsAutoStartCheckpointIsCapturedForTheSavedGame)
{
    WithTheCryptsPlayer(0.016f, [&](vyk::ProcessLayer*, Creature* player, PlayerRoot* root) {
        SavedGameManager* saves = SavedGameManager::Instance();
        ASSERT_NE(saves, nullptr);
        ASSERT_TRUE(saves->HasGame());
        EXPECT_EQ(saves->CurrentGame()->checkpoint.region, "testcrypt");
        EXPECT_EQ(saves->CurrentGame()->checkpoint.checkpoint, "auto_start");
        EXPECT_EQ(saves->CurrentGame()->darkGift, root->State().GetSelected());
        EXPECT_TRUE(root->State().checkpointReached);
        // The start checkpoint keeps where the player stood.
        vyk::Vec3 at;
        root->State().checkpointTransform.GetTranslation(&at);
        EXPECT_EQ(at.x, player->StartPosition().x);
        EXPECT_EQ(at.y, player->StartPosition().y);
    });
}


// The menu's keys on the player's keyboard, by their scan codes.
constexpr int32_t kEnterKey = 0x1C;
constexpr int32_t kUpKey = 0xC8;
constexpr int32_t kDownKey = 0xD0;
// The frames of 16 ms the start-game menu spends looking for saved games before it lists them.
constexpr int32_t kStartMenuReadingFrames = 32;

// The game as it opens, with no level named for it: the menu shows over an empty world; Enter on "start
// game", on the start-game menu's new game and on the first choice of blocking, pressed through the
// platform's input as a player presses them, start a new game with automatic blocking: the crypt of the option "Level" loads, its player stands
// ready, and the game UI shows the HUD.
TEST_F(GameTest, TheGameOpensOnTheMenuWhoseKeysStartANewGameInTheCrypt)
{
    UseBundledData();
    Args::SetString("Level", vyk::String::FromText("testcrypt"));
    pcSettings->BlockingMode = 1;
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        auto* hook = dynamic_cast<GameSpecific*>(GameSpecificBase::Instance());
        ASSERT_NE(hook, nullptr);
        const auto frames = [&](int32_t count) { RunFrames(layer, count); };
        PassTheCardCheck(layer);
        frames(1);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu);
        EXPECT_NE(hook->FrontEndMenu(), nullptr);
        EXPECT_EQ(hook->CurrentRegion(), nullptr);
        EXPECT_EQ(vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt")), nullptr);
        GameUI* ui = GetGameUI();
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(ui->Mode(), GameUI::kModeNone);
        ASSERT_NE(GameSpecific::CheatCodeListener(), nullptr);
        EXPECT_TRUE(hook->Contains(GameSpecific::CheatCodeListener())) << "the menu watches for the cheat";

        const auto press = [&](int32_t key) { PressKey(layer, key); };
        press(kEnterKey);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu) << "the start-game menu";
        // It looks for saved games for half a second, then offers a new game first.
        frames(kStartMenuReadingFrames);
        press(kEnterKey);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu) << "the choice of blocking";
        press(kEnterKey);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_InGame);
        RegionDBase* crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
        ASSERT_NE(crypt, nullptr);
        EXPECT_EQ(hook->CurrentRegion(), crypt);
        EXPECT_EQ(hook->FrontEndMenu(), nullptr);
        EXPECT_EQ(ui->Mode(), GameUI::kModeHUD);
        EXPECT_EQ(pcSettings->BlockingMode, 0) << "automatic";
        EXPECT_FALSE(hook->Contains(GameSpecific::CheatCodeListener())) << "play never sets the cheat";
        Creature* player = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("malrek"), nullptr);
        ASSERT_NE(player, nullptr);
        auto* root = dynamic_cast<PlayerRoot*>(player->TopBehavior());
        ASSERT_NE(root, nullptr);
        frames(2);
        ASSERT_NE(root->SubBehavior(), nullptr);
        EXPECT_EQ(root->SubBehavior()->Kind(), malrek::GetBehaviorCreator("b_ready"));
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    });
}

// The start looks at the save unit for half a second; without movies the logos then lead to the menu
// within two frames; a new game chosen by its keys loads the
// crypt through its level entry and plays it; back on the menu every region is gone, and a second new game
// brings the crypt back with each of its creatures once.
TEST_F(GameTest, ANewGameLoadsTheCryptByItsLevelEntryAndTheReturnToTheMenuDumpsItForTheNextGame)
{
    UseBundledData();
    Args::SetString("Level", vyk::String::FromText("testcrypt"));
    Args::SetInt("PlayMovie", 0);
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        auto* hook = dynamic_cast<GameSpecific*>(GameSpecificBase::Instance());
        ASSERT_NE(hook, nullptr);
        vyk::RegionManager* regions = vyk::RegionManager::Instance();
        const auto frames = [&](int32_t count) { RunFrames(layer, count); };
        const auto press = [&](int32_t key) { PressKey(layer, key); };
        const auto crypt = [&] { return regions->Find(vyk::String::FromText("testcrypt")); };
        // The crypt's creatures by name, once each however often they are live.
        const auto cryptCreatures = [&] {
            Names names;
            vyk::CreatureTick::Instance()->LiveCreatures().ForEach([&](Creature* creature) {
                if (creature->HomeRegion() && creature->HomeRegion() == crypt())
                    names.push_back(creature->Name().CText());
            });
            std::sort(names.begin(), names.end());
            return names;
        };
        const Names everyCreature = {"box_a",        "box_b",       "box_c",        "box_guard",    "crate",
                                     "crossbow",     "crypt_cp1",   "crypt_eye",    "crypt_guard",  "crypt_intro",
                                     "crypt_keeper", "crypt_plate", "crypt_shadow", "crypt_talk",   "guard",
                                     "keeper",       "lever",       "lord",         "malrek",       "monk",
                                     "nave_sword",   "plan_crypt",  "plan_nave",    "plan_stair",   "plan_yard",
                                     "vial",         "warden",      "watchman",     "yard_gate"};

        // The save unit is looked at for half a second first.
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_CheckCard);
        const int32_t checking = PassTheCardCheck(layer);
        EXPECT_GE(checking, 30);
        EXPECT_LE(checking, 33);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_LogoMovies);
        frames(2);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu);
        ASSERT_NE(hook->FrontEndMenu(), nullptr);
        const std::optional<GameKeeperLevel> level = GameKeeper::FindLevelTune(vyk::String::FromText("testcrypt"));
        ASSERT_TRUE(level) << log.All();

        for (int32_t game = 0; game < 2; ++game) {
            press(kEnterKey);
            frames(kStartMenuReadingFrames);
            press(kEnterKey);
            press(kEnterKey);
            EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_InGame) << game;
            ASSERT_NE(crypt(), nullptr) << game << log.All();
            EXPECT_EQ(hook->CurrentRegion(), crypt());
            ASSERT_NE(GetGameUI(), nullptr);
            EXPECT_EQ(GetGameUI()->Mode(), GameUI::kModeHUD);
            // The entry's regions, and the player's classes with its model.
            Names loaded;
            vyk::Array<RegionDBase*> common;
            regions->LoadedCommonRegions(common);
            for (const RegionDBase* region : common)
                loaded.push_back(region->Name().CText());
            EXPECT_EQ(loaded, Names{level->Region(0).CText()}) << game;
            for (const char* actor : {"malrekactor", "malrekactor_boss", "malrekcactor"})
                EXPECT_TRUE(HasCreatureFactory(vyk::String::FromText(actor))) << actor;
            frames(2);
            EXPECT_EQ(cryptCreatures(), everyCreature) << game;
            // The queries that single out the player (the guard's grabs and hints, the level switch) find malrek.
            const Creature* player = vyk::FindPlayerCreature();
            ASSERT_NE(player, nullptr) << game;
            EXPECT_STREQ(player->Name().CText(), "malrek");

            hook->ReturnToMainMenu();
            common.Clear();
            regions->LoadedCommonRegions(common);
            EXPECT_TRUE(common.IsEmpty()) << game;
            EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu);
            EXPECT_NE(hook->FrontEndMenu(), nullptr);
            frames(2);
        }
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    });
}

// With "PlayMovie" and a short movie as the first logo, the game plays it once, to its end on the game's
// device, and opens the menu in the same frame; the next frame runs the menu.
TEST_F(GameTest, WithPlayMovieTheLogoPlaysOnceThenTheMenuOpens)
{
    UseBundledData();
    TestMovie movie;
    movie.frames = 5;
    ASSERT_TRUE(MakeTestMovie(home / "data/movies/short.avi", movie));
    std::filesystem::rename(home / "data/movies/short.avi", home / "data/movies/short.dat");
    Args::SetInt("PlayMovie", 1);
    Args::SetString("LogoMovie1", vyk::String::FromText("short"));
    RecordingMoviePlayer::log = {};
    RecordingMoviePlayer::log.playThrough = true;
    GameSpecific::SetMoviePlayerMaker(&RecordingMoviePlayer::Make);
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        auto* hook = dynamic_cast<GameSpecific*>(GameSpecificBase::Instance());
        ASSERT_NE(hook, nullptr);
        PassTheCardCheck(layer);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_LogoMovies);
        const bool shown = dynamic_cast<vyk::PcFrameDevice*>(game->RenderDevice()) != nullptr;
        for (int32_t frame = 0; frame < 2; ++frame) {
            ++FrameNumber;
            layer->Update(0.016f);
            EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu) << frame;
            EXPECT_NE(hook->FrontEndMenu(), nullptr) << frame;
        }
        EXPECT_EQ(RecordingMoviePlayer::log.played, Names{"short"});
        if (shown) {
            EXPECT_EQ(RecordingMoviePlayer::log.answers, std::vector<int32_t>{vyk::MoviePlayback::kEnded})
                << log.All();
        }
        EXPECT_EQ(vyk::MoviePlayer::Instance(), nullptr);
    });
    GameSpecific::SetMoviePlayerMaker(nullptr);
}

// The game's Input reads malrek's input map at start-up: the bundled one keeps jump on the pad's button 5
// (x on the keyboard), one that binds "jump" to "up_ctrl" moves it to button 4 (left Alt).
TEST_F(GameTest, TheGamesInputReadsMalreksInputMap)
{
    constexpr int32_t kXKey = 0x2D;
    constexpr int32_t kLeftAltKey = 0x38;
    UseBundledData();
    const struct {
        const char* map;
        int32_t button;
        int32_t key;
    } cases[] = {{nullptr, 5, kXKey}, {"jump up_ctrl\n", 4, kLeftAltKey}};
    for (const auto& c : cases) {
        if (c.map)
            std::ofstream(home / "data/assets/etypes/malrek/malrek.imp", std::ios::binary) << c.map;
        WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
            const vyk::ChannelSource* pad = vyk::PCInputSystem::Instance()->Gamepad();
            Input* input = Input::Instance();
            Input::SetEnabled(true);
            for (const bool down : {true, false}) {
                ASSERT_TRUE(vyk::InputInjection::PushKey(c.key, down));
                ++FrameNumber;
                layer->Update(0.016f);
                EXPECT_EQ((pad->Digital(c.button) & vyk::DigitalDown) != 0, down) << c.button;
                EXPECT_EQ((input->Digital(92) & vyk::DigitalDown) != 0, down) << c.button;
            }
            EXPECT_EQ(log.Count("Bad Destination"), 0) << log.All();
        });
    }
}

// Up on the menu's first item wraps to quit, Enter asks, Enter on yes: the game's own loop ends long
// before its frame limit, through the quit request and the game's shutdown.
TEST_F(GameTest, QuitAndYesOnTheMenuEndTheRun)
{
    // Pushes the keys through the platform's input as the frames after the card check pass, each held for
    // two frames.
    struct MenuKeys : vyk::Runnable {
        void Run(uintptr_t) override
        {
            if (static_cast<GameSpecific*>(GameSpecificBase::Instance())->FrontEndState() ==
                GameSpecific::State_CheckCard)
                return;
            const int32_t step = frames++ / 2;
            if (step >= 2 && step < 8)
                vyk::InputInjection::PushKey(keys[(step - 2) / 2], step % 2 == 0);
        }
        const int32_t keys[3] = {kUpKey, kEnterKey, kEnterKey};
        int32_t frames = 0;
    };
    UseBundledData();
    Args::SetInt("FrameLimit", 600);
    ASSERT_TRUE(game->Init());
    GameSpecificBase* hook = GameSpecificBase::Instance();
    MenuKeys keys;
    hook->Add(&keys);
    game->Run();
    hook->Remove(&keys);
    EXPECT_TRUE(hook->IsQuitRequested());
    EXPECT_LT(keys.frames, 100) << "the quit ended the run, not the frame limit";
    game->Shutdown();
}

} // namespace

namespace {

TEST_F(GameTest, TheLanguageIsTakenWithoutADialogWhenTheSetLeavesNoChoice)
{
    struct Case {
        const char* localeSet;
        const char* locale;
        const char* current;
        // The option "Locale" afterwards.
        const char* option;
    };
    const Case cases[] = {
        {"english", "", "english", "english"},
        {"french,english,german", "", "english", "english"},
        {"german", "", "german", ""},                       // one locale and "default": no choice to make
        {"french,german,english", "german", "german", "german"}, // a configured locale is kept
    };
    for (const Case& c : cases) {
        Args::SetString("LocaleSet", vyk::String::FromText(c.localeSet));
        Args::SetString("Locale", vyk::String::FromText(c.locale));
        LogCapture log;
        ASSERT_TRUE(game->Init()) << c.localeSet;
        EXPECT_STREQ(vyk::ResourceManager::Instance()->GetCurrentLocale().CText(), c.current) << c.localeSet;
        EXPECT_STREQ(Args::GetString("Locale", Args::EmptyString).CText(), c.option) << c.localeSet;
        game->Shutdown();
        EXPECT_TRUE(GameSpecific::Locales().IsEmpty());
        Debug::TimeDatabase::Destroy();
        Debug::TimeDatabase::Create();
    }
}

TEST_F(GameTest, AfterStartUpTheDataTreesSoundGroupsHangBelowTheirPathsAndShutdownFreesTheHeapAndRegistries)
{
    ASSERT_TRUE(game->Init());
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    EXPECT_EQ(GameSpecific::DataSoundGroups().size(), 101u);
    for (const char* path : GameSpecific::DataSoundGroups()) {
        const vyk::Symbol name = vyk::Symbol::FromText(path);
        ASSERT_TRUE(sounds->Groups().Contains(name)) << path;
        const std::string text = path;
        const size_t slash = text.rfind('/');
        vyk::SoundGroup* parent = sounds->GetGroup(name)->Parent();
        ASSERT_NE(parent, nullptr) << path;
        EXPECT_EQ(std::string(parent->Name().CText()), slash == std::string::npos ? "main" : text.substr(0, slash))
            << path;
    }
    auto* hook = static_cast<GameSpecific*>(GameSpecificBase::Instance());
    ASSERT_NE(hook->TempData(), nullptr);
    EXPECT_STREQ(hook->TempData()->Name(), "TempData");
    EXPECT_NE(AttachedMissileRegistry::Instance(), nullptr);
    EXPECT_NE(SavedGameManager::Instance(), nullptr) << "made by the hook's start-up, with the save unit";
    EXPECT_EQ(GameSpecific::Locales().Count(), 7);
    game->Shutdown();
    EXPECT_EQ(hook->TempData(), nullptr);
    EXPECT_EQ(AttachedMissileRegistry::Instance(), nullptr);
    EXPECT_EQ(GameSpecific::CheatCodeListener(), nullptr);
}

// The language loop's own input: each time the loop updates the channel sources, the next step of the
// script pushes its key through the platform's input, so that every press and release lands on a pass of
// its own, as a player's keys do. The first pass that sees the dialog records its rows.
class LanguageLoopKeys final : public vyk::ChannelSource {
public:
    int32_t Digital(int32_t) const override { return vyk::DigitalUp; }
    float Analog(int32_t) const override { return 0.0f; }
    void Update() override
    {
        LocaleChoiceDialog* dialog = GameSpecific::LanguageDialog();
        if (!dialog)
            return;
        if (rows.empty())
            for (int32_t i = 0; i < dialog->Menu().ItemCount(); ++i)
                rows.push_back(dialog->Menu().Item(i)->GetText()->Source().CText());
        // The highlighted row as each pass begins.
        selected.push_back(dialog->Menu().SelectedIndex());
        // Each key down for two passes, then up for two; a loop that never ends is closed, and fails below.
        const int32_t pass = passes++;
        if (pass % 2 == 0 && pass < 8)
            pushed += vyk::InputInjection::PushKey(keys[pass / 4], pass % 4 == 0);
        if (passes == kPassLimit)
            dialog->RequestClose();
    }

    static constexpr int32_t kPassLimit = 100;
    const int32_t keys[2] = {kDownKey, kEnterKey};
    int32_t passes = 0;
    int32_t pushed = 0;
    Names rows;
    std::vector<int32_t> selected;
};

TEST_F(GameTest, TheLanguageDialogOfThreeLocalesTakesThePlayersChoiceAndTheFrontEndFollows)
{
    UseBundledData();
    Args::SetString("LocaleSet", vyk::String::FromText("french,german,spanish"));
    Args::SetString("Locale", vyk::String::FromText(""));
    LanguageLoopKeys keys;
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        EXPECT_EQ(keys.rows, (Names{"fran\xE7" "ais", "deutsch", "espa\xF1" "ol"})) << log.All();
        // The menu's font draws every letter of the rows.
        vyk::RefCountPtr<vyk::PixmapFont> font =
            vyk::PixmapFontManager::Instance()->GetFont(vyk::Symbol::FromText("main/main.fnt"));
        ASSERT_TRUE(font);
        for (const std::string& row : keys.rows)
            for (char letter : row)
                EXPECT_NE(font->GetGlyph(letter), nullptr) << row << ": " << int(uint8_t(letter));
        ASSERT_FALSE(keys.selected.empty());
        EXPECT_EQ(keys.selected.front(), 0);
        EXPECT_EQ(*std::max_element(keys.selected.begin(), keys.selected.end()), 1) << "one press, one row";
        EXPECT_GE(keys.pushed, 3) << "Down and Enter's press went through the platform's input";
        // Let go in case the loop ended while Enter was down.
        vyk::InputInjection::PushKey(kEnterKey, false);
        EXPECT_LT(keys.passes, LanguageLoopKeys::kPassLimit) << "the choice ended the loop";
        EXPECT_EQ(GameSpecific::LanguageDialog(), nullptr);
        EXPECT_STREQ(vyk::ResourceManager::Instance()->GetCurrentLocale().CText(), "german");
        EXPECT_TRUE(Args::GetString("Locale", Args::EmptyString).IsEmpty()) << "a choice is for this run";
        auto* hook = static_cast<GameSpecific*>(GameSpecificBase::Instance());
        PassTheCardCheck(layer);
        ++FrameNumber;
        layer->Update(0.016f);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu);
        EXPECT_NE(hook->FrontEndMenu(), nullptr);
    });
}

// A rumble manager that notes, as it goes, which of the other start-up objects are still there.
class RumbleManagerSeeingTheRest final : public WinRumbleManager {
public:
    ~RumbleManagerSeeingTheRest() override
    {
        auto* hook = static_cast<GameSpecific*>(GameSpecificBase::Instance());
        seen = {GameSpecific::CheatCodeListener() != nullptr, AttachedMissileRegistry::Instance() != nullptr,
                MobMgr::HasRegistry(), SavedGameManager::Instance() != nullptr, hook->TempData() != nullptr,
                !GameSpecific::Locales().IsEmpty()};
    }

    static inline std::vector<bool> seen;
};

TEST_F(GameTest, GameDestroyLetsTheCheatListenerGoBeforeTheRumbleManagerAndTheRestAfterIt)
{
    ASSERT_TRUE(game->Init());
    RumbleManager::Destroy();
    RumbleManager::Create<RumbleManagerSeeingTheRest>();
    RumbleManagerSeeingTheRest::seen.clear();
    game->Shutdown();
    // The cheat listener, then the rumble manager; the attached missiles, the attacker groups, the saved-game
    // manager, the "TempData" heap and the locales still there as it goes, and gone after.
    EXPECT_EQ(RumbleManagerSeeingTheRest::seen, (std::vector<bool>{false, true, true, true, true, true}));
    EXPECT_EQ(AttachedMissileRegistry::Instance(), nullptr);
    EXPECT_FALSE(MobMgr::HasRegistry());
    EXPECT_EQ(SavedGameManager::Instance(), nullptr);
    EXPECT_TRUE(GameSpecific::Locales().IsEmpty());
}

TEST(GameSpecificLanguageTest, TheLanguageLoopsFrameTimeStartsAtATenthAndIsCutToIt)
{
    using namespace std::chrono_literals;
    const auto start = std::chrono::steady_clock::time_point{} + 100s;
    std::optional<std::chrono::steady_clock::time_point> previous;
    EXPECT_FLOAT_EQ(GameSpecific::LanguageFrameTime(previous, start), 0.1f);
    EXPECT_FLOAT_EQ(GameSpecific::LanguageFrameTime(previous, start + 20ms), 0.02f);
    EXPECT_FLOAT_EQ(GameSpecific::LanguageFrameTime(previous, start + 5s), 0.1f); // a dragged window
    EXPECT_FLOAT_EQ(GameSpecific::LanguageFrameTime(previous, start + 5s + 50ms), 0.05f);
}

// The crypt's guard, its state record held by the test as a script native holds it, its behaviours started
// as the natives start them: a walk of two strides moves it forward by the clip's motion, a face turns it
// to the player, a look of 4 s ends after 4 s; its tune image's weapon set makes its sword, draws and
// sheathes it.
TEST_F(GameTest, TheCryptsGuardWalksFacesLooksAndCarriesItsSword)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot*) {
        vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        Creature* guard = tick->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
        ASSERT_NE(guard, nullptr);
        // Off the view the update-rate scheduler would step the guard now and then; the test follows every
        // step.
        guard->SetFlags(Creature::kUpdateRateAlways);
        CombatActorStateData state;
        // Runs frames until the behaviour finishes; the seconds it took. The frame counter moves with the
        // drawing, which this test does not do.
        const auto runUntilDone = [&](vyk::Behavior* behavior, float limit) {
            float elapsed = 0.0f;
            while (!behavior->IsFinished() && elapsed < limit) {
                ++FrameNumber;
                layer->Update(dt);
                elapsed += dt;
            }
            return elapsed;
        };

        const vyk::Vec3 start = guard->Position();
        const float heading = guard->Rotation().z;
        const ActorPlayAnimationInitData walk(&state, vyk::String::FromText("walk"), 2);
        vyk::Behavior* play = Actor::CreateBehavior(guard, vyk::CreateBehaviorOf<ActorPlayAnimBehavior>, &walk, nullptr);
        ASSERT_NE(play, nullptr);
        EXPECT_STREQ(state.animName.CText(), "walk");
        runUntilDone(play, 30.0f);
        ASSERT_TRUE(play->IsFinished());
        const vyk::Vec3 moved = guard->Position() - start;
        const float forward = moved.x * std::cos(heading) + moved.y * std::sin(heading);
        const float across = -moved.x * std::sin(heading) + moved.y * std::cos(heading);
        // Two strides of 48 units, ended within the frame of the second end.
        EXPECT_GE(forward, 96.0f - 0.01f);
        EXPECT_LT(forward, 96.0f + 48.0f * 0.25f);
        EXPECT_NEAR(across, 0.0f, 0.01f);
        EXPECT_EQ(guard->Rotation().z, heading);

        ActorFaceInitData face(&state);
        face.point = player->Position();
        face.facePoint = true;
        face.turnRate = 3.0f;
        guard->SetRotation({0.0f, 0.0f, heading + 2.0f});
        vyk::Behavior* turn = Actor::CreateBehavior(guard, vyk::CreateBehaviorOf<ActorFaceBehavior>, &face, nullptr);
        runUntilDone(turn, 10.0f);
        ASSERT_TRUE(turn->IsFinished());
        EXPECT_LT(std::fabs(Actor::WrappedHeadingTo(*guard, player->Position())), 0.0001f);

        const LookInitData look(&state, vyk::String::FromText("idle"), 4.0f);
        vyk::Behavior* looking = Actor::CreateBehavior(guard, vyk::CreateBehaviorOf<LookBehavior>, &look, nullptr);
        const float lookTime = runUntilDone(looking, 10.0f);
        EXPECT_TRUE(looking->IsFinished());
        EXPECT_GE(lookTime, 4.0f - 0.001f);
        EXPECT_LT(lookTime, 4.0f + 0.1f);
        guard->SetTopBehavior(nullptr);

        const CreatureFactory* guardClass = guard->GetClass();
        ASSERT_NE(guardClass, nullptr);
        const MonsterTune tune(guardClass->GetTuneData(), guardClass->TuneDataSize());
        state.weaponSet = std::make_unique<CreatureWeaponSet>(guard, tune.Weapons());
        CreatureWeaponSet& weapons = *state.weaponSet;
        ASSERT_TRUE(weapons.DrawWeapon(1, tune.Weapons().HandAttach()));
        Creature* sword = tick->FindCreatureByName(vyk::String::FromText("cryptsword from guard"), nullptr);
        ASSERT_NE(sword, nullptr);
        EXPECT_EQ(weapons.GetDrawnWeapon(), sword);
        GetWeaponStateMsg asked;
        sword->HandleMsg(asked);
        EXPECT_EQ(asked.state, 1);
        ASSERT_TRUE(weapons.SheathWeapon(1, weapons.SheathBoneOf(1)));
        sword->HandleMsg(asked);
        EXPECT_EQ(asked.state, 0);
        EXPECT_FALSE(weapons.IsWeaponDrawn());
        state.weaponSet.reset();
        EXPECT_TRUE(sword->HasFlags(Creature::kScheduledForDeletion));
    });
}

// The crypt's guard's top level, the guard stepped every frame (off the view the update-rate scheduler would
// step it now and then); null without a guard.
TopLevelAIBehavior* CryptGuardTopLevel()
{
    Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
    if (!guard)
        return nullptr;
    guard->SetFlags(Creature::kUpdateRateAlways);
    return dynamic_cast<TopLevelAIBehavior*>(guard->TopBehavior());
}

// The crypt's guard walks planned routes under its top level, started as the monster script's goto native
// starts them: from the nave to a point in the yard, ending within its arrival radius with failure 0, and
// through two waypoints of the nave, ending within 6 of the last; a goal no route reaches fails at once.
TEST_F(GameTest, TheCryptsGuardWalksPlannedRoutesUnderItsTopLevel)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature*, PlayerRoot*) {
        TopLevelAIBehavior* top = CryptGuardTopLevel();
        ASSERT_NE(top, nullptr);
        Creature* guard = static_cast<Creature*>(top->GetCreature());
        MonsterStateData& state = top->MonsterState();
        const auto runUntilDone = [&](vyk::Behavior* behavior, int32_t limit) {
            for (int32_t frames = 0; frames < limit && !behavior->IsFinished(); ++frames) {
                ++FrameNumber;
                layer->Update(dt);
            }
        };

        const vyk::Vec3 yard{-150.0f, -150.0f, 0.0f};
        const GotoposInitData toYard(&state, yard, vyk::String::FromText("walk"), GotoposInitData::kArrive, 0.0f,
                                     kDefaultGotoposRange, 0);
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<RealGotoposBehavior>, &toYard);
        auto* walk = dynamic_cast<RealGotoposBehavior*>(top->SubBehavior());
        ASSERT_NE(walk, nullptr);
        ASSERT_NE(walk->CurrentRoute(), nullptr);
        EXPECT_FALSE(walk->IsFinished());
        runUntilDone(walk, 1500);
        ASSERT_TRUE(walk->IsFinished());
        EXPECT_EQ(GetGotoposFailure(walk), 0u);
        EXPECT_LT((guard->Position() - walk->Goal()).Length(), RealGotoposBehavior::kMinTolerance);
        EXPECT_LT(guard->Position().y, 0.0f) << "the guard stands in the yard";

        std::vector<vyk::Vec3> points{{0.0f, 150.0f, 0.0f}, {100.0f, 400.0f, 0.0f}};
        WaypointList nave;
        nave.count = uint32_t(points.size());
        nave.points = points.data();
        const WalkwaypointsInitData through(&state, &nave, vyk::String::FromText("walk"), nullptr);
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<WalkwaypointsBehavior>, &through);
        vyk::Behavior* waypoints = top->SubBehavior();
        ASSERT_NE(GetWalkwaypointsRoute(waypoints), nullptr);
        runUntilDone(waypoints, 1500);
        ASSERT_TRUE(waypoints->IsFinished());
        EXPECT_LT((guard->Position() - points[1]).Length(), 6.0f);

        const GotoposInitData aloft(&state, {0.0f, 300.0f, 800.0f}, vyk::String::FromText("walk"),
                                    GotoposInitData::kArrive, 0.0f, kDefaultGotoposRange, 0);
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<RealGotoposBehavior>, &aloft);
        EXPECT_TRUE(top->SubBehavior()->IsFinished());
        EXPECT_EQ(GetGotoposFailure(top->SubBehavior()), 1u);
        top->SetSubBehavior(nullptr, nullptr);
    });
}

// The crypt's guard on its way from the nave into the yard by the yard gate: its route has the gate's leg;
// the guard turns, pushes or pulls the closed gate, waits while it swings open and walks through, and the
// walk ends at the goal with failure 0. The route is planned as any walk's is (route option 0): the closed
// gate's doorway bars the planner's direct walk, so the route takes the gate's leg.
TEST_F(GameTest, TheCryptsGuardOpensTheYardGateOnItsWayIntoTheYard)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature*, PlayerRoot*) {
        Creature* gate = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("yard_gate"), nullptr);
        ASSERT_NE(gate, nullptr);
        GetDoorStateMsg closed;
        ASSERT_TRUE(gate->HandleMsg(closed));
        EXPECT_EQ(closed.doorState, 0);
        TopLevelAIBehavior* top = CryptGuardTopLevel();
        ASSERT_NE(top, nullptr);
        Creature* guard = static_cast<Creature*>(top->GetCreature());
        guard->SetPosition({144.0f, 70.0f, 0.0f});
        MonsterStateData& state = top->MonsterState();

        const vyk::Vec3 yard{144.0f, -90.0f, 0.0f};
        const GotoposInitData toYard(&state, yard, vyk::String::FromText("walk"), GotoposInitData::kArrive, 0.0f,
                                     kDefaultGotoposRange, 0);
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<RealGotoposBehavior>, &toYard);
        auto* walk = dynamic_cast<RealGotoposBehavior*>(top->SubBehavior());
        ASSERT_NE(walk, nullptr);
        ASSERT_NE(walk->CurrentRoute(), nullptr);
        bool gateLeg = false;
        for (const RoutePoint& point : walk->CurrentRoute()->Points())
            gateLeg = gateLeg || (point.kind == RoutePoint::kNamed && point.name == vyk::Symbol::FromText("yard_gate"));
        EXPECT_TRUE(gateLeg);

        bool usedGate = false;
        bool opened = false;
        for (int32_t frames = 0; frames < 1500 && !walk->IsFinished(); ++frames) {
            ++FrameNumber;
            layer->Update(dt);
            usedGate = usedGate || walk->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<UsedoorBehavior>);
            const std::string anim = state.animName.CText();
            opened = opened || anim == "pushdoor_cw" || anim == "pulldoor_cw";
        }
        ASSERT_TRUE(walk->IsFinished());
        EXPECT_TRUE(usedGate);
        EXPECT_TRUE(opened);
        GetDoorStateMsg open;
        gate->HandleMsg(open);
        EXPECT_EQ(open.doorState, 2);
        EXPECT_EQ(GetGotoposFailure(walk), 0u);
        EXPECT_LT((guard->Position() - walk->Goal()).Length(), RealGotoposBehavior::kMinTolerance);
        top->SetSubBehavior(nullptr, nullptr);
    });
}

// The crypt's lord, given "range_hunt_lite" against malrek as a script would start it: it draws its bow,
// fights at range, looses "arrowa" arrows that strike malrek and lower its health, and after the load's two
// shots reloads.
TEST_F(GameTest, TheCryptsLordDrawsItsBowAndShootsMalrekThenReloads)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        Creature* lord = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("lord"), nullptr);
        ASSERT_NE(lord, nullptr);
        lord->SetFlags(Creature::kUpdateRateAlways);
        auto* top = dynamic_cast<TopLevelBossBehavior*>(lord->TopBehavior());
        ASSERT_NE(top, nullptr);
        player->SetPosRot({120.0f, 300.0f, 0.0f}, {0.0f, 0.0f, vyk::kPi * 0.5f});
        root->State().Teleported();
        const float health = root->State().GetHealth()->Health();
        const MeleeCombatTune tune = top->BossState().bossTune.Combat();
        RangeHuntLiteInitData record(&top->BossState());
        record.target = player;
        record.tune = &tune;
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<RangeHuntLiteBehavior>, &record);
        auto* hunt = dynamic_cast<RangeHuntLiteBehavior*>(top->SubBehavior());
        ASSERT_NE(hunt, nullptr);

        bool drawn = false;
        int32_t shots = 0;
        int32_t shotsBeforeReload = -1;
        int32_t arrows = 0;
        bool wasShooting = false;
        for (int32_t frame = 0; frame < 900 && shotsBeforeReload < 0; ++frame) {
            ++FrameNumber;
            layer->Update(dt);
            drawn = drawn || top->BossState().weaponSet->IsWeaponDrawnOfKind(2);
            vyk::Behavior* fight = hunt->SubBehavior();
            vyk::Behavior* step = fight ? fight->SubBehavior() : nullptr;
            const bool shooting = dynamic_cast<ShootBehavior*>(step) != nullptr;
            shots += shooting && !wasShooting ? 1 : 0;
            wasShooting = shooting;
            if (dynamic_cast<ReloadBehavior*>(step))
                shotsBeforeReload = shots;
            vyk::CreatureTick::Instance()->LiveCreatures().ForEach([&](Creature* creature) {
                if (creature->GetClass() && creature->GetClass()->GetClassName() == "arrowa")
                    arrows = std::max(arrows, 1);
            });
        }
        EXPECT_TRUE(drawn) << "the bow was drawn";
        EXPECT_GT(arrows, 0) << "arrows were loosed";
        EXPECT_EQ(shotsBeforeReload, 2) << "a reload after the load's two shots";
        EXPECT_LT(root->State().GetHealth()->Health(), health) << "the arrows struck malrek";
    });
}

// The crypt's guard in a fight with malrek, its melee sub-behaviours started under its top level as the
// fight starts them, with the fight's records: given "attack" the guard walks into its trigger region and
// swings; its blow's announcement tells malrek the attack id and its hit lowers malrek's health. Then a blow
// of malrek, announced and delivered as the player's attack framework does it, meets the guard in "defend"
// with a block chance of 100: the guard answers it blocked and recoils.
TEST_F(GameTest, TheCryptsGuardSwingsAtMalrekAndBlocksMalreksBlow)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
        ASSERT_NE(guard, nullptr);
        guard->SetFlags(Creature::kUpdateRateAlways);
        auto* top = dynamic_cast<TopLevelAIBehavior*>(guard->TopBehavior());
        ASSERT_NE(top, nullptr);
        MonsterStateData& state = top->MonsterState();
        const MeleeCombatTune tune = state.tune.Combat();
        CombatSteering steering;
        MeleeCombatState fight;
        fight.mob = MobMgr::ForTarget(player);
        fight.mob->AddAttacker(guard);
        MeleeCombatSubInitData record(&state);
        record.target = player;
        record.tune = &tune;
        record.steering = &steering;
        record.melee = &fight;
        const auto distance = [&] {
            const vyk::Vec3 apart = player->Position() - guard->Position();
            return std::sqrt(apart.x * apart.x + apart.y * apart.y);
        };
        const auto frame = [&] {
            ++FrameNumber;
            layer->Update(dt);
        };

        const float startDistance = distance();
        EXPECT_NEAR(startDistance, 205.0f, 5.0f);
        const float health = root->State().GetHealth()->Health();
        // The first attack's roll: 0 falls in the combo's chance.
        GameRand::Script({0});
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<AttackBehavior>, &record);
        auto* attack = dynamic_cast<AttackBehavior*>(top->SubBehavior());
        ASSERT_NE(attack, nullptr);
        EXPECT_TRUE(attack->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<MoveToAttackBehavior>));
        int32_t frames = 0;
        for (; !(state.animName == "swing1") && frames < 150; ++frames)
            frame();
        ASSERT_STREQ(state.animName.CText(), "swing1") << "after " << frames << " frames";
        const AttackRegion trigger = tune.TriggerPos();
        EXPECT_LE(distance(), trigger.maxRange);
        EXPECT_LT(distance(), startDistance - 48.0f);
        const int32_t swingId = attack->attackId;
        EXPECT_GE(swingId, 0);
        for (int32_t more = 0; more < 30 && top->SubBehavior() == attack && !attack->IsFinished(); ++more)
            frame();
        EXPECT_EQ(root->State().incomingAttack.attackId, swingId);
        EXPECT_LT(root->State().GetHealth()->Health(), health);

        // Malrek's blow against the guard, which blocks whatever it rolls.
        top->SetSubBehavior(nullptr, nullptr);
        const CreatureFactory* guardClass = guard->GetClass();
        ASSERT_NE(guardClass, nullptr);
        const auto* image = static_cast<const uint8_t*>(guardClass->GetTuneData());
        std::vector<uint8_t> blocking(image, image + guardClass->TuneDataSize());
        const ChanceTriple always{{100.0f, 0.0f, 0.0f}};
        std::memcpy(&blocking[size_t(MonsterTune::kCombatOffset + MeleeCombatTune::kDefaultDefence)], &always,
                    sizeof always);
        const MeleeCombatTune blockingTune(vyk::StructImageView(blocking.data(), int32_t(blocking.size())),
                                           MonsterTune::kCombatOffset);
        record.tune = &blockingTune;
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<DefendBehavior>, &record);
        ASSERT_NE(dynamic_cast<DefendBehavior*>(top->SubBehavior()), nullptr);
        AttackStartingMsg blow;
        blow.attackId = NextAttackId();
        blow.attacker = player;
        blow.attackClass = 1;
        blow.param = 1;
        GameRand::Script({0});
        guard->HandleMsg(blow);
        EXPECT_EQ(state.lastAttack.attackId, blow.attackId);
        GetHitMsg hit;
        hit.damage = 10.0f;
        hit.attacker = player;
        hit.source = -3;
        EXPECT_TRUE(guard->HandleMsg(hit));
        EXPECT_EQ(hit.result, 1);
        EXPECT_STREQ(state.animName.CText(), "block_high_center_recoil");
        EXPECT_EQ(state.health, state.maxHealth);
        top->SetSubBehavior(nullptr, nullptr);
        fight.mob->RemoveAttacker(guard);
    });
}

// The crypt's guard given "combat" against malrek as a monster state gives it, with both generators seeded:
// it closes from its post into its band and attacks, and malrek is told and hit. Blows of malrek, announced
// and delivered as the player's attack framework does it, are blocked while it maneuvers and hit it while
// it swings; the last kills it, leaving it 0.01 health until its reaction ends. The same seeds give the same
// fight again; another seed another.
TEST_F(GameTest, TheCryptsGuardFightsMalrekToItsDeath)
{
    constexpr float dt = 1.0f / 30.0f;
    const auto fightOnce = [&](uint32_t seed, bool check) {
        std::string transcript;
        // Each fight loads the game afresh from the data in place.
        std::filesystem::remove_all(home / "data");
        WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
            Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
            ASSERT_NE(guard, nullptr);
            guard->SetFlags(Creature::kUpdateRateAlways);
            auto* top = dynamic_cast<TopLevelAIBehavior*>(guard->TopBehavior());
            ASSERT_NE(top, nullptr);
            MonsterStateData& state = top->MonsterState();
            const MeleeCombatTune tune = state.tune.Combat();
            GameRand::Script({});
            GameRand::Seed(seed);
            vyk::GlobalRandom = vyk::Random();
            vyk::GlobalRandom.Seed(int32_t(seed));
            CombatInitData init(&state);
            init.target = player;
            init.tune = &tune;
            init.mayRun = false;
            top->ChangeSubBehavior(vyk::CreateBehaviorOf<CombatBehavior>, &init);
            auto* fight = dynamic_cast<CombatBehavior*>(top->SubBehavior());
            ASSERT_NE(fight, nullptr);
            MeleeCombatState& melee = *fight->melee;

            std::string running;
            const auto subName = [&] {
                vyk::Behavior* sub = fight->SubBehavior();
                return std::string(sub && !sub->IsFinished() ? sub->Name().CText() : "-");
            };
            const auto note = [&](const std::string& what) {
                char at[64];
                std::snprintf(at, sizeof at, "@(%.1f,%.1f) ", guard->Position().x, guard->Position().y);
                transcript += what + at;
            };
            const auto frame = [&] {
                ++FrameNumber;
                layer->Update(dt);
                const std::string now = subName();
                if (now != running) {
                    note(now);
                    running = now;
                }
            };
            // Frames until the condition holds, at most the limit; whether it held.
            const auto until = [&](const std::function<bool()>& holds, int32_t limit) {
                for (int32_t i = 0; i < limit && !fight->IsFinished(); ++i) {
                    if (holds())
                        return true;
                    frame();
                }
                return holds();
            };
            const auto distance = [&] {
                const vyk::Vec3 apart = player->Position() - guard->Position();
                return std::sqrt(apart.x * apart.x + apart.y * apart.y);
            };
            const auto blow = [&](int32_t attackClass, float damage) {
                AttackStartingMsg announced;
                announced.attackId = NextAttackId();
                announced.attacker = player;
                announced.attackClass = attackClass;
                announced.param = 1;
                announced.strength = 1;
                guard->HandleMsg(announced);
                GetHitMsg hit;
                hit.damage = damage;
                hit.attacker = player;
                hit.source = -3;
                guard->HandleMsg(hit);
                note("result " + std::to_string(hit.result));
                return hit.result;
            };
            const auto stop = [&] {
                AttackStoppingMsg stopping;
                guard->HandleMsg(stopping);
            };

            const float band = tune.Float(MeleeCombatTune::kOptimalRange) + tune.Float(MeleeCombatTune::kRangeTolerance);
            if (check) {
                EXPECT_GT(distance(), band) << "the guard starts at its post";
            }
            const bool closed = until([&] { return distance() <= band; }, 300);
            const float health = root->State().GetHealth()->Health();
            const bool struck = until(
                [&] { return root->State().incomingAttack.attackId >= 0 && root->State().GetHealth()->Health() < health; },
                900);

            const bool maneuvering = until(
                [&] { return subName() == "maneuver" && melee.canDefend && melee.commitment == 0; }, 900);
            GameRand::Script({0});
            const int32_t blocked = maneuvering ? blow(1, 10.0f) : -1;
            stop();
            const float unhurt = state.health;

            const bool swinging = until(
                [&] { return subName() == "attack" && !melee.canDefend && melee.commitment < 2; }, 1800);
            const int32_t hit = swinging ? blow(1, 10.0f) : -1;
            const float hurt = state.health;
            const int32_t killed = swinging ? blow(5, state.health + 1.0f) : -1;
            const float dying = state.health;
            const std::string deathKind = state.deathKind.CText();
            stop();
            int32_t reactionFrames = 0;
            bool keptSliver = true;
            for (; state.health > 0.0f && reactionFrames < 120; ++reactionFrames) {
                keptSliver = keptSliver && state.health == 0.01f;
                frame();
            }
            note("dead " + deathKind);
            if (check) {
                EXPECT_TRUE(closed) << transcript;
                EXPECT_TRUE(struck) << "malrek was told of the guard's swing and hit: " << transcript;
                EXPECT_EQ(blocked, 1) << transcript;
                EXPECT_EQ(unhurt, state.maxHealth);
                EXPECT_EQ(hit, 2) << transcript;
                EXPECT_EQ(hurt, state.maxHealth - 10.0f);
                EXPECT_EQ(killed, 4) << transcript;
                EXPECT_EQ(dying, 0.01f);
                EXPECT_TRUE(keptSliver);
                EXPECT_GT(reactionFrames, 1) << "the sliver lasts until the reaction ends";
                EXPECT_EQ(state.health, 0.0f);
                EXPECT_TRUE(deathKind == "death_topple" || deathKind == "death_fall_to_knees") << deathKind;

                // The guard's script would now start its light death with the death kind. The guard has
                // no animation of that name, so it dies with the one running: dying (24) until that ends,
                // then dead (25) in its last pose for good.
                DeathLiteInitData death(&state);
                death.deathAnim = state.deathKind;
                top->ChangeSubBehavior(vyk::CreateBehaviorOf<DeathLiteBehavior>, &death);
                const auto answer = [&] {
                    CreatureStateMsg asked;
                    guard->HandleMsg(asked);
                    return asked.state;
                };
                // The fight is gone with its sub-behaviour: plain frames from here.
                const auto deathFrame = [&] {
                    ++FrameNumber;
                    layer->Update(dt);
                };
                int32_t dyingFrames = 0;
                for (; answer() == 24 && dyingFrames < 120; ++dyingFrames)
                    deathFrame();
                EXPECT_GT(dyingFrames, 0);
                EXPECT_EQ(answer(), 25);
                EXPECT_TRUE(state.dead);
                const vyk::Vec3 laid = guard->Position();
                for (int32_t i = 0; i < 30; ++i)
                    deathFrame();
                EXPECT_EQ(answer(), 25);
                EXPECT_EQ(guard->Position(), laid);
                EXPECT_FALSE(top->SubBehavior()->IsFinished());
            }
            top->SetSubBehavior(nullptr, nullptr);
        });
        return transcript;
    };
    const std::string first = fightOnce(7, true);
    EXPECT_EQ(fightOnce(7, false), first) << "the same seeds give the same fight";
    EXPECT_NE(fightOnce(8, false), first) << "another seed another";
}

// Outside a fight the guard's script answers malrek's blow with "gethit": the fight's hit reaction plays
// through the records it lends and the blow takes the guard's health.
TEST_F(GameTest, ABlowFromMalrekOutsideAFightPlaysTheGuardsReactionThroughGetHit)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot*) {
        Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
        ASSERT_NE(guard, nullptr);
        guard->SetFlags(Creature::kUpdateRateAlways);
        auto* top = dynamic_cast<TopLevelAIBehavior*>(guard->TopBehavior());
        ASSERT_NE(top, nullptr);
        MonsterStateData& state = top->MonsterState();
        const MeleeCombatTune tune = state.tune.Combat();
        AttackStartingMsg announced;
        announced.attackId = NextAttackId();
        announced.attacker = player;
        announced.attackClass = 1;
        announced.param = 1;
        announced.strength = 1;
        guard->HandleMsg(announced);
        GetHitInitData record(&state);
        record.target = player;
        record.tune = &tune;
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<GetHitBehavior>, &record);
        auto* getHit = dynamic_cast<GetHitBehavior*>(top->SubBehavior());
        ASSERT_NE(getHit, nullptr);
        GetHitMsg hit;
        hit.damage = 10.0f;
        hit.attacker = player;
        EXPECT_TRUE(guard->HandleMsg(hit));
        EXPECT_EQ(hit.result, 2);
        EXPECT_EQ(state.health, state.maxHealth - 10.0f);
        EXPECT_EQ(std::string(state.animName.CText()).rfind("gethit_", 0), 0u) << state.animName.CText();
        int32_t frames = 0;
        for (; !getHit->IsFinished() && frames < 120; ++frames) {
            ++FrameNumber;
            layer->Update(dt);
        }
        EXPECT_TRUE(getHit->IsFinished());
        EXPECT_GT(frames, 1) << "the reaction plays out";
        top->SetSubBehavior(nullptr, nullptr);
    });
}

// The crypt's monk, a dumb actor lit and shadowed by its class, walks its waypoints down the nave on its
// walk's root motion and ends at the last; a light jump lands it exactly on its target.
TEST_F(GameTest, TheCryptsMonkWalksItsWaypointsAndJumpsOntoItsTarget)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature*, PlayerRoot*) {
        Creature* monk = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("monk"), nullptr);
        ASSERT_NE(monk, nullptr);
        monk->SetFlags(Creature::kUpdateRateAlways);
        auto* top = dynamic_cast<DumbActorBehavior*>(monk->TopBehavior());
        ASSERT_NE(top, nullptr);
        EXPECT_STREQ(top->Name().CText(), "dumbactor");
        EXPECT_EQ(top->ShadowDesc().effectiveKind, vyk::CreatureShadow::VolumeShadow);
        ASSERT_NE(monk->Lighting(), nullptr);
        EXPECT_EQ(monk->Lighting()->maxLights, 3);
        EXPECT_EQ(monk->Lighting()->ambientScale, 0.75f);
        EXPECT_EQ(monk->Lighting()->lightScale, 1.25f);
        const auto frameUntil = [&](vyk::Behavior* behavior, int32_t limit) {
            int32_t frames = 0;
            for (; !behavior->IsFinished() && frames < limit; ++frames) {
                ++FrameNumber;
                layer->Update(dt);
            }
            return frames;
        };
        std::vector<vyk::Vec3> points{{-144, 480, 0}, {-144, 544, 0}, {-144, 608, 0}};
        WaypointList list{uint32_t(points.size()), points.data()};
        WalkWaypointsLiteInitData walk;
        walk.waypoints = &list;
        walk.animName = vyk::String::FromText("walk");
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<WalkWaypointsLiteBehavior>, &walk);
        auto* walker = dynamic_cast<WalkWaypointsLiteBehavior*>(top->SubBehavior());
        ASSERT_NE(walker, nullptr);
        const int32_t walked = frameUntil(walker, 600);
        EXPECT_TRUE(walker->IsFinished());
        EXPECT_GT(walked, 30) << "three strides and more on the walk's motion";
        EXPECT_EQ(walker->index, 3);
        const vyk::Vec3 off = monk->Position() - points.back();
        EXPECT_LT(std::sqrt(off.x * off.x + off.y * off.y), 8.0f);

        JumpToPosLiteInitData jump;
        jump.target = {-144, 544, 0};
        jump.takeoffAngle = 45.0f;
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<JumpToPosLiteBehavior>, &jump);
        auto* jumper = dynamic_cast<JumpToPosLiteBehavior*>(top->SubBehavior());
        ASSERT_NE(jumper, nullptr);
        ASSERT_FALSE(jumper->IsFinished());
        frameUntil(jumper, 120);
        EXPECT_TRUE(jumper->IsFinished());
        EXPECT_EQ(monk->Position(), jump.target);
        top->SetSubBehavior(nullptr, nullptr);
    });
}

TEST_F(GameTest, ThePlayersAttackerCoordinatorIsRegisteredAndTheRegistryClockRunsWithTheFrames)
{
    constexpr float dt = 1.0f / 30.0f;
    constexpr int32_t kFrames = 12;
    auto* hook = static_cast<GameSpecific*>(GameSpecificBase::Instance());
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        ASSERT_TRUE(MobMgr::HasRegistry());
        ASSERT_NE(root->State().mobRecord.Get(), nullptr);
        EXPECT_EQ(MobMgr::ForTarget(player).Get(), root->State().mobRecord.Get()) << "registered";
        EXPECT_TRUE(root->State().mobRecord->attacksAllowed);
        ASSERT_NE(hook->TempData(), nullptr);
        EXPECT_STREQ(hook->TempData()->Name(), "TempData");
        const float before = MobMgr::Clock();
        for (int32_t frame = 0; frame < kFrames; ++frame)
            layer->Update(dt);
        EXPECT_NEAR(MobMgr::Clock() - before, kFrames * dt, 1e-4f);
    });
    EXPECT_FALSE(MobMgr::HasRegistry());
    EXPECT_EQ(hook->TempData(), nullptr);
}

// The crypt's guard runs the AI top level from its class data: it is in the crowd, answers its type,
// keeps the player's attack, draws and sheathes its sword through the weapon links, and a charm selection
// highlights it. Dead, it ignores attacks and hits and still answers its type.
TEST_F(GameTest, TheCryptsGuardRunsTheAITopLevel)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer*, Creature* player, PlayerRoot*) {
        Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
        ASSERT_NE(guard, nullptr);
        auto* top = dynamic_cast<TopLevelAIBehavior*>(guard->TopBehavior());
        ASSERT_NE(top, nullptr);
        EXPECT_STREQ(top->Name().CText(), "toplevelai");
        MonsterStateData& state = top->MonsterState();
        EXPECT_EQ(state.maxHealth, 60.0f);
        EXPECT_TRUE(state.vulnerable);
        EXPECT_NE(state.tuneBlocks[7], nullptr);
        ASSERT_NE(CrowdControl::Instance(), nullptr);
        EXPECT_TRUE(CrowdControl::Instance()->Contains(guard));

        CreatureTypeMsg type;
        EXPECT_TRUE(guard->HandleMsg(type));
        EXPECT_EQ(type.type, 16);
        AttackStartingMsg attack;
        attack.attacker = player;
        attack.attackId = 77;
        attack.attackClass = 3;
        EXPECT_TRUE(guard->HandleMsg(attack));
        EXPECT_EQ(state.lastAttack.attackId, 77);
        EXPECT_EQ(state.lastAttack.attacker, player);
        EXPECT_EQ(attack.unblocked, 0) << "the guard's special attacks are not blockable";

        WeaponLinkMsg draw;
        draw.weaponKind = 1;
        draw.linkJoint = state.tune.Weapons().HandAttach();
        draw.action = 1;
        EXPECT_TRUE(guard->HandleMsg(draw));
        ASSERT_NE(state.weaponSet, nullptr);
        EXPECT_TRUE(state.weaponSet->IsWeaponDrawnOfKind(1));
        WeaponLinkMsg sheath = draw;
        sheath.action = 2;
        sheath.linkJoint = state.weaponSet->SheathBoneOf(1);
        EXPECT_TRUE(guard->HandleMsg(sheath));
        EXPECT_FALSE(state.weaponSet->IsWeaponDrawn());

        DarkGiftSelectionMsg charm;
        charm.player = player;
        charm.gift = 4;
        charm.on = true;
        EXPECT_TRUE(guard->HandleMsg(charm));
        EXPECT_NE(guard->HiliteOverride(), nullptr);
        charm.on = false;
        guard->HandleMsg(charm);
        EXPECT_EQ(guard->HiliteOverride(), nullptr);

        state.dead = true;
        AttackStartingMsg late;
        late.attacker = player;
        late.attackId = 78;
        guard->HandleMsg(late);
        EXPECT_EQ(state.lastAttack.attackId, 77);
        GetHitMsg hit;
        hit.damage = 10.0f;
        hit.attacker = player;
        guard->HandleMsg(hit);
        EXPECT_EQ(hit.result, 0);
        EXPECT_EQ(state.health, 60.0f);
        CreatureTypeMsg asked;
        EXPECT_TRUE(guard->HandleMsg(asked));
        EXPECT_EQ(asked.type, 16);
        state.dead = false;
    });
}

// The guard held as its script will hold it, then thrown down the nave along a path the throw check
// accepts: it flies the path, lands within a unit of the path's end, lies on its back, gets up off it and
// its landing ends, and with it the hold.
TEST_F(GameTest, TheCryptsGuardThrownDownTheNaveLandsAtThePathsEndAndGetsUp)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot*) {
        Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
        ASSERT_NE(guard, nullptr);
        guard->SetFlags(Creature::kUpdateRateAlways);
        auto* top = dynamic_cast<TopLevelAIBehavior*>(guard->TopBehavior());
        ASSERT_NE(top, nullptr);
        MonsterStateData& state = top->MonsterState();
        const vyk::BehaviorCreator grabbedKind = vyk::BehaviorManager::Instance()->FindName("grabbed");
        ASSERT_NE(grabbedKind, nullptr);
        const GrabbedInitData grab(&state, player);
        top->ChangeSubBehavior(grabbedKind, &grab);
        auto* grabbed = dynamic_cast<GrabbedBehavior*>(top->SubBehavior());
        ASSERT_NE(grabbed, nullptr);
        EXPECT_STREQ(state.animName.CText(), "grabbed_ready");

        // Away from the player, up and along the nave.
        vyk::Vec3 along = guard->Position() - player->Position();
        along.z = 0.0f;
        along = along.Normalized();
        Trajectory* path = CheckThrowTrajectory(guard->Position() + vyk::Vec3{0.0f, 0.0f, 50.0f},
                                                along * 200.0f + vyk::Vec3{0.0f, 0.0f, 150.0f}, 10.0f);
        ASSERT_NE(path, nullptr);
        const vyk::Vec3 end = path->endPoint;
        EXPECT_GT(path->duration, 0.25f) << "a flight, not a fall on the spot";
        EXPECT_GT((end - guard->Position()).Dot(along), 50.0f) << "down the nave";
        FallMsg fall;
        fall.fallMode = 1;
        fall.trajectory = path;
        fall.dropAnim = vyk::String::FromText("grabbed_react_release_drop");
        fall.landAnim = vyk::String::FromText("grabbed_react_release_land");
        EXPECT_TRUE(guard->HandleMsg(fall));
        EXPECT_EQ(fall.trajectory, nullptr) << "the thrown behaviour took the path";
        ASSERT_NE(dynamic_cast<ThrownBehavior*>(grabbed->SubBehavior()), nullptr);

        bool landed = false;
        bool gotUp = false;
        for (int32_t frame = 0; frame < 300 && !grabbed->IsFinished(); ++frame) {
            ++FrameNumber;
            layer->Update(dt);
            vyk::Behavior* thrown = grabbed->SubBehavior();
            auto* landing = dynamic_cast<LandingBehavior*>(thrown ? thrown->SubBehavior() : nullptr);
            if (landing && !landed) {
                landed = true;
                EXPECT_LE((guard->Position() - end).Length(), 1.0f);
            }
            if (landing && landing->GetPhase() == LandingBehavior::kStanding)
                gotUp = gotUp || std::strcmp(state.animName.CText(), "get_up_off_back") == 0;
        }
        EXPECT_TRUE(landed);
        EXPECT_TRUE(gotUp);
        EXPECT_TRUE(grabbed->IsFinished()) << "the landing's end ends the hold";
        EXPECT_EQ(state.health, 60.0f);
        top->SetSubBehavior(nullptr, nullptr);
    });
}

// The guard as the player's attacks reach it: the ids announced to it and the hits it takes.
class StruckGuard final : public ZR2CreatureBehavior {
public:
    bool HandleAttackStarting(AttackStartingMsg& msg) override
    {
        announced.push_back(msg.attackId);
        return true;
    }
    bool HandleGetHit(GetHitMsg& msg) override
    {
        hits.push_back(msg);
        msg.result = 2;
        return true;
    }
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = 1;
        return true;
    }
    std::vector<int32_t> announced;
    std::vector<GetHitMsg> hits;
};

// A player attack as a combo combines the framework: it picks its target and delivers the hit to it.
class TestPlayerAttack final : public malrek::CanHitMultipleBehavior, public malrek::CanMissAttackBehavior {
public:
    vyk::BehaviorCreator ClassKind() override { return vyk::CreateBehaviorOf<TestPlayerAttack>; }
    void Init(const void* initData) override
    {
        BaseAttackBehavior::Init(initData);
        target.Set(FindTarget());
        malrek::AddTarget(Target(), hitList);
    }
    bool HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg) override
    {
        if (Creature* struck = Target())
            struck->HandleMsg(msg.hit);
        ReportHitToMusic(msg.hit);
        return true;
    }
};

TEST_F(GameTest, APlayerAttackOnTheCryptsGuardAnnouncesOneIdAndLandsBareHanded)
{
    constexpr float dt = 1.0f / 30.0f;
    WithTheCryptsPlayer(dt, [&](vyk::ProcessLayer*, Creature* player, PlayerRoot* root) {
        Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
        ASSERT_NE(guard, nullptr);
        auto* struck = new (vyk::AllocKind::Behaviors) StruckGuard;
        guard->SetTopBehavior(struck);
        struck->SetCreature(guard);
        malrek::MalrekState& state = root->State();
        PlayerInitData* first = NewPlayerInitData(&state);
        root->ChangeSubBehavior(vyk::CreateBehaviorOf<TestPlayerAttack>, first);
        FreePlayerInitData(first);
        auto* early = dynamic_cast<TestPlayerAttack*>(root->SubBehavior());
        ASSERT_NE(early, nullptr);
        EXPECT_EQ(early->Target(), nullptr) << "the guard stands far up the nave";
        NotifyEnemyOfAttackMsg untargeted;
        player->HandleMsg(untargeted);
        EXPECT_TRUE(struck->announced.empty());
        // The guard steps up to within the player's reach, straight ahead.
        const float heading = player->Rotation().z;
        guard->SetPosRot(player->Position() + vyk::Vec3{std::cos(heading), std::sin(heading), 0.0f} * 40.0f,
                         guard->Rotation());
        EXPECT_GT(state.Tune()->attackReach, 40.0f);
        const malrek::MalrekAttackDamage attacks[] = {{"jab", 15.0f}};
        const malrek::MalrekWeaponDamage row{"hands", attacks, 1};
        state.weaponDamages = &row;
        state.weaponDamageCount = 1;

        PlayerInitData* record = NewPlayerInitData(&state);
        root->ChangeSubBehavior(vyk::CreateBehaviorOf<TestPlayerAttack>, record);
        FreePlayerInitData(record);
        auto* attack = dynamic_cast<TestPlayerAttack*>(root->SubBehavior());
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->Target(), guard) << "found ahead, in sight";
        for (int32_t blow = 0; blow < 2; ++blow) {
            NotifyEnemyOfAttackMsg announce;
            player->HandleMsg(announce);
        }
        EXPECT_EQ(struck->announced, (std::vector<int32_t>{attack->attackId, attack->attackId}));
        NotifyEnemyWhichAttackHitMsg which;
        which.weaponName = "hands";
        which.attackName = "jab";
        player->HandleMsg(which);
        ASSERT_EQ(struck->hits.size(), 1u);
        EXPECT_EQ(struck->hits[0].damage, 15.0f);
        EXPECT_EQ(struck->hits[0].attacker, player);
        EXPECT_EQ(struck->hits[0].weaponType, 0);
        state.weaponDamages = nullptr;
        state.weaponDamageCount = 0;
        guard->SetTopBehavior(nullptr);
    });
}

} // namespace

// Two runs of the game in one home. The first starts a new game from the menu, reaches a checkpoint away
// from the start and plays on, then writes the game as the write dialog does
// (unit 0, a new save). The second finds it in the start-game menu, most recent first, beside a damaged
// save that cannot be read; choosing the damaged one leaves the menu as it was, choosing the written one
// brings the crypt back with the player at the saved checkpoint,
// with the saved dark gift and its play time going on from the saved one.
TEST_F(GameTest, AGameWrittenInOneRunIsListedAndLoadedInTheNext)
{
    UseBundledData();
    Args::SetString("Level", vyk::String::FromText("testcrypt"));
    Args::SetInt("PlayMovie", 0);
    const std::filesystem::path saveFolder = std::filesystem::path(vyk::SaveFolder().CText());
    const auto frames = [&](vyk::ProcessLayer* layer, int32_t count) {
        for (int32_t frame = 0; frame < count; ++frame) {
            ++FrameNumber;
            layer->Update(0.016f);
        }
    };
    const auto press = [&](vyk::ProcessLayer* layer, int32_t key) {
        ASSERT_TRUE(vyk::InputInjection::PushKey(key, true));
        frames(layer, 2);
        ASSERT_TRUE(vyk::InputInjection::PushKey(key, false));
        frames(layer, 2);
    };
    const auto thePlayer = [] {
        return vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("malrek"), nullptr);
    };
    const auto rootOf = [](Creature* player) { return dynamic_cast<PlayerRoot*>(player->TopBehavior()); };
    const vyk::Vec3 checkpointAt{40.0f, -24.0f, 0.0f};
    int32_t savedGift = -1;
    float savedPlayTime = 0.0f;

    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        auto* hook = dynamic_cast<GameSpecific*>(GameSpecificBase::Instance());
        ASSERT_NE(hook, nullptr);
        PassTheCardCheck(layer);
        frames(layer, 1);
        ASSERT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu);
        press(layer, kEnterKey);
        frames(layer, kStartMenuReadingFrames);
        press(layer, kEnterKey);
        press(layer, kEnterKey);
        ASSERT_EQ(hook->FrontEndState(), GameSpecific::State_InGame) << log.All();
        frames(layer, 2);
        Creature* player = thePlayer();
        ASSERT_NE(player, nullptr);
        PlayerRoot* root = rootOf(player);
        ASSERT_NE(root, nullptr);
        SavedGameManager* saves = SavedGameManager::Instance();
        ASSERT_TRUE(saves->HasGame());
        EXPECT_EQ(saves->CurrentGame()->checkpoint.checkpoint, "auto_start");

        // A checkpoint further on, as a checkpoint object sends it.
        const CheckpointID altar(vyk::String::FromText("testcrypt"), vyk::String::FromText("altar"));
        vyk::Matrix transform;
        transform.SetEulerTranslation(vyk::Vec3{0.0f, 0.0f, 1.5f}, player->StartPosition() + checkpointAt);
        CheckpointMsg checkpoint;
        checkpoint.checkpoint = &altar;
        checkpoint.transform = &transform;
        player->HandleMsg(checkpoint);
        // The crypt offers stealth alone: the saved gift is the one selected.
        savedGift = root->State().GetSelected();
        ASSERT_GE(savedGift, 0);
        frames(layer, 30);
        savedPlayTime = root->State().playTime;
        EXPECT_GT(savedPlayTime, 0.4f);

        ASSERT_TRUE(saves->WriteGame(0, WString())) << log.All();
        EXPECT_EQ(std::filesystem::file_size(saveFolder / "Save 00" / "game.zr2"), 460u);
    });
    ASSERT_TRUE(std::filesystem::exists(saveFolder / "Save 00" / "game.zr2"));
    // A damaged save beside it: one byte too many.
    std::filesystem::create_directories(saveFolder / "Save 01");
    std::filesystem::copy_file(saveFolder / "Save 00" / "game.zr2", saveFolder / "Save 01" / "game.zr2");
    std::ofstream(saveFolder / "Save 01" / "game.zr2", std::ios::binary | std::ios::app).put('\0');
    // The damaged one is the newer.
    std::filesystem::last_write_time(saveFolder / "Save 01" / "game.zr2",
                                     std::filesystem::last_write_time(saveFolder / "Save 00" / "game.zr2") +
                                         std::chrono::hours(1));

    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        auto* hook = dynamic_cast<GameSpecific*>(GameSpecificBase::Instance());
        ASSERT_NE(hook, nullptr);
        PassTheCardCheck(layer);
        frames(layer, 1);
        ASSERT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu);
        press(layer, kEnterKey);
        frames(layer, kStartMenuReadingFrames);
        ASSERT_NE(hook->FrontEndMenu(), nullptr);
        const GameMenu* page = hook->FrontEndMenu()->OpenPage();
        ASSERT_NE(dynamic_cast<const StartGameMenu*>(page), nullptr) << "the start-game menu";
        std::vector<std::string> rows;
        for (int32_t i = 0; i < page->ItemCount(); ++i)
            rows.push_back(page->Item(i)->GetText()->Source().CText());
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[1].rfind("@cgame 1: testcrypt 50%@n", 0), 0u) << rows[1];
        EXPECT_EQ(rows[2], "@cgame 2: (corrupted)");
        EXPECT_EQ(page->SelectedIndex(), 1) << "the readable save is the most recent";

        // The damaged one first: the listing refused it by name, and choosing it does nothing.
        EXPECT_EQ(log.Count("refused 'Save 01/game.zr2'"), 1) << log.All();
        press(layer, kDownKey);
        press(layer, kEnterKey);
        EXPECT_EQ(log.Count("refused 'Save 01/game.zr2'"), 1) << log.All();
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu);
        EXPECT_EQ(hook->FrontEndMenu()->OpenPage(), page);

        // The written one is read after its loading prompt and restored through the region queue.
        press(layer, kUpKey);
        press(layer, kEnterKey);
        frames(layer, 20);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_InGame) << log.All();
        ASSERT_NE(vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt")), nullptr);
        Creature* player = thePlayer();
        ASSERT_NE(player, nullptr) << log.All();
        PlayerRoot* root = rootOf(player);
        ASSERT_NE(root, nullptr);
        const vyk::Vec3 at = player->Position();
        const vyk::Vec3 start = player->StartPosition();
        EXPECT_NEAR(at.x, start.x + checkpointAt.x, 0.5f);
        EXPECT_NEAR(at.y, start.y + checkpointAt.y, 0.5f);
        EXPECT_NEAR(player->Rotation().z, 1.5f, 1e-3f);
        EXPECT_EQ(root->State().GetSelected(), savedGift);
        EXPECT_EQ(SavedGameManager::Instance()->CurrentGame()->darkGift, savedGift);
        const float played = root->State().playTime;
        EXPECT_GT(played, savedPlayTime);
        EXPECT_LT(played, savedPlayTime + 0.5f) << "the play time goes on from the saved one";
        EXPECT_FALSE(SavedGameManager::Instance()->IsRestoring());
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    });
}

// Saving from the pause menu and loading from the start menu, in one run. In play the pause key opens the
// pause pages; their save item shows, half a second later, the list of saves with its new-save item, which
// writes "Save 00" at once and closes the dialog with its option screen. Back on the main menu the start
// menu lists that save; choosing it reads it and enters the game through the region queue, with the player
// at the saved checkpoint. A new game, with its choice of blocking, then leaves the start menu for state 10.
TEST_F(GameTest, ThePauseMenuSavesAGameThatTheStartMenuListsAndLoads)
{
    constexpr int32_t kPauseKey = 0x0E;
    UseBundledData();
    Args::SetString("Level", vyk::String::FromText("testcrypt"));
    Args::SetInt("PlayMovie", 0);
    const std::filesystem::path saveFolder = std::filesystem::path(vyk::SaveFolder().CText());
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        auto* hook = dynamic_cast<GameSpecific*>(GameSpecificBase::Instance());
        ASSERT_NE(hook, nullptr);
        const auto frames = [&](int32_t count) { RunFrames(layer, count); };
        const auto press = [&](int32_t key) { PressKey(layer, key); };
        const auto rowsOf = [](const GameMenu* menu) {
            Names rows;
            for (int32_t i = 0; menu && i < menu->ItemCount(); ++i)
                rows.push_back(menu->Item(i)->GetText()->Source().CText());
            return rows;
        };
        const vyk::String optionScreen = vyk::String::FromText("ui/OptionScreen_01");
        const auto optionScreenShown = [&] {
            const Component* scene = GetGameUI() ? GetGameUI()->FindScene(optionScreen) : nullptr;
            return scene && scene->IsVisible();
        };
        PassTheCardCheck(layer);
        frames(3);
        ASSERT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu);
        press(kEnterKey);
        frames(kStartMenuReadingFrames);
        press(kEnterKey);
        press(kEnterKey);
        ASSERT_EQ(hook->FrontEndState(), GameSpecific::State_InGame) << log.All();
        frames(2);

        auto* hud = dynamic_cast<HUD*>(GetGameUI()->GetHUD());
        ASSERT_NE(hud, nullptr);
        press(kPauseKey);
        ASSERT_NE(hud->PausePages(), nullptr);
        const auto* pause = dynamic_cast<const PauseMenu*>(hud->PausePages()->OpenPage());
        ASSERT_NE(pause, nullptr);
        press(kDownKey);
        press(kEnterKey);
        EXPECT_EQ(rowsOf(hud->PausePages()->OpenPage()), Names{}) << "looking for saved games";
        EXPECT_TRUE(optionScreenShown());
        frames(kStartMenuReadingFrames - 2);
        const GameMenu* list = hud->PausePages()->OpenPage();
        EXPECT_EQ(rowsOf(list), (Names{"New Saved Game", "Back"}));
        EXPECT_EQ(list->SelectedIndex(), 0);
        vyk::Vec3 barStart;
        vyk::Vec3 barEnd;
        list->ScrollBarStart().GetTranslation(&barStart);
        list->ScrollBarEnd().GetTranslation(&barEnd);
        EXPECT_GT(barStart.y, barEnd.y) << "the option screen's markers place the scroll bar";
        press(kEnterKey);
        frames(12);
        EXPECT_EQ(hud->PausePages()->OpenPage(), pause) << "the dialog closed";
        EXPECT_FALSE(optionScreenShown());
        ASSERT_TRUE(std::filesystem::exists(saveFolder / "Save 00" / "game.zr2"));
        EXPECT_EQ(std::filesystem::file_size(saveFolder / "Save 00" / "game.zr2"), 460u);
        SaveSlotList saves(vyk::AllocKind::Ui);
        ASSERT_TRUE(SavedGameManager::Instance()->ScanSaves(0, saves));
        ASSERT_EQ(saves.Count(), 1);
        EXPECT_EQ(saves[0].checkpoint.checkpoint, "auto_start");
        press(kUpKey);
        press(kEnterKey);
        ASSERT_EQ(hud->PausePages(), nullptr) << "resumed";

        // Under the main menu the start menu lists the save and loads it.
        hook->ReturnToMainMenu();
        frames(2);
        press(kEnterKey);
        EXPECT_TRUE(StartGameMenuOpen);
        frames(kStartMenuReadingFrames);
        const GameMenu* start = hook->FrontEndMenu()->OpenPage();
        ASSERT_NE(dynamic_cast<const StartGameMenu*>(start), nullptr);
        const Names rows = rowsOf(start);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], "Start a New Game");
        EXPECT_EQ(rows[1].rfind("@cgame 1: testcrypt", 0), 0u) << rows[1];
        EXPECT_EQ(start->SelectedIndex(), 1);
        press(kEnterKey);
        int32_t waited = 0;
        for (; waited < 30 && hook->FrontEndState() != GameSpecific::State_InGame; ++waited)
            frames(1);
        ASSERT_EQ(hook->FrontEndState(), GameSpecific::State_InGame) << log.All();
        EXPECT_FALSE(StartGameMenuOpen);
        EXPECT_TRUE(SavedGameManager::Instance()->IsRestoring()) << "applied once the crypt is in";
        frames(3);
        EXPECT_FALSE(SavedGameManager::Instance()->IsRestoring());
        Creature* player = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("malrek"), nullptr);
        ASSERT_NE(player, nullptr);
        EXPECT_NEAR(player->Position().x, player->StartPosition().x, 0.5f);
        EXPECT_NEAR(player->Position().y, player->StartPosition().y, 0.5f);
        EXPECT_EQ(SavedGameManager::Instance()->CurrentGame()->checkpoint.checkpoint, "auto_start");

        // A new game from the start menu: its item, then a blocking mode.
        hook->ReturnToMainMenu();
        frames(2);
        press(kEnterKey);
        frames(kStartMenuReadingFrames);
        press(kUpKey);
        press(kEnterKey);
        EXPECT_TRUE(StartGameMenuOpen) << "the new-game item alone starts nothing";
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_MainMenu);
        press(kEnterKey);
        EXPECT_FALSE(StartGameMenuOpen);
        EXPECT_EQ(hook->FrontEndState(), GameSpecific::State_InGame) << "through the new game's state";
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    });
}

// Feeding in the crypt: the action key feeds on what the player stands beside.
class FeedingKeys : public PlayerKeys {
public:
    static constexpr int32_t kFeedKey = 0x38;

    using PlayerKeys::PlayerKeys;
    // The player stands 40 units south of the creature, facing it, and the awareness finds it.
    void StandBeside(Creature* player, Creature* creature, malrek::MalrekTopLevelBehavior* root)
    {
        player->SetPosRot(creature->Position() - vyk::Vec3{0.0f, 40.0f, 0.0f}, {0.0f, 0.0f, vyk::kPi * 0.5f});
        root->State().Teleported();
        for (int32_t i = 0; i < 30; ++i)
            Frame();
    }
    void PressFeed()
    {
        Key(kFeedKey, true);
        Frame();
        Key(kFeedKey, false);
    }
    // The nave's sword, with the player stood beside it; null when it or its weapon behaviour is missing.
    Creature* BesideTheNavesSword(Creature* player, malrek::MalrekTopLevelBehavior* root)
    {
        Creature* sword =
            vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("nave_sword"), nullptr);
        if (!sword || !dynamic_cast<WeaponBehavior*>(sword->TopBehavior()))
            return nullptr;
        StandBeside(player, sword, root);
        return sword;
    }
    // Frames until the player's animation state is the number, at most the count.
    bool FramesUntilAnim(malrek::MalrekTopLevelBehavior* root, int32_t state, int32_t count)
    {
        for (int32_t i = 0; i < count && root->State().animState != state; ++i)
            Frame();
        return root->State().animState == state;
    }
};

std::vector<int32_t>& VialScriptCalls()
{
    static std::vector<int32_t> calls;
    return calls;
}

// Hurt by 50 beside the crypt's blood vial, the action key feeds on it: the bite, the drink and the finish
// of a new lore level, since its 20 lore pass the first level's 10. The vial heals 30, its lore arrives as
// orbs that carry the player to level 1, and its script hears the completed draw of a bare-handed player
// (method 3) and the vial used up (method 4).
TEST_F(GameTest, BesideTheCryptsVialTheFeedKeyDrainsItIntoHealthAndALoreLevel)
{
    VialScriptCalls().clear();
    const CollectableBehavior::ScriptHook previous =
        CollectableBehavior::SetScriptHook([](Creature&, int32_t method) { VialScriptCalls().push_back(method); });
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* vial = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("vial"), nullptr);
        ASSERT_NE(vial, nullptr);
        root->Health()->TakeDamage(50.0f);
        keys.StandBeside(player, vial, root);
        const float hurt = root->Health()->Health();
        const float levelGain = root->Health()->GetMaxHealthForLevel(1) - root->Health()->GetMaxHealthForLevel(0);
        ASSERT_TRUE(root->State().CanBloodSuck());

        keys.PressFeed();
        EXPECT_TRUE(keys.Is("b_bloodsuck")) << keys.Name();
        EXPECT_TRUE(keys.FramesUntilAnim(root, malrek::BloodSuckBehavior::kBiteAnim, 30));
        EXPECT_TRUE(keys.FramesUntilAnim(root, malrek::BloodSuckBehavior::kDrinkAnim, 120));
        for (int32_t i = 0; i < 200 && root->Health()->Health() - hurt < 29.99f; ++i)
            keys.Frame();
        EXPECT_EQ(VialScriptCalls(), (std::vector<int32_t>{CollectableBehavior::kCompleted}));
        EXPECT_NEAR(root->Health()->Health() - hurt, 30.0f, 0.01f);
        EXPECT_TRUE(keys.Is("b_bloodsuck")) << "drinking waits while the last orbs are in flight";
        EXPECT_GT(root->Lore()->QueuedOrbCount(), 0);
        // The orbs end by themselves, unseen as the test runs, as they reach the player: sooner than the
        // orb's lifetime of 90 frames.
        int32_t frames = 0;
        for (; frames < 200 && !keys.Is("b_bloodsuckfinish"); ++frames)
            keys.Frame();
        EXPECT_LT(frames, 60);
        ASSERT_TRUE(keys.Is("b_bloodsuckfinish")) << keys.Name();
        EXPECT_EQ(root->State().animState, malrek::BloodSuckBehavior::kLevelFinishAnim);
        EXPECT_EQ(root->Lore()->QueuedOrbCount(), 0);
        EXPECT_TRUE(keys.FramesUntil("b_ready", 240)) << keys.Name();
        for (int32_t i = 0; i < 600 && root->Lore()->Level() < 1; ++i)
            keys.Frame();
        EXPECT_EQ(root->Lore()->Level(), 1);
        EXPECT_NEAR(root->Health()->Health() - hurt, 30.0f + levelGain, 0.01f);
        EXPECT_EQ(VialScriptCalls(), (std::vector<int32_t>{CollectableBehavior::kCompleted, CollectableBehavior::kUsedUp}));
    });
    CollectableBehavior::SetScriptHook(previous);
}

// Feeding asks the game camera for the set "blood_suck": it plays one of the player's own bone cameras,
// standing beside the player and looking at it, rather than the setup kept for a creature without them.
TEST_F(GameTest, FeedingPlaysOneOfThePlayersBoneCamerasLookingAtThePlayer)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* vial = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("vial"), nullptr);
        ASSERT_NE(vial, nullptr);
        root->Health()->TakeDamage(50.0f);
        keys.StandBeside(player, vial, root);
        GameCamera* camera = GetSingleCamView() ? GetSingleCamView()->GetGameCamera() : nullptr;
        ASSERT_NE(camera, nullptr);
        keys.PressFeed();
        for (int32_t i = 0; i < 60 && !camera->GetBoneInstance(); ++i)
            keys.Frame();
        ASSERT_NE(camera->GetBoneInstance(), nullptr) << keys.Name();
        EXPECT_EQ(camera->GetMode(), GameCamera::kBoneCamera);
        vyk::Vec3 eye;
        vyk::Vec3 ahead;
        const vyk::Matrix view = camera->GetTransform();
        view.Transform(&eye, {0.0f, 0.0f, 0.0f});
        view.Transform(&ahead, {1.0f, 0.0f, 0.0f});
        const vyk::Vec3 toPlayer = player->Position() + vyk::Vec3{0.0f, 0.0f, 60.0f} - eye;
        EXPECT_GT(toPlayer.Length(), 60.0f);
        EXPECT_GT((ahead - eye).Dot(toPlayer) / toPlayer.Length(), 0.9f) << "the camera looks at the player";
    });
}

Creature*& CaptionedSpeaker()
{
    static Creature* speaker = nullptr;
    return speaker;
}

std::string& CaptionedText()
{
    static std::string text;
    return text;
}

// A cinematic directed from box_c: starting it puts the player in b_incinematic under the action lock; a
// controller of mode 0 there makes malrek speak the crypt's "vo/welcome" line (its caption from the crypt's
// phrase file, shown by the caption manager until the line ends), and the line's end, reported to the
// director, finishes the controller. Finishing the cinematic gives b_ready back without the lock.
TEST_F(GameTest, InACinematicAControllerMakesMalrekSpeakTheWelcomeLineUntilItEnds)
{
    CaptionedSpeaker() = nullptr;
    CaptionedText().clear();
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        // The game's start-up installed the caption manager's hook: the test's notes the line and passes it on.
        const CaptionHook previous = GetCaptionHook();
        ASSERT_EQ(previous, &CaptionManager::ShowSpoken);
        SetCaptionHook([](Creature* speaker, const vyk::VoicePhrase& phrase) {
            CaptionedSpeaker() = speaker;
            CaptionedText() = phrase.GetText().CText();
            CaptionManager::ShowSpoken(speaker, phrase);
        });
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* director =
            vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("box_c"), nullptr);
        ASSERT_NE(director, nullptr);

        CinematicStartingMsg starting;
        starting.cinematic = director;
        player->HandleMsg(starting);
        ASSERT_TRUE(keys.FramesUntil("b_incinematic", 2)) << keys.Name();
        EXPECT_NE(root->State().flags & malrek::MalrekState::ActionLock, 0u);
        auto* cinematic = dynamic_cast<malrek::InCinematicBehavior*>(root->SubBehavior());
        ASSERT_NE(cinematic, nullptr);
        EXPECT_EQ(cinematic->Cinematic(), director);
        ASSERT_NE(cinematic->Speech(), nullptr);

        ControllerInitData say;
        say.mode = ControllerBehavior::kSpeak;
        say.sound = "vo/welcome";
        say.creature = player;
        auto* controller = static_cast<ControllerBehavior*>(
            vyk::CreateBehavior(director, vyk::CreateBehaviorOf<ControllerBehavior>, &say, nullptr));
        ASSERT_EQ(director->TopBehavior(), controller);
        EXPECT_FALSE(controller->IsFinished());
        EXPECT_TRUE(cinematic->Speech()->IsSpeaking());
        EXPECT_EQ(CaptionedSpeaker(), player);
        EXPECT_EQ(CaptionedText(), "Welcome to the crypt.");
        const vyk::Array<CaptionRecord*>& shown = CaptionManager::Instance()->Captions();
        ASSERT_EQ(shown.Count(), 1);
        EXPECT_STREQ(shown[0]->Label()->Source().CText(), "Malrek:");
        ASSERT_TRUE(shown[0]->Body());
        EXPECT_STREQ(shown[0]->Body()->Source().CText(), "Welcome to the crypt.");
        const vyk::RefCountPtr<vyk::Handle<CaptionRecord>> caption = shown[0]->GetHandle();

        // The line streams in real time: frames run until it has ended, at most ten seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int32_t frames = 0;
        for (; !controller->IsFinished() && std::chrono::steady_clock::now() < until; ++frames) {
            keys.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(controller->IsFinished());
        EXPECT_GT(frames, 1) << "the line ends when its sound does, not at once";
        EXPECT_FALSE(cinematic->Speech()->IsSpeaking());
        EXPECT_EQ(caption->Get(), nullptr) << "the caption goes with the line";
        EXPECT_TRUE(keys.Is("b_incinematic")) << keys.Name();

        CinematicFinishingMsg finishing;
        player->HandleMsg(finishing);
        EXPECT_TRUE(keys.FramesUntil("b_ready", 30)) << keys.Name();
        EXPECT_EQ(root->State().flags & malrek::MalrekState::ActionLock, 0u);
        SetCaptionHook(previous);
    });
}

// A top level that makes a crypt box answer as a creature: by default one lying dead (type 1, state 25),
// fed on through "getsucked". It counts the blows announced to it and those that land, and the player's
// stance moves it is told of.
class BoxTopLevel final : public CombatActorBehavior {
public:
    void Init(const void* record) override { InitCombatActor(*static_cast<const CombatActorInitData*>(record)); }
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = type;
        return true;
    }
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = state;
        return true;
    }
    bool HandleAttackStarting(AttackStartingMsg&) override
    {
        ++announced;
        return true;
    }
    bool HandleGetHit(GetHitMsg&) override
    {
        ++landed;
        return true;
    }
    bool HandleCombatMove(CombatMoveMsg& msg) override
    {
        ++moves;
        moveKind = msg.direction;
        return true;
    }
    int32_t type = 1;
    int32_t state = 25;
    int32_t announced = 0;
    // The blows that landed on it.
    int32_t landed = 0;
    // The player's stance moves told to it, and the kind of the last.
    int32_t moves = 0;
    int32_t moveKind = -1;
};

// Beside the crypt's box_a the attack key (space) starts a combo: its blow (state 28) plays, and with no
// further press the combo gives way to b_ready at its end. Standing, box_a answers as a creature of type 0:
// it is the combo's target, hears the blow announced and is struck by it.
TEST_F(GameTest, BesideBoxATheAttackKeyStartsAComboThatEndsReady)
{
    constexpr int32_t kAttackKey = 0x39;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* box = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("box_a"), nullptr);
        ASSERT_NE(box, nullptr);
        CombatActorStateData state;
        const CombatActorInitData record(&state);
        auto* top = static_cast<BoxTopLevel*>(
            vyk::CreateBehavior(box, vyk::CreateBehaviorOf<BoxTopLevel>, &record, nullptr));
        top->type = 0;
        top->state = 0;
        keys.StandBeside(player, box, root);

        PlayerKeys::Key(kAttackKey, true);
        keys.Frame();
        PlayerKeys::Key(kAttackKey, false);
        ASSERT_TRUE(keys.Is("b_combo")) << keys.Name();
        auto* combo = dynamic_cast<malrek::ComboBehavior*>(root->SubBehavior());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->Target(), box);
        EXPECT_EQ(root->State().animState, malrek::ComboBehavior::kBlowState);
        for (int32_t i = 0; i < 60 && top->announced == 0 && keys.Is("b_combo"); ++i)
            keys.Frame();
        EXPECT_GT(top->announced, 0) << "the blow is announced to its target";
        EXPECT_TRUE(keys.FramesUntil("b_ready", 60)) << keys.Name();
        EXPECT_GT(top->landed, 0) << "the blow lands on its target";
        EXPECT_GT(root->State().timers[malrek::MalrekState::kReAttackTimer], 0.0f) << "the pause before the next combo";
    });
}

// Beside the nave's sword the use key takes it up: the sword is linked to the player, carried, and put away
// as the take ends out of combat. The combat key draws it; b_combatdrawweapon with it drawn goes straight to
// the stance. Put away again, a drop first draws it, then leaves it lying on the floor in state 6.
TEST_F(GameTest, TheUseKeyTakesUpTheNavesSwordWhichCombatDrawsAndADropLeavesOnTheFloor)
{
    constexpr int32_t kCombatKey = 0x2E;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* sword = keys.BesideTheNavesSword(player, root);
        ASSERT_NE(sword, nullptr);
        auto* weapon = dynamic_cast<WeaponBehavior*>(sword->TopBehavior());
        const float floor = sword->Position().z;
        malrek::MalrekState& state = root->State();
        const auto has = [&](uint32_t flag) { return (state.flags & flag) != 0; };
        ASSERT_EQ(state.nearbyWeapon.Get(), sword);

        keys.PressFeed();
        EXPECT_TRUE(keys.Is("b_pickupweapon")) << keys.Name();
        EXPECT_TRUE(keys.FramesUntil("b_ready", 120)) << keys.Name();
        EXPECT_EQ(state.weapon.Get(), sword);
        EXPECT_EQ(weapon->Holder(), player);
        EXPECT_TRUE(has(malrek::MalrekState::WeaponCarried));
        for (int32_t i = 0; i < 60 && has(malrek::MalrekState::WeaponHeld); ++i)
            keys.Frame();
        EXPECT_FALSE(has(malrek::MalrekState::WeaponHeld)) << "put away out of combat";
        EXPECT_EQ(weapon->State(), 0) << "sheathed";

        PlayerKeys::Key(kCombatKey, true);
        for (int32_t i = 0; i < 90 && weapon->State() != 1; ++i)
            keys.Frame();
        EXPECT_TRUE(has(malrek::MalrekState::WeaponHeld));
        EXPECT_EQ(weapon->State(), 1) << "drawn";
        PlayerInitData record{&state, 0};
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_combatdrawweapon"), &record);
        keys.Frame();
        EXPECT_TRUE(keys.Is("b_combatmove")) << keys.Name();
        PlayerKeys::Key(kCombatKey, false);
        for (int32_t i = 0; i < 600 && (state.IsInCombatMode() || has(malrek::MalrekState::WeaponHeld)); ++i)
            keys.Frame();
        ASSERT_FALSE(has(malrek::MalrekState::WeaponHeld)) << "put away when the combat ended";
        ASSERT_TRUE(keys.FramesUntil("b_ready", 60)) << keys.Name();

        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_dropweapon"), &record);
        keys.Frame();
        EXPECT_TRUE(keys.Is("b_combatdrawweapon")) << "a sheathed sword is drawn first: " << keys.Name();
        EXPECT_TRUE(keys.FramesUntil("b_dropweapon", 90)) << keys.Name();
        EXPECT_TRUE(keys.FramesUntil("b_ready", 90)) << keys.Name();
        EXPECT_EQ(state.weapon.Get(), nullptr);
        EXPECT_FALSE(has(malrek::MalrekState::WeaponCarried));
        EXPECT_EQ(weapon->State(), 6);
        EXPECT_EQ(weapon->Holder(), nullptr);
        EXPECT_NEAR(sword->Position().z, floor, 8.0f) << "on the floor";
    });
}

// In combat with the nave's sword drawn and no creature in reach to seize, the use key lets go of it: the
// drop plays and the sword lies on the floor, held by nobody.
TEST_F(GameTest, InCombatTheUseKeyDropsTheSwordInHand)
{
    constexpr int32_t kCombatKey = 0x2E;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* sword = keys.BesideTheNavesSword(player, root);
        ASSERT_NE(sword, nullptr);
        auto* weapon = dynamic_cast<WeaponBehavior*>(sword->TopBehavior());
        malrek::MalrekState& state = root->State();
        keys.PressFeed();
        ASSERT_TRUE(keys.FramesUntil("b_ready", 120)) << keys.Name();
        ASSERT_EQ(state.weapon.Get(), sword);

        PlayerKeys::Key(kCombatKey, true);
        for (int32_t i = 0; i < 120 && !(keys.Is("b_combatmove") && weapon->State() == 1); ++i)
            keys.Frame();
        ASSERT_TRUE(keys.Is("b_combatmove")) << keys.Name();
        ASSERT_EQ(weapon->State(), 1) << "drawn";
        keys.PressFeed();
        EXPECT_TRUE(keys.FramesUntil("b_dropweapon", 5)) << keys.Name();
        for (int32_t i = 0; i < 120 && state.weapon.Get(); ++i)
            keys.Frame();
        EXPECT_EQ(state.weapon.Get(), nullptr);
        EXPECT_EQ(weapon->Holder(), nullptr);
        EXPECT_EQ(weapon->State(), 6) << "lying free";
        PlayerKeys::Key(kCombatKey, false);
    });
}

// The nave's crossbow taken up, the combat key draws it and the aim takes over; each push of the attack key
// looses a bolt from its muzzle, and after the third the player reloads, then takes up the stance.
TEST_F(GameTest, TheNavesCrossbowTakenUpShootsThreeBoltsThenReloads)
{
    constexpr int32_t kCombatKey = 0x2E;
    constexpr int32_t kAttackKey = 0x39;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* crossbow =
            vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("crossbow"), nullptr);
        ASSERT_NE(crossbow, nullptr);
        malrek::MalrekState& state = root->State();
        keys.StandBeside(player, crossbow, root);
        ASSERT_EQ(state.nearbyWeapon.Get(), crossbow);
        keys.PressFeed();
        ASSERT_TRUE(keys.FramesUntil("b_ready", 120)) << keys.Name();
        ASSERT_EQ(state.weapon.Get(), crossbow);
        const auto bolts = [] {
            int32_t count = 0;
            vyk::CreatureTick::Instance()->LiveCreatures().ForEach([&](Creature* creature) {
                count += creature->GetClass() && creature->GetClass()->GetClassName() == "arrowa" ? 1 : 0;
            });
            return count;
        };

        PlayerKeys::Key(kCombatKey, true);
        ASSERT_TRUE(keys.FramesUntil("b_rangedcombataim", 120)) << keys.Name();
        EXPECT_EQ(state.boltsLoaded, 3);
        for (int32_t shot = 1; shot <= 3; ++shot) {
            SCOPED_TRACE(shot);
            // The crossbow time holds the next shot back.
            for (int32_t i = 0; i < 90 && state.timers[malrek::MalrekState::kReAttackTimer] > 0.0f; ++i)
                keys.Frame();
            const vyk::Vec3 muzzle = crossbow->GetBonePosition(9, false);
            PlayerKeys::Key(kAttackKey, true);
            EXPECT_TRUE(keys.FramesUntil("b_rangedcombatshoot", 10)) << keys.Name();
            PlayerKeys::Key(kAttackKey, false);
            for (int32_t i = 0; i < 60 && bolts() < shot; ++i)
                keys.Frame();
            EXPECT_EQ(bolts(), shot) << "a bolt leaves the crossbow";
            EXPECT_LT((crossbow->GetBonePosition(9, false) - muzzle).Length(), 200.0f);
            EXPECT_TRUE(keys.FramesUntil(shot < 3 ? "b_rangedcombataim" : "b_rangedcombatreload", 120))
                << keys.Name();
        }
        EXPECT_EQ(state.boltsLoaded, 3) << "reloaded";
        EXPECT_TRUE(keys.FramesUntil("b_combatmove", 120)) << keys.Name();
        PlayerKeys::Key(kCombatKey, false);
    });
}

// The crossbow taken up, malrek aims at the crypt's guard fighting it and looses a bolt from its muzzle: the
// bolt strikes the guard, whose health falls. The guard is made a creature of type 2 here, the kind a monster's class will give
// it, since the aim picks only the AI creatures.
TEST_F(GameTest, ABoltFromTheNavesCrossbowStrikesTheGuardInCombat)
{
    constexpr int32_t kCombatKey = 0x2E;
    constexpr int32_t kAttackKey = 0x39;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* crossbow =
            vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("crossbow"), nullptr);
        ASSERT_NE(crossbow, nullptr);
        malrek::MalrekState& state = root->State();
        keys.StandBeside(player, crossbow, root);
        keys.PressFeed();
        ASSERT_TRUE(keys.FramesUntil("b_ready", 120)) << keys.Name();
        ASSERT_EQ(state.weapon.Get(), crossbow);

        Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
        ASSERT_NE(guard, nullptr);
        guard->SetFlags(Creature::kUpdateRateAlways);
        auto* top = dynamic_cast<TopLevelAIBehavior*>(guard->TopBehavior());
        ASSERT_NE(top, nullptr);
        MonsterStateData& guardState = top->MonsterState();
        guardState.creatureType = 2;
        player->SetPosRot(guard->Position() + vyk::Vec3{0.0f, 320.0f, 0.0f}, {0.0f, 0.0f, -vyk::kPi * 0.5f});
        state.Teleported();
        const MeleeCombatTune tune = guardState.tune.Combat();
        CombatInitData fight(&guardState);
        fight.target = player;
        fight.tune = &tune;
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<CombatBehavior>, &fight);
        const float health = guardState.health;

        PlayerKeys::Key(kCombatKey, true);
        ASSERT_TRUE(keys.FramesUntil("b_rangedcombataim", 120)) << keys.Name();
        keys.Frame();
        EXPECT_EQ(state.rangedTarget.Get(), guard) << "the aim picks the guard ahead";
        // The crossbow is carried in the hand's grip, off the player's middle: the player turns to aim along
        // the line from its muzzle to the guard.
        const vyk::Vec3 line = guard->Position() - crossbow->GetBonePosition(9, false);
        player->SetRotation({0.0f, 0.0f, std::atan2(line.y, line.x)});
        keys.Frame();
        PlayerKeys::Key(kAttackKey, true);
        EXPECT_TRUE(keys.FramesUntil("b_rangedcombatshoot", 10)) << keys.Name();
        PlayerKeys::Key(kAttackKey, false);
        for (int32_t i = 0; i < 90 && guardState.health >= health; ++i)
            keys.Frame();
        EXPECT_LT(guardState.health, health) << "the bolt struck the guard";
        PlayerKeys::Key(kCombatKey, false);
    });
}

// In combat the side key steps sideways in the combat stance, which locks on to box_a, answering as a
// fighting creature (state 16): the stance's side state plays, the player circles the box at a steady
// distance, and the box is told of each step as a sideways move.
TEST_F(GameTest, LockedOnInCombatASideKeyStrafesRoundTheTarget)
{
    constexpr int32_t kCombatKey = 0x2E;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* box = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("box_a"), nullptr);
        ASSERT_NE(box, nullptr);
        CombatActorStateData boxState;
        const CombatActorInitData boxRecord(&boxState);
        auto* top = static_cast<BoxTopLevel*>(
            vyk::CreateBehavior(box, vyk::CreateBehaviorOf<BoxTopLevel>, &boxRecord, nullptr));
        top->type = 0;
        top->state = malrek::MalrekState::kFightingState;
        // The box runs no script, which would make it known to the player's senses: the test does.
        SensedCreatures::Register(box, 1);
        malrek::MalrekState& state = root->State();
        player->SetPosRot(box->Position() - vyk::Vec3{0.0f, 96.0f, 0.0f}, {0.0f, 0.0f, vyk::kPi * 0.5f});
        state.Teleported();
        PlayerKeys::Key(kCombatKey, true);
        keys.Frame();
        ASSERT_TRUE(state.IsInCombatMode());
        // The stance picks its lock target as it runs.
        PlayerKeys::Key(PlayerKeys::kLeft, true);
        EXPECT_TRUE(keys.FramesUntil("b_combatmove", 10)) << keys.Name();
        for (int32_t i = 0; i < 10 && state.engageTarget.Get() != box; ++i)
            keys.Frame();
        ASSERT_EQ(state.engageTarget.Get(), box);

        const auto distance = [&] {
            const vyk::Vec3 d = box->Position() - player->Position();
            return std::hypot(d.x, d.y);
        };
        const vyk::Vec3 start = player->Position();
        const float before = distance();
        float furthest = 0.0f;
        for (int32_t i = 0; i < 60; ++i) {
            keys.Frame();
            furthest = std::max(furthest, std::fabs(distance() - before));
        }
        EXPECT_TRUE(state.animState == 72 || state.animState == 71) << state.animState;
        EXPECT_LT(furthest, 2.0f);
        EXPECT_GT((player->Position() - start).Length(), 20.0f) << "the player stepped round the box";
        EXPECT_GT(top->moves, 0);
        EXPECT_TRUE(top->moveKind == 3 || top->moveKind == 2) << top->moveKind;
        PlayerKeys::Key(PlayerKeys::kLeft, false);
        PlayerKeys::Key(kCombatKey, false);
        SensedCreatures::Unregister(box);
    });
}

// The crypt's guard is known to the player's senses through its script: with the combat key held in front of
// it, the stance locks on to it.
TEST_F(GameTest, TheCombatKeyLocksOnToTheCryptsGuardInFront)
{
    constexpr int32_t kCombatKey = 0x2E;
    KeepTheCryptQuiet(false);
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
        ASSERT_NE(guard, nullptr);
        malrek::MalrekState& state = root->State();
        player->SetPosRot(guard->Position() - vyk::Vec3{0.0f, 96.0f, 0.0f}, {0.0f, 0.0f, vyk::kPi * 0.5f});
        state.Teleported();
        EXPECT_EQ(state.engageTarget.Get(), nullptr);
        PlayerKeys::Key(kCombatKey, true);
        EXPECT_TRUE(keys.FramesUntil("b_combatmove", 30)) << keys.Name();
        for (int32_t i = 0; i < 30 && state.engageTarget.Get() != guard; ++i)
            keys.Frame();
        EXPECT_EQ(state.engageTarget.Get(), guard);
        PlayerKeys::Key(kCombatKey, false);
    });
}

// With the block key (left Shift) held, a blow the crypt's box announces from straight ahead at location 2 (high right)
// and lands once the guard is ready is blocked: the right block pose, the blocked-hit music register and
// the block's charge. The same blow from behind is a hit, which the player reacts to.
TEST_F(GameTest, TheGuardBlocksAnAnnouncedBlowFromTheFrontAndNotFromBehind)
{
    constexpr int32_t kBlockKey = 0x2A;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        malrek::MalrekState& state = root->State();
        vyk::SoundManager* sounds = vyk::SoundManager::Instance();
        ASSERT_NE(sounds, nullptr);
        sounds->SetMusicRegister(20, 0);
        PlayerKeys::Key(kBlockKey, true);
        ASSERT_TRUE(keys.FramesUntil("b_evade", 5)) << keys.Name();
        for (float waited = 0.0f; waited <= state.Tune()->blockReadyTime; waited += PlayerKeys::kFrame)
            keys.Frame();
        auto* evade = dynamic_cast<malrek::EvadeBehavior*>(root->SubBehavior());
        ASSERT_NE(evade, nullptr);

        const auto strike = [&](float distance) {
            vyk::Array<Creature*> creatures(vyk::AllocKind::Creature);
            vyk::CreatureTick::Instance()->GetAllCreatures(creatures);
            Creature* attacker = nullptr;
            for (Creature* creature : creatures)
                if (creature->GetClass() && creature->GetClass()->GetClassName() == "boxcreature")
                    attacker = creature;
            attacker->SetPosition(player->Position() + malrek::HeadingForward(player->Rotation().z) * distance);
            AttackStartingMsg attack;
            attack.param = 2;
            attack.attacker = attacker;
            player->HandleMsg(attack);
            GetHitMsg hit;
            hit.damage = 5.0f;
            hit.attacker = attacker;
            player->HandleMsg(hit);
            return hit.result;
        };
        const float charge = state.GetChargePoints();
        EXPECT_EQ(strike(60.0f), 1) << "blocked";
        EXPECT_STREQ(evade->blockAnim.CText(), "block_right");
        EXPECT_EQ(sounds->GetMusicRegister(20), 1);
        EXPECT_FLOAT_EQ(state.GetChargePoints(), charge + state.Tune()->blockChargePoints);

        EXPECT_EQ(strike(-60.0f), 2) << "from behind";
        keys.Frame();
        EXPECT_TRUE(keys.Is("b_hitreact")) << keys.Name();
        PlayerKeys::Key(kBlockKey, false);
    });
}

// One press of the block key (left Shift) raises the guard. Blocking automatically, letting the key go lowers
// it at once; blocking by hand, the guard stays up for its hold time after the release and then drops, and
// a key held on keeps it up past that time.
TEST_F(GameTest, ThePressAndReleaseOfTheBlockKeyRaiseAndLowerTheGuardAsTheBlockingModeSays)
{
    constexpr int32_t kBlockKey = 0x2A;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        malrek::MalrekState& state = root->State();
        const float hold = state.Tune()->blockHoldTime;
        const int32_t holdFrames = int32_t(hold / PlayerKeys::kFrame);
        // The frames the guard is up with the key held for the frames given, until it has been down for three
        // frames after the release (at most 4 s). A guard raised again as it drops is down for a frame between.
        const auto guardFrames = [&](int32_t assistedBlockingOff, int32_t heldFrames) {
            state.assistedBlockingOff = assistedBlockingOff;
            PlayerKeys::Key(kBlockKey, true);
            EXPECT_TRUE(keys.FramesUntil("b_evade", 5)) << keys.Name();
            int32_t up = 0;
            for (int32_t frame = 0, down = 0; frame < 240 && down < 3; ++frame) {
                if (frame == heldFrames)
                    PlayerKeys::Key(kBlockKey, false);
                keys.Frame();
                const bool guard = keys.Is("b_evade");
                up += guard;
                down = guard || frame < heldFrames ? 0 : down + 1;
            }
            PlayerKeys::Key(kBlockKey, false);
            EXPECT_TRUE(keys.Is("b_ready")) << keys.Name();
            return up;
        };
        EXPECT_LE(guardFrames(0, 2), 4) << "automatic: the release lowers the guard";
        const int32_t manual = guardFrames(1, 2);
        EXPECT_GE(manual, holdFrames - 2) << "by hand: a press lasts the hold time";
        EXPECT_LE(manual, holdFrames + 4);
        EXPECT_GE(guardFrames(1, 2 * holdFrames), 2 * holdFrames - 2) << "by hand: held, the guard stays up";
        EXPECT_GE(guardFrames(0, 2 * holdFrames), 2 * holdFrames) << "automatic: held, the guard stays up";
    });
}

// At the crate the use key takes hold of it; "w" pushes it one cell (its size, 48) away from the player,
// back to holding it; walking off it lets go.
TEST_F(GameTest, AtTheCrateTheUseKeyTakesHoldAPushMovesItOneCellAndWalkingOffLetsGo)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* crate = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("crate"), nullptr);
        ASSERT_NE(crate, nullptr);
        keys.StandBeside(player, crate, root);
        ASSERT_EQ(root->State().pushTarget.Get(), crate);

        keys.PressFeed();
        EXPECT_TRUE(keys.Is("b_preparetopush")) << keys.Name();
        ASSERT_TRUE(keys.FramesUntil("b_readytopush", 240)) << keys.Name();
        const vyk::Vec3 before = crate->Position();
        PlayerKeys::Key(PlayerKeys::kForward, true);
        EXPECT_TRUE(keys.FramesUntil("b_push", 5)) << keys.Name();
        PlayerKeys::Key(PlayerKeys::kForward, false);
        EXPECT_TRUE(keys.FramesUntil("b_readytopush", 90)) << keys.Name();
        EXPECT_NEAR(crate->Position().y - before.y, 48.0f, 0.01f);
        EXPECT_NEAR(crate->Position().x, before.x, 0.01f);

        player->SetPosRot(player->Position() - vyk::Vec3{0.0f, 200.0f, 0.0f}, player->Rotation());
        root->State().Teleported();
        EXPECT_TRUE(keys.FramesUntil("b_cancelpush", 30)) << keys.Name();
        EXPECT_TRUE(keys.FramesUntil("b_ready", 90)) << keys.Name();
        EXPECT_EQ(root->State().pushEngaged.Get(), nullptr);
    });
}

// The guard's side of a grab: it takes the announcement, answers the seize with where it stands, answers the
// end's reaction query, and writes down the reactions it is told of, the hits it takes, its links and its
// fall, keeping the flight it is handed.
class HeldGuard final : public ZR2CreatureBehavior {
public:
    bool HandleAttackStarting(AttackStartingMsg&) override { return true; }
    bool HandleGrabStarting(GrabStartingMsg& msg) override
    {
        msg.returnPos = self->Position();
        return true;
    }
    bool HandleGrabAttackReact(GrabAttackReactMsg& msg) override
    {
        (msg.kind == 3 ? endTypes : reactions).push_back(msg.kind == 3 ? msg.endType : msg.kind);
        return true;
    }
    bool HandleGetHit(GetHitMsg&) override
    {
        ++hits;
        return true;
    }
    bool HandleLink(LinkMsg& msg) override
    {
        links.push_back(msg.link);
        return true;
    }
    bool HandleFall(FallMsg& msg) override
    {
        falls.push_back(msg.fallMode);
        fatal = msg.fatal;
        flight.reset(msg.trajectory);
        msg.trajectory = nullptr;
        return true;
    }
    Creature* self = nullptr;
    // The end types asked about (kind 3), and the kinds of the loop attacks' reactions.
    std::vector<int32_t> endTypes;
    std::vector<int32_t> reactions;
    int32_t hits = 0;
    std::vector<int32_t> links;
    std::vector<int32_t> falls;
    bool fatal = false;
    std::unique_ptr<Trajectory> flight;
};

// The player 40 units south of the crypt's guard, facing it, locked on to it (nothing in play makes a
// creature one the lock-on can take yet), grabs it: the seize animation links it and the hold begins. The
// guard runs held, the grab is the player's behaviour.
struct GuardGrab {
    HeldGuard* held = nullptr;
    malrek::GrabBehavior* grab = nullptr;
    vyk::Vec3 seized;
};

void GrabTheGuard(FeedingKeys& keys, Creature* player, malrek::MalrekTopLevelBehavior* root, GuardGrab* out)
{
    ASSERT_TRUE(keys.Settle());
    Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
    ASSERT_NE(guard, nullptr);
    out->held = new (vyk::AllocKind::Behaviors) HeldGuard;
    guard->SetTopBehavior(out->held);
    out->held->SetCreature(guard);
    out->held->self = guard;
    keys.StandBeside(player, guard, root);
    out->seized = guard->Position();
    malrek::MalrekState& state = root->State();
    state.engageTarget.Set(guard);
    PlayerInitData* record = NewPlayerInitData(&state);
    root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_grab"), record);
    FreePlayerInitData(record);
    out->grab = dynamic_cast<malrek::GrabBehavior*>(root->SubBehavior());
    ASSERT_NE(out->grab, nullptr);
    EXPECT_EQ(out->grab->Target(), guard);
    EXPECT_EQ(state.animState, malrek::GrabBehavior::kSeizeState);
    for (int32_t i = 0; i < 180 && out->grab->grabState != malrek::GrabBehavior::kHolding; ++i)
        keys.Frame();
    ASSERT_EQ(out->grab->grabState, malrek::GrabBehavior::kHolding);
    EXPECT_EQ(out->held->links, (std::vector<int32_t>{1})) << "the seize's link event";
    EXPECT_EQ(out->grab->linked, 1);
}

// Held, the grab key throws the guard along a flight read from the throw state's pose data: it lands on the
// nave's floor, ahead, with a route back to where it was seized. Malrek moves in combat again, and the next
// grab must wait.
TEST_F(GameTest, ThePlayerGrabsTheCryptsGuardAndTheGrabKeyThrowsItAlongTheNave)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        GuardGrab scene;
        GrabTheGuard(keys, player, root, &scene);
        if (HasFatalFailure())
            return;
        HeldGuard* held = scene.held;
        malrek::GrabBehavior* grab = scene.grab;
        malrek::MalrekState& state = root->State();

        keys.PressFeed();
        EXPECT_EQ(held->endTypes, (std::vector<int32_t>{1})) << "a throw, built at once";
        EXPECT_EQ(grab->grabState, malrek::GrabBehavior::kThrowing);
        EXPECT_EQ(state.animState, malrek::GrabBehavior::kThrowState);
        EXPECT_EQ(grab->poseRead, 1) << "the throw state's pose data";
        for (int32_t i = 0; i < 60 && held->falls.empty(); ++i)
            keys.Frame();
        ASSERT_EQ(held->falls, (std::vector<int32_t>{1})) << "thrown along a flight";
        EXPECT_EQ(held->links, (std::vector<int32_t>{1, 0}));
        ASSERT_NE(held->flight, nullptr);
        EXPECT_FALSE(held->fatal) << "it can walk back";
        const vyk::Vec3 end = held->flight->endPoint;
        EXPECT_NEAR(end.z, scene.seized.z, 1.0f) << "on the nave's floor";
        vyk::Vec3 ahead = end - scene.seized;
        ahead.z = 0.0f;
        EXPECT_GT(ahead.Length(), 20.0f) << "thrown, not dropped";

        EXPECT_TRUE(keys.FramesUntil("b_combatmove", 120)) << keys.Name();
        EXPECT_GT(state.timers[malrek::MalrekState::kReGrabTimer], 0.0f) << "the pause before the next grab";
        held->self->SetTopBehavior(nullptr);
    });
}

// Held, the attack key strikes the guard twice: a loop attack back to the hold, then the last loop attack,
// each telling it how to react and hitting it; after the last the guard is released, dropped where it can
// walk back from.
TEST_F(GameTest, TwoLoopAttacksOnTheHeldGuardEndInItsRelease)
{
    constexpr int32_t kAttackKey = 0x39;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        GuardGrab scene;
        GrabTheGuard(keys, player, root, &scene);
        if (HasFatalFailure())
            return;
        HeldGuard* held = scene.held;
        malrek::GrabBehavior* grab = scene.grab;
        malrek::MalrekState& state = root->State();
        ASSERT_EQ(grab->loopAttacksAllowed, 2);

        const int32_t states[] = {malrek::GrabBehavior::kLoopAttackState,
                                  malrek::GrabBehavior::kFinalLoopAttackState};
        for (int32_t blow = 0; blow < 2; ++blow) {
            SCOPED_TRACE(blow);
            PlayerKeys::Key(kAttackKey, true);
            keys.Frame();
            PlayerKeys::Key(kAttackKey, false);
            EXPECT_EQ(grab->grabState, malrek::GrabBehavior::kLoopAttack);
            EXPECT_EQ(state.animState, states[blow]);
            EXPECT_EQ(grab->loopAttacks, 1 - blow);
            for (int32_t i = 0; i < 120 && grab->grabState == malrek::GrabBehavior::kLoopAttack; ++i)
                keys.Frame();
            EXPECT_EQ(held->hits, blow + 1);
        }
        EXPECT_EQ(held->reactions, (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(held->endTypes, (std::vector<int32_t>{0})) << "released after the last";
        EXPECT_EQ(grab->grabState, malrek::GrabBehavior::kReleasing);
        EXPECT_EQ(state.animState, malrek::GrabBehavior::kReleaseState);
        for (int32_t i = 0; i < 60 && held->falls.empty(); ++i)
            keys.Frame();
        ASSERT_EQ(held->falls, (std::vector<int32_t>{1}));
        ASSERT_NE(held->flight, nullptr);
        EXPECT_NEAR(held->flight->endPoint.z, scene.seized.z, 1.0f);
        EXPECT_TRUE(keys.FramesUntil("b_combatmove", 120)) << keys.Name();
        held->self->SetTopBehavior(nullptr);
    });
}

// A dead box running "getsucked" is fed on as a creature: the lore it gives counts at once, without orbs.
TEST_F(GameTest, FeedingOnADeadBoxThatGetsSuckedRaisesTheLoreAtOnce)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* box = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("box_a"), nullptr);
        ASSERT_NE(box, nullptr);
        CombatActorStateData state;
        const CombatActorInitData record(&state);
        auto* top = static_cast<BoxTopLevel*>(
            vyk::CreateBehavior(box, vyk::CreateBehaviorOf<BoxTopLevel>, &record, nullptr));
        const GetSuckedInitData sucked(&state, 20.0f, 8.0f, 2.0f, 0);
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<GetSuckedBehavior>, &sucked);
        keys.StandBeside(player, box, root);
        ASSERT_TRUE(root->State().CanBloodSuck());
        keys.PressFeed();
        ASSERT_TRUE(keys.FramesUntilAnim(root, malrek::BloodSuckBehavior::kDrinkAnim, 150)) << keys.Name();
        const float before = root->Lore()->Lore();
        keys.Frame();
        keys.Frame();
        EXPECT_GT(root->Lore()->Lore(), before);
        EXPECT_EQ(root->Lore()->QueuedOrbCount(), 0);
        EXPECT_TRUE(keys.Is("b_bloodsuck")) << keys.Name();
    });
}

// A box that answers type 2, straight ahead: charm's selection picks nothing during the first pick delay,
// then the box, marked as one charm acts on; leaving the selection requests 157 and ends the gift's use.
TEST_F(GameTest, CharmsSelectionPicksTheBoxAheadAfterTheFirstPickDelayAndEndsRequesting157)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* box = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("box_b"), nullptr);
        ASSERT_NE(box, nullptr);
        CombatActorStateData state;
        const CombatActorInitData record(&state);
        auto* top = static_cast<BoxTopLevel*>(
            vyk::CreateBehavior(box, vyk::CreateBehaviorOf<BoxTopLevel>, &record, nullptr));
        top->type = 2;
        top->state = 16;
        player->SetPosRot(box->Position() - vyk::Vec3{0.0f, 184.0f, 0.0f}, {0.0f, 0.0f, vyk::kPi * 0.5f});
        root->State().Teleported();
        MalrekTuning& tune = *root->State().Tune();
        tune.charmActionMarkClass = vyk::String::FromText("boxcreature");
        DarkGift* gift = root->State().GetSelectedGift();
        ASSERT_NE(gift, nullptr);
        gift->Use();

        void* selection = malrek::BuildCharmSelection(&root->State());
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_selectcreature"), selection);
        FreePlayerInitData(selection);
        auto* selecting = dynamic_cast<malrek::SelectCreatureBehavior*>(root->SubBehavior());
        ASSERT_NE(selecting, nullptr);
        for (float t = 0.0f; t < tune.select.firstPickDelayTime - 0.05f; t += PlayerKeys::kFrame) {
            keys.Frame();
            ASSERT_EQ(root->State().selectedCreature.Get(), nullptr);
        }
        for (int32_t i = 0; i < 10; ++i)
            keys.Frame();
        EXPECT_EQ(root->State().selectedCreature.Get(), box);
        EXPECT_TRUE(selecting->ActionMark()->IsShown());
        ASSERT_NE(selecting->ActionMark()->GetCreature(), nullptr);
        EXPECT_LT(std::fabs(selecting->ActionMark()->GetCreature()->Position().x - box->Position().x), 1.0f);

        PlayerInitData* ready = NewPlayerInitData(&root->State());
        root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_ready"), ready);
        FreePlayerInitData(ready);
        EXPECT_EQ(root->State().animState, 157);
        EXPECT_FALSE(gift->IsInUse());
    });
}

// A crypt box the dark gifts act on: a creature of type 2, standing (16), that accepts every reaction and
// takes a missile's impact as a hit; it writes down the reactions, impacts and interesting events.
class GiftBox final : public CombatActorBehavior {
public:
    void Init(const void* record) override { InitCombatActor(*static_cast<const CombatActorInitData*>(record)); }
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = 2;
        return true;
    }
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = 16;
        return true;
    }
    bool HandleReaction(ReactionMsg& msg) override
    {
        reactions.push_back(msg.kind);
        msg.accepted = true;
        return true;
    }
    bool HandleMissileImpact(MissileImpactMsg& msg) override
    {
        impacts.push_back(msg.damage);
        strengths.push_back(msg.strength);
        msg.result = 1;
        return true;
    }
    bool HandleInterestingEvent(InterestingEventMsg& msg) override
    {
        if (msg.source && msg.source->Name() == "malrek")
            events.push_back(msg.kind);
        return true;
    }
    // Telekinesis may pick it and act on it.
    bool HandleIsTelekinesisSelectable(IsTelekinesisSelectableMsg& msg) override
    {
        msg.answer = true;
        return true;
    }
    bool HandleIsTelekinesisActionable(IsTelekinesisActionableMsg& msg) override
    {
        msg.answer = true;
        return true;
    }
    std::vector<int32_t> reactions;
    std::vector<float> impacts;
    std::vector<int32_t> strengths;
    std::vector<int32_t> events;
};

GiftBox* MakeGiftBox(const char* name, CombatActorStateData* state, Creature** creature)
{
    Creature* box = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText(name), nullptr);
    *creature = box;
    if (!box)
        return nullptr;
    const CombatActorInitData record(state);
    return static_cast<GiftBox*>(vyk::CreateBehavior(box, vyk::CreateBehaviorOf<GiftBox>, &record, nullptr));
}

// The player's root changes to the named behaviour with the default record.
void ChangePlayerTo(malrek::MalrekTopLevelBehavior* root, const char* behavior)
{
    PlayerInitData* record = NewPlayerInitData(&root->State());
    root->ChangeSubBehavior(malrek::GetBehaviorCreator(behavior), record);
    FreePlayerInitData(record);
}

// Charm selected, the gift button held with box_b ahead (a charmable box): aiming picks the box, the
// button's release casts (157), the box accepts the attempt (kind 2) and b_charm holds it in the near band
// with the charm gift in use; an EndCharmMsg gives b_postcharm, the release (kind 3) to the box, and b_ready.
TEST_F(GameTest, TheGiftButtonCharmsTheBoxAheadUntilTheCharmEnds)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        CombatActorStateData boxState;
        Creature* boxCreature = nullptr;
        GiftBox* box = MakeGiftBox("box_b", &boxState, &boxCreature);
        ASSERT_NE(box, nullptr);
        player->SetPosRot(boxCreature->Position() - vyk::Vec3{0.0f, 184.0f, 0.0f}, {0.0f, 0.0f, vyk::kPi * 0.5f});
        root->State().Teleported();
        malrek::MalrekState& state = root->State();
        DarkGift* charm = state.GetGift(kDarkGiftCharm);
        charm->SetAvailable(true);
        state.Select(kDarkGiftCharm);
        FakeChannelSource pad;
        const vyk::ChannelSource* input = state.input;
        state.input = &pad;

        pad.digital[malrek::MalrekTopLevelBehavior::kGiftButton] = vyk::DigitalPressed | vyk::DigitalDown;
        keys.Frame();
        pad.digital[malrek::MalrekTopLevelBehavior::kGiftButton] = vyk::DigitalDown;
        EXPECT_TRUE(keys.FramesUntil("b_selectcreature", 2)) << keys.Name();
        for (int32_t i = 0; i < 90 && state.selectedCreature.Get() != boxCreature; ++i)
            keys.Frame();
        EXPECT_EQ(state.selectedCreature.Get(), boxCreature);
        EXPECT_TRUE(keys.Is("b_selectcreature")) << "aiming lasts while the button is held: " << keys.Name();

        // The release casts once the aiming's hold-off is over.
        pad.digital.clear();
        EXPECT_TRUE(keys.FramesUntil("b_charmselectfinish", 40)) << keys.Name();
        EXPECT_EQ(state.animState, malrek::CharmSelectFinishBehavior::kCastAnim);
        ASSERT_TRUE(keys.FramesUntil("b_charm", 120)) << keys.Name();
        EXPECT_EQ(box->reactions, (std::vector<int32_t>{2}));
        keys.Frame();
        EXPECT_EQ(state.charmBand, 1);
        EXPECT_TRUE(charm->IsInUse());

        EndCharmMsg end;
        player->HandleMsg(end);
        keys.Frame();
        EXPECT_TRUE(keys.Is("b_postcharm")) << keys.Name();
        EXPECT_EQ(box->reactions, (std::vector<int32_t>{2, 3}));
        EXPECT_FALSE(charm->IsInUse());
        EXPECT_TRUE(keys.FramesUntil("b_ready", 120)) << keys.Name();
        state.input = input;
    });
}

// The device's full-screen effect is a blur.
bool BlurInstalled()
{
    auto* device = dynamic_cast<vyk::GlRenderDevice*>(vyk::RenderDevice::Instance());
    const vyk::FullScreenFx* effect = device ? device->CurrentEffect() : nullptr;
    return effect && effect->GetKind() == vyk::FullScreenFx::kBlur;
}

// Selecting a gift ready to use, rupture with its points there or the super jump, shows no powerup when its
// tune names no powerup class; the super jump's marks and the preview's flyer, which the aim places itself,
// are made from templates that name a behaviour. None of it complains.
TEST_F(GameTest, SelectingGiftsAndMakingTheSuperJumpsMarksLogsNoWarning)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        layer->Update(PlayerKeys::kFrame);
        Creature* player = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("malrek"), nullptr);
        ASSERT_NE(player, nullptr) << log.All();
        auto* root = dynamic_cast<PlayerRoot*>(player->TopBehavior());
        ASSERT_NE(root, nullptr);
        malrek::MalrekState& state = root->State();
        state.AddChargePoints(100.0f);
        for (const int32_t kind : {kDarkGiftRupture, kDarkGiftSuperJump}) {
            DarkGift* gift = state.GetGift(kind);
            gift->SetAvailable(true);
            state.SelectDarkGift(kind);
            ASSERT_EQ(state.GetSelected(), kind);
            ASSERT_TRUE(gift->CanUse()) << kind;
            gift->SpawnDarkGiftPowerupParticles();
            EXPECT_FALSE(gift->HasPowerupObject()) << kind;
        }
        for (const char* name : {"superjumpmarkera", "superjumpmarkerb", "superjumpmarkerc", "superjumppreview"}) {
            Creature* made = SpawnCreatureScaled(vyk::String::FromText(name), {}, {}, {1.0f, 1.0f, 1.0f}, nullptr,
                                                 vyk::String());
            ASSERT_NE(made, nullptr) << name << log.All();
            EXPECT_EQ(made->GetClass()->GetClassName(), name);
        }
        EXPECT_EQ(log.Count("empty resource name"), 0) << log.All();
        EXPECT_EQ(log.Count("must have either a behavior or a script"), 0) << log.All();
    });
}

// Super jump selected (motion blur on), the gift button held and the stick forward aim at the nave's floor
// ahead of the start, clear of the boxes; the release flies under the blur to within a unit of the aim,
// lands and settles to b_ready, the blur is gone and the gift recharges.
TEST_F(GameTest, TheGiftButtonAimsASuperJumpDownTheNaveAndTheReleaseFliesThere)
{
    pcSettings->MotionBlur = 1;
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        malrek::MalrekState& state = root->State();
        auto* jump = dynamic_cast<RegeneratingDarkGift*>(state.GetGift(kDarkGiftSuperJump));
        ASSERT_NE(jump, nullptr);
        jump->SetAvailable(true);
        state.Select(kDarkGiftSuperJump);
        FakeChannelSource pad;
        const vyk::ChannelSource* input = state.input;
        state.input = &pad;

        pad.digital[malrek::MalrekTopLevelBehavior::kGiftButton] = vyk::DigitalPressed | vyk::DigitalDown;
        keys.Frame();
        pad.digital[malrek::MalrekTopLevelBehavior::kGiftButton] = vyk::DigitalDown;
        ASSERT_TRUE(keys.FramesUntil("b_superjump", 2)) << keys.Name();
        pad.analog[1] = -1.0f;
        for (int32_t i = 0; i < 120 && state.animState != malrek::SuperJumpBehavior::kAimAnim; ++i)
            keys.Frame();
        ASSERT_EQ(state.animState, malrek::SuperJumpBehavior::kAimAnim);
        for (int32_t i = 0; i < 20; ++i)
            keys.Frame();
        pad.analog[1] = 0.0f;
        for (int32_t i = 0; i < 30; ++i)
            keys.Frame();
        ASSERT_TRUE(keys.Is("b_superjump")) << "aiming lasts while the button is held: " << keys.Name();
        auto* aim = dynamic_cast<malrek::SuperJumpBehavior*>(root->SubBehavior());
        ASSERT_NE(aim, nullptr);
        EXPECT_FALSE(state.flags & malrek::MalrekState::SuperJumpBlocked) << aim->searchText.CText();
        const vyk::Vec3 aimed = aim->target;
        EXPECT_GT(aimed.y - player->Position().y, state.Tune()->superJumpMinDistance) << "the stick moved the aim";
        // The aim's mark shows where it lands, alone of the three, and with the preview's flyer neither blocks
        // the aim's probes nor the flight.
        const char* const markerClasses[] = {"superjumpmarkera", "superjumpmarkerb", "superjumpmarkerc"};
        for (int32_t i = 0; i < 3; ++i) {
            Creature* marker = aim->markers[i].Get();
            ASSERT_NE(marker, nullptr) << markerClasses[i];
            EXPECT_EQ(marker->GetClass()->GetClassName(), markerClasses[i]);
            EXPECT_EQ(marker->IsHidden(), i != 0) << markerClasses[i];
        }
        EXPECT_LT((aim->markers[0].Get()->Position() - aimed).LengthXY(), 1.0f);
        ASSERT_NE(aim->previewFlyer.Get(), nullptr);
        EXPECT_EQ(aim->previewFlyer.Get()->GetClass()->GetClassName(), "superjumppreview");

        pad.digital.clear();
        ASSERT_TRUE(keys.FramesUntil("b_superjumping", 2)) << keys.Name();
        EXPECT_TRUE(BlurInstalled());
        ASSERT_TRUE(keys.FramesUntil("b_superjumpland", 120)) << keys.Name();
        EXPECT_LT((player->Position() - aimed).Length(), 1.0f);
        EXPECT_FALSE(BlurInstalled());
        const float recharge = jump->RechargeTimer();
        EXPECT_NEAR(recharge, jump->GetRechargeTime(), 0.05f) << "the flight's end restarted the recharge";
        EXPECT_TRUE(keys.FramesUntil("b_ready", 120)) << keys.Name();
        // The landing and the settling after it, as the player's history of changes keeps them.
        const vyk::BehaviorCreator* history = state.historyCreators;
        const vyk::BehaviorCreator* end = history + malrek::MalrekState::kHistorySize;
        const vyk::BehaviorCreator* settled = std::find(history, end, malrek::GetBehaviorCreator("b_superjumpend"));
        EXPECT_NE(std::find(history, end, malrek::GetBehaviorCreator("b_superjumpland")), end);
        EXPECT_NE(settled, end);
        EXPECT_FALSE(jump->IsInUse());
        EXPECT_LT(jump->RechargeTimer(), recharge) << "the gift recharges";
        for (int32_t i = 0; i < int32_t((jump->GetRechargeTime() + 1.0f) * 60.0f) && !jump->CanUse(); ++i)
            keys.Frame();
        EXPECT_TRUE(jump->CanUse());
        state.input = input;
    });
}

// Telekinesis selected, the gift button held with box_a ahead (answering the telekinesis queries): the
// selection picks the box, the release starts b_telekinesis, whose finishing animation's signal sends the
// carry effect to the box; it arrives as a missile's impact of strength 1, and the player is readied.
TEST_F(GameTest, TelekinesisOnBoxAStrikesItWithTheCarryEffect)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        CombatActorStateData boxState;
        Creature* boxCreature = nullptr;
        GiftBox* box = MakeGiftBox("box_a", &boxState, &boxCreature);
        ASSERT_NE(box, nullptr);
        player->SetPosRot(boxCreature->Position() - vyk::Vec3{0.0f, 184.0f, 0.0f}, {0.0f, 0.0f, vyk::kPi * 0.5f});
        root->State().Teleported();
        malrek::MalrekState& state = root->State();
        state.GetGift(kDarkGiftTelekinesis)->SetAvailable(true);
        state.Select(kDarkGiftTelekinesis);
        FakeChannelSource pad;
        const vyk::ChannelSource* input = state.input;
        state.input = &pad;

        pad.digital[malrek::MalrekTopLevelBehavior::kGiftButton] = vyk::DigitalPressed | vyk::DigitalDown;
        keys.Frame();
        pad.digital[malrek::MalrekTopLevelBehavior::kGiftButton] = vyk::DigitalDown;
        EXPECT_TRUE(keys.FramesUntil("b_selectcreature", 2)) << keys.Name();
        for (int32_t i = 0; i < 90 && state.selectedCreature.Get() != boxCreature; ++i)
            keys.Frame();
        ASSERT_EQ(state.selectedCreature.Get(), boxCreature);

        pad.digital.clear();
        ASSERT_TRUE(keys.FramesUntil("b_telekinesis", 40)) << keys.Name();
        bool flew = false;
        for (int32_t i = 0; i < 120 && box->impacts.empty(); ++i) {
            keys.Frame();
            if (auto* power = dynamic_cast<malrek::TelekinesisBehavior*>(root->SubBehavior()))
                flew = flew || (power->carryEffect && power->carryEffect->IsPlaying());
        }
        EXPECT_TRUE(flew) << "the carry effect flies to the box";
        EXPECT_EQ(box->impacts, (std::vector<float>{state.Tune()->telekinesisDamage}));
        EXPECT_EQ(box->strengths, (std::vector<int32_t>{1}));
        EXPECT_TRUE(keys.FramesUntil("b_ready", 120)) << keys.Name();
        state.input = input;
    });
}

// Rupture with box_a locked: the cast's signal flashes the game UI's screen cut and strikes box_a with a
// missile's impact, and the charge falls by the gift's cost. Then stealth: going in tells box_a (event
// 11) and fades malrek to black; leaving tells it again (13) and fades malrek back.
TEST_F(GameTest, RuptureStrikesTheLockedBoxAndStealthHidesThePlayerUntilItIsLeft)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        FeedingKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        CombatActorStateData boxState;
        Creature* boxCreature = nullptr;
        GiftBox* box = MakeGiftBox("box_a", &boxState, &boxCreature);
        ASSERT_NE(box, nullptr);
        keys.StandBeside(player, boxCreature, root);
        malrek::MalrekState& state = root->State();
        state.engageTarget.Set(boxCreature);
        auto* rupture = dynamic_cast<PointBasedDarkGift*>(state.GetGift(kDarkGiftRupture));
        ASSERT_NE(rupture, nullptr);
        rupture->SetAvailable(true);
        state.Select(kDarkGiftRupture);
        rupture->SetCost(10.0f);
        state.AddChargePoints(30.0f);
        const float charge = state.GetChargePoints();

        ChangePlayerTo(root, "b_rupture");
        EXPECT_EQ(state.GetChargePoints(), charge - 10.0f);
        for (int32_t i = 0; i < 120 && box->impacts.empty(); ++i)
            keys.Frame();
        EXPECT_EQ(box->impacts, (std::vector<float>{state.Tune()->ruptureDamage}));
        EXPECT_EQ(box->reactions, (std::vector<int32_t>{6}));
        ScreenCut* cut = GetGameUI() ? GetGameUI()->GetScreenCut() : nullptr;
        ASSERT_NE(cut, nullptr);
        EXPECT_TRUE(cut->IsFading()) << "the flash runs";
        EXPECT_TRUE(keys.FramesUntil("b_ready", 120)) << keys.Name();

        state.GetGift(kDarkGiftStealth)->SetAvailable(true);
        state.Select(kDarkGiftStealth);
        box->events.clear();
        // The crypt's floor casts no stealth shadow, outside of which stealth ends at once: the player
        // stands in a stealth area instead, which holds it.
        state.inStealthArea = true;
        ChangePlayerTo(root, "b_stealth");
        EXPECT_EQ(state.stealthState, 1);
        for (int32_t i = 0; i < 60; ++i)
            keys.Frame();
        EXPECT_EQ(player->RenderState().modelColors.kind1, (vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
        ChangePlayerTo(root, "b_stealthexit");
        EXPECT_EQ(state.stealthState, 0);
        for (int32_t i = 0; i < 60; ++i)
            keys.Frame();
        EXPECT_EQ(player->RenderState().modelColors.kind1, (vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(box->events, (std::vector<int32_t>{11, 13}));
        EXPECT_TRUE(keys.Is("b_ready")) << keys.Name();
        state.inStealthArea = false;
    });
}

// The crypt below the stair is stealth ground: there the gift key takes malrek into stealth, which holds,
// while on the nave's floor it does nothing. Behind the crypt's second guard, in stealth, the combat key
// takes the combat stance, which locks on to the guard and offers its stealth kill, and the attack key
// then kills it: malrek plays the kill (standing, or on the move when walked in) and the guard dies of a
// snapped neck; once combat is over malrek moves hidden again. Each approach is tried from a fresh crypt;
// the attack key comes a frame or more after the combat key.
TEST_F(GameTest, BelowTheStairStealthHoldsAndOffersAStealthKillOfTheCryptsSecondGuard)
{
    constexpr int32_t kGiftKey = 0x2C;
    constexpr int32_t kStealthKey = 0x02;
    constexpr int32_t kCombatKey = 0x2E;
    constexpr int32_t kAttackKey = 0x39;
    constexpr int32_t kStillKill = 41;
    constexpr int32_t kMoveKill = 43;
    struct Approach {
        const char* name;
        float behind;    // from the guard, along its heading
        float aside;     // to its left
        float turned;    // malrek's heading from the guard's, degrees
        bool walkIn;     // walks up in stealth and strikes on the move
        int32_t waited;  // frames between the combat key and the attack key
        int32_t kill;    // malrek's kill state
    };
    const Approach approaches[] = {
        {"still, straight behind", 48.0f, 0.0f, 0.0f, false, 60, kStillKill},
        {"still, behind to the left, turned to it", 40.0f, 18.0f, -15.0f, false, 60, kStillKill},
        {"still, attack a frame after the combat key", 48.0f, -15.0f, 10.0f, false, 1, kStillKill},
        {"walked in from the stair's side", 130.0f, 0.0f, 0.0f, true, 2, kMoveKill},
    };
    KeepTheCryptQuiet(false);
    for (const Approach& approach : approaches) {
        std::filesystem::remove_all(home / "data");
        WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
            PlayerKeys keys(layer, player, root);
            ASSERT_TRUE(keys.Settle());
            malrek::MalrekState& state = root->State();
            keys.Press(kStealthKey);
            ASSERT_EQ(state.GetSelected(), kDarkGiftStealth);
            keys.Press(kGiftKey);
            for (int32_t i = 0; i < 30; ++i)
                keys.Frame();
            EXPECT_EQ(state.stealthState, 0) << "the nave's floor is no stealth ground";

            Creature* guard =
                vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("crypt_guard"), nullptr);
            ASSERT_NE(guard, nullptr);
            auto* guardTop = dynamic_cast<TopLevelAIBehavior*>(guard->TopBehavior());
            ASSERT_NE(guardTop, nullptr);
            const float heading = guard->Rotation().z;
            const vyk::Vec3 ahead{std::cos(heading), std::sin(heading), 0.0f};
            const vyk::Vec3 left{-ahead.y, ahead.x, 0.0f};
            player->SetPosRot(guard->Position() - ahead * approach.behind + left * approach.aside,
                              {0.0f, 0.0f, heading + approach.turned * vyk::kPi / 180.0f});
            state.Teleported();
            for (int32_t i = 0; i < 10; ++i)
                keys.Frame();
            keys.Press(kGiftKey);
            for (int32_t i = 0; i < 30 && state.stealthState != 1; ++i)
                keys.Frame();
            ASSERT_EQ(state.stealthState, 1) << approach.name << ": " << keys.Name();
            for (int32_t i = 0; i < 60; ++i)
                keys.Frame();
            EXPECT_EQ(state.stealthState, 1) << approach.name << ": stealth holds on stealth ground";

            if (approach.walkIn) {
                PlayerKeys::Key(PlayerKeys::kForward, true);
                const auto distance = [&] {
                    const vyk::Vec3 d = guard->Position() - player->Position();
                    return std::sqrt(d.x * d.x + d.y * d.y);
                };
                for (int32_t i = 0; i < 240 && distance() > 50.0f; ++i)
                    keys.Frame();
                ASSERT_LE(distance(), 50.0f) << approach.name << ": " << keys.Name();
                EXPECT_EQ(state.stealthState, 1) << approach.name;
            }
            PlayerKeys::Key(kCombatKey, true);
            for (int32_t i = 0; i < approach.waited; ++i)
                keys.Frame();
            if (approach.waited >= 60) {
                EXPECT_EQ(state.engageTarget.Get(), guard) << approach.name << ": " << keys.Name();
                EXPECT_TRUE(state.CanStealthKill(state.engageTarget.Get())) << approach.name << ": " << keys.Name();
            }
            PlayerKeys::Key(kAttackKey, true);
            bool killing = false;
            int32_t killState = -1;
            for (int32_t i = 0; i < 6 && !killing; ++i) {
                keys.Frame();
                killing = keys.Is("b_combo") && state.stealthKill;
                killState = state.animState;
            }
            PlayerKeys::Key(kAttackKey, false);
            if (approach.walkIn)
                PlayerKeys::Key(PlayerKeys::kForward, false);
            EXPECT_TRUE(killing) << approach.name << ": " << keys.Name();
            EXPECT_EQ(killState, approach.kill) << approach.name;
            for (int32_t i = 0; i < 120 && !guardTop->MonsterState().dead; ++i)
                keys.Frame();
            EXPECT_TRUE(guardTop->MonsterState().dead) << approach.name << ": the guard dies of the kill";
            EXPECT_EQ(guardTop->MonsterState().health, 0.0f) << approach.name;
            ASSERT_NE(guard->GetAnimationInst(), nullptr);
            EXPECT_STREQ(guard->GetAnimationInst()->GetStateName(0), "stealth_killed_claw_neck_snap")
                << approach.name << ": it falls of a snapped neck";
            // Combat over, malrek moves hidden again.
            PlayerKeys::Key(kCombatKey, false);
            EXPECT_TRUE(keys.FramesUntil("b_stealth", 300)) << approach.name << ": " << keys.Name();
            EXPECT_EQ(state.stealthState, 1) << approach.name;
        });
    }
}

// The stealth ground reaches the stair's foot: on the crypt's first stride of floor the gift key takes
// malrek into stealth, and backing onto the stair's last step ends it. Stealth that ended under him hands
// him back from the stealth behaviour, so that stepping down again the gift key takes him in once more.
TEST_F(GameTest, SteppingOffTheStealthGroundEndsStealthAndTheGiftKeyTakesMalrekBackIn)
{
    constexpr int32_t kGiftKey = 0x2C;
    constexpr int32_t kStealthKey = 0x02;
    KeepTheCryptQuiet(true);
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        malrek::MalrekState& state = root->State();
        keys.Press(kStealthKey);
        // Facing into the crypt, a stride in from the stair's foot at y 832.
        player->SetPosRot({0.0f, 836.0f, -192.0f}, {0.0f, 0.0f, vyk::kHalfPi});
        state.Teleported();
        for (int32_t i = 0; i < 10; ++i)
            keys.Frame();
        for (int32_t round = 0; round < 2; ++round) {
            keys.Press(kGiftKey);
            ASSERT_TRUE(keys.FramesUntil("b_stealth", 30)) << round << ": " << keys.Name();
            ASSERT_EQ(state.stealthState, 1) << round;

            PlayerKeys::Key(PlayerKeys::kBack, true);
            for (int32_t i = 0; i < 120 && state.stealthState == 1; ++i)
                keys.Frame();
            PlayerKeys::Key(PlayerKeys::kBack, false);
            ASSERT_EQ(state.stealthState, 0) << round << ": off the stealth ground at y " << player->Position().y;
            EXPECT_LT(player->Position().y, 832.0f) << round;
            for (int32_t i = 0; i < 10; ++i)
                keys.Frame();
            EXPECT_FALSE(keys.Is("b_stealth")) << round << ": " << keys.Name();

            PlayerKeys::Key(PlayerKeys::kForward, true);
            for (int32_t i = 0; i < 120 && player->Position().y < 840.0f; ++i)
                keys.Frame();
            PlayerKeys::Key(PlayerKeys::kForward, false);
            ASSERT_GE(player->Position().y, 840.0f) << round;
            // The gift is used again once it has recharged.
            const DarkGift* gift = state.GetGift(kDarkGiftStealth);
            for (int32_t i = 0; i < 60 * 30 && !gift->CanUse(); ++i)
                keys.Frame();
            ASSERT_TRUE(gift->CanUse()) << round;
        }
    });
}

// The crypt's first guard is the one the game keeper's blocked-attack hint names, in the crypt's region.
// Malrek holds the block key in front of it while it hunts him: its swings are blocked, and the blow that
// brings its blocked count to the hint's count puts the region's blocked-swings hint on the HUD's popup,
// which the crypt's eye takes down again a few seconds later.
TEST_F(GameTest, BlockingTheCryptsGuardsSwingsTheTunedNumberOfTimesShowsTheBlockedHint)
{
    constexpr int32_t kBlockKey = 0x2A;
    KeepTheCryptQuiet(false);
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* guard = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("guard"), nullptr);
        ASSERT_NE(guard, nullptr);
        auto* top = dynamic_cast<TopLevelAIBehavior*>(guard->TopBehavior());
        ASSERT_NE(top, nullptr);
        const GameKeeperHint hint = GameKeeper::GetTuneData().BlockedAttackHint();
        EXPECT_EQ(hint.creature, guard->Name());
        ASSERT_NE(guard->HomeRegion(), nullptr);
        EXPECT_EQ(hint.region, guard->HomeRegion()->Name());
        ASSERT_GT(hint.count, 1);
        GameUI* ui = GetGameUI();
        auto* hud = ui ? dynamic_cast<HUD*>(ui->GetHUD()) : nullptr;
        ASSERT_NE(hud, nullptr);
        HUDHintPopup* popup = hud->HintPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->Depth(), 0);

        const float heading = guard->Rotation().z;
        const vyk::Vec3 ahead{std::cos(heading), std::sin(heading), 0.0f};
        player->SetPosRot(guard->Position() + ahead * 90.0f, {0.0f, 0.0f, heading + vyk::kPi});
        root->State().Teleported();
        PlayerKeys::Key(kBlockKey, true);
        MonsterStateData& state = top->MonsterState();
        std::vector<int32_t> countsSeen;
        int32_t frames = 0;
        for (; frames < 60 * 60 && popup->Depth() == 0; ++frames) {
            keys.Frame();
            if (countsSeen.empty() || countsSeen.back() != state.attackChoiceCount)
                countsSeen.push_back(state.attackChoiceCount);
        }
        ASSERT_EQ(popup->Depth(), 1) << "blocked counts seen: " << ::testing::PrintToString(countsSeen);
        EXPECT_EQ(state.attackChoiceCount, hint.count) << "the hint waits for the tuned count of blocked swings";
        EXPECT_EQ(countsSeen.front(), 0);
        ASSERT_NE(popup->Top(), nullptr);
        EXPECT_STREQ(popup->Top()->GetText()->Source().CText(), "Blocked! Strike back while its swing recovers.");
        EXPECT_GT(root->State().GetHealth()->Health(), 0.0f);

        PlayerKeys::Key(kBlockKey, false);
        for (int32_t i = 0; i < 60 * 8 && popup->GetFadeState() != HUDHintPopup::kHidden; ++i)
            keys.Frame();
        EXPECT_EQ(popup->Depth(), 0) << "the hint is taken down";
        EXPECT_EQ(popup->GetFadeState(), HUDHintPopup::kHidden);
    });
}

// The player of the crypt on a stick of the test's own, for the gallery by the nave's west wall: its
// ladder, its plain south face and its long east face. The stick reads as a pad's would, -1 to 1, y pulled
// back; the use button is pressed for one frame.
class Climber {
public:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr float kGalleryTop = 128.0f;

    Climber(vyk::ProcessLayer* layer, Creature* player, malrek::MalrekTopLevelBehavior* root)
        : keys(layer, player, root), m_player(player), m_root(root), m_input(root->State().input)
    {
        root->State().input = &stick;
    }
    ~Climber() { m_root->State().input = m_input; }

    void Stick(float x, float y)
    {
        stick.analog[0] = x;
        stick.analog[1] = y;
    }
    void Frame()
    {
        keys.Frame();
        stick.digital.clear();
    }
    void Press(int32_t button) { stick.digital[button] = vyk::DigitalPressed | vyk::DigitalDown; }
    // The player standing ready at the place, facing the heading.
    bool PlaceAt(const vyk::Vec3& at, float heading)
    {
        Stick(0.0f, 0.0f);
        m_player->SetPosRot(at, {0.0f, 0.0f, heading});
        m_root->State().Teleported();
        return keys.Settle();
    }
    // Frames until the named behaviour runs, at most the count, each noted; whether it does.
    bool Until(const char* behavior, int32_t count)
    {
        for (int32_t i = 0; i < count && !keys.Is(behavior); ++i) {
            Frame();
            Note();
        }
        return keys.Is(behavior);
    }
    void Note()
    {
        if (path.empty() || path.back() != keys.Name())
            path.push_back(keys.Name());
        if (m_root->State().animState == 118)
            climbedUp = true;
    }
    bool Passed(const char* behavior) const { return std::find(path.begin(), path.end(), behavior) != path.end(); }

    FakeChannelSource stick;
    PlayerKeys keys;
    std::vector<std::string> path;
    bool climbedUp = false;

private:
    Creature* m_player;
    malrek::MalrekTopLevelBehavior* m_root;
    const vyk::ChannelSource* m_input;
};

// Forward at the ladder grabs it and climbs it rung by rung and over the top, to stand on the gallery; a
// climb back down steps off onto the floor, where the ladder just left is not grabbed again before its
// delay is over.
TEST_F(GameTest, TheGallerysLadderIsClimbedOverTheTopAndDownAgain)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        Climber climber(layer, player, root);
        ASSERT_TRUE(climber.PlaceAt({-60.0f, 576.0f, 0.0f}, vyk::kPi));
        climber.Stick(0.0f, -1.0f);
        ASSERT_TRUE(climber.Until("b_ladder", 90)) << climber.keys.Name();
        EXPECT_TRUE(climber.Passed("b_ontoladder"));
        ASSERT_TRUE(climber.Until("b_offofladder", 240)) << climber.keys.Name();
        EXPECT_TRUE(climber.climbedUp);
        climber.Stick(0.0f, 0.0f);
        ASSERT_TRUE(climber.Until("b_fall", 60)) << climber.keys.Name();
        ASSERT_TRUE(climber.Until("b_ready", 120)) << climber.keys.Name();
        EXPECT_TRUE(climber.keys.OnGround());
        EXPECT_NEAR(player->Position().z, Climber::kGalleryTop, 2.0f);
        EXPECT_LT(player->Position().x, -128.0f) << "on the gallery";

        // Part way up, back climbs down to the floor and steps off.
        ASSERT_TRUE(climber.PlaceAt({-60.0f, 576.0f, 0.0f}, vyk::kPi));
        climber.Stick(0.0f, -1.0f);
        ASSERT_TRUE(climber.Until("b_ladder", 90)) << climber.keys.Name();
        for (int32_t i = 0; i < 50; ++i)
            climber.Frame();
        ASSERT_TRUE(climber.keys.Is("b_ladder"));
        EXPECT_GT(player->Position().z, 16.0f);
        climber.Stick(0.0f, 1.0f);
        ASSERT_TRUE(climber.Until("b_downoffladder", 240)) << climber.keys.Name();
        climber.Stick(0.0f, 0.0f);
        ASSERT_TRUE(climber.Until("b_ready", 60)) << climber.keys.Name();
        EXPECT_NEAR(player->Position().z, 0.0f, 2.0f);

        // Jumping off part way up with the stick at the ladder drops the player, the ladder still in reach;
        // it is not grabbed again before the exit delay is over.
        ASSERT_TRUE(climber.PlaceAt({-60.0f, 576.0f, 0.0f}, vyk::kPi));
        climber.Stick(0.0f, -1.0f);
        ASSERT_TRUE(climber.Until("b_ladder", 90)) << climber.keys.Name();
        for (int32_t i = 0; i < 70; ++i)
            climber.Frame();
        ASSERT_TRUE(climber.keys.Is("b_ladder"));
        climber.path.clear();
        climber.Press(malrek::MalrekBehavior::kJumpButton);
        bool inReachWithinDelay = false;
        bool grabbedWithinDelay = false;
        for (int32_t i = 0; i < 60 && !climber.keys.Is("b_ready") && !climber.keys.Is("b_run"); ++i) {
            const float timer = root->ladderExitTimer[0] - Climber::kFrame;
            climber.Frame();
            climber.Note();
            inReachWithinDelay = inReachWithinDelay || (timer > 1e-4f && root->State().ladder);
            grabbedWithinDelay = grabbedWithinDelay || (timer > 1e-4f && climber.keys.Is("b_ontoladder"));
        }
        EXPECT_TRUE(climber.Passed("b_fall")) << ::testing::PrintToString(climber.path);
        EXPECT_TRUE(inReachWithinDelay);
        EXPECT_FALSE(grabbedWithinDelay) << ::testing::PrintToString(climber.path);
        climber.Stick(0.0f, 0.0f);
    });
}

// Forward held for eight seconds from the floor before the gallery's ladder runs the player onto it, up it
// and over its top, and on until the nave's west wall, behind the gallery, stops him: he stands on the
// gallery's top.
TEST_F(GameTest, ForwardHeldClimbsTheLadderOverTheTopOntoTheGalleryAndNoFurther)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        player->SetPosRot({-60.0f, 576.0f, 0.0f}, {0.0f, 0.0f, vyk::kPi});
        root->State().Teleported();
        ASSERT_TRUE(keys.Settle());
        PlayerKeys::Key(PlayerKeys::kForward, true);
        std::vector<std::string> path;
        for (int32_t frame = 0; frame < 480; ++frame) {
            keys.Frame();
            if (path.empty() || path.back() != keys.Name())
                path.push_back(keys.Name());
        }
        PlayerKeys::Key(PlayerKeys::kForward, false);
        ASSERT_NE(std::find(path.begin(), path.end(), "b_offofladder"), path.end()) << ::testing::PrintToString(path);
        const vyk::Vec3 at = player->Position();
        EXPECT_TRUE(keys.OnGround()) << keys.Name() << " at z " << at.z;
        EXPECT_NEAR(at.z, Climber::kGalleryTop, 2.0f);
        EXPECT_GT(at.x, -192.0f) << "inside the nave's west wall";
        EXPECT_LT(at.x, -128.0f) << "on the gallery";
        EXPECT_NEAR(at.y, 576.0f, 32.0f);
    });
}

// A forward jump at the gallery's plain face catches its ledge: the player hangs the hang drop below the top,
// facing the wall; forward once the hang time is over pulls it up to stand on the top.
TEST_F(GameTest, AJumpAtTheGallerysFaceCatchesTheLedgeAndForwardPullsUpOntoIt)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        Climber climber(layer, player, root);
        const MalrekTuning& tune = *root->State().Tune();
        ASSERT_TRUE(climber.PlaceAt({-160.0f, 376.0f, 0.0f}, vyk::kHalfPi));
        climber.Stick(0.0f, -0.6f);
        climber.stick.digital[malrek::MalrekBehavior::kJumpButton] = vyk::DigitalPressed | vyk::DigitalDown;
        climber.keys.Frame();
        for (int32_t i = 0; i < 90 && !climber.keys.Is("b_edgegrab"); ++i) {
            climber.stick.digital[malrek::MalrekBehavior::kJumpButton] = vyk::DigitalDown;
            climber.keys.Frame();
            climber.Note();
        }
        ASSERT_TRUE(climber.keys.Is("b_edgegrab")) << ::testing::PrintToString(climber.path);
        climber.stick.digital.clear();
        climber.Stick(0.0f, 0.0f);
        for (int32_t i = 0; i < 30; ++i)
            climber.Frame();
        ASSERT_TRUE(climber.keys.Is("b_edgegrab"));
        EXPECT_NEAR(player->Position().z, Climber::kGalleryTop - tune.edgeHangDrop, 1.0f);
        float facing = player->Rotation().z - vyk::kHalfPi;
        vyk::WrapAnglePi(&facing);
        EXPECT_NEAR(facing, 0.0f, 0.01f) << "facing the wall";
        EXPECT_NEAR(416.0f - player->Position().y, tune.edgeHangDistance, 1.0f);

        climber.Stick(0.0f, -1.0f);
        ASSERT_TRUE(climber.Until("b_edgegrabpullup", 10));
        climber.Stick(0.0f, 0.0f);
        ASSERT_TRUE(climber.Until("b_ready", 180)) << ::testing::PrintToString(climber.path);
        EXPECT_NEAR(player->Position().z, Climber::kGalleryTop, 2.0f);
        EXPECT_GT(player->Position().y, 416.0f) << "on the top";
    });
}

// Hugging the gallery's long face, left shuffles along it to the corner and leans out there, the look point
// reaching the peek offset past it; the stick pulled back toward that side leaves through the way out, a
// quarter turned from the wall.
TEST_F(GameTest, HuggingTheGallerysFaceShufflesToTheCornerLeansOutAndLeavesAQuarterTurned)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        Climber climber(layer, player, root);
        const MalrekTuning& tune = *root->State().Tune();
        ASSERT_TRUE(climber.PlaceAt({-104.0f, 520.0f, 0.0f}, vyk::kPi));
        climber.Press(96);
        ASSERT_TRUE(climber.Until("b_wallhug", 2)) << climber.keys.Name();
        auto* hug = dynamic_cast<malrek::WallHugBehavior*>(root->SubBehavior());
        ASSERT_NE(hug, nullptr);
        for (int32_t i = 0; i < 60 && !hug->AgainstWall(); ++i)
            climber.Frame();
        ASSERT_TRUE(hug->AgainstWall());

        climber.Stick(-1.0f, 0.0f);
        climber.Frame();
        EXPECT_EQ(root->State().animState, malrek::WallHugBehavior::kShufflePlusAnim);
        for (int32_t i = 0; i < 240 && root->State().animState != malrek::WallHugBehavior::kLeanPlusAnim; ++i)
            climber.Frame();
        ASSERT_EQ(root->State().animState, malrek::WallHugBehavior::kLeanPlusAnim);
        EXPECT_LT(player->Position().y, 416.0f + tune.wallHugProbeSide) << "at the corner";
        EXPECT_GT(player->Position().y, 384.0f);
        for (int32_t i = 0; i < 90; ++i)
            climber.Frame();
        GetCameraFocusPosrotMsg focus;
        EXPECT_TRUE(player->HandleMsg(focus));
        EXPECT_NEAR(focus.position.y - player->Position().y, -tune.wallHugPeekOffset, 1e-3f) << "past the corner";
        EXPECT_NEAR(focus.position.x, player->Position().x, 1e-3f);

        const float hugging = player->Rotation().z;
        climber.Stick(-1.0f, 0.45f);
        ASSERT_TRUE(climber.Until("b_wallhugout", 2)) << climber.keys.Name();
        climber.Stick(0.0f, 0.0f);
        ASSERT_TRUE(climber.Until("b_ready", 90)) << climber.keys.Name();
        float turned = player->Rotation().z - hugging;
        vyk::WrapAnglePi(&turned);
        EXPECT_NEAR(std::fabs(turned), vyk::kHalfPi, 1e-3f);
    });
}

namespace {

// The game's frames over the crypt and the pictures its own device draws of them, read back and looked up
// where the HUD's layout puts its bars.
class HUDPicture {
public:
    static constexpr float kFrame = 1.0f / 60.0f;
    // The UI's logical screen, about whose centre the HUD lays out its parts, x right and y up.
    static constexpr float kUIWidth = 640.0f;
    static constexpr float kUIHeight = 480.0f;
    // A bar's fill model is a quad this tall standing on its origin.
    static constexpr float kBarHeight = 60.0f;

    HUDPicture(vyk::ProcessLayer* layer, vyk::PcFrameDevice& device) : m_layer(layer), m_device(device) {}

    // The frame before each ends on the device, undrawn: what it queued for drawing (the debug lines the
    // crypt's creatures print, say) goes with it, as in the game. The last frame's is drawn by Take.
    void Frames(int32_t count)
    {
        vyk::GlRenderDevice& render = *m_device.Render();
        for (int32_t i = 0; i < count; ++i) {
            render.BeginFrame();
            render.EndFrame();
            ++FrameNumber;
            m_layer->Update(kFrame);
        }
    }
    void Take()
    {
        vyk::GlRenderDevice& render = *m_device.Render();
        render.BeginFrame();
        m_layer->Draw();
        render.EndFrame();
        m_width = m_device.Device()->DisplayWidth();
        m_height = m_device.Device()->DisplayHeight();
        m_pixels.assign(size_t(m_width) * size_t(m_height), 0u);
        ASSERT_TRUE(m_device.Device()->Gfx().ReadBackBuffer(0, 0, m_width, m_height, m_pixels.data()));
    }
    // The pixel at a pixel of the picture, as 0xRRGGBB; 0 outside it.
    uint32_t AtPixel(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return 0;
        return m_pixels[size_t(y) * size_t(m_width) + size_t(x)] & 0xFFFFFF;
    }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // The pixel at a point of UI space, as 0xRRGGBB.
    uint32_t At(float x, float y) const
    {
        if (m_pixels.empty())
            return 0;
        const int32_t px = std::clamp(int32_t((x / kUIWidth + 0.5f) * float(m_width)), 0, m_width - 1);
        const int32_t py = std::clamp(int32_t((0.5f - y / kUIHeight) * float(m_height)), 0, m_height - 1);
        return m_pixels[size_t(py) * size_t(m_width) + size_t(px)] & 0xFFFFFF;
    }
    // The pixel at a share of a bar's height where the layout stands it now: its transform's origin and
    // vertical scale.
    uint32_t OnBar(const Component& bar, float share) const
    {
        const vyk::Matrix& transform = bar.GetTransform();
        vyk::Vec3 origin;
        transform.GetTranslation(&origin);
        const vyk::Vec3 up{transform.m[1][0], transform.m[1][1], transform.m[1][2]};
        return At(origin.x, origin.y + share * kBarHeight * up.Length());
    }

private:
    vyk::ProcessLayer* m_layer;
    vyk::PcFrameDevice& m_device;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_pixels;
};

int32_t Red(uint32_t rgb)
{
    return int32_t(rgb >> 16 & 255);
}
int32_t Green(uint32_t rgb)
{
    return int32_t(rgb >> 8 & 255);
}
int32_t Blue(uint32_t rgb)
{
    return int32_t(rgb & 255);
}
// How far red stands above green: the health fill's red against the glass's white and the crypt's
// browns.
int32_t Redness(uint32_t rgb)
{
    return Red(rgb) - Green(rgb);
}
std::string Hex(uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(rgb));
    return text;
}

// The crypt's monk, standing still, casts its shadow volume from the level's shadow light: seen from in
// front, the floor where the shadow of the model's middle falls is darker by the device's shade with
// shadows on than with them off, and nothing of the same frame is lighter.
TEST_F(GameTest, TheCryptsMonkStandingStillCastsItsShadowOnTheFloor)
{
    WithTheCryptsPlayer(HUDPicture::kFrame, [&](vyk::ProcessLayer* layer, Creature*, PlayerRoot*) {
        auto* frame = dynamic_cast<vyk::PcFrameDevice*>(game->RenderDevice());
        if (!frame || !frame->Render())
            GTEST_SKIP() << "no OpenGL device to draw with";
        Creature* monk = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("monk"), nullptr);
        ASSERT_NE(monk, nullptr);
        ASSERT_NE(monk->GetModel(), nullptr);
        GameCamView* view = GetSingleCamView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->SetMode(0));
        Creature* fly = view->FlythroughCreature();
        ASSERT_NE(fly, nullptr);

        // Where the shadow of the model's middle falls on the ground the monk stands on.
        vyk::Vec3 centre;
        float radius = 0.0f;
        ASSERT_TRUE(monk->GetModel()->GetBoundingSphere(&centre, &radius));
        vyk::Vec3 middle;
        monk->RenderState().transform.Transform(&middle, centre);
        vyk::Vec3 offset;
        vyk::GetShadowLightOffset(&offset);
        ASSERT_GT(offset.z, 0.0f);
        const float height = middle.z - monk->Position().z;
        const vyk::Vec3 ground{middle.x - offset.x / offset.z * height, middle.y - offset.y / offset.z * height,
                               monk->Position().z};
        // The free-fly camera high above the ground, a little to the side the shadow falls, looking steeply
        // down at it: from lower down on that side the warden's sentry, which stands on that side of the monk,
        // would hide the ground behind it.
        vyk::Vec3 away{-offset.x, -offset.y, 0.0f};
        away.Normalize();
        const vyk::Vec3 eye = ground + away * 40.0f + vyk::Vec3{0.0f, 0.0f, 150.0f};
        const vyk::Vec3 look = ground - eye;
        const vyk::Vec3 angles{0.0f, std::atan2(-look.z, std::sqrt(look.x * look.x + look.y * look.y)),
                               std::atan2(look.y, look.x)};
        // The texts on screen change from one drawing to the next: none are put up.
        DebugFlags::Set(kDebugCommon, CommonDebugFlag::DisableScriptDebugPrint);
        vyk::DebugMessages::Reset();
        HUDPicture picture(layer, *frame);
        for (int32_t i = 0; i < 10; ++i) {
            fly->SetPosRot(eye, angles);
            picture.Frames(1);
        }
        // The same frame drawn twice, with shadows and without them.
        picture.Take();
        std::vector<uint32_t> shadowed;
        for (int32_t y = 0; y < picture.Height(); ++y)
            for (int32_t x = 0; x < picture.Width(); ++x)
                shadowed.push_back(picture.AtPixel(x, y));
        DebugFlags::Set(kDebugCommon, CommonDebugFlag::DisableCreatureShadows);
        picture.Take();
        DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DisableCreatureShadows);
        DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DisableScriptDebugPrint);

        vyk::Vec3 projected;
        ASSERT_TRUE(frame->Render()->ProjectToScreen(ground, &projected));
        const int32_t gx = int32_t((projected.x + 1.0f) * 0.5f * float(picture.Width()));
        const int32_t gy = int32_t((1.0f - projected.y) * 0.5f * float(picture.Height()));
        ASSERT_TRUE(gx >= 0 && gy >= 0 && gx < picture.Width() && gy < picture.Height()) << gx << ", " << gy;
        const uint32_t lit = picture.AtPixel(gx, gy);
        const uint32_t dark = shadowed[size_t(gy * picture.Width() + gx)];
        ASSERT_GT(Red(lit) + Green(lit) + Blue(lit), 40) << "the floor is seen there: " << Hex(lit);
        const float kept = 1.0f - float(vyk::GlRenderDevice::kShadowShade) / 255.0f;
        for (const auto& channel : {&Red, &Green, &Blue})
            EXPECT_NEAR(channel(dark), float(channel(lit)) * kept, 3.0f) << Hex(lit) << " became " << Hex(dark);
        int32_t lighter = 0;
        for (int32_t y = 0; y < picture.Height(); ++y)
            for (int32_t x = 0; x < picture.Width(); ++x) {
                const uint32_t before = picture.AtPixel(x, y), after = shadowed[size_t(y * picture.Width() + x)];
                lighter += Red(after) > Red(before) || Green(after) > Green(before) || Blue(after) > Blue(before);
            }
        EXPECT_EQ(lighter, 0);
    });
}

// In the crypt below the stair the gift key takes malrek into stealth, and his figure fades to the stealth
// colour: once the fade has run, the crimson of his coat that the game camera saw behind him has gone dark
// where it was drawn, not merely elsewhere.
TEST_F(GameTest, InStealthMalreksCoatDarkensToTheStealthColour)
{
    constexpr int32_t kGiftKey = 0x2C;
    constexpr int32_t kStealthKey = 0x02;
    KeepTheCryptQuiet(true);
    WithTheCryptsPlayer(HUDPicture::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        auto* frame = dynamic_cast<vyk::PcFrameDevice*>(game->RenderDevice());
        if (!frame || !frame->Render())
            GTEST_SKIP() << "no OpenGL device to draw with";
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        malrek::MalrekState& state = root->State();
        // On the crypt's floor, looking on into the crypt, the game camera behind him inside it.
        player->SetPosRot({0.0f, 1000.0f, -192.0f}, {0.0f, 0.0f, vyk::kHalfPi});
        state.Teleported();
        DebugFlags::Set(kDebugCommon, CommonDebugFlag::DisableScriptDebugPrint);
        vyk::DebugMessages::Reset();
        HUDPicture picture(layer, *frame);
        picture.Frames(90);
        picture.Take();
        const auto crimson = [](uint32_t rgb) {
            return Red(rgb) >= 40 && Red(rgb) > 3 * Green(rgb) && Red(rgb) > 3 * Blue(rgb);
        };
        std::vector<std::pair<int32_t, int32_t>> coat;
        for (int32_t y = 0; y < picture.Height(); ++y)
            for (int32_t x = 0; x < picture.Width(); ++x)
                if (crimson(picture.AtPixel(x, y)))
                    coat.emplace_back(x, y);
        ASSERT_GT(coat.size(), 500u) << "his coat is seen";
        std::vector<uint32_t> before;
        for (int32_t y = 0; y < picture.Height(); ++y)
            for (int32_t x = 0; x < picture.Width(); ++x)
                before.push_back(picture.AtPixel(x, y));

        for (int32_t key : {kStealthKey, kGiftKey}) {
            PlayerKeys::Key(key, true);
            picture.Frames(1);
            PlayerKeys::Key(key, false);
            picture.Frames(1);
        }
        ASSERT_EQ(state.stealthState, 1) << keys.Name();
        picture.Frames(int32_t(state.ClassData().StealthFadeTime() / HUDPicture::kFrame) + 30);
        ASSERT_EQ(state.stealthState, 1) << "stealth holds on the crypt's floor";
        picture.Take();
        DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DisableScriptDebugPrint);

        size_t darkened = 0, stillCrimson = 0;
        for (const auto& [x, y] : coat)
            darkened += Red(picture.AtPixel(x, y)) * 2 < Red(before[size_t(y * picture.Width() + x)]);
        EXPECT_GT(darkened, coat.size() * 8 / 10) << "of " << coat.size() << " coat pixels";
        for (int32_t y = 0; y < picture.Height(); ++y)
            for (int32_t x = 0; x < picture.Width(); ++x)
                stillCrimson += crimson(picture.AtPixel(x, y));
        EXPECT_LT(stillCrimson, coat.size() / 20) << "crimson left in the picture";
    });
}

// The sound instances in the groups and below them: how many there are and how many are paused.
struct GroupInstances {
    int32_t count = 0;
    int32_t paused = 0;
};
GroupInstances InstancesIn(std::initializer_list<const char*> groups)
{
    GroupInstances found;
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    for (vyk::SoundInst* instance = vyk::SoundInst::First(); sounds && instance; instance = instance->Next()) {
        for (const char* name : groups) {
            const vyk::SoundGroup* group = sounds->GetGroup(vyk::Symbol::FromText(name));
            if (instance->Parent() && group && group->Contains(instance->Parent())) {
                ++found.count;
                found.paused += instance->IsPaused();
                break;
            }
        }
    }
    return found;
}

// The crypt's HUD half a second into the level, drawn by the game's own device: body runs with the
// pictures, the game UI and its HUD. Without OpenGL the test is skipped.
void WithTheCryptsHUD(vyk::FrameDevice* device, vyk::ProcessLayer* layer,
                      const std::function<void(HUDPicture&, GameUI*, HUD*)>& body)
{
    auto* frameDevice = dynamic_cast<vyk::PcFrameDevice*>(device);
    if (!frameDevice || !frameDevice->Render())
        GTEST_SKIP() << "no OpenGL on this machine";
    DriverLeakScope driverLeaks;
    DriverLeakScope::KeepDriverLoaded();
    HUDPicture picture(layer, *frameDevice);
    picture.Frames(30);
    GameUI* ui = GetGameUI();
    auto* hud = ui ? dynamic_cast<HUD*>(ui->GetHUD()) : nullptr;
    ASSERT_NE(hud, nullptr);
    body(picture, ui, hud);
}

// The HUD of the crypt's player, drawn by the game's own device where the layout puts it: the health vial
// at half size (the player's first lore level has half the last one's health) shows its fill at half
// brightness up to its top; damage down to a fifth of the health leaves no fill near the top and a
// full-bright fill near the bottom, and lets a drop fall from the vial that is 250 units lower a second
// later. The lore bar is empty at no lore and half full once half the level's threshold is added.
TEST_F(GameTest, TheHUDsVialAndLoreBarShowThePlayersHealthAndLoreInTheCrypt)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        WithTheCryptsHUD(game->RenderDevice(), layer, [&](HUDPicture& picture, GameUI* ui, HUD* hud) {
            EXPECT_EQ(ui->Mode(), GameUI::kModeHUD);
            EXPECT_EQ(hud->Mode(), HUD::kModePlayer);
            ASSERT_NE(ui->PlayerState(), nullptr);
            HUDHealthBar* vial = hud->HealthBar();
            HUDLoreBar* loreBar = hud->LoreBar();
            ASSERT_TRUE(vial && loreBar && hud->DropLayer());
            ASSERT_TRUE(vial->Glass() && vial->Vial() && vial->BloodDrip()) << "the vial's parts from the cell group";
            ASSERT_NE(hud->Selector(), nullptr);
            EXPECT_EQ(hud->Selector()->Icons().Count(), kDarkGiftCount) << "the ring's icons from \"ui/darkgifts\"";
            ASSERT_NE(hud->DarkGiftIcon(), nullptr);
            EXPECT_EQ(hud->DarkGiftIcon()->Gift(), ui->PlayerState()->GetSelected())
                << "the gift icon shows the gift the level starts with";
            EXPECT_EQ(ui->PlayerState()->GetSelected(), kDarkGiftStealth);
            for (const char* complaint : {"FetchRawComponent", "MakeComponent", "ui:", "cannot"})
                EXPECT_EQ(log.Count(complaint), 0) << log.All();
            MalrekHealth& health = *ui->PlayerState()->GetHealth();
            MalrekLore& lore = *ui->PlayerState()->GetLore();
            ASSERT_GT(health.ShownMax(), 0.0f);
            EXPECT_EQ(health.ShownHealth(), health.ShownMax());
            EXPECT_EQ(health.ShownMax(), 0.5f * health.GetFinalMaxHealth()) << "the vial stands at half size";
            EXPECT_EQ(lore.ShownLore(), 0.0f);

            // The glass's inside lies faintly over the fill: a full-bright fill shows about 65 units
            // of red more than a half-bright one under it.
            picture.Take();
            const uint32_t halfTop = picture.OnBar(*vial, 0.9f);
            EXPECT_GT(Redness(halfTop), 40) << "the fill near the top: " << Hex(halfTop);
            const uint32_t loreEmpty = picture.OnBar(*loreBar, 0.25f);
            EXPECT_LT(Blue(loreEmpty), Red(loreEmpty)) << "no lore, no blue fill: " << Hex(loreEmpty);

            health.TakeDamage(0.8f * health.ShownMax());
            ASSERT_EQ(health.ShownHealth(), 0.2f * health.ShownMax());
            picture.Frames(1);
            picture.Take();
            const uint32_t hurtTop = picture.OnBar(*vial, 0.9f);
            const uint32_t fullBottom = picture.OnBar(*vial, 0.05f);
            EXPECT_LT(std::abs(Redness(hurtTop)), 24) << "no fill near the top: " << Hex(hurtTop);
            EXPECT_GT(Redness(fullBottom), 80) << "the fill near the bottom: " << Hex(fullBottom);
            EXPECT_NEAR(Red(fullBottom) - Red(halfTop), 65, 15)
                << "full-bright " << Hex(fullBottom) << " against half-bright " << Hex(halfTop);

            // The drip swells and lets its drop fall within half a second.
            const vyk::Array<Component*>& drops = hud->DropLayer()->Children();
            for (int32_t frame = 0; frame < 30 && drops.IsEmpty(); ++frame)
                picture.Frames(1);
            ASSERT_EQ(drops.Count(), 1);
            Component* drop = drops[0];
            // It falls from the vial's neck, moving in the frame it fell in already: a second is 59 frames on.
            vyk::Vec3 from, to;
            vial->Vial()->GetTransform().GetTranslation(&from);
            picture.Frames(59);
            ASSERT_EQ(drops.Count(), 1);
            ASSERT_EQ(drops[0], drop);
            drop->GetTransform().GetTranslation(&to);
            EXPECT_NEAR(from.y - to.y, 250.0f, 5.0f);
            EXPECT_EQ(from.x, to.x);

            lore.AddLore(0.5f * lore.ShownThreshold());
            for (int32_t frame = 0; frame < 300 && lore.ShownLore() < lore.Lore(); ++frame)
                picture.Frames(1);
            ASSERT_EQ(lore.ShownLore(), 0.5f * lore.ShownThreshold());
            picture.Take();
            const uint32_t loreLow = picture.OnBar(*loreBar, 0.25f);
            const uint32_t loreHigh = picture.OnBar(*loreBar, 0.75f);
            EXPECT_GT(Blue(loreLow), Red(loreLow) + 80) << "the lore fill below the half: " << Hex(loreLow);
            EXPECT_LT(Blue(loreHigh), Red(loreHigh)) << "none above it: " << Hex(loreHigh);
        });
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    });
}

// The pause key pauses the crypt under the HUD: the vial and the bars go, every time scale but the UI's
// stands at 0, the music, effects and voices hold. Resuming on the pause pages brings all of it back.
TEST_F(GameTest, ThePauseKeyHidesTheHUDsBarsAndFreezesTheCryptUntilThePausePagesResume)
{
    constexpr int32_t kPauseKey = 0x0E;
    constexpr int32_t kChooseKey = 0x1C;
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        WithTheCryptsHUD(game->RenderDevice(), layer, [&](HUDPicture& picture, GameUI*, HUD* hud) {
            ASSERT_TRUE(hud->HealthBar() && hud->LoreBar());
            vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
            const auto press = [&](int32_t key) {
                ASSERT_TRUE(vyk::InputInjection::PushKey(key, true));
                picture.Frames(2);
                ASSERT_TRUE(vyk::InputInjection::PushKey(key, false));
                picture.Frames(2);
            };
            const auto expectShown = [&](bool shown, const char* when) {
                picture.Take();
                const uint32_t vialPixel = picture.OnBar(*hud->HealthBar(), 0.5f);
                EXPECT_EQ(Redness(vialPixel) > 40, shown) << when << ": the vial's fill " << Hex(vialPixel);
                EXPECT_EQ(hud->HealthBar()->IsVisible(), shown) << when;
                EXPECT_EQ(hud->LoreBar()->IsVisible(), shown) << when;
                EXPECT_EQ(hud->RageBar() && hud->RageBar()->IsVisible(), shown) << when;
            };
            expectShown(true, "in play");
            // A voice and a looping ambience play in the crypt, below the groups the pause holds.
            vyk::SoundManager* sounds = vyk::SoundManager::Instance();
            ASSERT_NE(sounds, nullptr);
            for (const char* name : {"amb/wind", "vo/welcome"}) {
                const vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromText(name));
                ASSERT_TRUE(sound) << name;
                sound->PlayWithVolume(1.0f);
            }
            picture.Frames(1);
            const GroupInstances before = InstancesIn({"music", "sfx", "vo"});
            ASSERT_GT(before.count, 0) << "the crypt plays something to pause";
            EXPECT_EQ(before.paused, 0);

            press(kPauseKey);
            ASSERT_NE(hud->PausePages(), nullptr);
            EXPECT_TRUE(hud->IsPaused());
            expectShown(false, "paused");
            for (int32_t i = 0; i < vyk::CreatureTick::kTimeScaleCount; ++i)
                EXPECT_EQ(tick->TimeScale(i), i == HUD::kUnfrozenTimeScale ? 1.0f : 0.0f) << "scale " << i;
            const GroupInstances paused = InstancesIn({"music", "sfx", "vo"});
            EXPECT_GT(paused.count, 0);
            EXPECT_EQ(paused.paused, paused.count) << "every music, effect and voice instance holds";
            const GroupInstances menu = InstancesIn({"menu"});
            EXPECT_EQ(menu.paused, 0) << "the menus' sounds play on";

            press(kChooseKey);
            EXPECT_EQ(hud->PausePages(), nullptr) << "resumed";
            EXPECT_FALSE(hud->IsPaused());
            expectShown(true, "resumed");
            for (int32_t i = 0; i < vyk::CreatureTick::kTimeScaleCount; ++i)
                EXPECT_EQ(tick->TimeScale(i), 1.0f) << "scale " << i;
            EXPECT_EQ(InstancesIn({"music", "sfx", "vo"}).paused, 0);
        });
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    });
}

// Holding the selector key (numpad 5, the Input's channel 115) over the crypt, which gives the player all
// seven gifts, of which the test takes fury away: 0.3 s later the highlighted stealth icon shows its
// frame's colour where the ring puts it, the five other gifts' icons show over the world and fury's place
// shows the world, and the world stands still but for the UI. On release stealth stays selected, and 0.3 s
// later the icons are gone.
TEST_F(GameTest, TheSelectorKeyOpensTheRingOfTheCryptsGiftsOverTheFrozenWorld)
{
    constexpr int32_t kSelectorKey = 0x4C;
    // The middle of the stealth frame, its badge's navy beside the closed eye.
    constexpr uint32_t kStealth = 0x2A3255;
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        WithTheCryptsHUD(game->RenderDevice(), layer, [&](HUDPicture& picture, GameUI* ui, HUD* hud) {
            HUDDarkGiftSelector* selector = hud->Selector();
            malrek::MalrekState* state = ui->PlayerState();
            ASSERT_TRUE(selector && state);
            const int32_t n = selector->Icons().Count();
            ASSERT_EQ(n, kDarkGiftCount);
            for (int32_t slot = 0; slot < kDarkGiftCount; ++slot)
                ASSERT_TRUE(state->GetGift(slot)->IsAvailable()) << slot;
            state->GetGift(kDarkGiftFury)->SetAvailable(false);
            state->SelectDarkGift(kDarkGiftStealth);
            picture.Take();
            const auto near = [](uint32_t a, uint32_t b, int32_t tolerance) {
                return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
                       std::abs(Blue(a) - Blue(b)) <= tolerance;
            };
            // Where the ring puts each icon once open, and the world there before.
            std::vector<vyk::Vec3> places;
            std::vector<uint32_t> world;
            int32_t highlighted = -1;
            for (int32_t k = 0; k < n; ++k)
                if (selector->Icons()[k]->Slot() == kDarkGiftStealth)
                    highlighted = k;
            ASSERT_GE(highlighted, 0);

            ASSERT_TRUE(vyk::InputInjection::PushKey(kSelectorKey, true));
            picture.Frames(18);
            ASSERT_TRUE(selector->IsOpen());
            EXPECT_EQ(selector->Highlight(), kDarkGiftStealth);
            for (int32_t k = 0; k < n; ++k) {
                vyk::Vec3 at;
                selector->PlaceIcon(k, n, highlighted).GetTranslation(&at);
                places.push_back(at);
            }
            {
                // The world as it stands, without the ring: the selector hidden for one picture.
                selector->SetVisible(false);
                picture.Take();
                for (const vyk::Vec3& at : places)
                    world.push_back(picture.At(at.x, at.y));
                selector->SetVisible(true);
            }
            picture.Take();
            std::vector<uint32_t> open;
            for (const vyk::Vec3& at : places)
                open.push_back(picture.At(at.x, at.y));
            EXPECT_TRUE(near(open[size_t(highlighted)], kStealth, 12))
                << "the stealth icon: " << Hex(open[size_t(highlighted)]);
            for (int32_t k = 0; k < n; ++k) {
                if (k == highlighted)
                    continue;
                const bool shown = selector->Icons()[k]->Slot() != kDarkGiftFury;
                EXPECT_EQ(near(open[size_t(k)], world[size_t(k)], 6), !shown)
                    << "icon " << k << (shown ? " shows over" : " shows") << " the world: " << Hex(open[size_t(k)])
                    << " against " << Hex(world[size_t(k)]);
            }
            vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
            for (int32_t i = 0; i < vyk::CreatureTick::kTimeScaleCount; ++i)
                EXPECT_EQ(tick->TimeScale(i), i == HUD::kUnfrozenTimeScale ? 1.0f : 0.0f) << "scale " << i;

            ASSERT_TRUE(vyk::InputInjection::PushKey(kSelectorKey, false));
            picture.Frames(1);
            EXPECT_FALSE(selector->IsOpen());
            EXPECT_EQ(state->GetSelected(), kDarkGiftStealth);
            picture.Frames(18);
            EXPECT_FALSE(selector->IsVisible());
            picture.Take();
            for (int32_t k = 0; k < n; ++k) {
                const uint32_t pixel = picture.At(places[size_t(k)].x, places[size_t(k)].y);
                EXPECT_FALSE(near(pixel, kStealth, 12)) << "icon " << k << ": " << Hex(pixel);
                if (!near(open[size_t(k)], world[size_t(k)], 6)) {
                    EXPECT_FALSE(near(pixel, open[size_t(k)], 6)) << "icon " << k << " is gone: " << Hex(pixel);
                }
            }
        });
        EXPECT_EQ(log.Count("Error"), 0) << log.All();
    });
}

// The light-grey to white pixels of a band of UI space (x right, y up, about the centre), looked at every
// UI unit: what the captions' and the hint's white glyphs light, filtered at their size.
int32_t WhiteIn(const HUDPicture& picture, float x0, float x1, float y0, float y1)
{
    int32_t white = 0;
    for (float y = y0; y < y1; y += 1.0f) {
        for (float x = x0; x < x1; x += 1.0f) {
            const uint32_t pixel = picture.At(x, y);
            const int32_t low = std::min({Red(pixel), Green(pixel), Blue(pixel)});
            const int32_t high = std::max({Red(pixel), Green(pixel), Blue(pixel)});
            white += low >= 0xA0 && high - low < 0x20;
        }
    }
    return white;
}

// Screen units (-1 to 1 across and up) in the UI's.
constexpr float kUIUnitsX = HUDPicture::kUIWidth * 0.5f;
constexpr float kUIUnitsY = HUDPicture::kUIHeight * 0.5f;

// A caption added as the speech code adds it, "show captions" on: both rows of its text light white pixels
// from the caption block's start upwards, beside the label; a frame after its second they are gone, and
// the handle kept reads null. The game's shutdown ends the caption manager and the captions it held.
TEST_F(GameTest, ACaptionOfTwoRowsShowsFromTheCaptionBlocksStartUntilItsTimeIsUp)
{
    UseBundledData("testcrypt");
    vyk::RefCountPtr<vyk::Handle<CaptionRecord>> lasting;
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        WithTheCryptsHUD(game->RenderDevice(), layer, [&](HUDPicture& picture, GameUI*, HUD*) {
            CaptionManager* captions = CaptionManager::Instance();
            ASSERT_NE(captions, nullptr);
            ASSERT_NE(captions->Font(), nullptr) << log.All();
            DebugFlags::Set(kDebugGame, GameDebugFlag::ShowCaptions);
            CaptionRecord* record = captions->AddCaption(
                vyk::String::FromText("Malrek:"),
                vyk::String::FromText("The dead of this crypt do not rest, and neither shall I until its warden "
                                      "has answered for the blood he spilled in the nave."),
                1.0f);
            ASSERT_EQ(record->RowCount(), 2);
            const vyk::RefCountPtr<vyk::Handle<CaptionRecord>> handle = record->GetHandle();
            const float row = record->Body()->Height() * 0.5f;
            const float bodyLeft = (captions->Left() + record->Label()->Width() + captions->Gap()) * kUIUnitsX;
            const float right = captions->Right() * kUIUnitsX;
            const auto rowWhite = [&](int32_t index) {
                const float bottom = captions->StartY() + row * float(index);
                return WhiteIn(picture, bodyLeft, right, bottom * kUIUnitsY, (bottom + row) * kUIUnitsY);
            };
            picture.Frames(1);
            picture.Take();
            EXPECT_GT(rowWhite(0), 20) << "the lower row";
            EXPECT_GT(rowWhite(1), 20) << "the upper row";

            // The frames up to its second draw it still; the frame after shows it no more.
            picture.Frames(59);
            picture.Take();
            EXPECT_EQ(handle->Get(), record);
            picture.Frames(1);
            EXPECT_EQ(handle->Get(), nullptr);
            picture.Take();
            EXPECT_EQ(rowWhite(0), 0);
            EXPECT_EQ(rowWhite(1), 0);
            DebugFlags::Clear(kDebugGame, GameDebugFlag::ShowCaptions);
        });
        EXPECT_EQ(log.Count("CaptionManager"), 0) << log.All();
        ASSERT_NE(CaptionManager::Instance(), nullptr);
        lasting = CaptionManager::Instance()
                      ->AddCaption(vyk::String::FromText("Malrek:"), vyk::String::FromText("Farewell."), 1000.0f)
                      ->GetHandle();
    });
    EXPECT_EQ(CaptionManager::Instance(), nullptr);
    ASSERT_TRUE(lasting);
    EXPECT_EQ(lasting->Get(), nullptr);
}

// A hint made by the HUD's script classes (the popup's script from the HUD's, a "hudhint" given its text)
// and pushed shows white pixels about y 0.7 once faded in; when the script lets go of the hint it leaves
// the popup at the next update and is gone after the fade.
TEST_F(GameTest, AHintPushedThroughTheHUDsScriptClassesShowsUntilTheScriptLetsGoOfIt)
{
    UseBundledData("testcrypt");
    WithTheMainLayer([&](vyk::ProcessLayer* layer, LogCapture& log) {
        WithTheCryptsHUD(game->RenderDevice(), layer, [&](HUDPicture& picture, GameUI*, HUD* hud) {
            auto* hudScript = dynamic_cast<Shud*>(hud->Entity() ? hud->Entity()->Script() : nullptr);
            ASSERT_NE(hudScript, nullptr) << "the HUD's entity runs \"native/hud\"";
            Shudhintpopup* popupScript = hudScript->GetHintPopup();
            ASSERT_NE(popupScript, nullptr);
            HUDHintPopup* popup = popupScript->GetPopup();
            ASSERT_EQ(popup, hud->HintPopup());
            vyk::RefCountPtr<Shudhint> hint(dynamic_cast<Shudhint*>(
                vyk::ScriptManager::Instance()->CreateObject(vyk::String::FromText("native/hudhint"))));
            ASSERT_TRUE(hint);
            hint->SetHint(new HUDHint(vyk::String::FromText("Press the action key to climb")));
            const auto bandWhite = [&] {
                const float half = popup->Height() * 0.5f;
                return WhiteIn(picture, -0.5f * kUIUnitsX, 0.5f * kUIUnitsX, (0.7f - half) * kUIUnitsY,
                               (0.7f + half) * kUIUnitsY);
            };
            picture.Take();
            EXPECT_EQ(bandWhite(), 0) << "nothing there before";

            popupScript->PushHint(hint.Get());
            picture.Frames(10);
            EXPECT_EQ(popup->GetFadeState(), HUDHintPopup::kShown);
            picture.Take();
            EXPECT_GT(bandWhite(), 20);

            hint.Release();
            picture.Frames(1);
            EXPECT_EQ(popup->Depth(), 0);
            EXPECT_EQ(popup->GetFadeState(), HUDHintPopup::kFadingOut);
            picture.Frames(10);
            EXPECT_EQ(popup->GetFadeState(), HUDHintPopup::kHidden);
            picture.Take();
            EXPECT_EQ(bandWhite(), 0);
        });
        EXPECT_EQ(log.Count("HUDHint"), 0) << log.All();
    });
}

// The texts the crypt's eye, plate and lever put up, in posting order, each frame's taken and cleared: malrek's
// range event reads "in range malrek", the player's "player".
class CryptTexts {
public:
    // The frame's new texts; the time of the frame is kept when there are any.
    void Take(float now)
    {
        std::vector<std::string> frame;
        for (int32_t i = 0; i < vyk::DebugMessages::MessageCount(); ++i) {
            const std::string text = vyk::DebugMessages::MessageText(i).CText();
            if (text == "eye: malrek in range")
                frame.push_back("in range malrek");
            else if (text == "eye: player")
                frame.push_back("player");
            else if (text.rfind("plate: ", 0) == 0 || text.rfind("lever: ", 0) == 0)
                frame.push_back(text);
        }
        vyk::DebugMessages::Reset();
        if (frame.empty())
            return;
        batches.push_back(now);
        lines.insert(lines.end(), frame.begin(), frame.end());
    }
    // The lines about the player since the last call.
    std::vector<std::string> PlayerLines()
    {
        std::vector<std::string> out;
        for (const std::string& line : lines)
            if (line == "in range malrek" || line == "player" || line.rfind("plate: ", 0) == 0 ||
                line.rfind("lever: ", 0) == 0)
                out.push_back(line);
        lines.clear();
        return out;
    }

    std::vector<std::string> lines;
    std::vector<float> batches;
};

// Malrek put 500, 250 and 50 units from the crypt's eye crosses its marks at 300 and 100: each move makes
// one batch, his range event and then the player's, never within a quarter second of the batch before.
TEST_F(GameTest, TheCryptsEyeTellsOfMalrekAtEachBandAndThenThatItWasThePlayer)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* eye = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("crypt_eye"), nullptr);
        ASSERT_NE(eye, nullptr);
        ASSERT_NE(dynamic_cast<Sdetectorscript*>(eye->Script()), nullptr) << eye->ScriptName().CText();
        eye->SetFlags(Creature::kUpdateRateAlways);
        // What the eye told of malrek where he started is put aside.
        CryptTexts texts;
        float now = 0.0f;
        texts.Take(now);
        texts.lines.clear();
        texts.batches.clear();
        const vyk::Vec3 at = eye->Position();
        for (const vyk::Vec3& place : {at + vyk::Vec3{-160.0f, -474.0f, 0.0f}, at + vyk::Vec3{-250.0f, 0.0f, 0.0f},
                                       at + vyk::Vec3{-50.0f, 0.0f, 0.0f}}) {
            player->SetPosRot(place, player->Rotation());
            root->State().Teleported();
            for (int32_t frame = 0; frame < 60; ++frame) {
                keys.Frame();
                now += PlayerKeys::kFrame;
                texts.Take(now);
            }
            EXPECT_EQ(texts.PlayerLines(), (std::vector<std::string>{"in range malrek", "player"}))
                << (place - at).Length();
        }
        for (size_t i = 1; i < texts.batches.size(); ++i)
            EXPECT_GE(texts.batches[i] - texts.batches[i - 1], 0.25f - 1e-4f) << i;
    });
}

// The player's use of the crypt's lever reaches the lever's own script, enabled, which hears it.
TEST_F(GameTest, ThePlayersUseOfTheCryptsLeverReachesItsScript)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* lever = vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("lever"), nullptr);
        ASSERT_NE(lever, nullptr);
        CryptTexts texts;
        texts.Take(0.0f);
        texts.lines.clear();
        ActivateInteractableMsg use;
        use.activator = player;
        lever->HandleMsg(use);
        for (int32_t frame = 0; frame < 10 && texts.lines.empty(); ++frame) {
            keys.Frame();
            texts.Take(0.0f);
        }
        EXPECT_EQ(texts.PlayerLines(), (std::vector<std::string>{"lever: pulled"}));
    });
}

// Malrek run west over the pressure plate in the yard's south-west corner presses it, then frees it.
TEST_F(GameTest, MalrekRunOverTheCryptsPlatePressesItAndFreesIt)
{
    WithTheCryptsPlayer(PlayerKeys::kFrame, [&](vyk::ProcessLayer* layer, Creature* player, PlayerRoot* root) {
        PlayerKeys keys(layer, player, root);
        ASSERT_TRUE(keys.Settle());
        Creature* plate =
            vyk::CreatureTick::Instance()->FindCreatureByName(vyk::String::FromText("crypt_plate"), nullptr);
        ASSERT_NE(plate, nullptr);
        player->SetPosRot(plate->Position() + vyk::Vec3{80.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.14159265f});
        root->State().Teleported();
        ASSERT_TRUE(keys.Settle());
        CryptTexts texts;
        texts.Take(0.0f);
        texts.lines.clear();
        PlayerKeys::Key(PlayerKeys::kForward, true);
        for (int32_t frame = 0; frame < 120 && texts.lines.size() < 2; ++frame) {
            keys.Frame();
            texts.Take(0.0f);
        }
        PlayerKeys::Key(PlayerKeys::kForward, false);
        EXPECT_EQ(texts.PlayerLines(), (std::vector<std::string>{"plate: down", "plate: up"}))
            << player->Position().x;
    });
}

} // namespace
