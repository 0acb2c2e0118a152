#include "game/ui/GameUI.h"

namespace {

GameUI* s_gameUI = nullptr;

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
