#pragma once

#include "game/ui/savegames/CardDialog.h"
#include "game/ui/savegames/CardDialogStates.h"
#include "vykSys/containers/GenericNotifier.h"

class FormatCardDialog;

// What a format-card dialog tells its owner; each notification goes to every listener in the order they
// subscribed.
class FormatCardDialogListener {
public:
    virtual ~FormatCardDialogListener() = default;

    // The player declined or backed out of the confirmation.
    virtual void FormatCancelled(FormatCardDialog* /*dialog*/) {}
    virtual void CardFormatted(FormatCardDialog* /*dialog*/) {}
    // Formatting failed and the player acknowledged it, or the unit changed.
    virtual void FormatFailed(FormatCardDialog* /*dialog*/) {}
};

// The item that offers to format the unit, "format_card_menu_item_name"; the state showing it reacts to
// its choice.
class FormatCardMenuItem : public GameMenuItem {
public:
    explicit FormatCardMenuItem(const vyk::StringTable* table);
};

// Every state of the format dialog takes a card change for a failure.
class FormatCardDialogState : public CardDialogState<FormatCardDialog> {
public:
    using CardDialogState::CardDialogState;
    void CardChanged() override;
};

class NoneFormatCardDialogState final : public FormatCardDialogState {
public:
    using FormatCardDialogState::FormatCardDialogState;
    bool IsIdle() const override { return true; }
};

// Are you sure? Yes formats; no or back cancels, and the question stays up until the owner closes it.
class ConfirmFormatCardDialogState final : public CardMenuState<FormatCardDialogState> {
public:
    using CardMenuState::CardMenuState;
    void Enter() override;
    void ItemChosen(Menu* menu, GameMenuItem* item) override;
    void Cancelled(Menu* menu) override;
};

// The formatting prompt, which cannot be closed while busy; the unit is formatted once, after the delay.
// After CardFormatted the state stays until the owner closes the dialog.
class DoFormatCardDialogState final : public CardWorkState<FormatCardDialogState> {
public:
    using CardWorkState::CardWorkState;
    void Enter() override;
    void Update(float seconds) override;
    void CardChanged() override;
};

// The failure prompt: its item, or back (which it refuses, with the select sound), tells FormatFailed.
class FailedFormatCardDialogState final : public CardFailureState<FormatCardDialogState> {
public:
    using CardFailureState::CardFailureState;
    void Enter() override;

private:
    void Acknowledge() override;
};

// Asks to confirm formatting memory unit 0, formats it and tells its listeners the outcome. Its menus open
// over the parent menu its owner passes in (not owned). Listeners subscribe before Start.
class FormatCardDialog final : public CardDialog<FormatCardDialog, FormatCardDialogState, NoneFormatCardDialogState>,
                               public vyk::GenericNotifier<FormatCardDialogListener> {
public:
    FormatCardDialog(vyk::StringTable* table, GameMenu* parentMenu);

    // Requests the confirmation.
    void Start();
    GameMenu* ParentMenu() const { return m_parentMenu; }

private:
    GameMenu* m_parentMenu;
};

// A state that offers to format the unit: its format item runs a format dialog over the state's menu,
// which takes the card notifications from the state's dialog while it runs. A formatted card, or a failed
// format, is read again (the state's CardChanged); a declined format leaves the state's menu up.
template <typename State>
class CardFormatState : public CardMenuState<State>, public FormatCardDialogListener {
public:
    using CardMenuState<State>::CardMenuState;

    // A running format dialog is taken down within the frame, and the dialog listens again.
    void Exit() override
    {
        if (m_formatDialog) {
            m_formatDialog->Close();
            m_formatDialog->Update(0.0f);
            this->GetDialog()->Subscribe();
        }
        CardMenuState<State>::Exit();
    }
    // Runs the format dialog; once it is done it is deleted and the dialog listens again.
    void Update(float seconds) override
    {
        if (!m_formatDialog)
            return;
        m_formatDialog->Update(seconds);
        if (!m_formatDialog->IsActive()) {
            m_formatDialog.Reset(nullptr, false);
            this->GetDialog()->Subscribe();
        }
    }

    void FormatCancelled(FormatCardDialog* /*dialog*/) override { m_formatDialog->Close(); }
    void CardFormatted(FormatCardDialog* /*dialog*/) override { this->CardChanged(); }
    void FormatFailed(FormatCardDialog* /*dialog*/) override { this->CardChanged(); }

    // The running format dialog, or null.
    FormatCardDialog* GetFormatDialog() const { return m_formatDialog.Get(); }
    GameMenuItem* FormatItem() const { return m_formatItem; }

protected:
    // Adds the format item to the state's menu.
    void AddFormatItem()
    {
        m_formatItem = this->AddItem(new (vyk::AllocKind::Ui) FormatCardMenuItem(this->GetDialog()->GetStringTable()));
    }
    // For the format item: a new format dialog over the state's menu, heard by the state, started; the
    // state's dialog stops listening meanwhile. False for any other item.
    bool StartFormat(const GameMenuItem* item)
    {
        if (!m_formatItem || item != m_formatItem)
            return false;
        m_formatDialog.Reset(
            new (vyk::AllocKind::Ui) FormatCardDialog(this->GetDialog()->GetStringTable(), this->GetMenu()), true);
        this->GetDialog()->Unsubscribe();
        m_formatDialog->AddListener(this);
        m_formatDialog->Start();
        return true;
    }

private:
    GameMenuItem* m_formatItem = nullptr;
    // Goes before the menu it opens over.
    vyk::OwningPointer<FormatCardDialog> m_formatDialog;
};
