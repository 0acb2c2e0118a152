/*
 * Keeps the parts of a cell group in counted arrays and answers which of its cells a sphere or a
 * box may touch. Adding a cell also widens the group's bounds, which a query tests first. After
 * that, a query either lets the tree mark a bit mask and turns the set bits back into cells, or,
 * without a tree, compares each cell's own bounds. The tree names cells by their position in the
 * array, so cells have to be added in the order the tree was made for. Registering stores the
 * manager, and the destructor uses that pointer to unregister.
 */
#include "vykScene/world/CellGroup.h"

#include "vykFile/resource/ResourceManager.h"
#include "vykRender/camera/Camera.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellBSP.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellMarker.h"
#include "vykScene/world/Terrain.h"
#include "vykScene/world/TerrainGroup.h"

#include <cstring>

namespace vyk {

namespace {

// Whether a cell's or a group's bounds touch the box; empty bounds touch nothing.
bool Touches(const OptionalBox& bounds, const Box& box)
{
    return !bounds.empty && Box{bounds.min, bounds.max}.Overlaps(box);
}

String CachePath(ResourceType type, const Symbol& name)
{
    // Without a resource manager the path is an empty string, so a group can still be constructed.
    ResourceManager* resources = ResourceManager::Instance();
    return resources ? resources->ResolvePath(type, String::FromSymbol(name)) : String();
}

} // namespace

// The three path fields are declared before m_name and so are initialised before it. They must
// take the parameter: m_name is not yet constructed when they are computed.
CellGroup::CellGroup(const Symbol& name)
    : geometryPath(CachePath(kResourceLightmapGeometry, name)),
      lightmapPath(CachePath(kResourceStaticLighting, name)),
      vertexLightingPath(CachePath(kResourceVertexLighting, name)), m_name(name)
{
}

CellGroup::~CellGroup()
{
    // Both managers are told while the arrays are still full. m_manager stays null for a group
    // that was never registered, so there is nothing to remove it from.
    if (CollisionManager* collision = CollisionManager::Instance())
        collision->RemoveStaticGroup(this);
    if (m_manager)
        m_manager->RemoveCellGroup(this);
    // Each array is released first to last, cells last of them; a cell never reaches back into its group
    // while it goes. The terrain groups then go last to first.
    m_cameras.FreeStorage();
    m_markers.FreeStorage();
    m_originMarkers.FreeStorage();
    m_terrains.FreeStorage();
    m_cells.FreeStorage();
    // These lists hold plain pointers to terrains the group may just have let go, so they are
    // emptied without following them.
    for (auto& [name, terrains] : m_terrainNames)
        terrains.Clear();
    while (!m_terrainGroups.IsEmpty())
        m_terrainGroups.RemoveLast();
    m_terrainNames.Clear();
    m_bsp.Release();
    m_terrainGroups.FreeStorage();
    m_lightSet.Clear();
    vertexLightingPath = String();
    lightmapPath = String();
    geometryPath = String();
    m_name = Symbol();
}

Terrain* CellGroup::FindTerrain(const Symbol& name) const
{
    // Stops at the first match in the order of adding. Repeats of a source name carry a suffix, as
    // in "rock|4", and are reached together through FindNamedList.
    for (const RefCountPtr<Terrain>& terrain : m_terrains) {
        if (terrain->GetName() == name)
            return terrain.Get();
    }
    return nullptr;
}

CellMarker* CellGroup::FindMarker(const Symbol& name) const
{
    const char* text = name.CText();
    for (const RefCountPtr<CellMarker>& marker : m_markers) {
        if (std::strcmp(marker->name.CText(), text) == 0)
            return marker.Get();
    }
    return nullptr;
}

// The bounds are read once, here, so a cell needs its final bounds before it is added. A cell with
// empty bounds leaves the group's alone but still takes an index, which keeps later cells in line
// with the tree's leaves.
void CellGroup::AddCell(Cell* cell)
{
    m_cells.Add(RefCountPtr<Cell>(cell));
    const OptionalBox& bounds = cell->GetBounds();
    if (!bounds.empty)
        m_bounds.Extend(Box{bounds.min, bounds.max});
}

void CellGroup::AddTerrain(Terrain* terrain)
{
    m_terrains.Add(RefCountPtr<Terrain>(terrain));
}

void CellGroup::AddTerrainGroup(TerrainGroup* group)
{
    m_terrainGroups.Add(RefCountPtr<TerrainGroup>(group));
}

void CellGroup::AddCamera(Camera* camera)
{
    m_cameras.Add(RefCountPtr<Camera>(camera));
}

void CellGroup::AddMarker(CellMarker* marker)
{
    m_markers.Add(RefCountPtr<CellMarker>(marker));
}

void CellGroup::AddOriginMarker(CellOriginMarker* marker)
{
    m_originMarkers.Add(RefCountPtr<CellOriginMarker>(marker));
}

void CellGroup::SetBSP(CellBSP* bsp)
{
    m_bsp = bsp;
}

void CellGroup::AddNamedTerrain(const Symbol& name, Terrain* terrain)
{
    // The first use of a name creates its list. The list holds no reference; the one taken by
    // AddTerrain keeps the terrain alive.
    m_terrainNames[name].PushBack(terrain);
}

void CellGroup::Register(CellManager* manager)
{
    m_manager = manager;
    manager->AddCellGroup(this);
}

void CellGroup::CollectCellsInSphere(const Vec3& centre, float radius, Array<Cell*>& out) const
{
    const Vec3 reach{radius, radius, radius};
    const Box box{centre - reach, centre + reach};
    // Without a tree the sphere is taken as its box; a box the group's bounds miss finds nothing either way.
    if (!m_bsp || !Touches(m_bounds, box)) {
        CollectCellsInBox(box, out);
        return;
    }
    CellMask mask;
    m_bsp->MarkCellsInSphere(centre, radius, mask);
    CollectCellsFromMask(mask, out);
}

void CellGroup::CollectCellsInBox(const Box& box, Array<Cell*>& out) const
{
    if (!Touches(m_bounds, box))
        return;
    if (!m_bsp) {
        CollectCellsTouchingBox(box, out);
        return;
    }
    CellMask mask;
    m_bsp->MarkCellsInBox(box.min, box.max, mask);
    CollectCellsFromMask(mask, out);
}

void CellGroup::CollectCellsFromMask(const CellMask& mask, Array<Cell*>& out) const
{
    // The mask names cells 0 to 127 only: a group with a tree holds no more.
    const int32_t count = m_cells.Count() < CellMask::kMaxCells ? m_cells.Count() : CellMask::kMaxCells;
    // Bits past the last cell are ignored: with 5 cells, a leaf naming cell 40 sets bit 8 of word
    // 1, which this loop never reaches. A cell marked by several leaves is still added once.
    for (int32_t i = 0; i < count; ++i) {
        if (mask.IsSet(i))
            out.Add(m_cells[i].Get());
    }
}

void CellGroup::CollectCellsTouchingBox(const Box& box, Array<Cell*>& out) const
{
    for (const RefCountPtr<Cell>& cell : m_cells) {
        if (Touches(cell->GetBounds(), box))
            out.Add(cell.Get());
    }
}

void CellGroup::ResetCellsDrawn()
{
    for (const RefCountPtr<Cell>& cell : m_cells)
        cell->ResetDrawn();
}

void CellGroup::ResetTerrainGroupStats()
{
    for (const RefCountPtr<TerrainGroup>& group : m_terrainGroups)
        group->GetStats().Reset();
}

void CellGroup::PrintTerrainGroupStats(RenderDevice& device) const
{
    for (const RefCountPtr<TerrainGroup>& group : m_terrainGroups)
        group->PrintStats(device);
}

void CellGroup::SetTerrainRenderState(int32_t value)
{
    for (const RefCountPtr<Terrain>& terrain : m_terrains)
        terrain->SetRenderState(value);
}

const List<Terrain*>* CellGroup::FindNamedList(const Symbol& name) const
{
    auto found = m_terrainNames.Find(name);
    // This is the address of the list inside the map, not a copy, so it must not be used once the
    // group is gone.
    return found == m_terrainNames.end() ? nullptr : &found->second;
}

} // namespace vyk
