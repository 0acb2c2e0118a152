#pragma once

#include "vykRender/fx/CreatureRenderState.h"
#include "vykScene/collision/CollisionManager.h"

namespace vyk {

// A creature of the scene. It takes part in collision as itself, and owns its render record, which it keeps
// current and hands by reference to the render-side creature services.
class Creature : public Collideable {
public:
    Creature() = default;
    virtual ~Creature() = default;
    Creature(const Creature&) = delete;
    Creature& operator=(const Creature&) = delete;

    Creature* AsCreature() override { return this; }

    CreatureRenderState& RenderState() { return m_renderState; }
    const CreatureRenderState& RenderState() const { return m_renderState; }

private:
    CreatureRenderState m_renderState;
};

} // namespace vyk
