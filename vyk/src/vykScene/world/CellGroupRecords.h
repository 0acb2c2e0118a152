#pragma once

#include "vykFile/tables/KeywordTable.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykScene/world/CellPortal.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class ResourceInput;

// The records of a cell group file, as the exporter writes them and the loader reads them back. Each has
// one reader and one writer: Read takes a version (-1 reads the int32 version first) and answers true
// when it refuses the record (a version it does not read leaves the record as it was, but for a marker's
// lower-cased name); a refused record may have consumed bytes. A record read whole holds the defaults of
// its version for every field that version does not store. Write writes the latest version. Names come
// in two widths: int16 symbol references (the output's WriteSymbol) and int32 positions in the file's
// symbol table.

// One placed instance of a model: of a group model by index, or of an external model by name.
struct EditTerrain {
    static constexpr int32_t kVersion = 4;

    Symbol name;
    // Empty when the instance uses a group model.
    Symbol externalModel;
    int32_t modelIndex = 0;
    Vec3 position;
    // Version 4 stores a scale, but every version reads as (1, 1, 1): exporters wrote scales the game was
    // never built with, so a stored scale does not take effect.
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 rotation;
    // The render elements that replace the model's own for this instance; null when none.
    RefCountPtr<RenderModelData> renderData;

    bool Read(ResourceInput& input, int32_t version = -1);
    void Write(ChunkOutput& output) const;
};

// An authored camera. The id travels with the record; nothing reads it.
struct OutCamera {
    static constexpr int32_t kVersion = 0;

    int32_t id = 0;
    Vec3 position;
    Vec3 rotation;
    // Radians.
    float fieldOfView = 0.0f;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;

    bool Read(ResourceInput& input, int32_t version = -1);
    void Write(ChunkOutput& output) const;
};

// A light: omni (kind 0), spot (1) or directed (2), with its fades and the terrains it lists.
struct OutLight {
    static constexpr int32_t kVersion = 3;
    enum Kind : uint8_t { kOmni = 0, kSpot = 1, kDirected = 2 };

    String name;
    Vec3 position;
    Vec4 color;
    float level = 0.0f;
    float farFadeStart = 0.0f;
    float farFadeEnd = 0.0f;
    float nearFadeStart = 0.0f;
    float nearFadeEnd = 0.0f;
    bool farFadeEnabled = false;
    bool nearFadeEnabled = false;
    // The light's shadow switch.
    bool staticLighting = false;
    uint8_t kind = kOmni;
    // Stored for spot and directed lights only.
    Vec3 rotation;
    // Degrees; stored for spot lights only.
    float innerAngle = 0.0f;
    float outerAngle = 0.0f;
    bool terrainFlag1 = false;
    bool terrainFlag2 = false;
    bool terrainFlag3 = false;
    // Positions in the group's list of created terrains.
    Array<int32_t> terrainIndices{AllocKind::Cell};

    bool Read(ResourceInput& input, int32_t version = -1);
    void Write(ChunkOutput& output) const;
};

// A named marker, optionally with a model and a reel of the group. Its name is lower-cased as it is
// read, even when the record is refused.
struct EditMarker {
    static constexpr int32_t kVersion = 4;

    int32_t modelIndex = -1;
    int32_t reelIndex = -1;
    Symbol name;
    Symbol label;
    Vec3 position;
    Vec3 rotation;
    bool flag = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;

    bool Read(ResourceInput& input, int32_t version = -1);
    void Write(ChunkOutput& output) const;
};

// A named reference frame, carrying a vector unchanged. Its name is lower-cased as it is read.
struct EditOriginMarker {
    static constexpr int32_t kVersion = 1;

    Symbol name;
    Vec3 position;
    Vec3 rotation;
    Vec3 vector;

    bool Read(ResourceInput& input, int32_t version = -1);
    void Write(ChunkOutput& output) const;
};

// A spline through points, with the handles before and after each point. The per-point values travel
// with the record; nothing reads them. The four arrays have one count.
struct OutSpline {
    static constexpr int32_t kVersion = 2;

    Symbol name;
    Array<uint32_t> pointValues{AllocKind::VykScene};
    Array<Vec3> points{AllocKind::VykScene};
    Array<Vec3> inHandles{AllocKind::VykScene};
    Array<Vec3> outHandles{AllocKind::VykScene};

    bool Read(ResourceInput& input, int32_t version = -1);
    void Write(ChunkOutput& output) const;
};

// One cell: its bounds and, in a "default" chunk, its attribute table, portals, terrain list and debug
// model. The name is read in its canonical form, with '/' for every backslash; its case is kept, since
// portals name the cell as it was exported.
struct EditCell {
    static constexpr int32_t kVersion = 2;

    Symbol name;
    bool boundsEmpty = true;
    Box bounds;
    KeywordTable attributes;
    Array<EditPortal2> portals{AllocKind::Cell};
    // Positions of terrain records in the group's "cellinst" order.
    Array<int32_t> terrainIndices{AllocKind::Cell};
    // Null when the record holds none.
    RefCountPtr<RenderModelData> debugModel;

    bool Read(ResourceInput& input, int32_t version = -1);
    void Write(ChunkOutput& output) const;

private:
    // The sub-chunks of the "default" chunk; the version says which ids are read.
    void ReadSubChunks(ResourceInput& input, int32_t version);
};

// Whether count values of at least width bytes each can still lie in the input's current chunk. A count
// that cannot is damaged, and nothing may be sized from it.
bool RecordCountFits(const ResourceInput& input, int32_t count, uint32_t width);

// The int32 form of a name: its position in the input's symbol table (the empty name outside it), and
// the position the output's table gives it (appended when absent; -1 without a table).
Symbol ReadSymbolIndex(ResourceInput& input);
void WriteSymbolIndex(ChunkOutput& output, const Symbol& symbol);

} // namespace vyk
