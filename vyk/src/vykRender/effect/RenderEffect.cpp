/*
 * Enters each render effect in the effect manager on construction and removes it on destruction;
 * without a manager both do nothing.
 */
#include "vykRender/effect/RenderEffect.h"

#include "vykRender/effect/EffectManager.h"

namespace vyk {

RenderEffect::RenderEffect()
{
    if (EffectManager* manager = EffectManager::Instance())
        manager->AddRenderEffect(this);
}

RenderEffect::~RenderEffect()
{
    if (EffectManager* manager = EffectManager::Instance())
        manager->RemoveRenderEffect(this);
}

} // namespace vyk
