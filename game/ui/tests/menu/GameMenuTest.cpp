/*
 * Checks how a game menu turns button presses into selection, scrolling, choices and cancelling.
 * The fixture opens a menu of five items with three visible rows; a test presses a button, runs a
 * frame that first advances the buttons and then the menu tree, and compares the selection, the
 * top row and what the listener recorded. Time passes only through the frame length handed in, so
 * the repeat delay is tested without waiting. Items belong to the fixture or the test, and the
 * menu is given plain pointers to them.
 */
#include "game/ui/menu/GameMenu.h"

#include "game/ui/menu/GameMenuItem.h"
#include "tests/support/HudButtons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Far below the 0.4 s repeat delay, so a tap, which holds its button for one such frame, moves the
// selection once.
constexpr float kFrame = 0.05f;

class ChoiceListener : public MenuListener {
public:
    void ItemChosen(Menu*, GameMenuItem* item) override { chosen.push_back(item); }
    void ItemSelected(Menu*, int32_t index) override { selected.push_back(index); }
    void Cancelled(Menu*) override { ++cancels; }

    std::vector<GameMenuItem*> chosen;
    std::vector<int32_t> selected;
    int cancels = 0;
};

// An open menu of five items showing three rows at a time, read from the HUD buttons one frame at a time.
class GameMenuTest : public testing::Test {
protected:
    GameMenuTest()
    {
        // Five items in three rows let the top item range from 0 to 2.
        for (int i = 0; i < 5; ++i) {
            items.push_back(std::make_unique<GameMenuItem>(S(Cat("item ", i))));
            menu.AddItem(items.back().get());
        }
        menu.SetVisibleRows(3);
        menu.AddListener(&listener);
        menu.Open();
    }

    void Frame(float dt = kFrame)
    {
        buttons.Frame();
        menu.UpdateTree(dt);
    }
    // The second frame lets the menu see the button up; without it a second tap of the same button
    // would look like one long press.
    void Tap(int32_t channel)
    {
        buttons.Press(channel);
        Frame();
        buttons.Release(channel);
        Frame();
    }

    SymbolScope symbols;
    LogCapture log; // the sounds and the font are missing
    HudButtons buttons;
    // Declared before the menu and so destroyed after it: the menu goes while the items it was
    // given still exist.
    std::vector<std::unique_ptr<GameMenuItem>> items;
    GameMenu menu{nullptr};
    ChoiceListener listener;
};

TEST_F(GameMenuTest, PressesMoveTheSelectionScrollTheRowsAndWrapAtTheEnds)
{
    constexpr int32_t U = HudButtons::kUp;
    constexpr int32_t D = HudButtons::kDown;
    // The rows scroll just far enough to show the selection. Going down to item 3 moves the top to
    // 1 (rows 1 to 3); going up from 4, items 3 and 2 are already in view with the top at 2, and
    // item 1 is the first to pull it back.
    struct Step {
        int32_t button;
        int32_t selected;
        int32_t top;
    } steps[] = {
        {D, 1, 0}, {D, 2, 0}, {D, 3, 1}, {D, 4, 2}, {D, 0, 0}, {U, 4, 2}, {U, 3, 2}, {U, 2, 2}, {U, 1, 1}, {U, 0, 0},
    };
    EXPECT_EQ(menu.SelectedIndex(), 0);
    for (const Step& step : steps) {
        Tap(step.button);
        EXPECT_EQ(menu.SelectedIndex(), step.selected) << step.button << " to " << step.selected;
        EXPECT_EQ(menu.TopItem(), step.top) << step.button << " to " << step.selected;
    }
    // One notification per move, the two wraps included.
    EXPECT_EQ(listener.selected, (std::vector<int32_t>{1, 2, 3, 4, 0, 4, 3, 2, 1, 0}));
}

TEST_F(GameMenuTest, AHeldDirectionRepeatsAfterTheDelayAndStopsAtTheEnd)
{
    buttons.Press(HudButtons::kDown);
    // The frame that takes the press moves the selection at once; the delay counts from there.
    Frame(0.125f);
    EXPECT_EQ(menu.SelectedIndex(), 1);
    // The delay is 0.4 s: three more frames of 0.125 s do not repeat, the fourth does; then every frame
    // is longer than the interval.
    const int32_t expected[] = {1, 1, 1, 2, 3, 4, 4, 4};
    for (int32_t index : expected) {
        Frame(0.125f);
        EXPECT_EQ(menu.SelectedIndex(), index);
    }
    EXPECT_EQ(menu.TopItem(), 2);
    // Released, the button no longer repeats; pressed again it wraps.
    buttons.Release(HudButtons::kDown);
    // A whole second, well past the delay, goes by with the button up.
    Frame(1.0f);
    EXPECT_EQ(menu.SelectedIndex(), 4);
    Tap(HudButtons::kDown);
    EXPECT_EQ(menu.SelectedIndex(), 0);
}

// Held for 0.3 s the button moves one row, whatever the frame rate; the first repeat comes at 0.4 s.
TEST_F(GameMenuTest, AHeldDirectionMovesOneRowUntilTheDelayAtAnyFrameRate)
{
    // With frames of 0.075 s, four follow the press to reach 0.3 s and the row is still 1; two
    // more reach 0.45 s, past the delay, and the row is 2.
    for (const float frame : {1.0f / 60.0f, 1.0f / 30.0f, 0.075f}) {
        SCOPED_TRACE(frame);
        menu.Select(0);
        buttons.Press(HudButtons::kDown);
        Frame(frame);
        // Counts the time after the frame that took the press, which is not part of it.
        float held = 0.0f;
        // The small margin absorbs the rounding error of summing frame lengths, which could
        // otherwise add or drop a frame.
        while (held + frame < 0.3f + 1e-4f) {
            Frame(frame);
            held += frame;
        }
        EXPECT_EQ(menu.SelectedIndex(), 1) << "held " << held << " s";
        while (held < 0.45f - 1e-4f) {
            Frame(frame);
            held += frame;
        }
        EXPECT_EQ(menu.SelectedIndex(), 2) << "held " << held << " s";
        buttons.Release(HudButtons::kDown);
        // Lets the menu see the release, so the next frame rate starts with a fresh press.
        Frame(frame);
    }
}

// A menu never placed opens over another at that one's corner; one placed keeps its own.
TEST_F(GameMenuTest, AMenuOpensWhereItsParentIsUnlessPlaced)
{
    vyk::Matrix corner;
    corner.SetTranslation(vyk::Vec3{-0.5f, 0.5f, 0.0f});
    menu.SetTransform(corner);
    GameMenu unplaced(nullptr);
    menu.OpenSubMenu(&unplaced);
    vyk::Vec3 at;
    unplaced.GetTransform().GetTranslation(&at);
    EXPECT_EQ(at, (vyk::Vec3{-0.5f, 0.5f, 0.0f}));
    // Gives the parent back, so that it can open the next sub-menu.
    unplaced.Close();

    GameMenu placed(nullptr);
    vyk::Matrix own;
    own.SetTranslation(vyk::Vec3{0.1f, 0.2f, 0.0f});
    placed.SetTransform(own);
    menu.OpenSubMenu(&placed);
    placed.GetTransform().GetTranslation(&at);
    EXPECT_EQ(at, (vyk::Vec3{0.1f, 0.2f, 0.0f}));
    placed.Close();
}

TEST_F(GameMenuTest, ClearingTheButtonsReleasesAHeldOne)
{
    buttons.Press(HudButtons::kDown);
    Frame(0.1f);
    menu.ClearButtons();
    // One second in all, with the button still pressed: a hold that had survived the clearing
    // would have repeated after 0.4 s and moved past item 1.
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_EQ(menu.SelectedIndex(), 1);
}

TEST_F(GameMenuTest, ChooseTellsTheSelectedItemOnceAndBackCancels)
{
    Tap(HudButtons::kDown);
    buttons.Press(HudButtons::kChoose);
    Frame();
    // Held, the press is not taken again.
    Frame();
    Frame();
    EXPECT_EQ(listener.chosen, (std::vector<GameMenuItem*>{items[1].get()}));
    buttons.Release(HudButtons::kChoose);
    Frame();
    Tap(HudButtons::kBack);
    EXPECT_EQ(listener.cancels, 1);
    EXPECT_FALSE(menu.IsOpen());
    // Closed, the menu reads no buttons.
    Tap(HudButtons::kChoose);
    EXPECT_EQ(listener.chosen.size(), 1u);
}

TEST_F(GameMenuTest, AChosenItemThatOpensASubMenuDoesNotChooseInIt)
{
    GameMenu sub{nullptr};
    GameMenuItem subItem(S("inner"));
    sub.AddItem(&subItem);
    ChoiceListener subListener;
    sub.AddListener(&subListener);
    SubMenuItem opener(S("open"), &sub);
    menu.AddItem(&opener);
    // The opener was added after the five fixture items, so its index is 5.
    menu.Select(5);
    // The sub-menu opens while the button is still down, and the second frame of the tap already
    // runs with it open. The press that opened it must not choose "inner" as well.
    Tap(HudButtons::kChoose);
    EXPECT_EQ(menu.SubMenu(), &sub);
    EXPECT_TRUE(subListener.chosen.empty());
    // The parent is disabled: only the sub-menu moves.
    Tap(HudButtons::kUp);
    EXPECT_EQ(menu.SelectedIndex(), 5);
    // Back is taken by the sub-menu, so the parent's listener hears of no cancel.
    Tap(HudButtons::kBack);
    EXPECT_FALSE(sub.IsOpen());
    EXPECT_TRUE(menu.IsEnabled());
    EXPECT_EQ(listener.cancels, 0);
    // The opener is a local and goes before the fixture's menu, so the menu lets go of it first.
    menu.RemoveAllItems();
}

TEST_F(GameMenuTest, ResetSelectionAndRowsAndRemovingTheItems)
{
    // Item 4 is the last one, so with three rows the top becomes 2.
    menu.SetInitialItem(items[4].get());
    menu.ResetSelection();
    EXPECT_EQ(menu.SelectedIndex(), 4);
    EXPECT_EQ(menu.TopItem(), 2);
    // Zero stands for no limit: every item has a row, so nothing is scrolled.
    menu.SetVisibleRows(0);
    EXPECT_EQ(menu.TopItem(), 0);
    // With a single row the selected item must itself be the top one.
    menu.SetVisibleRows(1);
    EXPECT_EQ(menu.TopItem(), 4);

    // Deleting an item takes it out of its menu. The menu forgets it as the initial item, and the
    // selection falls back to the new last index, 3.
    items[4].reset();
    EXPECT_EQ(menu.ItemCount(), 4);
    EXPECT_EQ(menu.InitialItem(), nullptr);
    EXPECT_EQ(menu.SelectedIndex(), 3);

    menu.RemoveAllItems();
    EXPECT_EQ(menu.ItemCount(), 0);
    EXPECT_EQ(menu.SelectedIndex(), -1);
    EXPECT_EQ(menu.TopItem(), 0);
    EXPECT_TRUE(menu.Children().IsEmpty());
    // The remaining items are detached, not deleted; the fixture still owns them.
    EXPECT_EQ(items[0]->Parent(), nullptr);
    // With no items, presses have nothing to move to or choose, and the listener stays untold.
    Tap(HudButtons::kDown);
    Tap(HudButtons::kChoose);
    EXPECT_TRUE(listener.chosen.empty());
}

} // namespace
