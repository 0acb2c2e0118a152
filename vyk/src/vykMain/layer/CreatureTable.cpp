#include "vykMain/layer/CreatureTable.h"

#include "vykScene/creature/CreatureTick.h"

namespace vyk {

FontScale ScaleFontToScreen(float fontHeightSum, int32_t displayWidth, int32_t displayHeight)
{
    FontScale scale;
    scale.size = fontHeightSum / kFontReferenceHeight;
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
    CreatureTick::Instance().AddTableColumns(columns);
}

bool CollectionView<List<Creature*>>::First()
{
    m_position = m_list.begin();
    m_end = m_list.end();
    return m_position != m_end;
}

bool CollectionView<List<Creature*>>::Next()
{
    if (m_position == m_end)
        return false;
    ++m_position;
    return m_position != m_end;
}

void CollectionView<List<Creature*>>::GetRow(Array<TableCell>& cells)
{
    if (m_position != m_end)
        CreatureTick::Instance().AddTableRow(*m_position, cells);
}

} // namespace Debug
} // namespace vyk
