#pragma once

#include "vykSys/containers/List.h"
#include "vykSys/debug/DebugTable.h"

#include <cstdint>

class Creature;

namespace vyk {

// Height 384 of the reference screen: text scaled by ScaleFontToScreen keeps the share of the screen
// height it has there.
constexpr float kFontReferenceHeight = 384.0f;

// What ScaleFontToScreen hands the text renderer's font setting: the size (the font's two height values
// summed, over the reference height) and the aspect (the display's width over its height, times 0.8).
// The renderer divides the size by the same sum, so its vertical scale becomes its reference value over
// 384 whatever the font.
struct FontScale {
    float size = 0.0f;
    float aspect = 0.0f;
};
FontScale ScaleFontToScreen(float fontHeightSum, int32_t displayWidth, int32_t displayHeight);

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
