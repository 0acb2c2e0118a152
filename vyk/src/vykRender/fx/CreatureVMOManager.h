#pragma once

#include "vykRender/renderdata/VMOOwnerTable.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {

class VMOIndexBuilder;
struct CreatureRenderState;

// A creature's override animator: the phase, speed, loop count and wave that write its 16-value table.
using VMOAnimator = VMOCurve;

// Animates the vertex/material overrides of creatures' models: per creature up to one animator per kind
// (0 positions, 1 colours, 2 texture coordinates; 3 stands for all three where an operation takes it),
// advanced every frame the creature is processed by the creature's own step time, with the blended data
// handed to its model instance. A creature is held, by its render record, exactly while it has an
// animator, and its creature flag HasVMOSet is set exactly then; the creature removes its sets before it
// goes. Creatures are kept in the order their first set was added. The game's one manager is destroyed
// with every animator left.
class CreatureVMOManager : public Service<CreatureVMOManager, AllocKind::VykScene, "CreatureVMOManager"> {
public:
    CreatureVMOManager();
    CreatureVMOManager(const CreatureVMOManager&) = delete;
    CreatureVMOManager& operator=(const CreatureVMOManager&) = delete;

    // Prepares the kind's override elements in the creature's model data and gives it a stopped animator.
    // Nothing for a model without the kind's direction element; an existing animator stays as it is.
    void AddSet(CreatureRenderState& creature, int32_t kind);
    // Rebuilds the per-vertex indices of the kind (of every kind with an animator for kind 3) as the
    // builder's value at each position times 16.
    void ApplySet(CreatureRenderState& creature, int32_t kind, const VMOIndexBuilder& builder);
    // A count below 1 runs for ever (-1).
    void SetLoops(CreatureRenderState& creature, int32_t kind, int32_t count);
    void StopAfterCycle(CreatureRenderState& creature, int32_t kind);
    // The animator of kind 0 to 2, or null.
    VMOAnimator* GetAnimator(const CreatureRenderState& creature, int32_t kind) const;
    void RemoveSet(CreatureRenderState& creature, int32_t kind);
    // Once per frame, after the creature tick.
    void Update();

private:
    void AddKind(CreatureRenderState& creature, int32_t kind);

    VMOOwnerTable<CreatureRenderState> m_owners;
};

} // namespace vyk
