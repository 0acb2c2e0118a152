#include "vykScene/world/CellManager.h"

#include "vykRender/device/DrawStats.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/Spline.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

bool CellManager::showReadLighting = false;

CellManager::CellManager() : ResourceLoader("cellgrup")
{
    DrawableRegistry::SetInstance(this);
    RenderFlagsChangedHook = &ApplyChangedRenderFlags;
    // The groups' splines go to the registry as they are built, so it lives as long as the manager.
    SplineRegistry::Create();
}

CellManager::~CellManager()
{
    if (RenderFlagsChangedHook == &ApplyChangedRenderFlags)
        RenderFlagsChangedHook = nullptr;
    if (DrawableRegistry::Instance() == this)
        DrawableRegistry::SetInstance(nullptr);
    SplineRegistry::Destroy();
    DebugTrace("Destroying CellManager...\n");
    for (const auto& [name, cell] : m_cells)
        DebugTrace("Cell %s wasn't removed before exit.\n", name.CText());
    for (const auto& [name, group] : m_groups)
        DebugTrace("CellGroup %s wasn't removed before exit.\n", name.CText());
}

void CellManager::ApplyChangedRenderFlags()
{
    if (CellManager* manager = Instance())
        manager->ApplyTerrainRenderState(0, nullptr);
}

RefCount* CellManager::Find(const Symbol& name)
{
    return m_groups.FindValue(name);
}

void CellManager::AddCellGroup(CellGroup* group)
{
    m_groups[group->GetName()] = group;
    UpdateWorldExtent();
}

void CellManager::RemoveCellGroup(CellGroup* group)
{
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (it->second == group) {
            m_groups.Erase(it);
            break;
        }
    }
    UpdateWorldExtent();
}

void CellManager::AddCell(Cell* cell)
{
    Cell*& entry = m_cells[cell->GetName()];
    if (entry) {
        DebugPrint("Duplicate Cell Name: %s\n", cell->GetName().CText());
        return;
    }
    entry = cell;
    LinkCellPortals(cell);
}

void CellManager::RemoveCell(Cell* cell)
{
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
        if (it->second == cell) {
            m_cells.Erase(it);
            return;
        }
    }
}

void CellManager::FindCellsIntersectingSphere(const Vec3& centre, float radius, const Space* space,
                                              Array<Cell*>& out) const
{
    for (const auto& [name, group] : m_groups) {
        if (group->GetSpace() == space)
            group->CollectCellsInSphere(centre, radius, out);
    }
}

CellPortal* CellManager::FindPortalByName(const Symbol& cellName, const Symbol& portalName) const
{
    Cell* cell = FindCell(cellName);
    return cell ? cell->GetPortalByName(portalName) : nullptr;
}

CellPortal* CellManager::FindPortalToCell(const Symbol& cellName, const Symbol& adjacentCellName) const
{
    Cell* cell = FindCell(cellName);
    return cell ? cell->GetPortalToCell(adjacentCellName) : nullptr;
}

void CellManager::ResetDrawnFlags(const Space* space)
{
    for (const auto& [name, group] : m_groups) {
        if (group->GetSpace() == space)
            group->ResetCellsDrawn();
    }
}

void CellManager::PrintDrawStats(RenderDevice& device) const
{
    DrawStats::PrintHeader(device);
    for (const auto& [name, group] : m_groups)
        group->PrintTerrainGroupStats(device);
}

void CellManager::ResetDrawStats()
{
    for (const auto& [name, group] : m_groups)
        group->ResetTerrainGroupStats();
}

void CellManager::ApplyTerrainRenderState(int32_t value, CellGroup* group)
{
    if (group) {
        group->SetTerrainRenderState(value);
        return;
    }
    for (const auto& [name, registered] : m_groups)
        registered->SetTerrainRenderState(value);
}

void CellManager::RemoveDrawable(Drawable* drawable)
{
    for (auto it = m_drawables.begin(); it != m_drawables.end();)
        it = *it == drawable ? m_drawables.Erase(it) : ++it;
}

void CellManager::UpdateWorldExtent()
{
    OptionalBox world;
    for (const auto& [name, group] : m_groups) {
        const OptionalBox& bounds = group->GetBounds();
        if (!bounds.empty)
            world.Extend(Box{bounds.min, bounds.max});
    }
    m_worldExtent = world.empty ? 0.0f : (world.max - world.min).Length();
}

CellManager* CreateCellManager()
{
    CellManager* manager = CellManager::Create();
    CellManager::showReadLighting = Args::GetInt("ShowReadLighting", 0) != 0;
    return manager;
}

void DestroyCellManager()
{
    CellManager::Destroy();
}

} // namespace vyk
