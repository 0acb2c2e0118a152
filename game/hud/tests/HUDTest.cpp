/*
 * Runs the whole HUD: binding components to entities, showing them by mode, pausing, highlights,
 * the selector, screen fades and teardown. Tests build the HUD from a list of raw entries, then
 * act through the fixture's shared UI, player state, buttons and tick, and run frames where a
 * change needs time. Pausing and the selector both work on the same table of time scales, so
 * several tests read it to see that the world stops and comes back. Messages in the log are
 * checked where a part is missing or a value is out of range.
 */
#include "game/hud/tests/HUDFixture.h"

#include "game/ui/menu/PauseMenu.h"
#include "vykScene/message/CommonMsgs.h"

#include <algorithm>

namespace {

class HUDTest : public HUDFixture {
protected:
    // The region without the entry of the name.
    static std::vector<RawEntry> Without(std::vector<RawEntry> entries, const std::string& name)
    {
        // The list is taken by value, so the caller's region stays whole. A name that is not in it
        // leaves the copy as it was.
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const RawEntry& e) { return e.name == name; }),
                      entries.end());
        return entries;
    }
    const float* Scales() const { return tick->CreatureTimeScales(); }
};

TEST_F(HUDTest, BindsTheNamedComponentsAndKeepsTheRestAsPlainChildren)
{
    // Drops what was logged before the build, so the counts at the end speak for this build alone.
    log.lines.clear();
    BuildHUD();
    EXPECT_NE(hud->HealthBar(), nullptr);
    EXPECT_NE(hud->LoreBar(), nullptr);
    EXPECT_NE(hud->LoreGlass(), nullptr);
    EXPECT_NE(hud->LoreBottom(), nullptr);
    EXPECT_NE(hud->RageBar(), nullptr);
    EXPECT_NE(hud->AwarenessGlow(), nullptr);
    EXPECT_NE(hud->DarkGiftIcon(), nullptr);
    EXPECT_NE(hud->CharmHaze(), nullptr);
    EXPECT_NE(hud->EnemyHealthBar(), nullptr);
    EXPECT_NE(hud->EnemyIcon(), nullptr);
    EXPECT_NE(hud->GetScreenCut(), nullptr);
    EXPECT_NE(hud->Letterbox(), nullptr);
    EXPECT_NE(hud->GetPauseFade(), nullptr);
    EXPECT_NE(hud->Selector(), nullptr);
    EXPECT_NE(hud->HintPopup(), nullptr);
    EXPECT_NE(hud->GetPauseMenu(), nullptr);
    EXPECT_NE(hud->DropLayer(), nullptr);
    // Highlights are numbered from 1 to 4; 0 and 5 lie just outside and give null.
    for (int32_t which = 1; which <= HUD::kHighlightCount; ++which)
        EXPECT_NE(hud->Highlight(which), nullptr) << which;
    EXPECT_EQ(hud->Highlight(0), nullptr);
    EXPECT_EQ(hud->Highlight(5), nullptr);
    // The sub-icons were taken before the rest became plain components: only the backdrop is left over.
    for (int32_t row = 0; row < HUDWeaponIcon::kSubIconCount; ++row)
        EXPECT_NE(hud->WeaponIcon()->GetSubIcon(row), nullptr) << HUDWeaponIcon::kRows[row].componentName;
    // Asserted rather than expected, because the lines below read the first element.
    ASSERT_EQ(hud->FurtherComponents().Count(), 1);
    EXPECT_EQ(hud->FurtherComponents()[0]->Entity()->Name(), "ui_hud_backdrop");
    EXPECT_TRUE(hud->HasChild(hud->FurtherComponents()[0]));
    EXPECT_EQ(ui.GetHUD(), hud.get());
    EXPECT_TRUE(ui.HasChild(hud.get()));
    EXPECT_TRUE(Input::Instance()->HasListener(hud.get()));
    EXPECT_TRUE(hud->GetPauseMenu()->HasListener(hud.get()));
    EXPECT_TRUE(hud->Selector()->HasListener(hud.get()));
    EXPECT_EQ(log.Count("FetchRawComponent"), 0) << log.All();
    EXPECT_EQ(log.Count("MakeComponent"), 0) << log.All();
}

// A region spawns each entity with its class's behaviour, a component never built as one: the HUD builds
// that entity's component afresh. A component already built (the game UI's own) is kept.
TEST_F(HUDTest, ASpawnedEntitysComponentIsBuiltAfreshAndABuiltOneIsKept)
{
    RawComponentList raws = RawList(FullRegion());
    // Both entities are fetched so that they can be prepared by hand, then added to the list again
    // under their own names for BuildHUD to find.
    Creature* vialEntity = FetchRawComponent(raws, "ui_hud_health_bar");
    Creature* cutEntity = FetchRawComponent(raws, "ui_hud_screen_cut");
    ASSERT_TRUE(vialEntity && cutEntity);
    raws.Add(RawComponent{vialEntity->Name(), vialEntity});
    raws.Add(RawComponent{cutEntity->Name(), cutEntity});
    // This stands for what a region spawns: a behaviour of the right class, linked with its entity
    // in both directions but without having gone through BuildComponent.
    auto* spawned = new (vyk::AllocKind::Ui) HUDHealthBar;
    vialEntity->SetTopBehavior(spawned);
    spawned->SetCreature(vialEntity);
    // Going through BuildComponent sets the UI entity flag, which the spawned bar's entity does
    // not get here. The HUD must keep this very component.
    Component* built = BuildComponent(cutEntity, nullptr);
    ASSERT_TRUE(cutEntity->HasFlags(Creature::kUIEntity));

    BuildHUD(raws);
    ASSERT_NE(hud->HealthBar(), nullptr);
    EXPECT_EQ(vialEntity->TopBehavior(), hud->HealthBar()) << "the spawned behaviour gave way";
    EXPECT_TRUE(vialEntity->HasFlags(Creature::kUIEntity)) << "built as a component";
    EXPECT_NE(hud->HealthBar()->BloodDrip(), nullptr) << "its own Init ran";
    EXPECT_EQ(hud->GetScreenCut(), built);
}

// Two entries are taken out and two are made as plain components. Both kinds of failure end as a
// null pointer and a message, so code that uses a part of the HUD has to allow for null.
TEST_F(HUDTest, AMissingOrWrongClassComponentIsReportedAndLeftEmpty)
{
    std::vector<RawEntry> entries = Without(Without(FullRegion(), "ui_hud_lore_bar"), "ui_hud_weapon_mace");
    // The plain base class replaces the expected one, so the entity is found but its component has
    // the wrong type.
    for (RawEntry& entry : entries)
        if (entry.name == "ui_hud_rage_bar" || entry.name == "ui_hud_weapon_hax")
            entry.creator = Make<Component>;
    BuildHUD(entries);
    EXPECT_EQ(hud->LoreBar(), nullptr);
    EXPECT_EQ(hud->RageBar(), nullptr);
    EXPECT_NE(hud->HealthBar(), nullptr) << "the others are bound";
    EXPECT_EQ(hud->WeaponIcon()->GetSubIcon(11), nullptr) << "mace";
    EXPECT_EQ(hud->WeaponIcon()->GetSubIcon(4), nullptr) << "hax";
    EXPECT_NE(hud->WeaponIcon()->GetSubIcon(0), nullptr);
    EXPECT_TRUE(log.Has({"FetchRawComponent: cannot fetch component 'ui_hud_lore_bar'"})) << log.All();
    EXPECT_TRUE(log.Has({"FetchRawComponent: cannot fetch component 'ui_hud_weapon_mace'"})) << log.All();
    EXPECT_TRUE(log.Has({"MakeComponent: the raw component 'ui_hud_rage_bar' is not of the expected type 'HUDRageBar'"}))
        << log.All();
    EXPECT_TRUE(log.Has({"MakeComponent: the raw component 'ui_hud_weapon_hax'"})) << log.All();
    // The HUD goes on: the rest updates and lays out.
    Play();
    Frames(2, 1.0f / 60.0f);
}

// Modes 1 and 3 show the player's elements and mode 3 the enemy's as well, while 0 and 2 show
// neither. A pause or a missing player state hides both groups in any of the modes tried.
TEST_F(HUDTest, ModeElementsShowByModePauseAndPlayerState)
{
    BuildHUD();
    struct Case {
        int32_t mode;
        bool paused;
        bool state;
        bool player;
        bool enemy;
    };
    const Case cases[] = {
        {1, false, true, true, false},  {3, false, true, true, true},    {2, false, true, false, false},
        {0, false, true, false, false}, {1, true, true, false, false},   {3, true, true, false, false},
        {1, false, false, false, false}, {3, false, false, false, false},
    };
    for (const Case& c : cases) {
        ui.SetPlayerState(c.state ? &state : nullptr);
        hud->SetActive(c.mode);
        hud->SetPaused(c.paused);
        const std::string label = "mode " + std::to_string(c.mode) + (c.paused ? " paused" : "") +
                                  (c.state ? "" : " without state");
        // The element type is written out because the getters return pointers to different
        // classes, from which no common type would be deduced.
        for (Component* element : std::initializer_list<Component*>{hud->HealthBar(), hud->LoreBar(), hud->RageBar(),
                                                                    hud->DarkGiftIcon(), hud->HintPopup(),
                                                                    hud->WeaponIcon(), hud->DropLayer()})
            EXPECT_EQ(element->OwnVisible(), c.player) << label;
        EXPECT_FALSE(hud->AwarenessGlow()->OwnVisible()) << label << ": a debug display, its flag off";
        EXPECT_EQ(hud->EnemyHealthBar()->OwnVisible(), c.enemy) << label;
        EXPECT_EQ(hud->EnemyIcon()->OwnVisible(), c.enemy) << label;
        // Ends the pause so that the next case does not start inside it.
        hud->SetPaused(false);
    }
}

// In the game the HUD's mode is set before the player arrives with its state, and the state goes before
// the mode: the elements follow the state whenever it comes or goes.
TEST_F(HUDTest, ThePlayersElementsFollowAStateThatComesOrGoesAfterTheMode)
{
    BuildHUD();
    ui.SetPlayerState(nullptr);
    ui.SetMode(GameUI::kModeHUD);
    // The mode asks for both groups, but with no state yet they stay hidden; the state's arrival
    // alone must show them.
    hud->SetActive(HUD::kModePlayerAndEnemy);
    EXPECT_FALSE(hud->HealthBar()->OwnVisible());
    ui.SetPlayerState(&state);
    EXPECT_TRUE(hud->HealthBar()->OwnVisible());
    EXPECT_TRUE(hud->WeaponIcon()->OwnVisible());
    EXPECT_TRUE(hud->EnemyIcon()->OwnVisible());
    ui.SetPlayerState(nullptr);
    EXPECT_FALSE(hud->HealthBar()->OwnVisible());
    EXPECT_FALSE(hud->EnemyIcon()->OwnVisible());
    // A HUD gone no longer hears of the state.
    hud.reset();
    // Nothing is expected of this call except that it gets through with the HUD destroyed.
    ui.SetPlayerState(&state);
}

TEST_F(HUDTest, PauseFreezesTheWorldButTheUIAndRestoresItOnce)
{
    BuildHUD();
    Play();
    // A scale other than 1 shows that the pause brings back the saved values; simply setting them
    // all to 1 would fail the check for 0.5.
    tick->SetTimeScale(2, 0.5f);
    hud->SetPaused(true);
    for (int32_t i = 0; i < HUD::kTimeScaleCount; ++i)
        EXPECT_EQ(Scales()[i], i == HUD::kUnfrozenTimeScale ? 1.0f : 0.0f) << i;
    EXPECT_TRUE(hud->GetScreenCut()->IsFrozen());
    EXPECT_TRUE(hud->Letterbox()->IsFrozen());
    EXPECT_TRUE(hud->GetPauseFade()->IsPaused());
    // A second pause keeps the scales of the first: the world still comes back.
    hud->SetPaused(true);
    hud->SetPaused(false);
    EXPECT_EQ(Scales()[2], 0.5f);
    EXPECT_EQ(Scales()[0], 1.0f);
    EXPECT_FALSE(hud->GetScreenCut()->IsFrozen());
    EXPECT_FALSE(hud->GetPauseFade()->IsPaused());
    // Leaving the HUD while paused ends the pause first.
    hud->SetPaused(true);
    // The mode change has to restore the scales as well as hide the elements, or the world would
    // stay frozen with no HUD to release it.
    hud->SetActive(HUD::kModeNone);
    EXPECT_FALSE(hud->IsPaused());
    EXPECT_EQ(Scales()[2], 0.5f);
    EXPECT_FALSE(hud->HealthBar()->OwnVisible());
}

// Alpha runs evenly over one second, so 30 frames give about 0.5; the tolerance of 0.02 allows for
// one frame of 1/60. After 61 frames the end is passed and the value must be exactly 1.
TEST_F(HUDTest, HiliteFadesOneOfTheFourHighlightsForASecond)
{
    BuildHUD();
    Play();
    // Numbers outside 1 to 4, a negative one among them, must be ignored without touching a
    // highlight.
    for (int32_t which : {0, 5, -1})
        hud->Hilite(which, true);
    for (int32_t which = 1; which <= HUD::kHighlightCount; ++which)
        EXPECT_FALSE(hud->Highlight(which)->IsFading()) << "other numbers do nothing";
    for (int32_t which = 1; which <= HUD::kHighlightCount; ++which) {
        hud->Hilite(which, true);
        Frames(30, 1.0f / 60.0f);
        EXPECT_TRUE(hud->Highlight(which)->IsShown()) << which;
        EXPECT_NEAR(hud->Highlight(which)->Colour().w, 0.5f, 0.02f) << which;
        Frames(31, 1.0f / 60.0f);
        EXPECT_EQ(hud->Highlight(which)->Colour().w, 1.0f) << which;
        hud->Hilite(which, false);
        Frames(61, 1.0f / 60.0f);
        EXPECT_FALSE(hud->Highlight(which)->IsShown()) << "a clear end hides it: " << which;
    }
}

// Opening the pages pauses the HUD, switches the selector off and stops the world; the answer
// undoes all three. The hook's counter tells the two answers apart: it stays at 0 when play goes
// on and becomes 1 for the main menu.
TEST_F(HUDTest, ThePauseKeyOpensThePagesOnceAndTheirAnswersEndThePause)
{
    BuildHUD();
    Play();
    // A key that stays up opens nothing.
    Frames(3, 1.0f / 60.0f);
    EXPECT_EQ(hud->PausePages(), nullptr);
    buttons.Press(HudButtons::kPause);
    Frames(1, 1.0f / 60.0f);
    FrontEndMenuSystem* pages = hud->PausePages();
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(hud->IsPaused());
    EXPECT_FALSE(hud->IsSelectorEnabled());
    EXPECT_FALSE(hud->HealthBar()->OwnVisible());
    EXPECT_EQ(Scales()[0], 0.0f);
    // The key goes up for a frame and down again, so this is a second press and not the first one
    // still held.
    buttons.Release(HudButtons::kPause);
    Frames(1, 1.0f / 60.0f);
    buttons.Press(HudButtons::kPause);
    Frames(1, 1.0f / 60.0f);
    EXPECT_EQ(hud->PausePages(), pages) << "no second set of pages";
    buttons.Release(HudButtons::kPause);
    Frames(1, 1.0f / 60.0f);

    // The row chosen when the pages open is the one that goes on with the game.
    buttons.Press(HudButtons::kChoose);
    Frames(1, 1.0f / 60.0f);
    buttons.Release(HudButtons::kChoose);
    Frames(2, 1.0f / 60.0f);
    EXPECT_EQ(hud->PausePages(), nullptr);
    EXPECT_FALSE(hud->IsPaused());
    EXPECT_TRUE(hud->IsSelectorEnabled());
    EXPECT_TRUE(hud->HealthBar()->OwnVisible());
    EXPECT_EQ(Scales()[0], 1.0f);
    EXPECT_EQ(hook.returnsToMainMenu, 0);

    // Back to the main menu: up to its row, choose it, confirm.
    buttons.Press(HudButtons::kPause);
    Frames(1, 1.0f / 60.0f);
    buttons.Release(HudButtons::kPause);
    Frames(1, 1.0f / 60.0f);
    // Press and release each get their own frame, so the two presses of the choose key arrive
    // separately: the first picks the row, the second confirms.
    for (int32_t channel : {HudButtons::kUp, HudButtons::kChoose, HudButtons::kChoose}) {
        buttons.Press(channel);
        Frames(1, 1.0f / 60.0f);
        buttons.Release(channel);
        Frames(1, 1.0f / 60.0f);
    }
    EXPECT_EQ(hud->PausePages(), nullptr);
    EXPECT_FALSE(hud->IsPaused());
    EXPECT_EQ(hook.returnsToMainMenu, 1);
}

TEST_F(HUDTest, ThePagesRunOnlyInTheGameUIsHudMode)
{
    BuildHUD();
    Play();
    // The HUD is built and playing as in the test before; only the game UI's mode differs, so that
    // alone must keep the key from opening the pages.
    ui.SetMode(GameUI::kModeFrontEnd);
    buttons.Press(HudButtons::kPause);
    Frames(1, 1.0f / 60.0f);
    EXPECT_EQ(hud->PausePages(), nullptr);
}

// The selector and the pause menu exclude each other: while one is open the other is not a child
// of the HUD. Closing puts back what was taken away, so code that looks for these children must
// allow for their absence.
TEST_F(HUDTest, TheSelectorFreezesTheWorldAndTakesThePauseMenuAndHintsAway)
{
    BuildHUD();
    Play();
    hud->Selector()->Open();
    EXPECT_FALSE(hud->HasChild(hud->GetPauseMenu()));
    EXPECT_FALSE(hud->HasChild(hud->HintPopup()));
    EXPECT_EQ(Scales()[0], 0.0f);
    EXPECT_EQ(Scales()[HUD::kUnfrozenTimeScale], 1.0f);
    hud->Selector()->Close();
    EXPECT_TRUE(hud->HasChild(hud->GetPauseMenu()));
    EXPECT_TRUE(hud->HasChild(hud->HintPopup()));
    EXPECT_EQ(Scales()[0], 1.0f);

    hud->GetPauseMenu()->Open();
    EXPECT_FALSE(hud->HasChild(hud->Selector()));
    // Closing the menu through the mode change must also give the selector back, just as closing
    // it directly would.
    hud->SetActive(HUD::kModePlayer);
    EXPECT_FALSE(hud->GetPauseMenu()->IsOpen()) << "a new mode closes the pause menu";
    EXPECT_TRUE(hud->HasChild(hud->Selector()));
}

TEST_F(HUDTest, ScreenCutAndLetterboxMessagesStartTheirFades)
{
    BuildHUD();
    Play();
    vyk::StartScreenCutMsg cut;
    // Durations and colours are separate lists; one entry in each describes a single fade.
    cut.durations.Add(0.5f);
    cut.colours.Add(vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(hud->HandleStartScreenCut(cut));
    EXPECT_TRUE(hud->GetScreenCut()->IsFading());

    vyk::StartScreenMaskMsg mask;
    mask.duration = 1.0f;
    mask.colour = vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    mask.wipeFrac = 0.4f;
    EXPECT_TRUE(hud->HandleStartScreenMask(mask));
    EXPECT_TRUE(hud->Letterbox()->IsFading());
    // 0.4 lies inside the allowed range, so no message may have come yet. The 0.6 below is what
    // brings it.
    EXPECT_EQ(log.Count("MAX animation"), 0);
    mask.wipeFrac = 0.6f;
    EXPECT_TRUE(hud->HandleStartScreenMask(mask)) << "printed, still applied";
    EXPECT_TRUE(log.Has({"MAX animation for letterbox only valid for 0 <= wipeFrac < .5"})) << log.All();
}

// The haze takes its mode from the player state's band as frames run, and falls back to 0 once
// there is no state.
TEST_F(HUDTest, TheCharmHazeFollowsThePlayerState)
{
    BuildHUD();
    Play();
    state.charmBand = 2;
    state.charmHaze = 0.25f;
    Frames(1, 1.0f / 60.0f);
    EXPECT_EQ(hud->CharmHaze()->Mode(), 2);
    ui.SetPlayerState(nullptr);
    Frames(1, 1.0f / 60.0f);
    EXPECT_EQ(hud->CharmHaze()->Mode(), 0);
}

// The world's end takes every UI entity, the HUD's parts among them, perhaps before the HUD itself.
TEST_F(HUDTest, PartsWithEntitiesMayGoBeforeTheHud)
{
    BuildHUD();
    Play();
    // Ends the UI entities while the HUD still exists. The HUD must have let go of those parts by
    // the time it is destroyed below, or it would reach for components already gone.
    s_entities.clear();
    EXPECT_EQ(hud->Children().Count(), 3) << "the weapon icon, the pause menu and the drop layer stay";
    hud.reset();
}

} // namespace
