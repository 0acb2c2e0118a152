#pragma once

#include "game/ui/savegames/CardDialog.h"

// The kinds of state that the dialogs doing file work share, each over the dialog's own state base.

// The reading prompt, without items: after the reading delay it reads the status of memory unit 0 on
// every update while it stays current, until the dialog answers a status by requesting another state.
template <typename State>
class CardReadingState : public CardMenuState<State> {
public:
    using CardMenuState<State>::CardMenuState;

    void Enter() override
    {
        this->MakeMenu(UI::GetText(this->GetDialog()->GetStringTable(), "reading_card_menu_prompt"));
        this->OpenMenu(false);
        m_timer.Start();
    }
    void Update(float seconds) override
    {
        if (m_timer.IsRunning() && !m_timer.Elapse(seconds, kCardReadingDelay))
            return;
        CardRead(CardStatus());
    }

protected:
    // The status read; a status the dialog does not know changes nothing and is read again next update.
    virtual void CardRead(int32_t status) = 0;

private:
    CardDialogTimer m_timer;
};

// The prompt shown while the work waits and runs: no items, and a menu that refuses to close while the
// state is busy, so that the player cannot leave the work half done. It is busy from Enter until the work
// succeeded, the card changed or the state exits; the work is due once, on the Update that reaches the
// delay after Enter.
template <typename State>
class CardWorkState : public CardMenuState<State> {
public:
    using CardMenuState<State>::CardMenuState;

    void Exit() override
    {
        m_busy = false;
        CardMenuState<State>::Exit();
    }
    bool CanClose(Menu* /*menu*/) override { return !m_busy; }

    bool IsBusy() const { return m_busy; }

protected:
    // Enter: the key's prompt, opened over the parent without a sound; the delay starts.
    void EnterWork(const char* promptKey)
    {
        this->MakeMenu(UI::GetText(this->GetDialog()->GetStringTable(), promptKey));
        this->OpenMenu(false);
        m_timer.Start();
        m_busy = true;
    }
    bool WorkDue(float seconds) { return m_timer.Elapse(seconds, kCardWorkDelay); }
    void StopBusy() { m_busy = false; }

private:
    CardDialogTimer m_timer;
    bool m_busy = false;
};

// A failure shown until the owner closes the dialog: the key's prompt over one return item, with the
// parent's select sound on entry. Choosing the item tells the listeners; backing out plays one of the
// menu's own select sounds, tells them too and is refused, so that the prompt stays up. A card change
// adds nothing to a failure already shown.
template <typename State>
class CardFailureState : public CardMenuState<State> {
public:
    using CardMenuState<State>::CardMenuState;

    void ItemChosen(Menu* /*menu*/, GameMenuItem* /*item*/) override { Acknowledge(); }
    bool CanCancel(Menu* /*menu*/) override
    {
        PlaySelectSound(this->GetMenu(), BackPlaysSecondSound());
        Acknowledge();
        return false;
    }
    void CardChanged() override {}

protected:
    // Enter: the key's prompt over the return item.
    void EnterFailure(const char* promptKey)
    {
        this->MakeMenu(UI::GetText(this->GetDialog()->GetStringTable(), promptKey));
        this->AddItem("return_menu_item_name");
        this->OpenMenu(true);
    }
    // Tells the listeners that the player acknowledged the failure.
    virtual void Acknowledge() = 0;
    // Backing out plays the menu's first select sound unless the dialog wants its second.
    virtual bool BackPlaysSecondSound() const { return false; }
};
