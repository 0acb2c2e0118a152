#include "vykScene/world/Space.h"

namespace vyk {

void Space::Remove(Drawable* drawable)
{
    for (auto it = m_drawables.begin(); it != m_drawables.end();)
        it = *it == drawable ? m_drawables.Erase(it) : ++it;
}

} // namespace vyk
