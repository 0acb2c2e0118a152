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

ReadGameDialog::~ReadGameDialog()
{
    // The states' menus go while the parent they may be open over is still there.
    DeleteStates();
    RemoveAllListeners();
}

void ReadGameDialog::Start()
{
    RequestStateChange(new (vyk::AllocKind::Ui) DoReadGameDialogState(this));
}

void DoReadGameDialogState::Enter()
{
    MakeMenu(UI::GetText(GetDialog()->GetStringTable(), "loading_game_menu_prompt"));
    OpenMenu(false);
    m_timer.Start();
    m_busy = true;
}

void DoReadGameDialogState::Exit()
{
    m_busy = false;
    CardMenuState::Exit();
}

void DoReadGameDialogState::Update(float seconds)
{
    if (!m_timer.Elapse(seconds, kCardWorkDelay))
        return;
    ReadGameDialog* dialog = GetDialog();
    SavedGameManager* manager = SavedGameManager::Instance();
    if (!manager || !manager->ReadGame(0, dialog->FolderName())) {
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) FailedReadGameDialogState(dialog));
        return;
    }
    m_busy = false;
    dialog->Notify(&ReadGameDialogListener::GameRead, dialog);
}

void DoReadGameDialogState::CardChanged()
{
    m_busy = false;
    GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) FailedReadGameDialogState(GetDialog()));
}

bool DoReadGameDialogState::CanClose(Menu* /*menu*/)
{
    return !m_busy;
}

void FailedReadGameDialogState::Enter()
{
    MakeMenu(UI::GetText(GetDialog()->GetStringTable(), "load_game_failed_menu_prompt"));
    AddItem("return_menu_item_name");
    OpenMenu(true);
}

void FailedReadGameDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* /*item*/)
{
    GetDialog()->Notify(&ReadGameDialogListener::ReadFailed, GetDialog());
}

bool FailedReadGameDialogState::CanCancel(Menu* /*menu*/)
{
    PlaySelectSound(GetMenu());
    GetDialog()->Notify(&ReadGameDialogListener::ReadFailed, GetDialog());
    return false;
}
