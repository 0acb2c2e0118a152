#include "vykScene/world/WorldDebugTables.h"

#include "vykRender/model/Model.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/Light.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/math/Matrix.h"

namespace vyk {

namespace {

using Debug::TableCell;
using Debug::TableColumn;

// A model's counts and flags as its render state answers them.
constexpr int32_t kFaceCount = 0;
constexpr int32_t kVertexCount = 1;
constexpr int32_t kTriStripped = 5;
constexpr int32_t kHasVertexOverrideData = 6;

const char* LightTypeName(int32_t type)
{
    static const char* const kNames[] = {"Directed", "Omni", "Spot"};
    return type >= 0 && type < 3 ? kNames[type] : "Other";
}

void AddColumns(Array<TableColumn>& columns, std::initializer_list<const char*> titles)
{
    for (const char* title : titles)
        columns.Add({String::FromText(title), 0});
}

} // namespace

TerrainDebugTable::TerrainDebugTable(const CellManager::GroupRegistry& groups)
    : Table("terrain", 0), m_groups(groups), m_group(groups.begin())
{
    First();
}

void TerrainDebugTable::GetColumns(Array<TableColumn>& columns)
{
    AddColumns(columns, {"name", "Num Faces", "Num Vertices", "x", "y", "z", "Tri-Stripped", "Registered VMO",
                         "Has VMO Data (RMD)"});
}

bool TerrainDebugTable::First()
{
    m_group = m_groups.begin();
    m_terrain = 0;
    return SkipEmptyGroups();
}

bool TerrainDebugTable::Next()
{
    if (m_group == m_groups.end())
        return false;
    if (++m_terrain < m_group->second->GetTerrainCount())
        return true;
    ++m_group;
    m_terrain = 0;
    return SkipEmptyGroups();
}

bool TerrainDebugTable::SkipEmptyGroups()
{
    while (m_group != m_groups.end() && m_group->second->GetTerrainCount() == 0)
        ++m_group;
    return m_group != m_groups.end();
}

void TerrainDebugTable::GetRow(Array<TableCell>& cells)
{
    const Terrain* terrain = m_group->second->GetTerrain(m_terrain);
    Model* model = terrain->GetModel();
    // The translation of a placed transform; a rotation alone stands at the origin.
    Vec3 position;
    terrain->GetTransform().GetTranslation(&position);
    cells.Add(TableCell::FromText(model ? model->GetName().CText() : ""));
    cells.Add(TableCell::FromInt(model ? model->GetRenderStat(kFaceCount) : 0));
    cells.Add(TableCell::FromInt(model ? model->GetRenderStat(kVertexCount) : 0));
    cells.Add(TableCell::FromFloat(position.x));
    cells.Add(TableCell::FromFloat(position.y));
    cells.Add(TableCell::FromFloat(position.z));
    cells.Add(TableCell::FromBool(model && model->QueryFeature(kTriStripped)));
    cells.Add(TableCell::FromBool(terrain->IsVMOActive()));
    cells.Add(TableCell::FromBool(model && model->QueryFeature(kHasVertexOverrideData)));
}

PortalDebugTable::PortalDebugTable(const CellManager::CellRegistry& cells)
    : Table("portals", 0), m_cells(cells), m_cell(cells.begin())
{
    First();
}

void PortalDebugTable::GetColumns(Array<TableColumn>& columns)
{
    AddColumns(columns, {"name", "drawn", "enabled", "from cell", "to cell", "other cell loaded"});
}

bool PortalDebugTable::First()
{
    m_cell = m_cells.begin();
    m_portal = 0;
    return SkipEmptyCells();
}

bool PortalDebugTable::Next()
{
    if (m_cell == m_cells.end())
        return false;
    if (++m_portal < m_cell->second->GetPortalCount())
        return true;
    ++m_cell;
    m_portal = 0;
    return SkipEmptyCells();
}

bool PortalDebugTable::SkipEmptyCells()
{
    while (m_cell != m_cells.end() && m_cell->second->GetPortalCount() == 0)
        ++m_cell;
    return m_cell != m_cells.end();
}

void PortalDebugTable::GetRow(Array<TableCell>& cells)
{
    const CellPortal* portal = m_cell->second->GetPortal(m_portal);
    const Cell* owner = portal->GetOwner();
    cells.Add(TableCell::FromText(portal->GetName().IsEmpty() ? "???" : portal->GetName().CText()));
    cells.Add(TableCell::FromBool(portal->IsSeen()));
    cells.Add(TableCell::FromBool(portal->IsOpen()));
    cells.Add(TableCell::FromText(owner ? owner->GetName().CText() : "ERROR"));
    cells.Add(TableCell::FromText(portal->GetAdjacentName().CText()));
    cells.Add(TableCell::FromBool(portal->GetAdjacentCell() != nullptr));
}

LightDebugTable::LightDebugTable(const CellManager::GroupRegistry& groups)
    : Table("lights", 0), m_groups(groups), m_group(groups.begin())
{
    First();
}

void LightDebugTable::GetColumns(Array<TableColumn>& columns)
{
    AddColumns(columns, {"type", "pos.x", "pos.y", "pos.z", "color.r", "color.g", "color.b", "CastShadow"});
}

bool LightDebugTable::First()
{
    m_group = m_groups.begin();
    return SkipEmptyGroups();
}

bool LightDebugTable::Next()
{
    if (m_group == m_groups.end())
        return false;
    if (++m_light != m_group->second->GetLightSet().GetLights().end())
        return true;
    ++m_group;
    return SkipEmptyGroups();
}

bool LightDebugTable::SkipEmptyGroups()
{
    for (; m_group != m_groups.end(); ++m_group) {
        const LightSet::Lights& lights = m_group->second->GetLightSet().GetLights();
        if (lights.begin() != lights.end()) {
            m_light = lights.begin();
            return true;
        }
    }
    return false;
}

void LightDebugTable::GetRow(Array<TableCell>& cells)
{
    const Light& light = **m_light;
    const int32_t type = light.GetType();
    const bool placed = type == Light::kOmni || type == Light::kSpot;
    const Vec3 position = placed ? static_cast<const PointLight&>(light).GetPosition() : Vec3();
    const Vec4& color = light.GetColor();
    cells.Add(TableCell::FromText(LightTypeName(type)));
    cells.Add(TableCell::FromFloat(position.x));
    cells.Add(TableCell::FromFloat(position.y));
    cells.Add(TableCell::FromFloat(position.z));
    cells.Add(TableCell::FromFloat(color.x));
    cells.Add(TableCell::FromFloat(color.y));
    cells.Add(TableCell::FromFloat(color.z));
    cells.Add(TableCell::FromBool(light.GetCastShadow()));
}

} // namespace vyk
