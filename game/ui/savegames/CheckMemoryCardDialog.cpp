#include "game/ui/savegames/CheckMemoryCardDialog.h"

#include "game/save/SavedGameManager.h"
#include "game/ui/GameUI.h"
#include "vykFile/fs/MemoryUnit.h"
#include "vykSys/text/WString.h"

void CheckMemoryCardDialogState::CardChanged()
{
    GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardCheckMemoryCardDialogState(GetDialog()));
}

void ReadingCardCheckMemoryCardDialogState::Enter()
{
    MakeMenu(UI::GetText(GetDialog()->GetStringTable(), "reading_card_menu_prompt"));
    OpenMenu(false);
    m_timer.Start();
}

void ReadingCardCheckMemoryCardDialogState::Update(float seconds)
{
    if (m_timer.IsRunning() && !m_timer.Elapse(seconds, kCardReadingDelay))
        return;
    CheckMemoryCardDialog* dialog = GetDialog();
    const vyk::RefCountPtr<vyk::MemoryUnit> unit = CardUnit();
    switch (unit ? unit->GetStatus() : int32_t(vyk::MemoryUnit::kAbsent)) {
    case vyk::MemoryUnit::kAbsent:
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) CardAbsentCheckMemoryCardDialogState(dialog));
        break;
    case vyk::MemoryUnit::kNotFormatted:
        dialog->RequestStateChange(new (vyk::AllocKind::Ui) CardNotFormattedCheckMemoryCardDialogState(dialog));
        break;
    case vyk::MemoryUnit::kReady: {
        SavedGameManager* manager = SavedGameManager::Instance();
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
    vyk::StringTable* table = GetDialog()->GetStringTable();
    MakeMenu(UI::GetText(table, "card_not_formatted_menu_prompt"));
    m_formatItem = AddItem(new (vyk::AllocKind::Ui) FormatCardMenuItem(table));
    m_continueItem = AddItem("continue_menu_item_name");
    OpenMenu(true);
}

void CardNotFormattedCheckMemoryCardDialogState::Exit()
{
    if (m_formatDialog) {
        m_formatDialog->Close();
        m_formatDialog->Update(0.0f);
        GetDialog()->Subscribe();
    }
    CardMenuState::Exit();
}

void CardNotFormattedCheckMemoryCardDialogState::Update(float seconds)
{
    if (!m_formatDialog)
        return;
    m_formatDialog->Update(seconds);
    if (!m_formatDialog->IsActive())
        EndFormatDialog();
}

void CardNotFormattedCheckMemoryCardDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* item)
{
    if (item == m_continueItem) {
        GetDialog()->Close();
        return;
    }
    if (item != m_formatItem)
        return;
    m_formatDialog.Reset(new (vyk::AllocKind::Ui) FormatCardDialog(GetDialog()->GetStringTable(), GetMenu()), true);
    // The format dialog takes the card notifications while it runs.
    GetDialog()->Unsubscribe();
    m_formatDialog->AddListener(this);
    m_formatDialog->Start();
}

bool CardNotFormattedCheckMemoryCardDialogState::CanCancel(Menu* /*menu*/)
{
    return false;
}

void CardNotFormattedCheckMemoryCardDialogState::FormatCancelled(FormatCardDialog* /*dialog*/)
{
    m_formatDialog->Close();
}

void CardNotFormattedCheckMemoryCardDialogState::CardFormatted(FormatCardDialog* /*dialog*/)
{
    CardChanged();
}

void CardNotFormattedCheckMemoryCardDialogState::FormatFailed(FormatCardDialog* /*dialog*/)
{
    CardChanged();
}

void CardNotFormattedCheckMemoryCardDialogState::EndFormatDialog()
{
    m_formatDialog.Reset(nullptr, false);
    GetDialog()->Subscribe();
}

CheckMemoryCardDialog::CheckMemoryCardDialog(vyk::StringTable* table) : CardDialog(table)
{
    Begin();
}

CheckMemoryCardDialog::~CheckMemoryCardDialog()
{
    // The state menus open over the frame: they go first.
    DeleteStates();
    DeleteFrame();
}

void CheckMemoryCardDialog::Start()
{
    RequestStateChange(new (vyk::AllocKind::Ui) ReadingCardCheckMemoryCardDialogState(this));
}

void CheckMemoryCardDialog::OpenFrame()
{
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
    DeleteFrame();
}

void CheckMemoryCardDialog::DeleteFrame()
{
    if (!m_frame)
        return;
    if (Component* parent = m_frame->Parent())
        parent->RemoveChild(m_frame.Get());
    m_frame->Close();
    m_frame.Reset(nullptr, false);
}
