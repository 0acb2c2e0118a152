#pragma once

#include "vykRender/renderdata/VMOOwnerTable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {

class VMOIndexBuilder;
class VMOTerrain;
struct VMOCurve;

// Which terrains animate their vertex/material overrides, and with which curves: scripts switch a
// terrain's kinds on and shape their curves and indices, and every frame the curves advance and the blended
// geometry goes to the terrains' render instances. A terrain is held exactly while it has at least one
// curve, and its VMO-active flag is set exactly then; terrains are kept in the order they were first
// activated. Kinds are VMOKind's: 0 positions, 1 colours, 2 texture coordinates, 3 all three where an
// operation takes it.
// The game's one manager is destroyed with every curve left.
class TerrainVMOManager : public Service<TerrainVMOManager, AllocKind::VykScene, "TerrainVMOManager"> {
public:
    TerrainVMOManager();
    virtual ~TerrainVMOManager();
    TerrainVMOManager(const TerrainVMOManager&) = delete;
    TerrainVMOManager& operator=(const TerrainVMOManager&) = delete;

    // Prepares the kind's override elements in the terrain's render data and gives it a stopped curve.
    // Nothing for a terrain whose render data lacks the kind's direction element; a kind already active
    // stays as it is.
    void Activate(VMOTerrain* terrain, int32_t kind);
    // Frees the kind's curve; the terrain leaves with its last. The override elements stay in its data.
    void Deactivate(VMOTerrain* terrain, int32_t kind);
    // Kinds 0-2: the terrain has that curve; kind 3: it has all three.
    bool IsActive(const VMOTerrain* terrain, int32_t kind) const;
    // The kind's curve (0-2) for direct changes; null when absent.
    VMOCurve* GetCurve(const VMOTerrain* terrain, int32_t kind) const;
    // Sets the loops of the kind's curve (kind 3: of every present one) to count, a count below 1 meaning
    // for ever (-1). Answers the kind's curve (kind 3: the texture coordinates'), null when absent.
    VMOCurve* SetLoops(const VMOTerrain* terrain, int32_t kind, int32_t count);
    VMOCurve* PlayOnce(const VMOTerrain* terrain, int32_t kind);
    // Rebuilds the per-vertex index of the kind (kind 3: of every present curve) as the builder's value at
    // each position times the sample count, and hands it to the terrain at once.
    void SetIndex(VMOTerrain* terrain, int32_t kind, const VMOIndexBuilder& builder);
    // Appends the held terrains named name, or name followed by "|" and anything; true when it appended any.
    bool FindTerrains(const char* name, Array<VMOTerrain*>& terrains) const;
    // Advances every curve by dt into the terrain's curve samples and hands each terrain its blended
    // geometry, unless the debug flag Disable Software VMOs is set.
    void Update(float dt);

private:
    void ActivateKind(VMOTerrain* terrain, int32_t kind);

    VMOOwnerTable<VMOTerrain> m_owners;
};

} // namespace vyk
