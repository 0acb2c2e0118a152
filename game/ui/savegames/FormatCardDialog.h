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
