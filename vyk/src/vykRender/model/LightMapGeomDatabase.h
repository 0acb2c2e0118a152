#pragma once

#include "vykSys/memory/Installed.h"

#include <cstdint>

namespace vyk {

class EditModel;
class RenderModelData;
class Symbol;

// The lightmap geometry the world's lighting keeps for converted models, by cell index or by model name.
// The world's lighting implements it and installs it (SetInstance) while it exists, keeping it alive;
// without it there is no entry.
class LightMapGeomDatabase : public Installed<LightMapGeomDatabase> {
public:
    virtual ~LightMapGeomDatabase() = default;

    // Applies the stored geometry of the entry with that cell index to a source model; false when there is
    // no such entry.
    virtual bool ApplyToSource(int32_t cellIndex, EditModel& model) = 0;
    // Applies the stored geometry of the entry named so to render data (index -1 for a whole model); false
    // when there is no such entry.
    virtual bool ApplyToRenderData(const Symbol& name, RenderModelData& data, int32_t index) = 0;
};

} // namespace vyk
