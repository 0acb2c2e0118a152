#pragma once

#include "vykRender/effect/EffectManager.h"
#include "vykRender/placement/Drawable.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class ParticleEffect;
class ParticleEffectImpl;
class Space;
}

// The drawable of a playing effect: it stands in the world cells its bounding sphere touches, placed by
// the effect's transform, and draws the effect when a cell list draws it. It keeps a list's key only when
// the effect was drawn, and adds the time it took to the frame's effect-drawing time.
class EffectDrawable final : public vyk::Drawable {
public:
    EffectDrawable();

    void Draw(int32_t key) override;

    // The effect it draws; set when the effect is initialised, not counted (the effect owns the drawable).
    vyk::ParticleEffect* effect = nullptr;
};

// Puts the drawable in the cells of the space that the sphere touches, or on the space's list of drawables
// in no cell when it touches none. A null space has no cells.
void PlaceInCells(vyk::Drawable& drawable, const vyk::Vec3& centre, float radius, vyk::Space* space);

// The cell update of an effect that moved, put off to the start of the effect manager's next update. It
// places the drawable by the bounding sphere as it is when it runs (the sphere may still grow in the
// frame's later steps), then lets the effect go.
class EffectCellUpdater final : public vyk::EffectManager::Deleter {
public:
    EffectCellUpdater(vyk::ParticleEffect* moved, EffectDrawable* placed, const vyk::Vec3* boundCentre,
                      const float* boundRadius, vyk::Space* inSpace);
    // Does nothing when the effect's implementation, which holds the drawable and the sphere, was
    // replaced since.
    ~EffectCellUpdater() override;

    // Keeps the effect, and so its drawable and bounding sphere, alive until the update has run.
    vyk::RefCountPtr<vyk::ParticleEffect> effect;
    // The implementation the drawable and the sphere belong to.
    const vyk::ParticleEffectImpl* instance;
    EffectDrawable* drawable;
    const vyk::Vec3* centre;
    const float* radius;
    vyk::Space* space;
};
