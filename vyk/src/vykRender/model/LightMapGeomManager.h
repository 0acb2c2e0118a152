#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class AnimModelInst;
class File;
class Model;
class RenderModelData;
class ResourceInput;

// The lightmap geometry built for one render data: the elements the build changed, shared with the
// render data it was built on, and the checksum of the geometry it started from. A cell group record
// (index 0 and up) belongs to the terrain of that geometry index, a model record (negative index) to the
// model of that name.
struct LightMapGeomRecord {
    int32_t index = -1;
    uint32_t checksum = 0;
    // Lower case.
    Symbol name;
    RefCountPtr<RME_Vectors> positions;
    RefCountPtr<RME_Vectors> normals;
    RefCountPtr<RME_uint16s> vertexIndices;
    RefCountPtr<RME_texcoords> texCoords;
    RefCountPtr<RME_texcoords> lightmapCoords;
    RefCountPtr<RME_primgroups> primGroups;
};

// The checksum of the geometry a render data's lightmap build starts from: the positions of its parent
// (of the parent's parent when the parent holds none of its own), else its own; the wrapping sum of the
// bit patterns of every x, y and z with bit 31 set, and 0x80000000 without positions.
uint32_t ComputeGeometryChecksum(const RenderModelData& data);

// The database of built lightmap geometry, cached per cell group in its ".geo" file so that later runs
// read the build back instead of repeating it. Records are owned by the manager; applying one shares its
// elements with the render data, after checking that the render data still holds the geometry the record
// was built from.
//
// The ".geo" file, little-endian and unaligned: uint32 kFileTag, int32 model record count, the model
// records in the order of their names' symbols, int32 cell group record count, the cell group records in
// ascending index. A record: int32 index, uint32 checksum, uint32 name length (at most kMaxNameLength)
// and the name, uint32 vertex count v, v positions and v normals (three floats each), int32 texture
// coordinate count t (0 to 65535), v uint16 vertex indices, t texture and t lightmap coordinates (two
// floats each), uint32 prim group count, then per group uint32 index count n, n uint16 triangle vertex
// indices, uint16 lightmap width and height.
class LightMapGeomManager : public Service<LightMapGeomManager, AllocKind::RModel, "LightMapGeomManager"> {
public:
    static constexpr uint32_t kFileTag = 0xDEAF0000;
    static constexpr uint32_t kMaxNameLength = 1024;
    static constexpr int32_t kMaxTexCoords = 65535;
    static constexpr uint32_t kMaxLightmapSide = 1024;
    static constexpr uint32_t kMaxLightmapTexels = 65536;

    // ApplyToModel's answers besides ApplyRecord's.
    static constexpr int32_t kNoModel = -10;
    static constexpr int32_t kNotRigid = -11;
    static constexpr int32_t kNoRenderData = -12;

    LightMapGeomManager() = default;
    virtual ~LightMapGeomManager();
    LightMapGeomManager(const LightMapGeomManager&) = delete;
    LightMapGeomManager& operator=(const LightMapGeomManager&) = delete;

    // Take the record; a key already present is reported and its record replaced.
    void AddCellGroupRecord(LightMapGeomRecord* record);
    void AddModelRecord(LightMapGeomRecord* record);
    // By the record's index; null is ignored.
    void AddRecord(LightMapGeomRecord* record);
    LightMapGeomRecord* FindCellGroupRecord(int32_t index) const;
    LightMapGeomRecord* FindModelRecord(const Symbol& name) const;

    // Shares the record's elements with the render data: 0 when applied (or without render data); -1 for
    // another index; -2 for another name (cell group records, when a name is given) or prim groups that do
    // not match the record's in number or triangle count; 2 for changed geometry of a model record whose
    // render data already has lightmaps, else -3. Nothing changes unless the answer is 0.
    int32_t ApplyRecord(const LightMapGeomRecord& record, RenderModelData* data, int32_t index, const Symbol& name);
    // ApplyRecord on the rigid model's render data under the model's lower-case name: kNoModel, kNotRigid or
    // kNoRenderData when it cannot be reached.
    int32_t ApplyToModel(const LightMapGeomRecord& record, Model* model, int32_t index);
    // The instance's render data, else its model's.
    int32_t ApplyToModelInstance(const LightMapGeomRecord& record, AnimModelInst* instance, int32_t index);

    // Reads the tag and the model records and leaves the cell group records in the input, counted for
    // ApplyNextCellGroupRecord. keepAll keeps every model record; otherwise a record of a loaded model is
    // applied to it at once and dropped. The bytes read; -6 for another tag, -1 at the first bad record
    // (the records before it stay).
    int32_t ReadDatabase(ResourceInput& input, bool keepAll);
    // Applies the next cell group record of the input when it belongs to the index; a record of a later
    // index waits for its terrain. The bytes read now (0 when none was read or none is left), -1 for a
    // bad record (the rest of the input is given up), or the negative answer of a failed apply.
    int32_t ApplyNextCellGroupRecord(ResourceInput& input, Model* model, int32_t index);
    // Keeps every cell group record left in the input after ReadDatabase; false at the first bad one.
    bool ReadCellGroupRecords(ResourceInput& input);
    // Keeps every record of the cell group's ".geo" file; false, with nothing kept past the first bad
    // record, for a missing or bad file.
    bool ReadGeoFile(const Symbol& cellGroupName);
    // Writes the whole database in the file format, then empties it. False when the file takes fewer bytes.
    bool WriteDatabase(File& output);
    // Deletes every record, the pending one too, and forgets the records left in the input.
    void Clear();

    // One record of the file format; the bytes read, or -1 (the fields read so far stay in the record).
    static int32_t ReadRecord(ResourceInput& input, LightMapGeomRecord& record);
    // Appends one record in the file format.
    static void WriteRecord(const LightMapGeomRecord& record, Array<uint8_t>& out);

    int32_t CellGroupRecordsLeft() const { return m_cellGroupRecordsLeft; }
    int32_t CellGroupRecordCount() const { return m_cellGroupRecords.Count(); }
    int32_t ModelRecordCount() const { return m_modelRecords.Count(); }

private:
    int32_t m_cellGroupRecordsLeft = 0;
    // Owned, as are the records of both maps.
    LightMapGeomRecord* m_pending = nullptr;
    Map<int32_t, LightMapGeomRecord*> m_cellGroupRecords;
    Map<Symbol, LightMapGeomRecord*> m_modelRecords;
};

} // namespace vyk
