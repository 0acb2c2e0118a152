/*
 * Saves the game through a chain of card states over the parent menu. Reading the card picks the
 * absent, unformatted, full or ok state, and a card change leads back to reading. Both list states
 * share one base, which runs a write dialog from its Update and leaves the card notifications to
 * it until it ends. State changes are requested rather than made on the spot, so a method that
 * asks for one, such as Enter after a failed scan, still runs to its end.
 */
#include "game/ui/savegames/SaveGameDialog.h"

#include "game/save/SavedGameManager.h"
#include "game/ui/menu/ReturnMenuItem.h"
#include "game/ui/savegames/SaveList.h"
#include "vykFile/fs/MemoryUnit.h"

SaveGameMenuItem::SaveGameMenuItem(const vyk::StringTable* table)
    : GameMenuItem(UI::GetString(table, "save_game_menu_item_name"))
{
}

void SaveGameDialogState::CardChanged()
{
    GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardSaveGameDialogState(GetDialog()));
}

void ReadingCardSaveGameDialogState::CardRead(int32_t status)
{
    SaveGameDialog* dialog = GetDialog();
    switch (status) {
    case vyk::MemoryUnit::kAbsent:
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) CardAbsentSaveGameDialogState(dialog));
        break;
    case vyk::MemoryUnit::kNotFormatted:
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) CardNotFormattedSaveGameDialogState(dialog));
        break;
    case vyk::MemoryUnit::kReady: {
        // Without a saved-game manager nothing can be written: the full card's list, which lists nothing.
        SavedGameManager* manager = SavedGameManager::Instance();
        SaveSlotList saves(vyk::AllocKind::Ui);
        bool roomForNew = false;
        if (manager) {
            manager->ScanSaves(SavedGameMenuList::kUnit, saves);
            // A default-made folder name asks about a new save. The limit is tested before the new
            // save is added: with 49 saves 49 <= 49 holds and the list offers a fiftieth, with 50
            // it fails and the card counts as full even if it has space.
            roomForNew = manager->CanWrite(SavedGameMenuList::kUnit, WString()) && saves.Count() <= kMostSaves;
        }
        if (roomForNew)
            dialog->RequestStateChange(new (vyk::AllocKind::Ui) CardOkSaveGameDialogState(dialog));
        else
            dialog->RequestStateChange(new (vyk::AllocKind::Ui) CardFullSaveGameDialogState(dialog));
        break;
    }
    default:
        // A unit between states: asked again next frame.
        break;
    }
}

void CardAbsentSaveGameDialogState::Enter()
{
    MakeMenu(SpaceNeededPrompt(GetDialog()->GetStringTable(), "card_absent_menu_prompt"));
    AddItem("return_menu_item_name");
    OpenMenu(true);
}

void CardAbsentSaveGameDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* /*item*/)
{
    GetDialog()->Close();
}

void CardAbsentSaveGameDialogState::Cancelled(Menu* /*menu*/)
{
    GetDialog()->Close();
}

void CardNotFormattedSaveGameDialogState::Enter()
{
    vyk::StringTable* table = GetDialog()->GetStringTable();
    MakeMenu(UI::GetText(table, "card_not_formatted_menu_prompt"));
    AddFormatItem();
    AddItem(new (vyk::AllocKind::Ui) ReturnMenuItem(table));
    OpenMenu(true);
}

void CardNotFormattedSaveGameDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* item)
{
    // StartFormat returns false for the return item, and nothing else happens here for it.
    StartFormat(item);
}

void CardNotFormattedSaveGameDialogState::Cancelled(Menu* /*menu*/)
{
    GetDialog()->Close();
}

void CardListSaveGameDialogState::AddNewSaveItem()
{
    m_newSaveItem = AddItem("new_save_2_game_menu_item_name");
}

void CardListSaveGameDialogState::FillList()
{
    // CardChanged only requests the reading state, so the caller goes on building the menu with
    // whatever the list holds until that state is entered.
    if (!m_list.Fill(*GetMenu()))
        CardChanged();
}

void CardListSaveGameDialogState::AddReturnItem()
{
    vyk::StringTable* table = GetDialog()->GetStringTable();
    m_returnItem = AddItem(new (vyk::AllocKind::Ui) ReturnMenuItem(table));
    m_returnItem->SetText(UI::GetString(table, "return_2_menu_item_name"));
}

void CardListSaveGameDialogState::Exit()
{
    if (m_writeDialog) {
        // The zero-length update lets the close take effect now, while the menu under the write
        // dialog still exists; the base Exit comes after it.
        m_writeDialog->Close();
        m_writeDialog->Update(0.0f);
        EndWriteDialog();
    }
    CardMenuState::Exit();
}

void CardListSaveGameDialogState::Update(float seconds)
{
    if (!m_writeDialog)
        return;
    // WriteCancelled, GameWritten and WriteFailed can be called from inside this update, so they
    // do not delete the dialog; it goes below, after the call has returned.
    m_writeDialog->Update(seconds);
    if (!m_writeDialog->IsActive())
        EndWriteDialog();
}

void CardListSaveGameDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* item)
{
    // The null test matters in a full card's list, where m_newSaveItem stays null and a null item
    // would otherwise start a new save.
    if (item && item == m_newSaveItem) {
        StartWrite(WString());
        return;
    }
    if (const SaveSlotInfo* save = m_list.RecordOf(item))
        StartWrite(save->folder.name);
}

void CardListSaveGameDialogState::Cancelled(Menu* /*menu*/)
{
    GetDialog()->Close();
}

void CardListSaveGameDialogState::WriteCancelled(WriteGameDialog* /*dialog*/)
{
    m_writeDialog->Close();
}

void CardListSaveGameDialogState::GameWritten(WriteGameDialog* /*dialog*/)
{
    GetDialog()->Close();
    PlaySelectSound(GetMenu(), true);
}

void CardListSaveGameDialogState::WriteFailed(WriteGameDialog* /*dialog*/)
{
    CardChanged();
}

void CardListSaveGameDialogState::StartWrite(const WString& folder)
{
    SaveGameDialog* dialog = GetDialog();
    m_writeDialog.Reset(new (vyk::AllocKind::Ui) WriteGameDialog(dialog->GetStringTable(), GetMenu(), folder), true);
    // The write dialog takes the card notifications while it runs.
    dialog->Unsubscribe();
    // Listening begins before Start, so no outcome can come before this state hears it.
    m_writeDialog->AddListener(this);
    m_writeDialog->Start();
}

void CardListSaveGameDialogState::EndWriteDialog()
{
    m_writeDialog.Reset(nullptr, false);
    GetDialog()->Subscribe();
}

void CardFullSaveGameDialogState::Enter()
{
    MakeMenu(nullptr);
    // The list is filled before the prompt is set, because its count picks the text: 50 saves give
    // 50 > 49 and the out-of-slots prompt, 49 or fewer the card-full prompt with its smaller gap.
    FillList();
    GameMenu* menu = GetMenu();
    vyk::StringTable* table = GetDialog()->GetStringTable();
    if (List().Count() > kMostSaves) {
        menu->SetPrompt(SpaceNeededPrompt(table, "out_of_slots_prompt"));
    } else {
        menu->SetPrompt(SpaceNeededPrompt(table, "card_full_menu_prompt"));
        menu->m_promptGap = kFullCardPromptGap;
    }
    AddReturnItem();
    LayOutSaveList(*menu, List(), kFullCardRows);
    OpenMenu(true);
}

void CardOkSaveGameDialogState::Enter()
{
    MakeMenu(nullptr);
    AddNewSaveItem();
    FillList();
    AddReturnItem();
    LayOutSaveList(*GetMenu(), List(), kSaveListRows);
    OpenMenu(true);
}

SaveGameDialog::SaveGameDialog(vyk::StringTable* table, GameMenu* parent) : CardDialog(table), m_parent(parent)
{
    Begin();
}

SaveGameDialog::~SaveGameDialog()
{
    // The state menus open over the parent, which outlives the dialog: they leave it first.
    DeleteStates();
}

void SaveGameDialog::Start()
{
    RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardSaveGameDialogState(this));
}

void SaveGameDialog::LeaveIdle()
{
    ShowOptionScreen(true);
    Subscribe();
}

void SaveGameDialog::EnterIdle()
{
    ShowOptionScreen(false);
    Unsubscribe();
}
