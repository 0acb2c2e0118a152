#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/debug/DebugTable.h"

#include <cstdint>

namespace vyk {

// A debug table over one of the script system's collections, one row per element: the element class
// gives the columns (static GetTableColumns) and its row (GetTableRow). The elements are gathered when
// the table is walked, so that it shows the collection of the moment.
template <typename T>
class ScriptCollectionView : public Debug::Table {
public:
    using Gather = void (*)(Array<const T*>& rows);

    // name: not copied; it must outlive the view.
    ScriptCollectionView(const char* name, uint8_t group, Gather gather) : Table(name, group), m_gather(gather) {}

    void GetColumns(Array<Debug::TableColumn>& columns) override { T::GetTableColumns(columns); }
    bool First() override
    {
        m_rows.Clear();
        m_row = 0;
        m_gather(m_rows);
        return !m_rows.IsEmpty();
    }
    bool Next() override { return ++m_row < m_rows.Count(); }
    void GetRow(Array<Debug::TableCell>& cells) override { m_rows[m_row]->GetTableRow(cells); }

private:
    Gather m_gather;
    Array<const T*> m_rows{AllocKind::VykScript};
    int32_t m_row = 0;
};

} // namespace vyk
