#pragma once

#include "vykSys/memory/Installed.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

// What placed models and drawables reach of the world around them: cells, terrains, the drawable
// registry, a space's list of drawables in no cell and the lightmap geometry builder. The world's own
// subsystems implement these; the model layer sees no more of them than this.

namespace vyk {

class Drawable;
class RenderModelData;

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

// One build of a placement's lightmap geometry, made on the caller's stack for the length of the build.
// The world's lighting does the work through the installed back end; without one nothing is built.
class LightMapGeomBuilder {
public:
    class Backend {
    public:
        // 0 on success, above 0 when nothing was built, below 0 on failure.
        virtual int32_t Build(LightMapGeomBuilder& builder, int32_t pass) = 0;

    protected:
        ~Backend() = default;
    };
    static Backend* GetBackend();
    // Not owned; null uninstalls.
    static void SetBackend(Backend* backend);

    // The names are held until the builder goes.
    LightMapGeomBuilder(int32_t argument, const Symbol& terrainName, const Symbol& modelName, int32_t lightingMode,
                        RenderModelData* data);
    LightMapGeomBuilder(const LightMapGeomBuilder&) = delete;
    LightMapGeomBuilder& operator=(const LightMapGeomBuilder&) = delete;

    // The back end's answer; 1 (nothing built) without a back end.
    int32_t Build(int32_t pass);

    int32_t Argument() const { return m_argument; }
    const Symbol& TerrainName() const { return m_terrainName; }
    const Symbol& ModelName() const { return m_modelName; }
    int32_t LightingMode() const { return m_lightingMode; }
    RenderModelData* Data() const { return m_data; }

private:
    int32_t m_argument;
    Symbol m_terrainName;
    Symbol m_modelName;
    int32_t m_lightingMode;
    RenderModelData* m_data;
};

} // namespace vyk
