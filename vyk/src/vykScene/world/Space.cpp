/*
 * Takes a drawable off the list wherever it occurs, going on from the entry Erase returns, and
 * draws the rest.
 */
#include "vykScene/world/Space.h"

#include "vykRender/placement/Drawable.h"

namespace vyk {

void Space::Remove(Drawable* drawable)
{
    for (auto it = m_drawables.begin(); it != m_drawables.end();)
        it = *it == drawable ? m_drawables.Erase(it) : ++it;
}

void Space::Draw(int32_t viewStamp) const
{
    DrawDrawableList(m_drawables, viewStamp);
}

} // namespace vyk
