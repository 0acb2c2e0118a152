#pragma once

#include "game/ui/component/UI.h"

#include <cstdint>

namespace malrek {
class MalrekState;
}

// The HUD's dark-gift selector: the index of the gift it shows (-1 for none) and of the gift it turns to.
class HUDDarkGiftSelector {
public:
    // Shows the gift at once, without a transition: the shown and the target index both become it.
    void ShowGift(int32_t gift)
    {
        m_shownGift = gift;
        m_targetGift = gift;
    }
    int32_t ShownGift() const { return m_shownGift; }
    int32_t TargetGift() const { return m_targetGift; }

private:
    int32_t m_shownGift = -1;
    int32_t m_targetGift = -1;
};

// The game's UI over a camera view: its menus, its HUD and its captions. There is at most one; it is the
// one GetGameUI answers from its construction to its destruction.
class GameUI : public UI {
public:
    GameUI();
    ~GameUI() override;

    GameUI(const GameUI&) = delete;
    GameUI& operator=(const GameUI&) = delete;

    // Whether the HUD takes the look channels for itself at the moment (while it turns a selector with
    // them); the follow camera's look then leaves them alone.
    virtual bool HudHoldsLookInput() const = 0;

    // The player state the HUD shows, set and cleared by the player; not owned.
    void SetPlayerState(malrek::MalrekState* state) { m_playerState = state; }
    malrek::MalrekState* PlayerState() const { return m_playerState; }
    HUDDarkGiftSelector& DarkGiftSelector() { return m_darkGiftSelector; }

private:
    malrek::MalrekState* m_playerState = nullptr;
    HUDDarkGiftSelector m_darkGiftSelector;
};

// The game UI, or null while there is none.
GameUI* GetGameUI();

class CamView;

// Makes the game's UI for a camera view and keeps it as the one GetGameUI answers (any UI kept before is
// deleted). Prints "cannot create GameUI; the code will probably crash" when it cannot.
GameUI* CreateGameUI(CamView* view);
// Deletes the UI that CreateGameUI made.
void DestroyGameUI();
