#pragma once

#include "vykRender/placement/PlacementWorld.h"
#include "vykSys/containers/List.h"

#include <cstdint>

namespace vyk {

class Drawable;

// A world space: every cell group belongs to one, and the drawables that stand in none of its cells wait
// on its list. Cells are found by space; the space does not own its drawables.
class Space final : public OutOfCellDrawableList {
public:
    Space() = default;
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;

    void Add(Drawable* drawable) override { m_drawables.PushBack(drawable); }
    void Remove(Drawable* drawable) override;

    const List<Drawable*>& Drawables() const { return m_drawables; }
    // Draws the drawables, each at most once for the view stamp, culled unless never culled.
    void Draw(int32_t viewStamp) const;

private:
    List<Drawable*> m_drawables;
};

} // namespace vyk
