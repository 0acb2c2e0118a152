#pragma once

#include "game/ui/savegames/CardDialog.h"
#include "game/ui/savegames/CardDialogStates.h"
#include "vykSys/containers/GenericNotifier.h"
#include "vykSys/text/WString.h"

class WriteGameDialog;
class YesNoMenu;

// What a write-game dialog tells its owner; every notification names the dialog.
class WriteGameDialogListener {
public:
    virtual ~WriteGameDialogListener() = default;

    // The player declined or backed out of the overwrite.
    virtual void WriteCancelled(WriteGameDialog* /*dialog*/) {}
    // The current game was written.
    virtual void GameWritten(WriteGameDialog* /*dialog*/) {}
    // A failed write was acknowledged by the player, or the card changed before the write.
    virtual void WriteFailed(WriteGameDialog* /*dialog*/) {}
};

// The states of the write-game dialog; a card change that no state answers otherwise fails the write.
class WriteGameDialogState : public CardDialogState<WriteGameDialog> {
public:
    using CardDialogState::CardDialogState;

    void CardChanged() override;
};

class NoneWriteGameDialogState final : public WriteGameDialogState {
public:
    using WriteGameDialogState::WriteGameDialogState;

    bool IsIdle() const override { return true; }
};

// Writes the saved-game manager's current game to unit 0 for a menu that offers save slots: over the save
// folder it is given, after the player confirms the overwrite, or into a new save folder at once when the
// name is empty. It shows a saving prompt while it writes and a failure until the player acknowledges it;
// every outcome goes to the listeners, who close the dialog.
class WriteGameDialog final : public vyk::GenericNotifier<WriteGameDialogListener>,
                              public CardDialog<WriteGameDialog, WriteGameDialogState, NoneWriteGameDialogState> {
public:
    // The state menus open as sub-menus of the parent (not owned); the save name, "Save %02d" or empty for
    // a new save, is copied.
    WriteGameDialog(vyk::StringTable* table, GameMenu* parent, const WString& saveName);

    // Requests the overwrite confirmation for a save name, the writing state for an empty one.
    void Start();

    GameMenu* ParentMenu() const { return m_parent; }
    const WString& SaveName() const { return m_saveName; }

private:
    GameMenu* m_parent;
    WString m_saveName;
};

// "Replace this save?" over yes and no: yes writes, no and back tell the listeners WriteCancelled and
// leave the question up until the owner closes the dialog.
class ConfirmOverWriteGameDialogState final : public CardMenuState<WriteGameDialogState> {
public:
    using CardMenuState::CardMenuState;

    void Enter() override;
    void ItemChosen(Menu* menu, GameMenuItem* item) override;
    void Cancelled(Menu* menu) override;

private:
    YesNoMenu* m_yesNo = nullptr;
};

// The saving prompt: after the delay it writes the game once. After the write it stays current, without
// writing again, until the owner closes the dialog.
class DoWriteGameDialogState final : public CardWorkState<WriteGameDialogState> {
public:
    using CardWorkState::CardWorkState;

    void Enter() override;
    void Update(float seconds) override;
    void CardChanged() override;
};

// The failure prompt: the return item tells the listeners WriteFailed; backing out plays the menu's
// second select sound and tells them too.
class FailedWriteGameDialogState final : public CardFailureState<WriteGameDialogState> {
public:
    using CardFailureState::CardFailureState;

    void Enter() override;

protected:
    void Acknowledge() override;
    bool BackPlaysSecondSound() const override { return true; }
};
