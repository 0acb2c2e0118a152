/*
 * Checks the pause menu's two rows and the lifetime of the save dialog that the second one starts.
 * Choosing the save row and updating the pause menu opens the dialog as a sub-menu, and further
 * updates of the pause menu drive it. Closing or deleting the pause menu must stop the dialog and
 * end its subscription.
 */
#include "game/ui/menu/PauseMenu.h"

#include "tests/support/CardDialogScene.h"
#include "tests/support/HudButtons.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The pause menu over the game's texts and a scratch save unit 0; its update reads the HUD buttons.
class PauseMenuTest : public testing::Test {
protected:
    PauseMenuTest() { pause->Open(); }

    void ChooseSave()
    {
        // The choice is announced directly, without a button press; one update then lets the
        // dialog begin.
        pause->NotifyItemChosen(pause->Item(1));
        pause->Update(CardDialogScene::kFrame);
    }

    SymbolScope symbols;
    LogCapture messages; // the menus' fonts and sounds are missing
    ScratchSaveUnit unit;
    CardDialogScene scene;
    HudButtons buttons;
    // Declared last, so it is destroyed first, while the scene and the save unit still exist. The
    // pointer lets a test delete the menu early.
    std::unique_ptr<PauseMenu> pause = std::make_unique<PauseMenu>(scene.table.Get());
};

TEST_F(PauseMenuTest, ItsSecondRowStartsTheSaveDialogWhichItsUpdateRuns)
{
    ASSERT_EQ(pause->ItemCount(), 2);
    EXPECT_EQ(pause->Item(1), pause->SaveItem());
    EXPECT_EQ(Std(pause->Item(1)->GetText()->Source()), scene.Text("save_game_menu_item_name"));
    ChooseSave();
    ASSERT_NE(pause->SubMenu(), nullptr);
    EXPECT_EQ(Std(static_cast<GameMenu*>(pause->SubMenu())->Prompt()->Source()),
              scene.Text("reading_card_menu_prompt"));
    // Enough frames for the dialog to leave its reading prompt and reach the next state.
    for (int frame = 0; frame < 31; ++frame)
        pause->Update(CardDialogScene::kFrame);
    EXPECT_NE(dynamic_cast<CardOkSaveGameDialogState*>(pause->GetSaveGameDialog().CurrentState()), nullptr);
    EXPECT_TRUE(pause->IsOpen()) << "the pause menu stays under the dialog";
}

// Closing the pause menu, or deleting it, with the dialog running takes the dialog down at once.
TEST_F(PauseMenuTest, ThePauseMenuGoingTakesARunningDialogDownWithinTheFrame)
{
    ChooseSave();
    EXPECT_TRUE(pause->Close());
    EXPECT_FALSE(pause->GetSaveGameDialog().IsActive());
    EXPECT_FALSE(pause->GetSaveGameDialog().IsSubscribed());
    EXPECT_EQ(pause->SubMenu(), nullptr);

    // A menu closed under a running dialog can be opened again and start the dialog anew.
    pause->Open();
    ChooseSave();
    // Taken before the deletion, after which the menu can no longer give it.
    const GameSpecificListener* dialog = &pause->GetSaveGameDialog();
    EXPECT_TRUE(pause->GetSaveGameDialog().IsSubscribed());
    pause.reset();
    EXPECT_FALSE(scene.hook->vyk::GenericNotifier<GameSpecificListener>::HasListener(dialog))
        << "the deleted dialog no longer listens";
}

TEST_F(PauseMenuTest, ResumeClosesTheMenu)
{
    pause->NotifyItemChosen(pause->ResumeItem());
    EXPECT_FALSE(pause->IsOpen());
    EXPECT_FALSE(pause->GetSaveGameDialog().IsActive());
}

} // namespace
