/*
 * Loads one save folder and reports the result to its listeners. Start requests the working state,
 * whose Update waits for its delay and then calls the saved-game manager. Success is reported
 * directly, while a failed read or a card change during the work goes through the failure prompt,
 * and ReadFailed follows its acknowledgement.
 */
#include "game/ui/savegames/ReadGameDialog.h"

#include "game/save/SavedGameManager.h"

void ReadGameDialogState::CardChanged()
{
    GetDialog()->Notify(&ReadGameDialogListener::ReadFailed, GetDialog());
}

ReadGameDialog::ReadGameDialog(vyk::StringTable* table, GameMenu* parent, const WString& folder)
    : CardDialog(table), m_parent(parent), m_folder(folder)
{
    Begin();
}

void ReadGameDialog::Start()
{
    RequestStateChange(new (vyk::AllocKind::Ui) DoReadGameDialogState(this));
}

void DoReadGameDialogState::Enter()
{
    EnterWork("loading_game_menu_prompt");
}

void DoReadGameDialogState::Update(float seconds)
{
    if (!WorkDue(seconds))
        return;
    ReadGameDialog* dialog = GetDialog();
    SavedGameManager* manager = SavedGameManager::Instance();
    // A missing manager takes the same path as a read that fails; the unit is fixed and only the
    // folder varies.
    if (!manager || !manager->ReadGame(0, dialog->FolderName())) {
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) FailedReadGameDialogState(dialog));
        return;
    }
    StopBusy();
    dialog->Notify(&ReadGameDialogListener::GameRead, dialog);
}

void DoReadGameDialogState::CardChanged()
{
    StopBusy();
    GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) FailedReadGameDialogState(GetDialog()));
}

void FailedReadGameDialogState::Enter()
{
    EnterFailure("load_game_failed_menu_prompt");
}

void FailedReadGameDialogState::Acknowledge()
{
    GetDialog()->Notify(&ReadGameDialogListener::ReadFailed, GetDialog());
}
