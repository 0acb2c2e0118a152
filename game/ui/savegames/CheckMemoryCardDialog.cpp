/*
 * Checks whether the card can take a save and tells the player when it cannot. Start requests the
 * reading state, whose status picks what follows: a notice for an absent, unformatted or full
 * card, or closing when a save fits. Requests take effect on the next Update. Continuing from a
 * notice closes the dialog. The frame is a menu of its own that lies under the state menus and is
 * deleted when the dialog turns idle.
 */
#include "game/ui/savegames/CheckMemoryCardDialog.h"

#include "game/save/SavedGameManager.h"
#include "game/ui/GameUI.h"
#include "vykFile/fs/MemoryUnit.h"
#include "vykSys/text/WString.h"

void CheckMemoryCardDialogState::CardChanged()
{
    // What was read before may no longer hold, so the unit is read anew. This also replaces a
    // request still pending, such as a Close.
    GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardCheckMemoryCardDialogState(GetDialog()));
}

void ReadingCardCheckMemoryCardDialogState::CardRead(int32_t status)
{
    CheckMemoryCardDialog* dialog = GetDialog();
    switch (status) {
    case vyk::MemoryUnit::kAbsent:
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) CardAbsentCheckMemoryCardDialogState(dialog));
        break;
    case vyk::MemoryUnit::kNotFormatted:
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) CardNotFormattedCheckMemoryCardDialogState(dialog));
        break;
    case vyk::MemoryUnit::kReady: {
        SavedGameManager* manager = SavedGameManager::Instance();
        // Without a manager nothing can confirm the space, so that case shows the full-card notice
        // too.
        if (manager && manager->CanWrite(0, WString()))
            dialog->Close();
        else
            dialog->RequestStateChange(new (vyk::AllocKind::Ui) CardFullCheckMemoryCardDialogState(dialog));
        break;
    }
    default:
        // A unit between states: asked again next frame.
        break;
    }
}

CardNoticeCheckMemoryCardDialogState::CardNoticeCheckMemoryCardDialogState(CheckMemoryCardDialog* dialog,
                                                                           const char* promptKey)
    : CardMenuState(dialog), m_promptKey(promptKey)
{
}

void CardNoticeCheckMemoryCardDialogState::Enter()
{
    MakeMenu(SpaceNeededPrompt(GetDialog()->GetStringTable(), m_promptKey));
    AddItem("continue_menu_item_name");
    OpenMenu(true);
}

void CardNoticeCheckMemoryCardDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* /*item*/)
{
    GetDialog()->Close();
}

bool CardNoticeCheckMemoryCardDialogState::CanCancel(Menu* /*menu*/)
{
    // Backing out is refused, which leaves the continue item as the player's way on.
    return false;
}

CardAbsentCheckMemoryCardDialogState::CardAbsentCheckMemoryCardDialogState(CheckMemoryCardDialog* dialog)
    : CardNoticeCheckMemoryCardDialogState(dialog, "card_absent_menu_prompt")
{
}

CardFullCheckMemoryCardDialogState::CardFullCheckMemoryCardDialogState(CheckMemoryCardDialog* dialog)
    : CardNoticeCheckMemoryCardDialogState(dialog, "card_full_menu_prompt")
{
}

void CardNotFormattedCheckMemoryCardDialogState::Enter()
{
    MakeMenu(UI::GetText(GetDialog()->GetStringTable(), "card_not_formatted_menu_prompt"));
    AddFormatItem();
    // Kept because ItemChosen tells the rows apart by pointer; any other item goes to StartFormat.
    m_continueItem = AddItem("continue_menu_item_name");
    OpenMenu(true);
}

void CardNotFormattedCheckMemoryCardDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* item)
{
    if (item == m_continueItem)
        GetDialog()->Close();
    else
        StartFormat(item);
}

bool CardNotFormattedCheckMemoryCardDialogState::CanCancel(Menu* /*menu*/)
{
    return false;
}

CheckMemoryCardDialog::CheckMemoryCardDialog(vyk::StringTable* table) : CardDialog(table)
{
    // Until this runs there is no current state, and IsActive and Update would go through a null
    // pointer.
    Begin();
}

CheckMemoryCardDialog::~CheckMemoryCardDialog()
{
    // The state menus open over the frame: they go first.
    DeleteStates();
    // A dialog destroyed while active has not passed through EnterIdle, so its frame is still
    // there.
    DeleteFrame();
}

void CheckMemoryCardDialog::Start()
{
    RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardCheckMemoryCardDialogState(this));
}

void CheckMemoryCardDialog::OpenFrame()
{
    // Takes an older frame out of its parent as well, which the Reset below would not do.
    DeleteFrame();
    m_frame.Reset(new (vyk::AllocKind::Ui) GameMenu(GetStringTable()), true);
    if (GameUI* ui = GetGameUI())
        ui->AddChild(m_frame.Get());
    m_frame->Open();
    Subscribe();
}

void CheckMemoryCardDialog::EnterIdle()
{
    Unsubscribe();
    // By now the last working state has closed its menu and been deleted, so nothing still lies
    // over the frame.
    DeleteFrame();
}

void CheckMemoryCardDialog::DeleteFrame()
{
    if (!m_frame)
        return;
    // Detached before deletion so that the parent keeps no pointer to a deleted child.
    if (Component* parent = m_frame->Parent())
        parent->RemoveChild(m_frame.Get());
    m_frame->Close();
    m_frame.Reset(nullptr, false);
}
