/*
 * Lets the debug table viewer walk a live list of creatures. First takes both iterators afresh
 * from the list, Next steps, and GetRow passes the creature at the current position to the
 * creature tick, which supplies the cells. Without a creature tick, columns and cells are left as
 * they came in.
 */
#include "vykMain/layer/CreatureTable.h"

#include "vykScene/creature/CreatureTick.h"

namespace vyk {

namespace Debug {

CollectionView<List<Creature*>>::CollectionView(List<Creature*>& list, const char* name, uint8_t flags)
    : Table(name, flags), m_list(list), m_position(list.begin()), m_end(list.end())
{
}

void CollectionView<List<Creature*>>::GetColumns(Array<TableColumn>& columns)
{
    if (const CreatureTick* tick = CreatureTick::Instance())
        tick->AddTableColumns(columns);
}

bool CollectionView<List<Creature*>>::First()
{
    m_position = m_list.begin();
    m_end = m_list.end();
    return m_position != m_end;
}

bool CollectionView<List<Creature*>>::Next()
{
    // Incrementing an end iterator is undefined, so a call after the last row answers false again
    // without moving.
    if (m_position == m_end)
        return false;
    ++m_position;
    return m_position != m_end;
}

void CollectionView<List<Creature*>>::GetRow(Array<TableCell>& cells)
{
    const CreatureTick* tick = CreatureTick::Instance();
    if (tick && m_position != m_end)
        tick->AddTableRow(*m_position, cells);
}

} // namespace Debug
} // namespace vyk
