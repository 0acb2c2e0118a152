#pragma once

#include "vykRender/fx/CreatureRenderState.h"
#include "vykScene/collision/Collideable.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

namespace vyk {

// A creature of the scene. It takes part in collision as itself, and owns its render record, which it keeps
// current and hands by reference to the render-side creature services.
class Creature : public Collideable {
public:
    Creature() = default;
    virtual ~Creature() = default;
    Creature(const Creature&) = delete;
    Creature& operator=(const Creature&) = delete;

    // The creature stands at the origin and does not move.
    void GetTransform(Matrix* out, int16_t /*jointId*/) override { *out = Matrix(); }
    void GetVelocities(uint32_t /*boneKey*/, Vec3* velocity, Vec3* angularVelocity, const Matrix& /*previous*/,
                       float /*dt*/) override
    {
        velocity->Zero();
        angularVelocity->Zero();
    }
    CollideableKind GetKind() const override { return kCollideableCreature; }
    // The creature a collideable of the creature kind is; null for any other.
    static Creature* FromCollideable(Collideable* collideable)
    {
        return collideable && collideable->GetKind() == kCollideableCreature ? static_cast<Creature*>(collideable)
                                                                               : nullptr;
    }

    CreatureRenderState& RenderState() { return m_renderState; }
    const CreatureRenderState& RenderState() const { return m_renderState; }

private:
    CreatureRenderState m_renderState;
};

} // namespace vyk
