#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/debug/DebugTable.h"

#include <cstdint>

namespace vyk {

class ScriptType;

// The "Script Types" debug table: one row per script type of every package the script manager holds,
// packages and their types in key order, with the type's package, kind, name and memory figures.
class ScriptTypeTable : public Debug::Table {
public:
    explicit ScriptTypeTable(uint8_t group);

    void GetColumns(Array<Debug::TableColumn>& columns) override;
    bool First() override;
    bool Next() override;
    void GetRow(Array<Debug::TableCell>& cells) override;

private:
    // The rows are taken when the table is walked, so that it always shows the types of the moment.
    Array<ScriptType*> m_rows{AllocKind::VykScript};
    int32_t m_row = 0;
};

} // namespace vyk
