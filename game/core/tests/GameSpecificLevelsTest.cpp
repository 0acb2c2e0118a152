// The hook's region switches, read off the region manager's queue before it is worked off, and the level
// changes built on them.

#include "game/core/GameSpecific.h"
#include "game/ui/GameUI.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/TestGameKeeper.h"
#include "tests/support/TestText.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/tests/region/RegionManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gamespecificlevelstest {

using regionmanagertest::FakeContents;
using regionmanagertest::FakeLoad;
using vyk::String;
using vyktest::GameKeeperScope;
using vyktest::KeeperImage;
using Lines = std::vector<std::string>;
using Kind = vyk::ScheduledOperationKind;

// Records what the switch asks of the HUD: its screen cuts and its on and off.
class RecordingGameUI final : public GameUI {
public:
    class Hud final : public HUDHooks {
    public:
        void SetActive(int32_t mode) override { log.push_back(Cat("hud ", mode)); }
        void SetSelectorEnabled(bool) override {}
        void SetGift(int32_t) override {}
        Lines log;
    };

    RecordingGameUI() { SetHUD(&hud); }
    bool HandleStartScreenCut(vyk::StartScreenCutMsg& msg) override
    {
        const bool clear = msg.colours.Count() == 1 && msg.colours[0].x == 0.0f && msg.colours[0].y == 0.0f &&
                           msg.colours[0].z == 0.0f && msg.colours[0].w == 0.0f;
        hud.log.push_back(Cat("cut ", msg.durations.Count(), clear ? " to clear" : " to a colour"));
        return true;
    }
    Hud hud;
};

// Each queued request as a line: its kind, then its name, count or models.
Lines QueueLines()
{
    Lines lines;
    for (const vyk::ScheduledOperation& operation : vyk::RegionManager::Instance()->Queue()) {
        const char* name = operation.name.CText();
        switch (operation.kind) {
        case Kind::DumpRegion: lines.push_back(Cat("dump ", name)); break;
        case Kind::LoadRegion: lines.push_back(Cat("load ", name)); break;
        case Kind::DeleteAllCreaturesScheduled: lines.push_back("delete scheduled"); break;
        case Kind::DumpUnreferencedFactories: lines.push_back("purge factories"); break;
        case Kind::LoadFactory: {
            std::string models;
            for (const String& model : operation.modelNames)
                models += Cat(" ", model.CText());
            lines.push_back(Cat("factory ", name, models));
            break;
        }
        case Kind::StartBigFile: lines.push_back(Cat("bigfile ", name)); break;
        case Kind::StopBigFile: lines.push_back("close bigfile"); break;
        case Kind::SwapNTimes: lines.push_back(Cat("blank ", operation.count)); break;
        case Kind::LoadScreen: lines.push_back(Cat("loading screen ", name)); break;
        case Kind::Callback: lines.push_back("callback"); break;
        case Kind::Marker: lines.push_back(Cat("marker ", name)); break;
        case Kind::ClearAfterMarker: lines.push_back(Cat("clear after ", name)); break;
        default: lines.push_back(Cat("kind ", int32_t(operation.kind))); break;
        }
    }
    return lines;
}

// What every switch queues between its dumps and its loads when no player is handled.
const Lines kSwitchWork = {"callback", "callback", "callback", "blank 6", "callback"};

Lines Joined(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class GameSpecificLevelsTest : public EngineFixture {
protected:
    void SetUp() override
    {
        services = {EngineService::Scripts, EngineService::DeferredDeletion, EngineService::CommonSpace,
                    EngineService::CreatureTick, EngineService::Regions};
        EngineFixture::SetUp();
        vyk::RenderDevice::SetInstance(&device);
        FakeLoad::steps = 1;
        vyk::RegionManager::Instance()->SetLoadJobMaker(&FakeLoad::Make);
    }
    void TearDown() override
    {
        vyk::RenderDevice::SetInstance(nullptr);
        EngineFixture::TearDown();
    }

    static void Load(std::initializer_list<const char*> names)
    {
        vyk::RegionManager* regions = vyk::RegionManager::Instance();
        for (const char* name : names)
            regions->RequestLoad(String::FromText(name));
        regions->RequestFlush();
        regions->Update();
    }
    static GameSpecific::RegionNames Names(std::initializer_list<const char*> names)
    {
        GameSpecific::RegionNames list;
        for (const char* name : names)
            list.Add(String::FromText(name));
        return list;
    }
    static Lines Loaded()
    {
        vyk::Array<RegionDBase*> loaded;
        vyk::RegionManager::Instance()->LoadedCommonRegions(loaded);
        Lines names;
        for (const RegionDBase* region : loaded)
            names.push_back(region->Name().CText());
        return names;
    }

    vyk::RecordingRenderDevice device;
    FakeContents contents;
    // Levels: the crypt of two regions, the cellar played as the crypt, the tower with its own bigfile,
    // player model, no screen cut and no HUD.
    KeeperImage image{{{"crypt", nullptr, "crypt", {"crypt", "crypt/yard"}},
                       {"cellar", "crypt"},
                       {"tower", nullptr, "tower", {"tower"}, "malrek/malrekf", "towerbig", 1, 1}}};
    GameKeeperScope keeper{image};
    GameSpecific hook;
};

TEST_F(GameSpecificLevelsTest, ASwitchDumpsAndLoadsByWhatIsLoadedAndWhatIsWanted)
{
    const struct Case {
        const char* name;
        bool all;
        Lines dumps;
        Lines loads;
    } cases[] = {
        {"all off keeps a target loaded already", false, {"dump hall"}, {"load crypt/yard"}},
        {"all on dumps it and loads it again", true, {"dump crypt", "dump hall"}, {"load crypt", "load crypt/yard"}},
    };
    for (const Case& c : cases) {
        Load({"crypt", "hall"});
        hook.SwitchRegions(Names({"crypt", "crypt/yard"}), false, c.all, false, false, false);
        EXPECT_EQ(QueueLines(), Joined({c.dumps, kSwitchWork, c.loads})) << c.name;
        vyk::RegionManager::Instance()->RequestFlush();
        vyk::RegionManager::Instance()->Update();
        EXPECT_EQ(Loaded(), (Lines{"crypt", "crypt/yard"})) << c.name;
        vyk::RegionManager::Instance()->DumpAllCommonRegions();
    }
}

TEST_F(GameSpecificLevelsTest, ATargetBeingDumpedWhenASwitchStartsIsLoadedAgain)
{
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    Load({"crypt"});
    // The dump starts and waits for the frame's deferred deletions.
    regions->RequestDump(String::FromText("crypt"));
    regions->Update();
    ASSERT_EQ(std::string(regions->CurrentDumpName().CText()), "crypt");
    hook.SwitchRegions(Names({"crypt"}), false, false, false, false, false);
    EXPECT_EQ(QueueLines(), Joined({kSwitchWork, {"load crypt"}})) << "it must come back";
    regions->RequestFlush();
    regions->Update();
    EXPECT_EQ(Loaded(), Lines{"crypt"});
}

TEST_F(GameSpecificLevelsTest, ALevelChangeBringsTheLevelsBigfileScreenCutHudAndPlayerClassesAndAMarkerBracketsIt)
{
    RecordingGameUI ui;
    const struct Case {
        const char* target;
        bool keepHud;
        Lines queue;
        Lines hud;
    } cases[] = {
        {"crypt/yard",
         false,
         Joined({{"clear after marker_clearafter"}, kSwitchWork,
                 {"bigfile resources/levels/malrek/malrek", "factory malrek malrek/malrek",
                  "factory malrekactor malrek/malrek", "factory malrekactor_boss malrek/malrek",
                  "factory malrekcactor malrek/malrek", "close bigfile", "load crypt/yard",
                  "marker marker_clearafter"}}),
         {"cut 1 to clear"}},
        // The cellar stands for the crypt, whose compare name is not the cellar's: it is cut.
        {"cellar", false,
         Joined({{"clear after marker_clearafter"}, kSwitchWork,
                 {"bigfile resources/levels/malrek/malrek", "factory malrek malrek/malrek",
                  "factory malrekactor malrek/malrek", "factory malrekactor_boss malrek/malrek",
                  "factory malrekcactor malrek/malrek", "close bigfile", "load cellar", "marker marker_clearafter"}}),
         {"cut 1 to clear"}},
        {"tower", false,
         Joined({{"clear after marker_clearafter"}, kSwitchWork,
                 {"bigfile resources/levels/towerbig", "loading screen towerbig", "close bigfile",
                  "bigfile resources/levels/malrek/malrekf", "factory malrek malrek/malrekf malrek/bonusmalrek",
                  "factory malrekactor malrek/malrekf", "factory malrekactor_boss malrek/malrekf",
                  "factory malrekcactor malrek/malrekf", "factory duskwarden", "close bigfile", "load tower",
                  "marker marker_clearafter"}}),
         {"hud 0"}},
        {"tower", true, {}, {}},
        // No entry: no bigfile, no loading screen, no cut, no HUD change, the default model.
        {"nowhere", false,
         Joined({{"clear after marker_clearafter"}, kSwitchWork,
                 {"bigfile resources/levels/malrek/malrek", "factory malrek malrek/malrek",
                  "factory malrekactor malrek/malrek", "factory malrekactor_boss malrek/malrek",
                  "factory malrekcactor malrek/malrek", "close bigfile", "load nowhere", "marker marker_clearafter"}}),
         {}},
    };
    for (const Case& c : cases) {
        ui.hud.log.clear();
        hook.SwitchRegions(Names({c.target}), false, true, true, c.keepHud, true);
        if (!c.queue.empty()) {
            EXPECT_EQ(QueueLines(), c.queue) << c.target;
        }
        EXPECT_EQ(ui.hud.log, c.hud) << c.target << (c.keepHud ? " keeping the HUD" : "");
    }
}

TEST_F(GameSpecificLevelsTest, LeavingTheLevelDumpsEveryRegionAtOnceAndAChangeOnlyFlushes)
{
    RecordingGameUI ui;
    LogCapture log;
    hook.LeaveLevel();
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::BeginFrame).Count(), 1) << "a black frame with no region loaded too";
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::EndFrame).Count(), 1 + int32_t(GameSpecific::kSwitchBlankFrames))
        << "and the blank frames of the switch";
    EXPECT_EQ(ui.hud.log, (Lines{"cut 1 to clear", "hud 1"}));
    Load({"crypt", "hall"});
    hook.LeaveLevel();
    EXPECT_TRUE(Loaded().empty());
    EXPECT_FALSE(vyk::RegionManager::Instance()->IsBusy());

    Load({"hall"});
    ui.hud.log.clear();
    hook.ChangeLevel(Names({"crypt"}), true, true, false, false);
    EXPECT_EQ(ui.hud.log, (Lines{"hud 1", "cut 1 to clear"})) << "the HUD on, then the level's entry";
    EXPECT_TRUE(vyk::RegionManager::Instance()->FlushRequested());
    EXPECT_EQ(Loaded(), Lines{"hall"}) << "the switch waits for the next update";
    vyk::RegionManager::Instance()->Update();
    EXPECT_EQ(Loaded(), Lines{"crypt"});
}

} // namespace gamespecificlevelstest
