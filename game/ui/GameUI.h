#pragma once

// The game's UI over a camera view: its menus, its HUD and its captions. There is at most one; it is the
// one GetGameUI answers from its construction to its destruction.
class GameUI {
public:
    GameUI();
    virtual ~GameUI();

    GameUI(const GameUI&) = delete;
    GameUI& operator=(const GameUI&) = delete;

    // Whether the HUD takes the look channels for itself at the moment (while it turns a selector with
    // them); the follow camera's look then leaves them alone.
    virtual bool HudHoldsLookInput() const = 0;
};

// The game UI, or null while there is none.
GameUI* GetGameUI();

class CamView;

// Makes the game's UI for a camera view and keeps it as the one GetGameUI answers (any UI kept before is
// deleted). Prints "cannot create GameUI; the code will probably crash" when it cannot.
GameUI* CreateGameUI(CamView* view);
// Deletes the UI that CreateGameUI made.
void DestroyGameUI();
