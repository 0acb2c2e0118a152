/*
 * Takes a counted hold on a hint, then starts the script object.
 */
#include "game/scriptclasses/hud/Shudhint.h"

void Shudhint::SetHint(HUDHint* hint)
{
    m_hint = hint;
    StartObject();
}
