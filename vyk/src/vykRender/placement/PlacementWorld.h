#pragma once

#include "vykSys/memory/Installed.h"
#include "vykSys/text/Symbol.h"

// What placed models and drawables reach of the world around them: cells, terrains, the drawable
// registry and a space's list of drawables in no cell. The world's own
// subsystems implement these; the model layer sees no more of them than this.

namespace vyk {

class Drawable;

// A cell of the world as its drawables and placements see it. The cell keeps its own list of drawables
// in step with each drawable's list of cells.
class PlacementCell {
public:
    // The cell's ambient colour, red, green, blue, alpha.
    virtual void GetAmbient(float out[4]) const = 0;
    virtual void AddDrawable(Drawable* drawable) = 0;
    virtual void RemoveDrawable(Drawable* drawable) = 0;

protected:
    ~PlacementCell() = default;
};

// The terrain of a placement; its name also names the placement's lightmap geometry.
class PlacementTerrain {
public:
    virtual Symbol GetName() const = 0;

protected:
    ~PlacementTerrain() = default;
};

// Every drawable alive, registered for its whole life. One is installed by the world; while none is,
// drawables are simply not registered.
class DrawableRegistry : public Installed<DrawableRegistry> {
public:
    // Appends the drawable.
    virtual void AddDrawable(Drawable* drawable) = 0;
    // Removes every entry for the drawable.
    virtual void RemoveDrawable(Drawable* drawable) = 0;

protected:
    ~DrawableRegistry() = default;
};

// A space's list of the drawables that are in no cell.
class OutOfCellDrawableList {
public:
    // Appends the drawable.
    virtual void Add(Drawable* drawable) = 0;
    // Removes every entry for the drawable.
    virtual void Remove(Drawable* drawable) = 0;

protected:
    ~OutOfCellDrawableList() = default;
};

} // namespace vyk
