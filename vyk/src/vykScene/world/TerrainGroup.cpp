/*
 * Collects the cells and terrains of one group, building a name such as "A,B" from the cells as
 * they arrive.
 */
#include "vykScene/world/TerrainGroup.h"

#include "vykScene/world/Cell.h"
#include "vykScene/world/Terrain.h"

namespace vyk {

void TerrainGroup::AddCell(Cell* cell)
{
    m_cells.Add(cell);
    if (!m_name.IsEmpty())
        m_name.AppendCText(",");
    m_name.AppendCText(cell->GetName().CText());
}

void TerrainGroup::AddTerrain(Terrain* terrain)
{
    m_terrains.Add(RefCountPtr<Terrain>(terrain));
}

} // namespace vyk
