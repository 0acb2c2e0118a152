#pragma once

#include "game/ui/savegames/CardDialog.h"
#include "game/ui/savegames/CardDialogStates.h"
#include "vykSys/containers/GenericNotifier.h"
#include "vykSys/text/WString.h"

class ReadGameDialog;

// What a read-game dialog tells its owner; every notification names the dialog.
class ReadGameDialogListener {
public:
    virtual ~ReadGameDialogListener() = default;

    // The save was read and is now the saved-game manager's current game.
    virtual void GameRead(ReadGameDialog* /*dialog*/) {}
    // Reading failed and the player acknowledged it, or the card changed.
    virtual void ReadFailed(ReadGameDialog* /*dialog*/) {}
};

// The states of the read-game dialog; a card change that no state answers otherwise fails the read.
class ReadGameDialogState : public CardDialogState<ReadGameDialog> {
public:
    using CardDialogState::CardDialogState;

    void CardChanged() override;
};

class NoneReadGameDialogState final : public ReadGameDialogState {
public:
    using ReadGameDialogState::ReadGameDialogState;

    bool IsIdle() const override { return true; }
};

// Reads the saved game of one save folder of unit 0 into the saved-game manager. There is nothing to
// confirm: Start shows the loading prompt at once and reads after a short delay; a failure is shown until
// the player acknowledges it. The owner hears the outcome, closes the dialog and restores the game it read.
class ReadGameDialog final : public vyk::GenericNotifier<ReadGameDialogListener>,
                             public CardDialog<ReadGameDialog, ReadGameDialogState, NoneReadGameDialogState> {
public:
    // The state menus open as sub-menus of the parent (not owned); the folder name is copied.
    ReadGameDialog(vyk::StringTable* table, GameMenu* parent, const WString& folder);

    // Requests the reading state.
    void Start();

    GameMenu* ParentMenu() const { return m_parent; }
    const WString& FolderName() const { return m_folder; }

private:
    GameMenu* m_parent;
    WString m_folder;
};

// The loading prompt: after the delay it reads the folder. After a successful read the state stays current
// until the owner closes the dialog.
class DoReadGameDialogState final : public CardWorkState<ReadGameDialogState> {
public:
    using CardWorkState::CardWorkState;

    void Enter() override;
    void Update(float seconds) override;
    void CardChanged() override;
};

// The failure prompt: the return item and the back button tell the listeners ReadFailed.
class FailedReadGameDialogState final : public CardFailureState<ReadGameDialogState> {
public:
    using CardFailureState::CardFailureState;

    void Enter() override;

protected:
    void Acknowledge() override;
};
