/*
 * Walks the global creature list row by row for a debug table, whose columns and cells come from
 * two installed routines, and derives a font scale from the screen's shape.
 */
#include "vykApp/layer/CreatureTable.h"

namespace vyk {

namespace {
CreatureTableColumns g_columns = nullptr;
CreatureTableRow g_row = nullptr;
} // namespace

List<Creature*>& GlobalCreatureList()
{
    static List<Creature*> creatures;
    return creatures;
}

void SetCreatureTableRoutines(CreatureTableColumns columns, CreatureTableRow row)
{
    g_columns = columns;
    g_row = row;
}

FontScale ScaleFontToScreen(float fontHeightSum, int32_t displayWidth, int32_t displayHeight)
{
    FontScale scale;
    scale.size = fontHeightSum / kFontReferenceHeight;
    // 1280 by 720 gives 1.778 * 0.8 = 1.422; a height of zero or less takes 0.8 and avoids the
    // division.
    scale.aspect = displayHeight > 0 ? static_cast<float>(displayWidth) / static_cast<float>(displayHeight) * 0.8f : 0.8f;
    return scale;
}

namespace Debug {

CollectionView<List<Creature*>>::CollectionView(List<Creature*>& list, const char* name, uint8_t flags)
    : Table(name, flags), m_list(list), m_position(list.begin()), m_end(list.end())
{
}

void CollectionView<List<Creature*>>::GetColumns(Array<TableColumn>& columns)
{
    if (g_columns)
        g_columns(columns);
}

bool CollectionView<List<Creature*>>::First()
{
    // Both ends are fetched again, so a walk covers what was added after the view was made.
    m_position = m_list.begin();
    m_end = m_list.end();
    return m_position != m_end;
}

bool CollectionView<List<Creature*>>::Next()
{
    // At the end, further calls keep answering false.
    if (m_position == m_end)
        return false;
    ++m_position;
    return m_position != m_end;
}

void CollectionView<List<Creature*>>::GetRow(Array<TableCell>& cells)
{
    if (m_position != m_end && g_row)
        g_row(*m_position, cells);
}

} // namespace Debug
} // namespace vyk
