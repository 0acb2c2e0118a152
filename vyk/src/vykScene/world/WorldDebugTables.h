#pragma once

#include "vykScene/world/CellManager.h"
#include "vykScene/world/LightSet.h"
#include "vykSys/debug/DebugTable.h"

#include <cstdint>

namespace vyk {

// The debug console's views of what the loaded cell groups hold: their terrains, their cells' portals and
// their lights. Each walks the cell manager's registries live when it is listed, skipping the groups or
// cells that have nothing to show; the registries must hold still during a walk. Made and deleted by the
// cell manager.

// "terrain": every terrain of every group, in the group's order.
class TerrainDebugTable final : public Debug::Table {
public:
    explicit TerrainDebugTable(const CellManager::GroupRegistry& groups);

    void GetColumns(Array<Debug::TableColumn>& columns) override;
    bool First() override;
    bool Next() override;
    void GetRow(Array<Debug::TableCell>& cells) override;

private:
    // From the group at the position on, the first that has a terrain.
    bool SkipEmptyGroups();

    const CellManager::GroupRegistry& m_groups;
    CellManager::GroupRegistry::const_iterator m_group;
    int32_t m_terrain = 0;
};

// "portals": every portal of every registered cell, in the cell's order.
class PortalDebugTable final : public Debug::Table {
public:
    explicit PortalDebugTable(const CellManager::CellRegistry& cells);

    void GetColumns(Array<Debug::TableColumn>& columns) override;
    bool First() override;
    bool Next() override;
    void GetRow(Array<Debug::TableCell>& cells) override;

private:
    bool SkipEmptyCells();

    const CellManager::CellRegistry& m_cells;
    CellManager::CellRegistry::const_iterator m_cell;
    int32_t m_portal = 0;
};

// "lights": every light of every group's light set, in the set's order.
class LightDebugTable final : public Debug::Table {
public:
    explicit LightDebugTable(const CellManager::GroupRegistry& groups);

    void GetColumns(Array<Debug::TableColumn>& columns) override;
    bool First() override;
    bool Next() override;
    void GetRow(Array<Debug::TableCell>& cells) override;

private:
    bool SkipEmptyGroups();

    const CellManager::GroupRegistry& m_groups;
    CellManager::GroupRegistry::const_iterator m_group;
    LightSet::Lights::const_iterator m_light;
};

} // namespace vyk
