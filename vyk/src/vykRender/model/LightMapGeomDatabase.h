#pragma once

#include <cstdint>

namespace vyk {

class EditModel;
class RenderModelData;
class Symbol;

// The lightmap geometry the world's lighting keeps for converted models, by cell index or by model name.
// The world's lighting implements it and installs it while it exists; without it there is no entry.
class LightMapGeomDatabase {
public:
    virtual ~LightMapGeomDatabase() = default;

    // Applies the stored geometry of the entry with that cell index to a source model; false when there is
    // no such entry.
    virtual bool ApplyToSource(int32_t cellIndex, EditModel& model) = 0;
    // Applies the stored geometry of the entry named so to render data (index -1 for a whole model); false
    // when there is no such entry.
    virtual bool ApplyToRenderData(const Symbol& name, RenderModelData& data, int32_t index) = 0;

    // The installed database or null; the caller keeps it alive while it is installed.
    static LightMapGeomDatabase* Get() { return Installed(); }
    static void Install(LightMapGeomDatabase* database) { Installed() = database; }

private:
    static LightMapGeomDatabase*& Installed()
    {
        static LightMapGeomDatabase* database = nullptr;
        return database;
    }
};

} // namespace vyk
