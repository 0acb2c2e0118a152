#pragma once

// The pattern every card dialog follows: a small state machine over the save unit that shows one prompt
// menu per state, waits a moment before blocking file work so that the prompt is drawn, and reports its
// outcome without ever closing itself (its owner calls Close, one more Update, and deletes it once IsActive
// is false). A dialog is built on it in four steps:
//   1. Its state base derives CardDialogState<TheDialog> and answers CardChanged for the dialog.
//   2. Its idle state, None<TheDialog>State, derives the state base and answers IsIdle with true.
//   3. The dialog derives CardDialog<TheDialog, ItsStateBase, ItsIdleState>, calls Begin as the last step
//      of its constructor, offers ParentMenu (the menu its state menus open over) and requests its first
//      working state in Start. It overrides LeaveIdle and EnterIdle only when it does more than subscribe
//      at the game hook and unsubscribe.
//   4. A state that shows a menu derives CardMenuState<ItsStateBase> and builds the menu in Enter with
//      MakeMenu, AddItem and OpenMenu, in that order; a waiting state times itself with a CardDialogTimer
//      started in Enter.

#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"
#include "game/ui/menu/GameMenu.h"
#include "game/ui/menu/GameMenuItem.h"
#include "game/ui/menu/MenuListener.h"
#include "vykApp/frame/GameSpecificBase.h"
#include "vykFile/tables/StringTable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/OwningPointer.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Allocator.h"

#include <cstdint>
#include <utility>

namespace vyk {
class MemoryUnit;
}

// The seconds a waiting state leaves its prompt on screen before the file work blocks the frame.
constexpr float kCardReadingDelay = 0.5f;
constexpr float kCardWorkDelay = 0.2f;

// The key's text used as a format over one integer, the kilobytes a saved game needs (rounded up), in a
// buffer of 256 characters.
vyk::RefCountPtr<Text> SpaceNeededPrompt(const vyk::StringTable* table, const char* key);
// Memory unit 0 of the file-system manager, held while it is used; null when there is none.
vyk::RefCountPtr<vyk::MemoryUnit> CardUnit();
// The status of memory unit 0 (MemoryUnit::kAbsent, kNotFormatted, kReady or a status between them); no
// unit at all counts as absent.
int32_t CardStatus();
// The kilobytes a saved game needs on the unit, rounded up; the saved-game manager tells the bytes.
int32_t SaveKilobytesNeeded();
// Plays the menu's first select sound, or its second; nothing without a menu or a sound.
void PlaySelectSound(GameMenu* menu, bool second = false);

// The time a waiting state has spent since its Enter, and whether its work is still ahead.
class CardDialogTimer {
public:
    void Start()
    {
        m_running = true;
        m_seconds = 0.0f;
    }
    // Adds the seconds while running; true on the one update the sum reaches the delay, which stops the
    // timer, so that the work happens once.
    bool Elapse(float seconds, float delay);
    bool IsRunning() const { return m_running; }
    float Seconds() const { return m_seconds; }

private:
    bool m_running = false;
    float m_seconds = 0.0f;
};

// The root of a dialog's states. A state knows its dialog (not owned); the dialog owns its current and its
// pending state.
template <typename Dialog>
class CardDialogState {
public:
    explicit CardDialogState(Dialog* dialog) : m_dialog(dialog) {}
    virtual ~CardDialogState() = default;
    CardDialogState(const CardDialogState&) = delete;
    CardDialogState& operator=(const CardDialogState&) = delete;

    // The state became the current one.
    virtual void Enter() {}
    // The state stops being the current one; it is deleted right after.
    virtual void Exit() {}
    // Once a frame while current.
    virtual void Update(float /*seconds*/) {}
    // The card of unit 0 changed while the state was current.
    virtual void CardChanged() {}
    // Only the dialog's None state answers true.
    virtual bool IsIdle() const { return false; }

    Dialog* GetDialog() const { return m_dialog; }

private:
    Dialog* m_dialog;
};

// The state machine shared by the card dialogs. The current state is never empty once the derived
// constructor has called Begin; a requested state waits as the pending one until the next Update applies
// it, and a newer request replaces (deletes) it. Out of its idle phase the dialog listens at the game hook
// for card changes of unit 0.
template <typename Dialog, typename State, typename IdleState>
class CardDialog : public GameSpecificListener {
public:
    ~CardDialog() override { Unsubscribe(); }
    CardDialog(const CardDialog&) = delete;
    CardDialog& operator=(const CardDialog&) = delete;

    // The state becomes the pending one (owned); a pending state not yet applied is deleted unrun.
    void RequestStateChange(State* state) { m_pending.Reset(state, true); }
    // Requests the idle state.
    void Close() { RequestStateChange(new (vyk::AllocKind::Ui) IdleState(Self())); }
    // A working state is current or a state is pending.
    bool IsActive() const { return !m_current->IsIdle() || m_pending; }
    // Once a frame: the pending state first, then the current state's Update. Update(0) right after Close
    // takes the dialog down within the frame.
    void Update(float seconds)
    {
        ApplyPendingState();
        m_current->Update(seconds);
    }
    // Unit 0 alone concerns the dialogs.
    void MemoryCardChanged(int32_t unit) override
    {
        if (unit == 0)
            m_current->CardChanged();
    }

    // Makes the pending state the current one: Exit of the old state, which is deleted, then Enter of the
    // new one. Leaving idle starts the non-idle phase before; reaching idle with nothing further requested in
    // Enter ends it after. A state requested in Enter waits for the next Update.
    void ApplyPendingState()
    {
        if (!m_pending)
            return;
        vyk::OwningPointer<State> taken = std::move(m_pending);
        if (m_current->IsIdle())
            LeaveIdle();
        m_current->Exit();
        m_current = std::move(taken);
        m_current->Enter();
        if (m_current->IsIdle() && !m_pending)
            EnterIdle();
    }

    // Adds or removes the dialog at the game hook's listeners, once; nothing without a hook.
    void Subscribe()
    {
        if (GameSpecificBase* hook = GameSpecificBase::Instance())
            hook->vyk::GenericNotifier<GameSpecificListener>::AddListener(this);
    }
    void Unsubscribe()
    {
        if (GameSpecificBase* hook = GameSpecificBase::Instance())
            hook->vyk::GenericNotifier<GameSpecificListener>::RemoveListener(this);
    }
    bool IsSubscribed() const
    {
        const GameSpecificBase* hook = GameSpecificBase::Instance();
        return hook && hook->vyk::GenericNotifier<GameSpecificListener>::HasListener(this);
    }

    State* CurrentState() const { return m_current.Get(); }
    State* PendingState() const { return m_pending.Get(); }
    vyk::StringTable* GetStringTable() const { return m_stringTable.Get(); }

protected:
    // Takes a reference to the string table every prompt and item text comes from.
    explicit CardDialog(vyk::StringTable* table) : m_stringTable(table) {}

    // The derived constructor's last step: a new idle state becomes the current one and is entered.
    void Begin()
    {
        m_current.Reset(new (vyk::AllocKind::Ui) IdleState(Self()), true);
        m_current->Enter();
    }
    // Deletes the pending and the current state without Exit, for a destructor that must see them go
    // before what their menus open over.
    void DeleteStates()
    {
        m_pending.Reset(nullptr, false);
        m_current.Reset(nullptr, false);
    }

    // The dialog leaves its idle phase (a state is applied over the idle one) and enters it again.
    virtual void LeaveIdle() { Subscribe(); }
    virtual void EnterIdle() { Unsubscribe(); }

private:
    Dialog* Self() { return static_cast<Dialog*>(this); }

    vyk::OwningPointer<State> m_current;
    vyk::OwningPointer<State> m_pending;
    vyk::RefCountPtr<vyk::StringTable> m_stringTable;
};

// A state that shows one menu: it owns the menu and the items it made, listens to the menu, and closes it
// on Exit. Its dialog offers GetStringTable and ParentMenu.
template <typename State>
class CardMenuState : public State, public MenuListener {
public:
    using State::State;
    ~CardMenuState() override { DeleteMenu(); }

    // Closes the menu; a state that refuses to close while busy clears its busy flag first.
    void Exit() override
    {
        if (m_menu)
            m_menu->Close();
    }

    GameMenu* GetMenu() const { return m_menu.Get(); }

protected:
    // Enter's first steps: the menu (deleting an older one with its items), with the prompt.
    template <typename MenuType = GameMenu>
    MenuType* MakeMenu(vyk::RefCountPtr<Text> prompt)
    {
        DeleteMenu();
        auto* menu = new (vyk::AllocKind::Ui) MenuType(this->GetDialog()->GetStringTable());
        m_menu.Reset(menu, true);
        menu->SetPrompt(std::move(prompt));
        return menu;
    }
    // The next item, owned by the state: a plain item of the key's text, or one made by the state.
    GameMenuItem* AddItem(const char* key);
    GameMenuItem* AddItem(GameMenuItem* item)
    {
        m_items.Add(item);
        m_menu->AddItem(item);
        return item;
    }
    // Enter's last steps: the state listens to its menu, which opens over the dialog's parent menu (alone
    // without one); a state that reports an outcome then plays the parent menu's select sound.
    void OpenMenu(bool playSelectSound)
    {
        m_menu->AddListener(this);
        GameMenu* parent = this->GetDialog()->ParentMenu();
        if (parent)
            parent->OpenSubMenu(m_menu.Get());
        else
            m_menu->Open();
        if (playSelectSound)
            PlaySelectSound(parent);
    }

private:
    // The items go before their menu.
    void DeleteMenu()
    {
        for (GameMenuItem* item : m_items)
            delete item;
        m_items.Clear();
        m_menu.Reset(nullptr, false);
    }

    vyk::OwningPointer<GameMenu> m_menu;
    vyk::Array<GameMenuItem*> m_items{vyk::AllocKind::Ui};
};

template <typename State>
GameMenuItem* CardMenuState<State>::AddItem(const char* key)
{
    return AddItem(new (vyk::AllocKind::Ui) GameMenuItem(UI::GetString(this->GetDialog()->GetStringTable(), key)));
}
