#pragma once

#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Installed.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

// The static lighting read for the objects of a cell group, filed by lower-case object name, as the
// terrains take it: each terrain finds its entry as it is made, then has it removed, so that every entry
// serves one terrain. The world's static lighting installs itself while it exists; while none is
// installed, no object has lighting.
class StaticLightingTable : public Installed<StaticLightingTable> {
public:
    // The import of a group begins the read of its lighting and lightmap geometry, when lighting is read
    // from files: false when it is not; geometryRead tells whether the group's geometry cache was read.
    virtual bool BeginCellGroupRead(const Symbol& groupName, bool* geometryRead) = 0;
    // The end of the group's load (or of an import for another platform) empties both.
    virtual void EndCellGroupRead() = 0;
    // The render data read for the name, or null.
    virtual RefCountPtr<RenderModelData> FindLighting(const Symbol& lowerCaseName) = 0;
    // Drops the entry of the name, destroying its render data when nothing else holds it.
    virtual void RemoveLighting(const Symbol& lowerCaseName) = 0;

protected:
    ~StaticLightingTable() = default;
};

} // namespace vyk
