/*
 * Fills the debug console's rows for terrains, portals and lights. The base class walks the
 * registry entries, while each table here keeps a position inside the current entry: an index for
 * terrains and portals, an iterator for lights. FirstRow resets that position, NextRow advances
 * it, and GetRow reads whatever it points at, so GetRow needs a preceding First or Next that
 * answered true. Nothing is copied from the registries between calls.
 */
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
    // Indexed by the light's type: 0, 1 and 2 pick a name, while -1 or 3 falls outside the array
    // and gives "Other".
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
    : RegistryDebugTable("terrain", groups)
{
    // First calls the virtual FirstRow, which the base constructor cannot reach in this class.
    // Here the base and m_terrain are already set up, so the table starts on its first row.
    First();
}

void TerrainDebugTable::GetColumns(Array<TableColumn>& columns)
{
    AddColumns(columns, {"name", "Num Faces", "Num Vertices", "x", "y", "z", "Tri-Stripped", "Registered VMO",
                         "Has VMO Data (RMD)"});
}

bool TerrainDebugTable::FirstRow(CellGroup& group)
{
    m_terrain = 0;
    return group.GetTerrainCount() > 0;
}

bool TerrainDebugTable::NextRow(CellGroup& group)
{
    // Steps before comparing: with 2 terrains, index 0 moves to 1 and answers true, then to 2 and
    // answers false, which sends the base class on to the next group.
    return ++m_terrain < group.GetTerrainCount();
}

void TerrainDebugTable::GetRow(Array<TableCell>& cells)
{
    const Terrain* terrain = CurrentEntry().GetTerrain(m_terrain);
    Model* model = terrain->GetModel();
    // The translation of a placed transform; a rotation alone stands at the origin.
    Vec3 position;
    terrain->GetTransform().GetTranslation(&position);
    // The name column shows the model's name, not the terrain's own, so terrains sharing a model
    // show the same text. Without a model the name is empty, the counts are 0 and the model's
    // flags are false.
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
    : RegistryDebugTable("portals", cells)
{
    First();
}

void PortalDebugTable::GetColumns(Array<TableColumn>& columns)
{
    AddColumns(columns, {"name", "drawn", "enabled", "from cell", "to cell", "other cell loaded"});
}

bool PortalDebugTable::FirstRow(Cell& cell)
{
    m_portal = 0;
    return cell.GetPortalCount() > 0;
}

bool PortalDebugTable::NextRow(Cell& cell)
{
    return ++m_portal < cell.GetPortalCount();
}

void PortalDebugTable::GetRow(Array<TableCell>& cells)
{
    const CellPortal* portal = CurrentEntry().GetPortal(m_portal);
    const Cell* owner = portal->GetOwner();
    // Placeholders keep the row listed when the portal has no name or no owner.
    cells.Add(TableCell::FromText(portal->GetName().IsEmpty() ? "???" : portal->GetName().CText()));
    cells.Add(TableCell::FromBool(portal->IsSeen()));
    cells.Add(TableCell::FromBool(portal->IsOpen()));
    cells.Add(TableCell::FromText(owner ? owner->GetName().CText() : "ERROR"));
    cells.Add(TableCell::FromText(portal->GetAdjacentName().CText()));
    // The adjacent cell's name is shown whether or not the cell is there; this column tells if the
    // portal currently has a pointer to it.
    cells.Add(TableCell::FromBool(portal->GetAdjacentCell() != nullptr));
}

LightDebugTable::LightDebugTable(const CellManager::GroupRegistry& groups)
    : RegistryDebugTable("lights", groups)
{
    First();
}

void LightDebugTable::GetColumns(Array<TableColumn>& columns)
{
    AddColumns(columns, {"type", "pos.x", "pos.y", "pos.z", "color.r", "color.g", "color.b", "CastShadow"});
}

bool LightDebugTable::FirstRow(CellGroup& group)
{
    const LightSet::Lights& lights = group.GetLightSet().GetLights();
    // The iterator belongs to this group's light set, so NextRow must be given the same group for
    // its comparison with end to be valid.
    m_light = lights.begin();
    return m_light != lights.end();
}

bool LightDebugTable::NextRow(CellGroup& group)
{
    return ++m_light != group.GetLightSet().GetLights().end();
}

void LightDebugTable::GetRow(Array<TableCell>& cells)
{
    const Light& light = **m_light;
    const int32_t type = light.GetType();
    // Only omni and spot lights are cast to PointLight to read a position. For other types the
    // cast would be invalid, so they show a default Vec3.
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
