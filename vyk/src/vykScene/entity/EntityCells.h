#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/memory/Installed.h"

namespace vyk {

class Cell;
class OutOfCellDrawableList;
struct Vec3;

// How an entity finds the cells it stands in: the world's cell registry installs itself; while none is,
// every entity stands in no cell. A space is, to an entity, the list its drawable joins while it is in no
// cell of the space.
class EntityCells : public Installed<EntityCells> {
public:
    // Appends the cells of the space's cell groups that the world sphere touches.
    virtual void FindCellsIntersectingSphere(const Vec3& centre, float radius, OutOfCellDrawableList* space,
                                             Array<Cell*>& cells) = 0;

protected:
    ~EntityCells() = default;
};

} // namespace vyk
