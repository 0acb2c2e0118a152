#pragma once

#include "vykRender/placement/PlacementWorld.h"
#include "vykSys/containers/List.h"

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

private:
    List<Drawable*> m_drawables;
};

} // namespace vyk
