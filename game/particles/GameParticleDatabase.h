#pragma once

// The game's one particle database: the attribute vocabulary of every particle type and the algorithms
// that run their combinations. The order of its prototypes fixes the positions of every presence string
// and mask.

#include "game/particles/ParticleAttrIndex.h"
#include "vykRender/effect/ParticleDatabase.h"

#include <cstdint>

namespace vyk {
class PAttr;
}

// Made once at start-up and handed to the particle manager, which owns it from then on. It holds one
// prototype of each of the 29 effect-level and 39 particle-level attributes, in index order, with its
// defaults and not enabled, and never changes after construction. A prototype that could not be
// allocated is null. Tests derive from it to run stub particle algorithms.
class GameParticleDatabase : public vyk::ParticleDatabase {
public:
    GameParticleDatabase();
    ~GameParticleDatabase() override;

    int32_t GetParticleAttrCount() const override { return ParticleAttr::Count; }
    vyk::PAttr** GetParticleAttrs() override { return particleAttrs; }
    int32_t GetEffectAttrCount() const override { return EffectAttr::Count; }
    vyk::PAttr** GetEffectAttrs() override { return effectAttrs; }

    vyk::PAttr* effectAttrs[EffectAttr::Count] = {};
    vyk::PAttr* particleAttrs[ParticleAttr::Count] = {};
};
