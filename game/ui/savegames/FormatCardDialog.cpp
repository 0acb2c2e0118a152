#include "game/ui/savegames/FormatCardDialog.h"

#include "game/ui/menu/YesNoMenu.h"
#include "vykFile/fs/MemoryUnit.h"

FormatCardMenuItem::FormatCardMenuItem(const vyk::StringTable* table)
    : GameMenuItem(UI::GetString(table, "format_card_menu_item_name"))
{
}

void FormatCardDialogState::CardChanged()
{
    GetDialog()->Notify(&FormatCardDialogListener::FormatFailed, GetDialog());
}

void ConfirmFormatCardDialogState::Enter()
{
    MakeMenu<YesNoMenu>(UI::GetText(GetDialog()->GetStringTable(), "confirm_format_card_menu_prompt"));
    OpenMenu(false);
}

void ConfirmFormatCardDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* item)
{
    auto* menu = static_cast<YesNoMenu*>(GetMenu());
    if (item == menu->NoItem())
        GetDialog()->Notify(&FormatCardDialogListener::FormatCancelled, GetDialog());
    else if (item == menu->YesItem())
        GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) DoFormatCardDialogState(GetDialog()));
}

void ConfirmFormatCardDialogState::Cancelled(Menu* /*menu*/)
{
    GetDialog()->Notify(&FormatCardDialogListener::FormatCancelled, GetDialog());
}

void DoFormatCardDialogState::Enter()
{
    MakeMenu(UI::GetText(GetDialog()->GetStringTable(), "formatting_card_menu_prompt"));
    OpenMenu(false);
    m_timer.Start();
    m_busy = true;
}

void DoFormatCardDialogState::Exit()
{
    m_busy = false;
    CardMenuState::Exit();
}

void DoFormatCardDialogState::Update(float seconds)
{
    if (!m_timer.Elapse(seconds, kCardWorkDelay))
        return;
    const vyk::RefCountPtr<vyk::MemoryUnit> unit = CardUnit();
    if (unit && unit->Format())
        GetDialog()->Notify(&FormatCardDialogListener::CardFormatted, GetDialog());
    else
        GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) FailedFormatCardDialogState(GetDialog()));
}

void DoFormatCardDialogState::CardChanged()
{
    m_busy = false;
    GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) FailedFormatCardDialogState(GetDialog()));
}

bool DoFormatCardDialogState::CanClose(Menu* /*menu*/)
{
    return !m_busy;
}

void FailedFormatCardDialogState::Enter()
{
    MakeMenu(UI::GetText(GetDialog()->GetStringTable(), "format_card_failed_menu_prompt"));
    AddItem("return_menu_item_name");
    OpenMenu(true);
}

void FailedFormatCardDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* /*item*/)
{
    GetDialog()->Notify(&FormatCardDialogListener::FormatFailed, GetDialog());
}

bool FailedFormatCardDialogState::CanCancel(Menu* /*menu*/)
{
    PlaySelectSound(GetMenu());
    GetDialog()->Notify(&FormatCardDialogListener::FormatFailed, GetDialog());
    return false;
}

FormatCardDialog::FormatCardDialog(vyk::StringTable* table, GameMenu* parentMenu)
    : CardDialog(table), m_parentMenu(parentMenu)
{
    Begin();
}

void FormatCardDialog::Start()
{
    RequestStateChange(new (vyk::AllocKind::Ui) ConfirmFormatCardDialogState(this));
}
