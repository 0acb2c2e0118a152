// The UI's shipped string table "ui/UI", read from the repository's data tree as the game reads it.

#include "game/ui/component/ComponentFactories.h"
#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"

#include "tests/support/EngineScope.h"
#include "tests/support/SourcePackages.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"
#include "vykFile/tables/StringTableManager.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class UiDataTest : public EngineFixture {
protected:
    static constexpr const char* kRoot = "c:/game/data/";

    void SetUp() override
    {
        for (const char* file : {"assets/texts/ui/ui.txt", "resources/levels/ui/hud.rgn",
                                 "resources/levels/ui/frontend.rgn", "assets/etypes/ui/screencut.etp",
                                 "assets/etypes/ui/pausefade.etp", "assets/etypes/ui/mainmenusky.etp",
                                 "assets/etypes/ui/mainmenureflectedsky.etp", "assets/etypes/ui/mainmenufire.etp",
                                 "assets/etypes/ui/mainmenuwall.etp"})
            files.backEnd->files[Cat(kRoot, file)] = ReadGameDataFile(VYK_GAME_DATA, file);
        services = {EngineService::Behaviors, EngineService::EtemplateHeaders, EngineService::TuneData, EngineService::Models,
                    EngineService::CommonSpace, EngineService::CreatureTick, EngineService::Regions,
                    EngineService::StringTables};
        settings.dataPath = kRoot;
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
        RegisterCommonComponentFactories(*vyk::BehaviorManager::Instance());
        for (const ComponentFactory& factory : FrontEndSceneFactories())
            vyk::BehaviorManager::Instance()->Register(factory.name, factory.creator);
    }
    void TearDown() override
    {
        vyk::CreatureTick::Instance()->ClearAllCreatures();
        RemoveAllCreatureFactories();
        EngineFixture::TearDown();
    }

    ScopedMemoryFileSystem files;

};

TEST_F(UiDataTest, StringTableHoldsTheMenusTexts)
{
    vyk::RefCountPtr<vyk::StringTable> table;
    vyk::StringTableManager::Instance()->Get(table, Sym("ui/UI"));
    ASSERT_TRUE(table);
    LogCapture log;
    for (const char* key : {"are_you_sure_menu_prompt", "yes_menu_item_name", "no_menu_item_name",
                            "revise_blocking_menu_prompt", "auto_blocking_menu_item_name",
                            "manual_blocking_menu_item_name", "start_game_menu_item_name", "save_game_menu_item_name",
                            "pause_text", "loading_string"})
        EXPECT_FALSE(UI::GetString(table.Get(), key).IsEmpty()) << key;
    EXPECT_EQ(Std(UI::GetString(table.Get(), "yes_menu_item_name")), "Yes");
    EXPECT_EQ(Std(UI::GetFormattedText(table.Get(), "music_volume_menu_item_name", 64, "d", 7)->Source()),
              "Music Volume: 7");
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

TEST_F(UiDataTest, MissingUiRegionIsReported)
{
    LogCapture log;
    EXPECT_TRUE(UI::LoadRegion("ui/nothing").IsEmpty());
    EXPECT_TRUE(log.Has({"ui: cannot load ui region 'ui/nothing'"}));
}

} // namespace
