/*
 * Carries one save of the current game through a chain of dialog states. A save name leads to the
 * overwrite question and then to writing, an empty name straight to writing, and a write that
 * fails leads to the failure prompt. No state closes the dialog: each reports its outcome through
 * Notify and stays current until the owner acts.
 */
#include "game/ui/savegames/WriteGameDialog.h"

#include "game/save/SavedGameManager.h"
#include "game/ui/menu/YesNoMenu.h"

void WriteGameDialogState::CardChanged()
{
    GetDialog()->Notify(&WriteGameDialogListener::WriteFailed, GetDialog());
}

WriteGameDialog::WriteGameDialog(vyk::StringTable* table, GameMenu* parent, const WString& saveName)
    : CardDialog(table), m_parent(parent), m_saveName(saveName)
{
    Begin();
}

void WriteGameDialog::Start()
{
    // "Save 03" has seven characters, so the player is asked first; an empty name has no folder to
    // replace, so no question is needed.
    if (m_saveName.Length() > 0)
        RequestStateChange(new (vyk::AllocKind::Ui) ConfirmOverWriteGameDialogState(this));
    else
        RequestStateChange(new (vyk::AllocKind::Ui) DoWriteGameDialogState(this));
}

void ConfirmOverWriteGameDialogState::Enter()
{
    m_yesNo = MakeMenu<YesNoMenu>(UI::GetText(GetDialog()->GetStringTable(), "confirm_overwrite_game_menu_prompt"));
    OpenMenu(false);
}

void ConfirmOverWriteGameDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* item)
{
    WriteGameDialog* dialog = GetDialog();
    // Items are told apart by address; one that is neither No nor Yes does nothing.
    if (item == m_yesNo->NoItem())
        dialog->Notify(&WriteGameDialogListener::WriteCancelled, dialog);
    else if (item == m_yesNo->YesItem())
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) DoWriteGameDialogState(dialog));
}

void ConfirmOverWriteGameDialogState::Cancelled(Menu* /*menu*/)
{
    GetDialog()->Notify(&WriteGameDialogListener::WriteCancelled, GetDialog());
}

void DoWriteGameDialogState::Enter()
{
    EnterWork("saving_game_menu_prompt");
}

void DoWriteGameDialogState::Update(float seconds)
{
    // The work is due once: a write that succeeded is not made again while the owner has yet to close
    // the dialog, which for a new save would make one more save folder every frame.
    if (!WorkDue(seconds))
        return;
    WriteGameDialog* dialog = GetDialog();
    SavedGameManager* manager = SavedGameManager::Instance();
    // A missing manager counts as a failed write, and the short circuit keeps it from being
    // called.
    if (!manager || !manager->WriteGame(0, dialog->SaveName())) {
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) FailedWriteGameDialogState(dialog));
        return;
    }
    dialog->Notify(&WriteGameDialogListener::GameWritten, dialog);
}

void DoWriteGameDialogState::CardChanged()
{
    // The player sees the failure prompt first; WriteFailed goes out only from Acknowledge.
    StopBusy();
    GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) FailedWriteGameDialogState(GetDialog()));
}

void FailedWriteGameDialogState::Enter()
{
    EnterFailure("save_game_failed_menu_prompt");
}

void FailedWriteGameDialogState::Acknowledge()
{
    GetDialog()->Notify(&WriteGameDialogListener::WriteFailed, GetDialog());
}
