/*
 * Stores the fill or tint last asked for and passes it to the entity's model, so Fill and Colour
 * answer without asking the model.
 */
#include "game/hud/HUDBar.h"

#include "game/ui/component/AnimTimeSettable.h"
#include "game/ui/component/ColorSettable.h"

void HUDBar::SetAnimTime(float fraction)
{
    m_fill = fraction;
    SetEntityAnimTime(Entity(), fraction);
}

void HUDTintedBar::SetColor(const vyk::Vec4& rgba)
{
    m_colour = rgba;
    SetEntityColor(Entity(), rgba);
}

void HUDTintedBar::ResetColor()
{
    m_colour = vyk::Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    ResetEntityColor(Entity());
}
