/*
 * Ties visibility to the paused flag; Init must hide it after the base Init shows it.
 */
#include "game/ui/component/PauseFade.h"

void PauseFade::Init(const InitArgs& args)
{
    Component::Init(args);
    SetPaused(false);
}

void PauseFade::SetPaused(bool paused)
{
    m_paused = paused;
    SetVisible(paused);
}
