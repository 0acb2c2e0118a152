#pragma once

#include "vykSys/containers/List.h"
#include "vykSys/debug/DebugTable.h"

#include <cstdint>

class Creature;

namespace vyk {

namespace Debug {

template <typename Collection>
class CollectionView;

// The debug table of a list of creatures, one row per creature, through the creature tick's table
// routines. The list is not owned; a creature added or removed between two passes of the viewer
// simply appears or disappears in the next.
template <>
class CollectionView<List<Creature*>> : public Table {
public:
    // name: not copied; it must outlive the view.
    CollectionView(List<Creature*>& list, const char* name, uint8_t flags);

    void GetColumns(Array<TableColumn>& columns) override;
    bool First() override;
    bool Next() override;
    void GetRow(Array<TableCell>& cells) override;

private:
    List<Creature*>& m_list;
    List<Creature*>::iterator m_position;
    List<Creature*>::iterator m_end;
};

} // namespace Debug
} // namespace vyk
