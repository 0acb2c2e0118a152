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

// Rows drawn from the entries of a registry, each entry giving none or more of them, in the registry's
// order; entries without rows are skipped. The derived table says how an entry's rows are walked.
template <class Registry, class Entry>
class RegistryDebugTable : public Debug::Table {
public:
    bool First() final
    {
        m_entry = m_registry.begin();
        return SkipEmptyEntries();
    }

    bool Next() final
    {
        if (m_entry == m_registry.end())
            return false;
        if (NextRow(*m_entry->second))
            return true;
        ++m_entry;
        return SkipEmptyEntries();
    }

protected:
    RegistryDebugTable(const char* name, const Registry& registry)
        : Table(name, 0), m_registry(registry), m_entry(registry.begin())
    {
    }

    // Moves to the entry's first row; false where it has none.
    virtual bool FirstRow(Entry& entry) = 0;
    // Moves to the entry's next row; false past its last.
    virtual bool NextRow(Entry& entry) = 0;

    Entry& CurrentEntry() const { return *m_entry->second; }

private:
    // From the entry at the position on, the first that has a row.
    bool SkipEmptyEntries()
    {
        for (; m_entry != m_registry.end(); ++m_entry)
            if (FirstRow(*m_entry->second))
                return true;
        return false;
    }

    const Registry& m_registry;
    typename Registry::const_iterator m_entry;
};

// "terrain": every terrain of every group, in the group's order.
class TerrainDebugTable final : public RegistryDebugTable<CellManager::GroupRegistry, CellGroup> {
public:
    explicit TerrainDebugTable(const CellManager::GroupRegistry& groups);

    void GetColumns(Array<Debug::TableColumn>& columns) override;
    void GetRow(Array<Debug::TableCell>& cells) override;

private:
    bool FirstRow(CellGroup& group) override;
    bool NextRow(CellGroup& group) override;

    int32_t m_terrain = 0;
};

// "portals": every portal of every registered cell, in the cell's order.
class PortalDebugTable final : public RegistryDebugTable<CellManager::CellRegistry, Cell> {
public:
    explicit PortalDebugTable(const CellManager::CellRegistry& cells);

    void GetColumns(Array<Debug::TableColumn>& columns) override;
    void GetRow(Array<Debug::TableCell>& cells) override;

private:
    bool FirstRow(Cell& cell) override;
    bool NextRow(Cell& cell) override;

    int32_t m_portal = 0;
};

// "lights": every light of every group's light set, in the set's order.
class LightDebugTable final : public RegistryDebugTable<CellManager::GroupRegistry, CellGroup> {
public:
    explicit LightDebugTable(const CellManager::GroupRegistry& groups);

    void GetColumns(Array<Debug::TableColumn>& columns) override;
    void GetRow(Array<Debug::TableCell>& cells) override;

private:
    bool FirstRow(CellGroup& group) override;
    bool NextRow(CellGroup& group) override;

    LightSet::Lights::const_iterator m_light;
};

} // namespace vyk
