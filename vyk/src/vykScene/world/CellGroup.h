#pragma once

#include "vykScene/world/LightSet.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Box.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class Camera;
class Cell;
class CellBSP;
class CellManager;
class CellMarker;
class CellOriginMarker;
class RenderDevice;
class ResourceInput;
class Space;
class Terrain;
class TerrainGroup;
struct CellMask;

// One loaded cell group: the cells of one file with the group's terrains, terrain groups, cameras,
// markers, origin markers, lights and optional tree over its cells, in the space it belongs to. A cell's
// position in the cell array is its index, the one the tree's leaves name. Counted: the cell manager's
// resource holds it; it registers itself by name and unregisters when destroyed.
class CellGroup : public TaggedRefCount<AllocKind::Cell> {
public:
    // Resolves the paths of the group's lighting and geometry caches from its name.
    explicit CellGroup(const Symbol& name);
    ~CellGroup() override;
    CellGroup(const CellGroup&) = delete;
    CellGroup& operator=(const CellGroup&) = delete;

    // Items by index are not checked: index in 0..count-1.
    int32_t GetCellCount() const { return m_cells.Count(); }
    Cell* GetCell(int32_t index) const { return m_cells[index].Get(); }
    int32_t GetTerrainCount() const { return m_terrains.Count(); }
    Terrain* GetTerrain(int32_t index) const { return m_terrains[index].Get(); }
    const Array<RefCountPtr<Terrain>>& GetTerrainList() const { return m_terrains; }
    int32_t GetMarkerCount() const { return m_markers.Count(); }
    CellMarker* GetMarker(int32_t index) const { return m_markers[index].Get(); }
    int32_t GetOriginMarkerCount() const { return m_originMarkers.Count(); }
    CellOriginMarker* GetOriginMarker(int32_t index) const { return m_originMarkers[index].Get(); }
    int32_t GetCameraCount() const { return m_cameras.Count(); }
    Camera* GetCamera(int32_t index) const { return m_cameras[index].Get(); }
    int32_t GetTerrainGroupCount() const { return m_terrainGroups.Count(); }
    TerrainGroup* GetTerrainGroup(int32_t index) const { return m_terrainGroups[index].Get(); }
    LightSet& GetLightSet() { return m_lightSet; }

    // The first terrain of that name, or null.
    Terrain* FindTerrain(const Symbol& name) const;
    // The first marker whose name is the symbol's text, byte for byte, or null.
    CellMarker* FindMarker(const Symbol& name) const;

    // What the builder fills the group with. Cells extend the group's bounds by their own.
    void AddCell(Cell* cell);
    void AddTerrain(Terrain* terrain);
    void AddTerrainGroup(TerrainGroup* group);
    void AddCamera(Camera* camera);
    void AddMarker(CellMarker* marker);
    void AddOriginMarker(CellOriginMarker* marker);
    // Replaces the tree; null leaves the group without one.
    void SetBSP(CellBSP* bsp);
    CellBSP* GetBSP() const { return m_bsp.Get(); }
    // Files the terrain under the source name it was made for.
    void AddNamedTerrain(const Symbol& name, Terrain* terrain);

    // Files the group with the manager by name.
    void Register(CellManager* manager);
    CellManager* GetManager() const { return m_manager; }
    Space* GetSpace() const { return m_space; }
    void SetSpace(Space* space) { m_space = space; }
    const OptionalBox& GetBounds() const { return m_bounds; }
    const Symbol& GetName() const { return m_name; }

    // The group's cells that the sphere or box may touch, appended to out in cell order: nothing when the
    // group's bounds miss the volume; through the tree when there is one (cells 0 to 127), else by the
    // cells' bounds. A radius of 0 finds the cells that hold a point.
    void CollectCellsInSphere(const Vec3& centre, float radius, Array<Cell*>& out) const;
    void CollectCellsInBox(const Box& box, Array<Cell*>& out) const;
    // The two halves of the box query: the cells of a mask, and the cells whose bounds touch the box.
    void CollectCellsFromMask(const CellMask& mask, Array<Cell*>& out) const;
    void CollectCellsTouchingBox(const Box& box, Array<Cell*>& out) const;

    // Every cell's drawn flag and its portals' seen flags, cleared before a view.
    void ResetCellsDrawn();
    void ResetTerrainGroupStats();
    // Each terrain group's counters under its name.
    void PrintTerrainGroupStats(RenderDevice& device) const;
    // Hands the value to every terrain.
    void SetTerrainRenderState(int32_t value);
    // The terrains made under the source name, or null.
    const List<Terrain*>* FindNamedList(const Symbol& name) const;

    // The static lighting of the group's terrains and the cache of their lightmap geometry, which the
    // lighting manager applies group by group. The files are the group's lighting files (".vtl", ".slm")
    // and its ".geo" cache; a ".geo" file of 16 bytes or less holds nothing and is rebuilt.

    // The bytes read, 0 when no terrain is lit, -1 on failure (terrains read before it keep their lighting).
    int32_t ReadVertexLighting();
    // The sum of the terrains' results, 0 when no terrain is lit, -1 on failure or at the first terrain
    // that fails.
    int32_t ReadLightmaps();
    // Once per group: checks the cache when lighting is read from files, else (or when the check fails)
    // rebuilds every terrain's lightmap geometry and writes the cache. 0, or the check's result.
    int32_t RebuildGeometry();
    // Decides whether the cache may be used (not when rebuilding); a cache that may not is emptied.
    void PrepareGeometryFile(bool rebuild);
    int32_t ReadGeometryFile();
    // Applies the cache's records to the terrains' models: the bytes read, or the first negative result.
    int32_t CheckGeometryFile(ResourceInput& input);
    void WriteGeometryFile();

    // The static lighting's state and cache paths.
    bool geometryDone = false;
    bool vertexLightingRequested = false;
    String geometryPath;
    String lightmapPath;
    String vertexLightingPath;
    bool geometryCacheValid = false;

private:
    Symbol m_name;
    CellManager* m_manager = nullptr;
    LightSet m_lightSet;
    Array<RefCountPtr<Camera>> m_cameras{AllocKind::Cell};
    Array<RefCountPtr<CellMarker>> m_markers{AllocKind::Cell};
    Array<RefCountPtr<CellOriginMarker>> m_originMarkers{AllocKind::Cell};
    Array<RefCountPtr<Terrain>> m_terrains{AllocKind::Cell};
    Array<RefCountPtr<Cell>> m_cells{AllocKind::Cell};
    Array<RefCountPtr<TerrainGroup>> m_terrainGroups{AllocKind::Cell};
    RefCountPtr<CellBSP> m_bsp;
    Space* m_space = nullptr;
    OptionalBox m_bounds;
    Map<Symbol, List<Terrain*>> m_terrainNames;
};

} // namespace vyk
