#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class AnimReel;
class AnimReelChunk;
class CellBSP;
class CellGroup;
class CellManager;
class CookedModel;
class KeywordTable;
class Light;
class Matrix;
class Model;
class RenderModelData;
class Terrain;
struct EditCell;
struct EditMarker;
struct EditOriginMarker;
struct EditTerrain;
struct OutCamera;
struct OutLight;
struct OutSpline;
struct Vec4;

// Turns the records of one cell group, as its load reads them, into the live group: models and reels
// first, then a terrain per terrain record, cameras, lights, markers, origin markers and splines, the
// group's ambient colour and tree, and last the cells. Finish files the lights in the cells they reach,
// gathers the terrains into terrain groups by the cells that list them and registers cells and group.
// Records refer to models, reels and terrains by their position in the file: a model, reel or terrain
// that could not be made keeps its position as a null slot, so that later positions still meet theirs.
// The builder owns its group until Finish hands it out.
class CellGroupBuilder {
public:
    // Makes the empty group of the name.
    CellGroupBuilder(const Symbol& name, CellManager* manager);
    // Deletes the group when it was never handed out.
    ~CellGroupBuilder();
    CellGroupBuilder(const CellGroupBuilder&) = delete;
    CellGroupBuilder& operator=(const CellGroupBuilder&) = delete;

    // The model of the cooked model, or a null slot for a cooked model that could not be read (null) or
    // made. A model whose attributes name no object type, or the type "Terrain", renders as terrain.
    void AddCookedModel(CookedModel* cooked);
    // The reel of the chunk, named "default" until a marker names it; a null slot for a chunk that could
    // not be read (null) or whose reel cannot be built.
    void AddAnimReel(AnimReelChunk* chunk);
    // The slot of a terrain record: its terrain, or null for one that could not be read or made.
    void AddTerrainSlot(Terrain* terrain);
    // Near distances below 1 become 1; the aspect is four thirds.
    void AddCamera(const OutCamera& record);
    // Kinds 0 omni, 1 spot, 2 directed; any other kind is dropped. The light takes the terrains it lists
    // by their records' positions: a position outside the records, or of a record that gave no terrain,
    // lists nothing.
    void AddLight(const OutLight& record);
    // The reel the marker names takes the marker's name, with the group's name as its owner.
    void AddMarker(const EditMarker& record);
    void AddOriginMarker(const EditOriginMarker& record);
    // Into the spline registry, when there is one.
    void AddSpline(const OutSpline& record);
    // The group's ambient colour; alpha becomes 1.
    void SetAmbient(const Vec4& color);
    // Replaces the group's tree; null leaves it without one.
    void SetBSP(CellBSP* bsp);
    // The cell of the record: its environment from its attributes (the ambient colour from the group's
    // attributes unless the cell has its own), its portals, its debug model and its terrains.
    void BuildCell(const EditCell& record, const KeywordTable& groupAttributes);
    // Lights to cells, terrains to terrain groups, cells and group registered; the group passes to the
    // caller, without a reference.
    CellGroup* Finish();

    // The group being built; null once Finish has handed it out.
    CellGroup* GetGroup() const { return m_group; }
    CellManager* GetManager() const { return m_manager; }
    int32_t GetModelCount() const { return m_models.Count(); }
    // Null for a null slot; index in 0..count-1.
    Model* GetModel(int32_t index) const { return m_models[index].Get(); }
    int32_t GetReelCount() const { return m_reels.Count(); }
    AnimReel* GetReel(int32_t index) const { return m_reels[index].Get(); }
    const Array<Terrain*>& GetTerrainSlots() const { return m_terrainSlots; }

private:
    void AssignLightsToCells();
    void BuildTerrainGroups();

    CellManager* m_manager;
    CellGroup* m_group;
    Array<RefCountPtr<Model>> m_models{AllocKind::Cell};
    Array<RefCountPtr<AnimReel>> m_reels{AllocKind::Cell};
    Array<Terrain*> m_terrainSlots{AllocKind::Cell};
};

} // namespace vyk
