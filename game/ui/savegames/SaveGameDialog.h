#pragma once

#include "game/ui/menu/SavedGameMenuList.h"
#include "game/ui/savegames/CardDialog.h"
#include "game/ui/savegames/CardDialogStates.h"
#include "game/ui/savegames/FormatCardDialog.h"
#include "game/ui/savegames/WriteGameDialog.h"

class SaveGameDialog;

// The pause menu's item "save_game_menu_item_name"; the pause menu starts its save-game dialog when it is
// chosen.
class SaveGameMenuItem : public GameMenuItem {
public:
    explicit SaveGameMenuItem(const vyk::StringTable* table);
};

// Every state of the save-game dialog reads the card again when it changes.
class SaveGameDialogState : public CardDialogState<SaveGameDialog> {
public:
    using CardDialogState::CardDialogState;
    void CardChanged() override;
};

class NoneSaveGameDialogState final : public SaveGameDialogState {
public:
    using SaveGameDialogState::SaveGameDialogState;
    bool IsIdle() const override { return true; }
};

// The reading prompt. A ready card is scanned: the list with a new-save entry when a new save fits and
// fewer than 50 saves exist, else the full card's list, which only overwrites.
class ReadingCardSaveGameDialogState final : public CardReadingState<SaveGameDialogState> {
public:
    using CardReadingState::CardReadingState;

protected:
    void CardRead(int32_t status) override;
};

// No card: a notice naming the kilobytes a save needs over one item; the item, or back, closes the dialog.
class CardAbsentSaveGameDialogState final : public CardMenuState<SaveGameDialogState> {
public:
    using CardMenuState::CardMenuState;
    void Enter() override;
    void ItemChosen(Menu* menu, GameMenuItem* item) override;
    void Cancelled(Menu* menu) override;
};

// An unformatted card: the format item runs a format dialog; the return item, or back, closes the dialog.
class CardNotFormattedSaveGameDialogState final : public CardFormatState<SaveGameDialogState> {
public:
    using CardFormatState::CardFormatState;
    void Enter() override;
    void ItemChosen(Menu* menu, GameMenuItem* item) override;
    void Cancelled(Menu* menu) override;
};

// The saves of the card as a menu whose items start a write-game dialog over it, which takes the card
// notifications while it runs. A written game closes the save dialog with the menu's second select sound,
// a cancelled overwrite leaves the list up and a failed write reads the card again; back or the return
// item closes the whole dialog. Every listed save can be written over, a corrupted one too.
class CardListSaveGameDialogState : public CardMenuState<SaveGameDialogState>, public WriteGameDialogListener {
public:
    using CardMenuState::CardMenuState;
    void Exit() override;
    void Update(float seconds) override;
    void ItemChosen(Menu* menu, GameMenuItem* item) override;
    void Cancelled(Menu* menu) override;

    void WriteCancelled(WriteGameDialog* dialog) override;
    void GameWritten(WriteGameDialog* dialog) override;
    void WriteFailed(WriteGameDialog* dialog) override;

    const SavedGameMenuList& List() const { return m_list; }
    // The running write dialog, or null.
    WriteGameDialog* GetWriteDialog() const { return m_writeDialog.Get(); }
    // The ok list's first item, null in a full card's list.
    GameMenuItem* NewSaveItem() const { return m_newSaveItem; }
    GameMenuItem* ReturnItem() const { return m_returnItem; }

protected:
    // Enter's steps after the menu is made: the item for a new save, the saves (a failed scan reads the
    // card again, and Enter goes on), the return item as "return_2_menu_item_name".
    void AddNewSaveItem();
    void FillList();
    void AddReturnItem();

private:
    void StartWrite(const WString& folder);
    // The write dialog is gone: the save dialog takes the card notifications again.
    void EndWriteDialog();

    GameMenuItem* m_newSaveItem = nullptr;
    GameMenuItem* m_returnItem = nullptr;
    SavedGameMenuList m_list;
    // Goes before the list and the menu it opens over.
    vyk::OwningPointer<WriteGameDialog> m_writeDialog;
};

// A new save does not fit, or 50 saves exist: a prompt over the saves, which can only be written over.
class CardFullSaveGameDialogState final : public CardListSaveGameDialogState {
public:
    using CardListSaveGameDialogState::CardListSaveGameDialogState;
    void Enter() override;
};

// A new save fits: the new-save item first, then the saves, without a prompt.
class CardOkSaveGameDialogState final : public CardListSaveGameDialogState {
public:
    using CardListSaveGameDialogState::CardListSaveGameDialogState;
    void Enter() override;
};

// The in-game way to save: it reads the card and shows, over the pause menu, what the card allows: a
// notice for a missing card, the offer to format an unformatted one, or the list of saves to write over,
// with a new-save entry when there is room. Out of idle it shows the option screen behind its menus and
// listens for card changes.
class SaveGameDialog final : public CardDialog<SaveGameDialog, SaveGameDialogState, NoneSaveGameDialogState> {
public:
    // The state menus open as sub-menus of the parent (not owned).
    SaveGameDialog(vyk::StringTable* table, GameMenu* parent);
    ~SaveGameDialog() override;

    // Requests the reading state.
    void Start();

    GameMenu* ParentMenu() const { return m_parent; }

protected:
    void LeaveIdle() override;
    void EnterIdle() override;

private:
    GameMenu* m_parent;
};
