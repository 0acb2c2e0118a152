/*
 * Runs the region keeper's script class inside a real script manager, with a small script derived
 * from it and a hint file held in memory. The fixture compiles that script over the shipped
 * declarations, and each test then creates a creature whose script is the keeper. The tests read
 * the results from three places: the keeper's own accessors, the captured log and the behaviour on
 * the keeper's creature. Two regions are at hand, one with a hint file and one without, and a null
 * region stands for a keeper placed nowhere.
 */
#include "game/scriptclasses/region/Sregionkeeper.h"

#include "game/script/classes/Sstringtable.h"
#include "game/scriptclasses/tests/ShippedGameClasses.h"
#include "game/scriptclasses/world/Sabcsuperjumppath.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/query/CreatureQueries.h"

#include <gtest/gtest.h>

#include <string>

namespace sregionkeepertest {

using vyk::String;

const char* const kPackage = R"(
script Keeper : RegionKeeper
{
    data bool started;
    sequence start()
    {
        set started = true;
    }
}
)";

// The script manager with the shipped classes over memory files that hold the hint table of "crypt".
class SregionkeeperTest : public EngineFixture {
protected:
    static constexpr const char* kRoot = "c:/game/data/";

    // Services and settings are filled in before the base SetUp, which starts the engine from
    // them. The hint file and the packages follow, and they must be in place before a test makes
    // its first keeper, because the keeper looks for its hints when it starts.
    void SetUp() override
    {
        services = {EngineService::Scripts, EngineService::CreatureTick, EngineService::StringTables};
        settings.dataPath = kRoot;
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
        // The path repeats the region's name, so "crypt" finds a table here while "nave" finds
        // none.
        files.backEnd->files[Cat(kRoot, "assets/texts/crypt_hints/crypt_hints.txt")] =
            "KeywordTable { string hint_door = \"The door is barred.\"; }";
        vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
        RegisterShippedGameClasses(*scripts);
        ASSERT_TRUE(packages.Add("native", ShippedGameDeclarations()));
        // The test script extends a shipped class, so its package names "native" as a dependency.
        ASSERT_TRUE(packages.Add("test", kPackage, {"native"}));
        ASSERT_EQ(packages.Compile(), "");
        crypt.SetName(String::FromText("crypt"));
        nave.SetName(String::FromText("nave"));
    }
    void TearDown() override
    {
        // Creatures go first, while the classes of their scripts are still compiled; the packages
        // go next, while the script manager is still up.
        vyk::CreatureTick::Instance()->ClearAllCreatures();
        packages = SourcePackages();
        EngineFixture::TearDown();
    }

    // Without a path the creature gets neither script nor behaviour and is only a name to be found
    // in its region. The create info holds pointers to the local strings, so these must live until
    // the constructor returns.
    Creature* Make(const char* name, RegionDBase* region, const char* path = nullptr)
    {
        const String text = String::FromText(name);
        const String scriptName = String::FromText(path ? path : "");
        CreatureCreateInfo info;
        info.name = &text;
        info.region = region;
        info.scriptName = path ? &scriptName : nullptr;
        info.topCreator = path ? vyk::CreateRegionKeeperBehavior : nullptr;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // A failed cast is recorded and null is returned, so each caller asserts before using the
    // keeper.
    Sregionkeeper* Keeper(RegionDBase* region)
    {
        auto* keeper = dynamic_cast<Sregionkeeper*>(Make("keeper", region, "test/keeper")->Script());
        EXPECT_NE(keeper, nullptr);
        return keeper;
    }

    ScopedMemoryFileSystem files;
    SourcePackages packages;
    RegionDBase crypt;
    RegionDBase nave;
    LogCapture log;
};

TEST_F(SregionkeeperTest, StartWrapsTheRegionsHintTableAtTheHeadOfItsScope)
{
    Sregionkeeper* keeper = Keeper(&crypt);
    ASSERT_NE(keeper, nullptr);
    Sstringtable* hints = keeper->GetHintTable();
    ASSERT_NE(hints, nullptr) << log.All();
    EXPECT_EQ(hints->Table(), keeper->HintTable());
    ASSERT_FALSE(keeper->Scope().IsEmpty());
    EXPECT_EQ(keeper->Scope().Head()->value.Get(), hints);
    EXPECT_STREQ(hints->GetString(String::FromText("hint_door")).CText(), "The door is barred.");
    EXPECT_STREQ(keeper->GetRegionName().CText(), "crypt");
    // A script bool takes one byte, hence the uint8_t; the 1 shows that the script's own start()
    // ran as well as the native part.
    EXPECT_EQ(ScriptMember<uint8_t>(*keeper, "started"), 1);
}

TEST_F(SregionkeeperTest, WithoutAHintTableOrARegionThereIsNoTableAndTheScriptStillStarts)
{
    Sregionkeeper* plain = Keeper(&nave);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetHintTable(), nullptr);
    EXPECT_EQ(plain->HintTable(), nullptr);

    Sregionkeeper* lost = Keeper(nullptr);
    ASSERT_NE(lost, nullptr);
    // The missing region is reported, but it does not keep the derived script from starting.
    EXPECT_TRUE(log.Has({"RegionKeeper.Start: has no associated region"}));
    EXPECT_EQ(ScriptMember<uint8_t>(*lost, "started"), 1);
    EXPECT_TRUE(lost->GetRegionName().IsEmpty());
    EXPECT_TRUE(log.Has({"RegionKeeper.GetRegionName: has no associated region"}));
}

TEST_F(SregionkeeperTest, PathsAreMadeInTheKeepersScopeAndHandedToItsBehaviourAsCopies)
{
    Sregionkeeper* keeper = Keeper(&crypt);
    ASSERT_NE(keeper, nullptr);
    // Only the two ends of the jump exist as creatures; "mark" is left out on purpose to draw the
    // message for a missing viewer.
    Make("pad", &crypt);
    Make("ledge", &crypt);
    Sabcsuperjumppath* path =
        keeper->NewSuperJumpPath(String::FromText("pad"), String::FromText("ledge"), String::FromText("mark"));
    ASSERT_NE(path, nullptr);
    // The newest object sits at the head of the scope, where the hint table stood after the start.
    EXPECT_EQ(keeper->Scope().Head()->value.Get(), path);

    keeper->AddSuperJumpPath(nullptr);
    EXPECT_TRUE(log.Has({"RegionKeeper.AddSuperJumpPath(ABCSuperJumpPath path): path == Null"}));
    keeper->AddSuperJumpPath(path);
    EXPECT_TRUE(log.Has({"RegionKeeper::AddSuperJumpPath: no creature 'mark' in the region 'crypt'"}));
    EXPECT_FALSE(log.Has({"no creature 'pad'"}));
    auto* behavior = dynamic_cast<vyk::RegionKeeperBehavior*>(keeper->GetCreatureOf()->TopBehavior());
    ASSERT_NE(behavior, nullptr);
    // One entry after two calls: the null was not added, and the path was kept although its viewer
    // is missing.
    ASSERT_EQ(behavior->SuperJumpPaths().Count(), 1);
    const vyk::SuperJumpPathInfo& kept = *behavior->SuperJumpPaths()[0];
    EXPECT_NE(&kept, path->Path());
    EXPECT_STREQ(kept.SrcAreaCreatureName.CText(), "pad");
    EXPECT_STREQ(kept.DstAreaCreatureName.CText(), "ledge");
    EXPECT_STREQ(kept.ViewerCreatureName.CText(), "mark");
    EXPECT_EQ(kept.outTransition.Get(), path->Path()->outTransition.Get()) << "the transitions are shared";
}

} // namespace sregionkeepertest
