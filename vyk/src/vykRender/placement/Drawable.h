#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class PlacementCell;
class Matrix;
class OutOfCellDrawableList;

// Something the world draws through its cells: it lists the cells it is in (each cell lists it back), or
// sits on its space's list of drawables in no cell, and carries a bounding sphere for culling. Registered
// with the drawable registry for its whole life.
class Drawable {
public:
    // flags: either of the first two keeps the drawable from being drawn, whatever the third says.
    static constexpr int32_t kHidden = 0x1;
    static constexpr int32_t kNotDrawn = 0x2;
    static constexpr int32_t kNeverCulled = 0x4;

    // Most that a draw list gathers before drawing them: longer lists are drawn in passes of this many.
    static constexpr int32_t kDrawBatch = 2048;

    Drawable();
    // Leaves every cell, the registry and the out-of-cell list.
    virtual ~Drawable();

    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;

    // key: the key of the list being drawn.
    virtual void Draw(int32_t key) = 0;

    // Makes the cell list hold exactly these cells: cells not among them are left, new ones entered
    // (appended); cells in both stay where they are.
    void SetCells(PlacementCell* const* cells, int32_t count);
    void AddCell(PlacementCell* cell);
    void RemoveCell(PlacementCell* cell);
    const List<PlacementCell*>& Cells() const { return m_cells; }

    // Moves the drawable onto the owner's list of drawables in no cell; nothing when already there.
    void EnterOutOfCellList(OutOfCellDrawableList* owner);
    void LeaveOutOfCellList();
    OutOfCellDrawableList* OutOfCellOwner() const { return m_outOfCellOwner; }

    int32_t flags = kNeverCulled;
    // A draw list whose key equals it skips the drawable; set by the derived class.
    int32_t excludeKey = 0;
    // Places the bounding sphere; null: the sphere is in world space.
    const Matrix* boundsTransform = nullptr;
    Vec3 boundsCentre;
    float boundsRadius = 0.0f;

private:
    bool InCell(PlacementCell* cell) const;

    List<PlacementCell*> m_cells;
    OutOfCellDrawableList* m_outOfCellOwner = nullptr;
};

// Culls the drawables against the current view and draws those that pass, in list order, each once with
// the key. Adds to the frame profile's drawable counters: visited (every entry), drawn, and the
// microseconds spent culling and drawing.
void DrawDrawableList(const List<Drawable*>& drawables, int32_t key);
void DrawDrawableList(const Array<Drawable*>& drawables, int32_t key);

} // namespace vyk
