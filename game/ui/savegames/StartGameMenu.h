#pragma once

#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "game/ui/menu/MenuListener.h"
#include "game/ui/menu/SavedGameMenuList.h"
#include "game/ui/savegames/CardDialog.h"
#include "game/ui/savegames/FormatCardDialog.h"
#include "game/ui/savegames/ReadGameDialog.h"
#include "vykApp/frame/GameSpecificBase.h"
#include "vykSys/containers/OwningPointer.h"

class ReturnMenuItem;
class ReviseBlockingMenu;
class StartGameMenu;

// The start menu's item "new_game_menu_item_name"; choosing it offers the choice of blocking, which starts
// the game.
class NewGameMenuItem : public GameMenuItem {
public:
    explicit NewGameMenuItem(const vyk::StringTable* table);
};

// A state of the start menu: it rewrites the menu's prompt and items. The base clears them on Exit, runs
// the menu's own update, opens the choice of blocking for the new-game item and starts a new game once a
// blocking mode is chosen.
class StartGameMenuState {
public:
    explicit StartGameMenuState(StartGameMenu* menu) : m_menu(menu) {}
    virtual ~StartGameMenuState() = default;
    StartGameMenuState(const StartGameMenuState&) = delete;
    StartGameMenuState& operator=(const StartGameMenuState&) = delete;

    virtual void Enter() {}
    // Clears the prompt, the items and the row limit, and deletes the choice of blocking.
    virtual void Exit();
    // The menu's own input, navigation and layout.
    virtual void Update(float dt);
    // The new-game item opens the choice of blocking; the menu's listeners hear of every item.
    virtual void ItemChosen(GameMenuItem* item);
    // Starts a new game: the in-game HUD, one empty frame and the front end's new-game state.
    virtual void BlockingModeChosen();
    // Only the None state answers true.
    virtual bool IsIdle() const { return false; }

    StartGameMenu* GetMenu() const { return m_menu; }

protected:
    // The choice of blocking, heard by the menu; a card notice's select sound.
    void AddBlockingMenu();

private:
    StartGameMenu* m_menu;
};

class NoneStartGameMenuState final : public StartGameMenuState {
public:
    using StartGameMenuState::StartGameMenuState;
    bool IsIdle() const override { return true; }
};

// The reading prompt for at least the reading delay; then, on every update while it stays current, the
// status of unit 0 and whether a new save fits choose the next state. The saves are not counted.
class ReadingCardStartGameMenuState final : public StartGameMenuState {
public:
    using StartGameMenuState::StartGameMenuState;
    void Enter() override;
    void Update(float dt) override;

private:
    CardDialogTimer m_timer;
};

// No card: a new game, or back.
class CardAbsentStartGameMenuState final : public StartGameMenuState {
public:
    using StartGameMenuState::StartGameMenuState;
    void Enter() override;
};

// An unformatted card: the format item runs a format dialog over the start menu, which takes the card
// notifications while it runs; a new game, or back.
class CardNotFormattedStartGameMenuState final : public StartGameMenuState, public FormatCardDialogListener {
public:
    using StartGameMenuState::StartGameMenuState;
    ~CardNotFormattedStartGameMenuState() override;
    void Enter() override;
    void Exit() override;
    void Update(float dt) override;
    void ItemChosen(GameMenuItem* item) override;

    void FormatCancelled(FormatCardDialog* dialog) override;
    void CardFormatted(FormatCardDialog* dialog) override;
    void FormatFailed(FormatCardDialog* dialog) override;

    GameMenuItem* FormatItem() const { return m_formatItem.Get(); }
    FormatCardDialog* GetFormatDialog() const { return m_formatDialog.Get(); }

private:
    vyk::OwningPointer<FormatCardMenuItem> m_formatItem;
    vyk::OwningPointer<FormatCardDialog> m_formatDialog;
};

// The saves to load under a new game: a good save read by a read-game dialog over the start menu, which
// takes the card notifications while it runs, is restored; a corrupted save cannot be loaded.
class CardListStartGameMenuState : public StartGameMenuState, public ReadGameDialogListener {
public:
    using StartGameMenuState::StartGameMenuState;
    ~CardListStartGameMenuState() override;
    void Exit() override;
    void Update(float dt) override;
    void ItemChosen(GameMenuItem* item) override;

    // Loads the game read: the in-game HUD, one empty frame and the region request that restores it.
    void GameRead(ReadGameDialog* dialog) override;
    void ReadFailed(ReadGameDialog* dialog) override;

    const SavedGameMenuList* List() const { return m_list.Get(); }
    ReadGameDialog* GetReadDialog() const { return m_readDialog.Get(); }

protected:
    // Enter: the new-game item with the text "new_game_2_menu_item_name", the saves (a failed scan reads
    // the card again, and Enter goes on), the return item as "return_2_menu_item_name", the rows, the
    // scroll bar and the selection, the choice of blocking and the select sound.
    void ShowList(int32_t rows);

private:
    // The read dialog is gone: the start menu takes the card notifications again.
    void EndReadDialog();

    vyk::OwningPointer<SavedGameMenuList> m_list;
    vyk::OwningPointer<ReadGameDialog> m_readDialog;
};

// A new save does not fit: the full card's prompt (its narrower gap stays for the menu's life) over the
// list, 3 rows at a time.
class CardFullStartGameMenuState final : public CardListStartGameMenuState {
public:
    using CardListStartGameMenuState::CardListStartGameMenuState;
    void Enter() override;
};

// A new save fits: the list without a prompt, 6 rows at a time.
class CardOkStartGameMenuState final : public CardListStartGameMenuState {
public:
    using CardListStartGameMenuState::CardListStartGameMenuState;
    void Enter() override;
};

// The front end's way into play, opened over the main menu: it reads the card and offers a new game and,
// when the card allows, the saves to load, or the offer to format an unformatted card. Its states rewrite
// this one menu; a requested state waits for the next update, and no button held or queued carries over
// into it. While it is not idle it listens for card changes, which read the card again.
class StartGameMenu final : public GameMenu, public GameSpecificListener, public MenuListener {
public:
    explicit StartGameMenu(vyk::StringTable* table);
    ~StartGameMenu() override;
    StartGameMenu(const StartGameMenu&) = delete;
    StartGameMenu& operator=(const StartGameMenu&) = delete;

    // Opened over the main menu: the option screen shows, the menu listens and reads the card.
    void AttachToParent(Menu* parent) override;
    // Closed or backed out of: the option screen hides and the menu goes idle.
    void DetachFromParent() override;
    // The current state decides what a chosen item does.
    void NotifyItemChosen(GameMenuItem* item) override;
    // Nobody hears the start menu open or close.
    void NotifyOpened() override {}
    void NotifyClosed() override {}
    // The pending state, then the current state's update.
    void Update(float dt) override;
    using GameMenu::Update;

    // A blocking mode was chosen (the choice of blocking's ItemChosen).
    void ItemChosen(Menu* menu, GameMenuItem* item) override;
    void BlockingModeChosen();
    // Unit 0 changed: an open game menu over this one closes, and the card is read again.
    void MemoryCardChanged(int32_t unit) override;

    // The state becomes the pending one (owned); one not yet applied is deleted unrun.
    void RequestStateChange(StartGameMenuState* state) { m_pending.Reset(state, true); }
    void ApplyPendingState();
    bool IsActive() const { return !m_current->IsIdle() || m_pending; }

    // At the game hook's listeners, once; nothing without a hook.
    void Subscribe();
    void Unsubscribe();
    bool IsSubscribed() const;

    // The items and the choice of blocking the states show; each replaces (deletes) the one before.
    void SetNewGameItem(NewGameMenuItem* item) { m_newGameItem.Reset(item, true); }
    void SetReturnItem(ReturnMenuItem* item);
    void SetBlockingMenu(ReviseBlockingMenu* menu);
    NewGameMenuItem* NewGameItem() const { return m_newGameItem.Get(); }
    ReturnMenuItem* GetReturnItem() const { return m_returnItem.Get(); }
    ReviseBlockingMenu* BlockingMenu() const { return m_blockingMenu.Get(); }
    StartGameMenuState* CurrentState() const { return m_current.Get(); }
    StartGameMenuState* PendingState() const { return m_pending.Get(); }

private:
    vyk::OwningPointer<NewGameMenuItem> m_newGameItem;
    vyk::OwningPointer<ReturnMenuItem> m_returnItem;
    vyk::OwningPointer<ReviseBlockingMenu> m_blockingMenu;
    vyk::OwningPointer<StartGameMenuState> m_current;
    vyk::OwningPointer<StartGameMenuState> m_pending;
};

// Set while a start-game menu exists and no game was started from it: the debug console's region list then
// picks where the next new game starts instead of loading the region.
extern bool StartGameMenuOpen;
