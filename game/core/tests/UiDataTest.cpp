// The UI's shipped string table "ui/UI", read from the repository's data tree as the game reads it.

#include "game/hud/HUD.h"
#include "game/hud/HUDFactories.h"
#include "game/hud/HUDDarkGifts.h"
#include "game/hud/HUDElements.h"
#include "game/hud/HUDBloodDrip.h"
#include "game/hud/HUDHealthBar.h"
#include "game/hud/HUDHintPopup.h"
#include "game/hud/HUDLayout.h"
#include "game/hud/HUDLoreBar.h"
#include "game/hud/HUDWeaponIcon.h"
#include "game/hud/HilitComponent.h"
#include "game/ui/component/AnimTimeSettable.h"
#include "game/ui/component/AnimatedComponent.h"
#include "game/ui/component/RigidModelComponent.h"
#include "game/ui/component/ComponentFactories.h"
#include "game/ui/component/LiteAnimation.h"
#include "game/ui/component/PauseFade.h"
#include "game/ui/component/ScreenCut.h"
#include "game/ui/component/Text.h"
#include "game/ui/GameUI.h"
#include "game/ui/component/UI.h"
#include "game/ui/frontend/FrontEndMenuSystem.h"
#include "game/ui/menu/GameMenu.h"

#include "tests/support/EngineScope.h"
#include "tests/support/HudButtons.h"
#include "tests/support/SourcePackages.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/TestText.h"
#include "vykAnim/runtime/AnimLiteInst.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tables/StringTableManager.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Starts the engine on the real UI data, copied from the repository into a memory file system
// under kRoot. The engine sees just the files SetUp adds, so an asset newly used by the UI's
// regions or entity types has to be covered by one of its lists or name filters before these tests
// can find it.
class UiDataTest : public EngineFixture {
protected:
    // Ends in a slash because relative paths are appended to it directly; settings.dataPath has to
    // be the same text for the engine to find the files.
    static constexpr const char* kRoot = "c:/game/data/";

    void SetUp() override
    {
        for (const char* file : {"assets/texts/ui/ui.txt", "resources/levels/ui/hud.rgn", "resources/levels/ui/darkgifts.rgn",
                                 "resources/levels/ui/frontend.rgn", "resources/levels/ui/hud.chn",
                                 "assets/etypes/list.txt", "resources/models/boxcreature/boxcreature.chn",
                                 "resources/animations/hud_bar_fill/hud_bar_fill.anc"})
            AddGameDataFile(file);
        // Every UI entity type, the UI's models and reels, and the textures they show.
        for (const char* folder : {"assets/etypes/ui", "resources/models/hud", "resources/models/frontend"})
            AddGameDataFolder(folder);
        // A reel lies in a folder of its own name, so the folder name gives the whole path:
        // frontend_x becomes resources/animations/frontend_x/frontend_x.anc. Other reels are left
        // out to keep the copied set small.
        for (const auto& entry : std::filesystem::directory_iterator(Cat(VYK_GAME_DATA, "/resources/animations"))) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("frontend_"))
                AddGameDataFile(Cat("resources/animations/", name, "/", name, ".anc"));
        }
        // Textures follow the same pattern with a pc folder between: hud_x becomes
        // assets/textures/hud_x/pc/hud_x.dds. The cursor's texture carries neither prefix and is
        // therefore named by itself.
        for (const auto& entry : std::filesystem::directory_iterator(Cat(VYK_GAME_DATA, "/assets/textures"))) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("hud_") || name.starts_with("frontend_") || name == "curser")
                AddGameDataFile(Cat("assets/textures/", name, "/pc/", name, ".dds"));
        }
        // The weapon icon refers to weapons by name, and the HUD test expects no report about
        // their factories, so their entity types are needed although they are not UI types.
        for (const HUDWeaponIcon::Row& row : HUDWeaponIcon::kRows)
            AddGameDataFile(Cat("assets/etypes/", row.weaponName, ".etp"));
        // The services, the render device and the settings are put in place before
        // EngineFixture::SetUp, which brings the engine up with them; changing them afterwards
        // would be too late for this start.
        services = {EngineService::Behaviors, EngineService::EtemplateHeaders, EngineService::TuneData, EngineService::Models,
                    EngineService::Animation,
                    EngineService::CommonSpace, EngineService::CreatureTick, EngineService::Regions,
                    EngineService::StringTables, EngineService::Pixmaps, EngineService::Cells};
        vyk::RenderDevice::SetInstance(&device);
        settings.dataPath = kRoot;
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
        // The game's reels are compressed files, as its asset paths name them.
        vyk::ResourceManager::Instance()->SetTypeExtension(vyk::kResourceAnimation, vyk::Symbol::FromText(".anc"));
        // The component factories go to the behaviour manager, which is there once the engine is
        // up, and must be registered before a test builds its first component. The GameUI
        // behaviour is not among them; the test that needs it registers its own.
        RegisterCommonComponentFactories(*vyk::BehaviorManager::Instance());
        for (const ComponentFactory& factory : FrontEndSceneFactories())
            vyk::BehaviorManager::Instance()->Register(factory.name, factory.creator);
        RegisterHUDComponentFactories(*vyk::BehaviorManager::Instance());
    }
    void TearDown() override
    {
        // Creatures leave the tick and their factories are removed while the engine's services
        // still exist. The device is unset last, so that it is still there during the engine's own
        // shutdown.
        vyk::CreatureTick::Instance()->ClearAllCreatures();
        RemoveAllCreatureFactories();
        EngineFixture::TearDown();
        vyk::RenderDevice::SetInstance(nullptr);
    }

    // Takes a path relative to the data tree and stores the content under the full name the engine
    // asks for: "assets/etypes/list.txt" is kept as "c:/game/data/assets/etypes/list.txt".
    void AddGameDataFile(const std::string& file)
    {
        files.backEnd->files[Cat(kRoot, file)] = ReadGameDataFile(VYK_GAME_DATA, file);
    }
    // Every file of the data folder, not its sub-folders.
    void AddGameDataFolder(const std::string& folder)
    {
        for (const auto& entry : std::filesystem::directory_iterator(Cat(VYK_GAME_DATA, "/", folder)))
            if (entry.is_regular_file())
                AddGameDataFile(Cat(folder, "/", entry.path().filename().string()));
    }

    // Filled by SetUp before the engine starts.
    ScopedMemoryFileSystem files;
    // A device makes the render contexts that carry the entities' animation instances.
    vyk::RecordingRenderDevice device;

};

TEST_F(UiDataTest, StringTableHoldsTheMenusTexts)
{
    vyk::RefCountPtr<vyk::StringTable> table;
    vyk::StringTableManager::Instance()->Get(table, Sym("ui/UI"));
    ASSERT_TRUE(table);
    // Capturing starts after the table is loaded, so the empty log at the end speaks for the
    // lookups and the formatting, not for the loading.
    LogCapture log;
    for (const char* key : {"are_you_sure_menu_prompt", "yes_menu_item_name", "no_menu_item_name",
                            "revise_blocking_menu_prompt", "auto_blocking_menu_item_name",
                            "manual_blocking_menu_item_name", "start_game_menu_item_name", "save_game_menu_item_name",
                            "load_game_menu_item_name",
                            "pause_text", "loading_string", "reading_card_menu_prompt", "card_absent_menu_prompt",
                            "card_not_formatted_menu_prompt", "card_full_menu_prompt", "continue_menu_item_name",
                            "format_card_menu_item_name", "confirm_format_card_menu_prompt",
                            "formatting_card_menu_prompt", "format_card_failed_menu_prompt",
                            "loading_game_menu_prompt", "load_game_failed_menu_prompt",
                            "confirm_overwrite_game_menu_prompt", "saving_game_menu_prompt",
                            "save_game_failed_menu_prompt", "return_menu_item_name", "confirm_quit_menu_prompt",
                            "confirm_main_menu_menu_prompt"})
        EXPECT_FALSE(UI::GetString(table.Get(), key).IsEmpty()) << key;
    EXPECT_EQ(Std(UI::GetString(table.Get(), "yes_menu_item_name")), "Yes");
    // The value 7 takes the place of the number in the table's text, which shows that the shipped
    // text has a placeholder fitting the "d" format.
    EXPECT_EQ(Std(UI::GetFormattedText(table.Get(), "music_volume_menu_item_name", 64, "d", 7)->Source()),
              "Music Volume: 7");
    // The size is looked for with its spaces and unit, so a text that lost its placeholder or ran
    // the number into the next word would fail.
    for (const char* key : {"card_absent_menu_prompt", "card_full_menu_prompt"})
        EXPECT_NE(Std(UI::GetFormattedText(table.Get(), key, 256, "d", 1)->Source()).find(" 1 KB "), std::string::npos)
            << key;
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

// Each confirmation of the pages asks what it confirms: quitting on the front end, leaving the game as it
// stands on the pause pages.
TEST_F(UiDataTest, TheConfirmationsSayWhatTheyConfirm)
{
    HudButtons buttons;
    // The flag picks the kind of pages, 1 for the front end and 0 for the pause pages. The pause
    // prompt is checked by two fragments, so the wording between them may change freely.
    const struct {
        int32_t frontEnd;
        std::vector<std::string> says;
    } cases[] = {{1, {"Quit the game?"}}, {0, {"Leave this game for the main menu?", "not saved will be lost"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frontEnd);
        FrontEndMenuSystem pages(c.frontEnd);
        // The same two presses, up and then choose, lead to the confirmation on both kinds of
        // pages. A page order that puts another item there would make this test read the wrong
        // prompt or none.
        for (int32_t channel : {HudButtons::kUp, HudButtons::kChoose}) {
            // A press takes two frames, one with the button down and one with it released, and the
            // pages are updated in both. The release lets the next button count as a new press.
            buttons.Press(channel);
            buttons.Frame();
            pages.Update(16);
            buttons.Release(channel);
            buttons.Frame();
            pages.Update(16);
        }
        const GameMenu* confirm = pages.OpenPage();
        // Both pointers are checked before the prompt is read; a failure here ends the test, so
        // the second case would not run.
        ASSERT_TRUE(confirm && confirm->Prompt());
        const std::string prompt = Std(confirm->Prompt()->Source());
        for (const std::string& part : c.says)
            EXPECT_NE(prompt.find(part), std::string::npos) << prompt;
    }
}

TEST_F(UiDataTest, MissingUiRegionIsReported)
{
    // A region that cannot be loaded gives an empty list instead of stopping, and the report
    // carries the region's name.
    LogCapture log;
    EXPECT_TRUE(UI::LoadRegion("ui/nothing").IsEmpty());
    EXPECT_TRUE(log.Has({"ui: cannot load ui region 'ui/nothing'"}));
}

TEST_F(UiDataTest, MenuCursorModelLoadsByItsName)
{
    LogCapture log;
    // The name has to match the data's own spelling, which is also the one SetUp uses for the
    // texture.
    vyk::RefCountPtr<vyk::Model> cursor = vyk::ModelManager::Instance()->GetModel(Sym("hud/curser"));
    ASSERT_TRUE(cursor) << log.All();
    // The cursor is a plain rigid model: it has the rigid form and no skeleton to pose.
    EXPECT_NE(cursor->AsRigidModel(), nullptr);
    EXPECT_EQ(cursor->GetSkeleton(), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

// A stand-in for the game UI's behaviour, which the game hook registers.
class StandInGameUI : public Component {
public:
    using Component::Init;
};

// The raw components' names in order: a region lists its actors by type, then by name.
std::vector<std::string> SortedNames(const RawComponentList& raw)
{
    std::vector<std::string> names;
    for (const RawComponent& piece : raw)
        names.push_back(Std(piece.name));
    // Sorting makes the comparison independent of the order in which the region lists its
    // entities.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(UiDataTest, HudRegionGivesTheScreenCutAndThePauseFade)
{
    LogCapture log;
    RawComponentList raw = UI::LoadRegion("ui/hud");
    // The entity is picked from the region's list by name, and BuildComponent then gives it its
    // component. The cast yields null both when nothing was built and when the entity type names
    // another class, so one check covers both.
    Creature* cutEntity = FetchRawComponent(raw, "ui_hud_screen_cut");
    auto* cut = dynamic_cast<ScreenCut*>(UI::BuildComponent(cutEntity, nullptr));
    ASSERT_NE(cut, nullptr) << log.All();
    auto* fade = dynamic_cast<PauseFade*>(UI::BuildComponent(FetchRawComponent(raw, "ui_hud_pause_fade"), nullptr));
    ASSERT_NE(fade, nullptr) << log.All();
    EXPECT_FALSE(log.Has({"Could not load the actor class"})) << log.All();

    // Init made the entity a UI entity: out of the tick's message processing and the world's draw.
    EXPECT_TRUE(cutEntity->HasFlags(Creature::kUIEntity));
    EXPECT_FALSE(vyk::CreatureTick::Instance()
                     ->GetSubscribers(vyk::CreatureTick::ProcessMsgName())
                     .Contains(cutEntity));
    EXPECT_FALSE(cutEntity->DrawFromList());
    // The two overlays start out differently: the screen cut is visible at once, while the fade
    // stays hidden as long as the game is not paused.
    EXPECT_TRUE(cut->IsVisible());
    EXPECT_FALSE(fade->IsPaused());
    EXPECT_FALSE(fade->IsVisible());
}

TEST_F(UiDataTest, TheHudTypeBindsEveryNamedComponentOfItsRegion)
{
    LogCapture log;
    Creature* entity = UI::CreateEntity("ui/HUD");
    ASSERT_NE(entity, nullptr) << log.All();
    HUD::InitArgs args;
    // The HUD is built with its own arguments, where the other components built in these tests get
    // null. The cast back to HUD also proves that the entity type names the HUD's behaviour.
    auto* hud = dynamic_cast<HUD*>(UI::BuildComponent(entity, &args));
    ASSERT_NE(hud, nullptr) << log.All();
    // Nothing missing, of a wrong class or of an unknown type; the weapons the icon names exist.
    for (const char* fault : {"cannot fetch component", "is not of the expected type", "cannot create entity",
                              "weapon factory", "Could not load the actor class"})
        EXPECT_FALSE(log.Has({fault})) << fault << "\n" << log.All();

    // A component that was not bound shows as null, and its label tells which one failed. The
    // highlights are counted from 1 to 4, not from 0.
    const std::pair<const char*, const Component*> bound[] = {
        {"health bar", hud->HealthBar()},        {"lore bar", hud->LoreBar()},
        {"lore glass", hud->LoreGlass()},        {"lore bottom", hud->LoreBottom()},
        {"rage bar", hud->RageBar()},            {"awareness glow", hud->AwarenessGlow()},
        {"dark gift icon", hud->DarkGiftIcon()}, {"selector", hud->Selector()},
        {"charm haze", hud->CharmHaze()},        {"enemy health bar", hud->EnemyHealthBar()},
        {"enemy glass", hud->EnemyGlass()},      {"enemy bottom", hud->EnemyBottom()},
        {"enemy icon", hud->EnemyIcon()},        {"hint popup", hud->HintPopup()},
        {"screen cut", hud->GetScreenCut()},     {"letterbox", hud->Letterbox()},
        {"pause fade", hud->GetPauseFade()},     {"highlight 1", hud->Highlight(1)},
        {"highlight 2", hud->Highlight(2)},      {"highlight 3", hud->Highlight(3)},
        {"highlight 4", hud->Highlight(4)},
    };
    for (const auto& [what, component] : bound)
        EXPECT_NE(component, nullptr) << what;
    // Checked with an assertion because the loop below goes through this pointer.
    ASSERT_NE(hud->WeaponIcon(), nullptr);
    // The sub-icons follow the order of kRows, so a row's number serves both to fetch the icon and
    // to name it in the failure text.
    for (int32_t row = 0; row < HUDWeaponIcon::kSubIconCount; ++row)
        EXPECT_NE(hud->WeaponIcon()->GetSubIcon(row), nullptr) << HUDWeaponIcon::kRows[row].componentName;
    // The region holds the named components alone.
    EXPECT_TRUE(hud->FurtherComponents().IsEmpty());
    // The test deletes the entity it had created; the component pointers taken from it are not
    // used after this.
    delete entity;
}

// Each bar's entity type loads its fill model and the one-second reel the bar poses at its fill level.
TEST_F(UiDataTest, EachBarTypeLoadsItsFillModelAndReel)
{
    LogCapture log;
    for (const char* type : {"ui/hudhealthbar", "ui/hudlorebar", "ui/hudragebar", "ui/hudenemyhealthbar"}) {
        Creature* entity = UI::CreateEntity(type);
        ASSERT_NE(entity, nullptr) << type << log.All();
        ASSERT_NE(entity->GetModel(), nullptr) << type;
        // The render context comes from the recording device and carries the animation instance
        // fetched next.
        EXPECT_NE(entity->GetModelInstance().GetRenderContext(), nullptr) << type;
        vyk::AnimLiteInst* fill = LiteAnimationOf(entity);
        ASSERT_NE(fill, nullptr) << type;
        // With a length of one second a fill level can serve as a time without scaling: a
        // half-full bar poses its reel at 0.5 seconds.
        EXPECT_NEAR(LiteAnimationLength(*fill), 1.0f, 1e-4f) << type;
        delete entity;
    }
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

// The HUD's cell group places the vial's glass about the health bar's fill and its spout, from which the
// drip hangs, under the glass.
TEST_F(UiDataTest, TheHealthBarFindsItsGlassVialAndDripInTheHudCellGroup)
{
    LogCapture log;
    Creature* entity = UI::CreateEntity("ui/hudhealthbar");
    ASSERT_NE(entity, nullptr) << log.All();
    // The bar is built alone, without a HUD around it, so its glass, vial and drip have to come
    // from the cell group itself.
    auto* bar = dynamic_cast<HUDHealthBar*>(UI::BuildComponent(entity, nullptr));
    ASSERT_NE(bar, nullptr) << log.All();
    ASSERT_NE(bar->Glass(), nullptr) << log.All();
    ASSERT_NE(bar->Vial(), nullptr) << log.All();
    ASSERT_NE(bar->BloodDrip(), nullptr);
    // The drip is checked before its marker, as the marker is reached through it; the positions
    // below need both.
    ASSERT_NE(bar->BloodDrip()->DripComponent(), nullptr) << "the drip's marker";
    // The region stands the vial's fill on (-272, -176), 60 tall.
    const vyk::Vec3 glass = PlacedTranslation(bar->Glass()->GetWorldMatrix());
    const vyk::Vec3 vial = PlacedTranslation(bar->Vial()->GetWorldMatrix());
    const vyk::Vec3 drip = PlacedTranslation(bar->BloodDrip()->DripComponent()->GetWorldMatrix());
    // Glass, vial and drip share the fill's x, so they stand exactly in line above one another.
    for (const float x : {glass.x, vial.x, drip.x})
        EXPECT_EQ(x, -272.0f);
    // Height grows with y, so a value under -176 lies below the foot of the fill.
    EXPECT_LT(glass.y, -176.0f) << "the glass holds the fill from below";
    EXPECT_EQ(vial.y, glass.y) << "the spout, which the drip follows, at the glass's bottom";
    EXPECT_EQ(drip.y, vial.y);
    delete entity;
}

// The front end's scene: the sky, its reflection and the fire loop their reels through their light-weight
// instances; the wall stands still.
TEST_F(UiDataTest, FrontEndRegionGivesItsAnimatedScenePieces)
{
    LogCapture log;
    RawComponentList raw = UI::LoadRegion("ui/frontend");
    const std::vector<std::string> names = SortedNames(raw);
    // The full list is compared, so an entity added to or removed from the region fails here and
    // not just in the loop below.
    EXPECT_EQ(names, (std::vector<std::string>{"mainmenu_fire", "mainmenu_reflected_sky", "mainmenu_sky",
                                               "mainmenu_wall"}))
        << log.All();
    for (const RawComponent& piece : raw) {
        auto* animated = dynamic_cast<AnimatedComponent*>(UI::BuildComponent(piece, nullptr));
        ASSERT_NE(animated, nullptr) << Std(piece.name) << log.All();
        ASSERT_NE(piece.entity->GetModel(), nullptr) << Std(piece.name);
        vyk::AnimLiteInst* loop = LiteAnimationOf(piece.entity);
        // The wall has a model and an animated component but no reel, so the timing checks do not
        // apply to it.
        if (Std(piece.name) == "mainmenu_wall") {
            EXPECT_EQ(loop, nullptr);
            continue;
        }
        ASSERT_NE(loop, nullptr) << Std(piece.name) << log.All();
        const float length = LiteAnimationLength(*loop);
        // The reel must be longer than the first step, or that step alone would already wrap and
        // the expected time below would be wrong.
        ASSERT_GT(length, 0.25f);
        // Steps a quarter second in and then one whole length further, which must come back to the
        // same place. With a reel of 2 seconds the time goes to 0.25, then to 2.25, which wraps to
        // 0.25; a reel that stopped at its end would stand at 2.
        animated->Update(0.25f);
        animated->Update(length);
        EXPECT_NEAR(animated->Time(), 0.25f, 1e-5f) << Std(piece.name);
    }
    EXPECT_FALSE(log.Has({"Could not load the actor class"})) << log.All();
}

// The front end's pages show the front end's scene behind them while they are there; the pause pages
// leave it hidden.
TEST_F(UiDataTest, TheFrontEndsPagesShowItsSceneWhileTheyAreThere)
{
    LogCapture log;
    GameUI ui;
    // The pages are given just their flag and no pointer to this object, so it has to be
    // initialised before they are made.
    ui.Init(Component::InitArgs());
    const Component* scene = ui.FrontEndScene();
    ASSERT_NE(scene, nullptr) << log.All();
    EXPECT_FALSE(scene->IsVisible());
    {
        // The pause pages live in a block of their own, so they are gone before the front end's
        // pages are created.
        FrontEndMenuSystem pause(0);
        EXPECT_FALSE(scene->IsVisible());
    }
    FrontEndMenuSystem pages(1);
    // Creating the pages is enough to show the scene; no update is needed first.
    EXPECT_TRUE(scene->IsVisible());
    // The scene is hidden by Shutdown itself, as the pages object still exists when it is checked.
    pages.Shutdown();
    EXPECT_FALSE(scene->IsVisible());
}

TEST_F(UiDataTest, GameUiEntityTypeIsCreatable)
{
    // The behaviour has to be registered under the name the entity type uses, and before the
    // entity is created. Getting a StandInGameUI back below shows that this very creator was
    // called.
    vyk::BehaviorManager::Instance()->Register(
        "GameUI", []() -> vyk::Behavior* { return new (vyk::AllocKind::Ui) StandInGameUI; });
    LogCapture log;
    Creature* entity = UI::CreateEntity("ui/GameUI");
    ASSERT_NE(entity, nullptr) << log.All();
    EXPECT_NE(dynamic_cast<StandInGameUI*>(UI::BuildComponent(entity, nullptr)), nullptr) << log.All();
    EXPECT_TRUE(entity->HasFlags(Creature::kUIEntity));
}

} // namespace
