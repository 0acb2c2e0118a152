#pragma once

#include "game/ui/savegames/CardDialog.h"
#include "game/ui/savegames/CardDialogStates.h"
#include "game/ui/savegames/FormatCardDialog.h"

class CheckMemoryCardDialog;

// Every state of the check-card dialog reads the unit again when its card changes.
class CheckMemoryCardDialogState : public CardDialogState<CheckMemoryCardDialog> {
public:
    using CardDialogState::CardDialogState;
    void CardChanged() override;
};

class NoneCheckMemoryCardDialogState final : public CheckMemoryCardDialogState {
public:
    using CheckMemoryCardDialogState::CheckMemoryCardDialogState;
    bool IsIdle() const override { return true; }
};

// The reading prompt. After the delay the unit's status decides: absent (or no unit at all), not
// formatted, or ready, which closes the dialog when a new saved game fits and shows the card-full notice
// when not.
class ReadingCardCheckMemoryCardDialogState final : public CardReadingState<CheckMemoryCardDialogState> {
public:
    using CardReadingState::CardReadingState;

protected:
    void CardRead(int32_t status) override;
};

// A notice naming the kilobytes a saved game needs, left only by its continue item (back does nothing):
// the absent and the full card.
class CardNoticeCheckMemoryCardDialogState : public CardMenuState<CheckMemoryCardDialogState> {
public:
    CardNoticeCheckMemoryCardDialogState(CheckMemoryCardDialog* dialog, const char* promptKey);
    void Enter() override;
    void ItemChosen(Menu* menu, GameMenuItem* item) override;
    bool CanCancel(Menu* menu) override;

private:
    const char* m_promptKey;
};

class CardAbsentCheckMemoryCardDialogState final : public CardNoticeCheckMemoryCardDialogState {
public:
    explicit CardAbsentCheckMemoryCardDialogState(CheckMemoryCardDialog* dialog);
};

class CardFullCheckMemoryCardDialogState final : public CardNoticeCheckMemoryCardDialogState {
public:
    explicit CardFullCheckMemoryCardDialogState(CheckMemoryCardDialog* dialog);
};

// The unformatted card: its format item runs a format dialog; continue closes the check, back does
// nothing.
class CardNotFormattedCheckMemoryCardDialogState final : public CardFormatState<CheckMemoryCardDialogState> {
public:
    using CardFormatState::CardFormatState;
    void Enter() override;
    void ItemChosen(Menu* menu, GameMenuItem* item) override;
    bool CanCancel(Menu* menu) override;

    GameMenuItem* ContinueItem() const { return m_continueItem; }

private:
    GameMenuItem* m_continueItem = nullptr;
};

// The look at memory unit 0 before the logo movies: it tells the player when the unit is missing,
// unformatted (offering to format it) or too full for a saved game, and closes by itself, after its short
// reading prompt, when a saved game fits. Out of idle it shows a frame menu in the game UI, over which every
// state menu opens.
class CheckMemoryCardDialog final
    : public CardDialog<CheckMemoryCardDialog, CheckMemoryCardDialogState, NoneCheckMemoryCardDialogState> {
public:
    explicit CheckMemoryCardDialog(vyk::StringTable* table);
    ~CheckMemoryCardDialog() override;

    // Requests the reading state.
    void Start();
    // A new frame menu (the older one deleted), a child of the game UI, opened; the dialog subscribes at the
    // game hook.
    void OpenFrame();

    GameMenu* FrameMenu() const { return m_frame.Get(); }
    GameMenu* ParentMenu() const { return m_frame.Get(); }

protected:
    void LeaveIdle() override { OpenFrame(); }
    // Unsubscribes, then the frame menu is removed from the game UI, closed and deleted.
    void EnterIdle() override;

private:
    void DeleteFrame();

    vyk::OwningPointer<GameMenu> m_frame;
};
