/*
 * Takes a named effect type out of the manager's registry while it is being destroyed.
 */
#include "vykRender/effect/EffectType.h"

#include "vykRender/effect/EffectManager.h"

namespace vyk {

EffectType::~EffectType()
{
    if (name.IsEmpty())
        return;
    if (EffectManager* manager = EffectManager::Instance())
        manager->RemoveType(this);
    name = Symbol();
}

} // namespace vyk
