#include "game/ui/GameUI.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

namespace {

GameUI* s_gameUI = nullptr;

// The UI over a view before its menus, HUD and captions exist: its HUD never holds the look channels.
class ViewGameUI final : public GameUI {
public:
    bool HudHoldsLookInput() const override { return false; }
};

GameUI* s_made = nullptr;

} // namespace

GameUI::GameUI()
{
    s_gameUI = this;
}

GameUI::~GameUI()
{
    if (s_gameUI == this)
        s_gameUI = nullptr;
}

GameUI* GetGameUI()
{
    return s_gameUI;
}

GameUI* CreateGameUI(CamView* /*view*/)
{
    DestroyGameUI();
    s_made = ::new (vyk::AllocKind::Game) ViewGameUI;
    if (!s_made)
        DebugPrint("cannot create GameUI; the code will probably crash\n");
    return s_made;
}

void DestroyGameUI()
{
    delete s_made;
    s_made = nullptr;
}
