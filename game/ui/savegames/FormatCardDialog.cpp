/*
 * Takes a memory card format from the question to its outcome as a chain of states. Yes in the
 * confirmation requests the working state, which formats the unit once its delay is due. A failed
 * format or a card change there requests the failure prompt, and acknowledging that reports
 * FormatFailed. The states report through Notify and do not close the dialog themselves; that is
 * left to the listener.
 */
#include "game/ui/savegames/FormatCardDialog.h"

#include "game/ui/menu/YesNoMenu.h"
#include "vykFile/fs/MemoryUnit.h"

FormatCardMenuItem::FormatCardMenuItem(const vyk::StringTable* table)
    : GameMenuItem(UI::GetString(table, "format_card_menu_item_name"))
{
}

void FormatCardDialogState::CardChanged()
{
    // Reports the failure directly, with no prompt, unlike the override in
    // DoFormatCardDialogState.
    GetDialog()->Notify(&FormatCardDialogListener::FormatFailed, GetDialog());
}

void ConfirmFormatCardDialogState::Enter()
{
    MakeMenu<YesNoMenu>(UI::GetText(GetDialog()->GetStringTable(), "confirm_format_card_menu_prompt"));
    OpenMenu(false);
}

void ConfirmFormatCardDialogState::ItemChosen(Menu* /*menu*/, GameMenuItem* item)
{
    // The cast holds because Enter makes this state's menu as a YesNoMenu; another menu type there
    // would break it.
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
    EnterWork("formatting_card_menu_prompt");
}

void DoFormatCardDialogState::Update(float seconds)
{
    if (!WorkDue(seconds))
        return;
    const vyk::RefCountPtr<vyk::MemoryUnit> unit = CardUnit();
    // No unit counts as a failed format, and the counted pointer holds the unit for the length of
    // the Format call.
    if (unit && unit->Format())
        GetDialog()->Notify(&FormatCardDialogListener::CardFormatted, GetDialog());
    else
        GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) FailedFormatCardDialogState(GetDialog()));
}

void DoFormatCardDialogState::CardChanged()
{
    StopBusy();
    GetDialog()->RequestStateChange(new (vyk::AllocKind::Ui) FailedFormatCardDialogState(GetDialog()));
}

void FailedFormatCardDialogState::Enter()
{
    EnterFailure("format_card_failed_menu_prompt");
}

void FailedFormatCardDialogState::Acknowledge()
{
    GetDialog()->Notify(&FormatCardDialogListener::FormatFailed, GetDialog());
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
