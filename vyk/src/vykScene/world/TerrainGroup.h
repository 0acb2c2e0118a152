#pragma once

#include "vykRender/device/DrawStats.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

namespace vyk {

class Cell;
class RenderDevice;
class Terrain;

// The terrains that exactly one set of cells of a group list, with their draw counters. Named after its
// cells, joined with "," in cell order. Counted by its cell group; its cells only point to it.
class TerrainGroup : public TaggedRefCount<AllocKind::Terrain> {
public:
    TerrainGroup() = default;
    TerrainGroup(const TerrainGroup&) = delete;
    TerrainGroup& operator=(const TerrainGroup&) = delete;

    void AddCell(Cell* cell);
    void AddTerrain(Terrain* terrain);
    DrawStats& GetStats() { return m_stats; }
    // The counters' line under the group's name.
    void PrintStats(RenderDevice& device) const { m_stats.Print(device, m_name.CText()); }

    const Array<Cell*>& GetCells() const { return m_cells; }
    const Array<RefCountPtr<Terrain>>& GetTerrains() const { return m_terrains; }
    const String& GetName() const { return m_name; }

private:
    Array<Cell*> m_cells{AllocKind::Terrain};
    Array<RefCountPtr<Terrain>> m_terrains{AllocKind::Terrain};
    DrawStats m_stats;
    String m_name;
};

} // namespace vyk
