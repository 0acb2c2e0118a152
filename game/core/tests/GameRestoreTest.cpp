// Restoring a saved game: the hook's restore start and step, the reset that spares the player and the
// checkpoint handed to the actor scripts of the loaded regions.

#include "game/core/GameSpecific.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/ZR2CreatureBehavior.h"
#include "game/save/SavedGameManager.h"
#include "game/script/binding/ScriptEvents.h"
#include "game/world/player/PlayerEmitter.h"
#include "tests/support/EngineScope.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScriptTypeBuilder.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/template/ActorData.h"
#include "vykScene/tests/region/RegionManagerFixture.h"
#include "vykScript/runtime/ScriptObject.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gamerestoretest {

using regionmanagertest::FakeContents;
using regionmanagertest::FakeLoad;
using vyk::String;

// Counts the restore messages its creature is handed.
class RestoreCounter final : public ZR2CreatureBehavior {
public:
    bool HandleRestoreGame(RestoreGameMsg&) override
    {
        ++restored;
        return true;
    }
    int32_t restored = 0;
};

// What a checkpoint handler of a test script class was called with: the class's name and the checkpoint.
struct HandlerCall {
    std::string className;
    std::string level;
    std::string checkpoint;
    float order;
    uint8_t percent;
    bool operator==(const HandlerCall&) const = default;
};
std::vector<HandlerCall> handlerCalls;

template <const char* kClass>
vyk::ScriptWord RecordHandler(void*, int32_t count, const vyk::ScriptWord* arguments, void*)
{
    // A native body takes the checkpoint's slot, as a script passes it.
    const auto* slot = count == 1 ? reinterpret_cast<const vyk::ScriptWord*>(arguments[0]) : nullptr;
    const auto* checkpoint = slot ? reinterpret_cast<const CheckpointID*>(*slot) : nullptr;
    if (checkpoint)
        handlerCalls.push_back({kClass, checkpoint->region.CText(), checkpoint->checkpoint.CText(),
                                checkpoint->order, checkpoint->percent});
    return 0;
}
// A checkpoint with its order and percent as given, whatever a level's list says.
CheckpointID Checkpoint(const char* region, const char* name, float order, uint8_t percent)
{
    CheckpointID id;
    id.region = String::FromText(region);
    id.checkpoint = String::FromText(name);
    id.order = order;
    id.percent = percent;
    return id;
}

constexpr char kZr2[] = "zr2creaturescript";
constexpr char kMonster[] = "monsterscript";
constexpr char kLight[] = "lightscript";

class GameRestoreTest : public EngineFixture {
protected:
    void SetUp() override
    {
        services = {EngineService::Scripts, EngineService::DeferredDeletion, EngineService::CommonSpace,
                    EngineService::CreatureTick, EngineService::Regions};
        EngineFixture::SetUp();
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        vyk::RenderDevice::SetInstance(&device);
        FakeLoad::steps = 1;
        vyk::RegionManager::Instance()->SetLoadJobMaker(&FakeLoad::Make);
        handlerCalls.clear();
        // Handlers at the method numbers the restore calls, and one at 21 of a class it does not know.
        zr2 = Handled(kZr2, 21, RecordHandler<kZr2>);
        door = ScriptTypeBuilder("doorscript", zr2.Get()).Build();
        monster = Handled(kMonster, 13, RecordHandler<kMonster>);
        light = Handled(kLight, 21, RecordHandler<kLight>);
    }
    void TearDown() override
    {
        vyk::CreatureTick::Instance()->ClearAllCreatures();
        zr2 = door = monster = light = nullptr;
        vyk::RenderDevice::SetInstance(nullptr);
        EngineFixture::TearDown();
    }

    // A script class whose virtual methods 1 to last do nothing but the last, which records its call.
    static vyk::RefCountPtr<vyk::ScriptType> Handled(const char* name, int32_t last, vyk::ScriptNativeFunction handler)
    {
        ScriptTypeBuilder builder(name);
        for (int32_t index = 1; index <= last; ++index) {
            const std::string method = Cat("m", index);
            builder.Function(method);
            if (index == last)
                builder.NativeBody(method, "", handler);
            else
                builder.Body(method, "", "END");
        }
        vyk::RefCountPtr<vyk::ScriptType> type = builder.Build();
        EXPECT_TRUE(type) << builder.Error();
        return type;
    }
    // A region loaded through the region manager's queue, its actors named.
    RegionDBase* Load(const char* name, std::vector<std::string> actors)
    {
        vyk::RegionManager* regions = vyk::RegionManager::Instance();
        regions->RequestLoad(String::FromText(name));
        regions->RequestFlush();
        regions->Update();
        RegionDBase* region = regions->Find(String::FromText(name));
        EXPECT_NE(region, nullptr) << name;
        if (!region)
            return nullptr;
        for (const std::string& actor : actors)
            AddActor(region, actor.c_str());
        contents.actors[region] = std::move(actors);
        return region;
    }
    static RegionDBase* AddMenuRegion()
    {
        auto* region = new RegionDBase;
        region->SetName(String::FromText("menu"));
        region->space = CommonSpaceManager::Instance()->UISpace();
        vyk::RegionManager::Instance()->Register(region->Name(), region);
        return region;
    }
    // A creature at home in the region, with a new script object of the type when one is given, and a
    // behaviour that counts restore messages.
    Creature* MakeIn(RegionDBase* region, const char* name, vyk::ScriptType* script = nullptr)
    {
        const String text = String::FromText(name);
        CreatureCreateInfo info;
        info.name = &text;
        info.region = region;
        auto* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        if (script)
            creature->AssignScript(new vyk::ScriptObject(script));
        auto* counter = new (vyk::AllocKind::Behaviors) RestoreCounter;
        creature->SetTopBehavior(counter);
        counter->SetCreature(creature);
        return creature;
    }
    static void AddActor(RegionDBase* region, const char* name)
    {
        region->AddActor({std::make_unique<vyk::ActorData>(), String::FromText("rock"), String::FromText(name)});
    }
    static int32_t Restored(Creature* creature)
    {
        return static_cast<RestoreCounter*>(creature->TopBehavior())->restored;
    }
    static bool Demolished(Creature* creature) { return creature->HasFlags(Creature::kDemolished); }
    static std::vector<std::string> LiveNames(const RegionDBase* home)
    {
        std::vector<std::string> names;
        vyk::CreatureTick::Instance()->LiveCreatures().ForEach([&](Creature* creature) {
            if (creature->HomeRegion() == home)
                names.push_back(creature->Name().CText());
        });
        return names;
    }

    GameMsgTypeScope msgTypes;
    vyk::RecordingRenderDevice device;
    FakeContents contents;
    vyk::RefCountPtr<vyk::ScriptType> zr2;
    vyk::RefCountPtr<vyk::ScriptType> door;
    vyk::RefCountPtr<vyk::ScriptType> monster;
    vyk::RefCountPtr<vyk::ScriptType> light;
};

TEST_F(GameRestoreTest, TheCheckpointReachesTheHandlersOfTheCommonSpacesActorScriptsByTheirClasses)
{
    RegionDBase* crypt = Load("crypt", {"guard", "gate"});
    RegionDBase* hall = Load("hall", {"ghoul", "lamp", "rock"});
    RegionDBase* menu = AddMenuRegion();
    AddActor(menu, "button");
    MakeIn(crypt, "guard", zr2.Get());
    MakeIn(crypt, "gate", door.Get());
    MakeIn(hall, "ghoul", monster.Get());
    MakeIn(hall, "lamp", light.Get());
    MakeIn(hall, "rock");
    MakeIn(menu, "button", zr2.Get());

    const CheckpointID checkpoint = Checkpoint("crypt", "altar", 2.5f, 40);
    MakeIn(crypt, "stranger", zr2.Get());
    BroadcastCheckpointToScripts(checkpoint);
    // Subclasses count as their class; other classes, creatures without scripts, creatures no actor of
    // their region names and the regions of other spaces are skipped.
    const std::vector<HandlerCall> expected = {
        {kMonster, "crypt", "altar", 2.5f, 40},
        {kZr2, "crypt", "altar", 2.5f, 40},
        {kZr2, "crypt", "altar", 2.5f, 40},
    };
    std::sort(handlerCalls.begin(), handlerCalls.end(),
              [](const HandlerCall& a, const HandlerCall& b) { return a.className < b.className; });
    EXPECT_EQ(handlerCalls, expected);
}

TEST_F(GameRestoreTest, TheResetAfterARestoreReplacesEveryCreatureOfTheLoadedRegionsButThePlayer)
{
    RegionDBase* crypt = Load("crypt", {kPlayerCreatureName, "guard"});
    Creature* player = MakeIn(crypt, kPlayerCreatureName);
    Creature* guard = MakeIn(crypt, "guard");
    // A visitor from no region.
    Creature* wanderer = MakeIn(nullptr, "wanderer");
    wanderer->SetCurrentRegion(crypt);

    ResetCreaturesExceptMalrek(nullptr, 0);
    EXPECT_FALSE(Demolished(player));
    EXPECT_TRUE(Demolished(guard));
    EXPECT_TRUE(Demolished(wanderer)) << "a visitor no actor names goes and is not made again";
    EXPECT_EQ(LiveNames(crypt), (std::vector<std::string>{kPlayerCreatureName, "guard"}));
}

TEST_F(GameRestoreTest, ARestoreSwitchesToTheSavedLevelThenResetsAndTellsTheCreaturesAndScriptsAtTheNextStep)
{
    vyktest::ScopedService<GameSpecificBase, GameSpecific> hook;
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    RegionDBase* crypt = Load("crypt", {kPlayerCreatureName, "guard"});
    Load("hall", {});
    Creature* player = MakeIn(crypt, kPlayerCreatureName, zr2.Get());
    Creature* guard = MakeIn(crypt, "guard", monster.Get());
    Creature* keeper = MakeIn(nullptr, "keeper");
    LogCapture log;
    hook->RestoreGame(0.0f);
    EXPECT_EQ(Restored(player), 0) << "nothing to restore";

    std::optional<vyktest::ScopedService<SavedGameManager, WinSavedGameManager>> saves(std::in_place);
    SavedGameManager::SetRestoreStarter(RequestRestoreGame);
    SavedPlayerRecord saved;
    saved.checkpoint = Checkpoint("Crypt", "altar", 1.0f, 7);
    (*saves)->CaptureGame(saved);
    // The game's level alone.
    (*saves)->CurrentGame()->regions.Clear();
    (*saves)->CurrentGame()->regions.Add(String::FromText("Crypt"));
    // A reload after the player's death: the saved level is kept, the others go.
    ASSERT_TRUE((*saves)->RestoreGame(false));
    EXPECT_EQ(Restored(player), 0) << "the restore waits for the hook's next step";
    EXPECT_TRUE(regions->FlushRequested());
    regions->Update();
    EXPECT_EQ(regions->Find(String::FromText("hall")), nullptr) << "the other level's regions go";
    ASSERT_EQ(regions->Find(String::FromText("crypt")), crypt) << "the saved level stays loaded";
    EXPECT_TRUE((*saves)->IsRestoring());

    hook->RestoreGame(0.0f);
    EXPECT_FALSE(Demolished(player));
    EXPECT_TRUE(Demolished(guard)) << "the reset ran before the creatures were told";
    EXPECT_EQ(Restored(player), 1);
    EXPECT_EQ(Restored(keeper), 1) << "every live creature is told";
    EXPECT_EQ(handlerCalls, (std::vector<HandlerCall>{{kZr2, "Crypt", "altar", 1.0f, 7}}));
    EXPECT_FALSE((*saves)->IsRestoring());
    hook->RestoreGame(0.0f);
    EXPECT_EQ(Restored(player), 1) << "once";
    EXPECT_TRUE(log.lines.empty()) << log.All();
    SavedGameManager::SetRestoreStarter(nullptr);
    saves.reset();

    // Without a saved game the callback still runs; the creatures hear nothing.
    int32_t calls = 0;
    static int32_t* counted = &calls;
    hook->StartRestore(GameSpecificSceneBase::RegionNames(), [](GameSpecificSceneBase*, int32_t) { ++*counted; },
                       false, false);
    hook->RestoreGame(0.0f);
    EXPECT_EQ(calls, 0) << "the restore waits until the regions it switches to are in";
    regions->Update();
    hook->RestoreGame(0.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Restored(player), 1);
    EXPECT_TRUE(log.Has({"GameSpecific: Attempting to restore game, but no saved game exists."})) << log.All();
}

// The switch of a restore hands the player, hidden, to the emitter, which holds the player's loaded classes
// from the restore's start until the saved game is applied: the switch's dump of unreferenced classes
// spares them, and they go once the emitter lets go.
TEST_F(GameRestoreTest, ARestoresSwitchHandsThePlayerToTheEmitterWhichHoldsThePlayersClassesUntilTheGameIsApplied)
{
    vyktest::ScopedService<GameSpecificBase, GameSpecific> hook;
    vyk::RegionManager* regions = vyk::RegionManager::Instance();
    RegionDBase* crypt = Load("crypt", {kPlayerCreatureName});
    Creature* player = MakeIn(crypt, kPlayerCreatureName);
    vyk::CreatureTick::Instance()->PlayerCache().Append(player);
    const String playerClass = String::FromText("malrek");
    auto* factory = new CreatureFactory(playerClass, nullptr, nullptr, String(), nullptr, String(), String(),
                                        CreatureFactory::ReelList(), nullptr, CreatureFactory::ResourceList());
    // Marked unreferenced as a level's switch marks the player's actor classes.
    factory->Destroy();
    GameSpecificSceneBase::RegionNames target(vyk::AllocKind::Region);
    target.Add(String::FromText("crypt"));

    hook->StartRestore(target, nullptr, false, false);
    EXPECT_EQ(PlayerEmitter::HeldClassCount(), 1) << "the one player class loaded";
    regions->Update();
    EXPECT_EQ(PlayerEmitter::Player(), player);
    EXPECT_TRUE(player->IsHidden());
    EXPECT_TRUE(HasCreatureFactory(playerClass)) << "held through the switch's dump of unreferenced classes";
    hook->RestoreGame(0.0f);
    EXPECT_EQ(PlayerEmitter::HeldClassCount(), 0);
    PurgeUnreferencedCreatureFactories();
    EXPECT_FALSE(HasCreatureFactory(playerClass));
    vyk::CreatureTick::Instance()->ClearAllCreatures();
    EXPECT_EQ(PlayerEmitter::Player(), nullptr);
}

} // namespace gamerestoretest
