/*
 * Serializes the records of a cell group file field by field, so each writer must put its fields
 * in the order its reader takes them. A reader settles the version first and refuses an unknown
 * one with a trace; a reader that takes several versions then resets the record, which gives the
 * fields an older version lacks their defaults. Counts pass RecordCountFits before an array is
 * sized from them. A cell is not flat like the rest: after its name and bounds come nested
 * sub-chunks, which ReadSubChunks picks by id and version.
 */
#include "vykScene/world/CellGroupRecords.h"

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

// Ids and versions of the sub-chunks of a cell record.
constexpr char kCellDefaultId[] = "default";
constexpr char kCellAttributesId[] = "cellattr";
constexpr char kCellPortalsId[] = "portal2";
constexpr char kCellOldPortalsId[] = "cellport";
constexpr char kCellTerrainsId[] = "terrains";
constexpr char kCellDebugModelId[] = "dbgmodel";
constexpr uint32_t kCellSubChunkVersion = 0;
constexpr uint32_t kCellDebugModelVersion = 1;

// The fewest bytes a spline point takes: its value, the point and both handles.
constexpr uint32_t kSplinePointBytes = 4 + 3 * 12;

// A caller that already knows the version passes it in, and nothing is consumed. With -1 the next
// four bytes are the version. A -1 found in the stream itself comes back unchanged and falls
// outside the range each reader here accepts.
int32_t VersionToRead(ResourceInput& input, int32_t version)
{
    return version == -1 ? input.ReadInt32() : version;
}

bool ReadBool(ResourceInput& input)
{
    return input.ReadUInt8() != 0;
}

Vec3 ReadVec3(ResourceInput& input)
{
    Vec3 value;
    input.ReadVec3(value);
    return value;
}

// count Vec3 values, each read as a single read would give it.
void ReadVec3s(ResourceInput& input, Array<Vec3>& out, int32_t count)
{
    out.Clear();
    out.AddEach(count, [&input](int32_t) { return ReadVec3(input); });
}

// The count must have passed RecordCountFits, because the array grows by count elements before the
// first one is read.
void ReadInt32s(ResourceInput& input, Array<int32_t>& out, int32_t count)
{
    out.Clear();
    input.ReadInt32s(out.AddUninitialized(count), uint32_t(count));
}

void WriteVec3s(ChunkOutput& output, const Array<Vec3>& values)
{
    for (const Vec3& value : values)
        output.WriteVec3(value);
}

// An instance's render data block, into the record's data when it holds one already. False for a block
// of a version the render data does not read.
bool ReadRenderData(ResourceInput& input, RefCountPtr<RenderModelData>& data)
{
    // A block goes into the object the caller already has; a new one is made only for a null
    // pointer.
    if (!data)
        data = new RenderModelData;
    // True means success here, the opposite of the records' Read.
    return data->ReadChunks(input);
}

} // namespace

// The product is taken in 64 bits: a damaged count of 0x40000000 with width 4 gives 4294967296,
// which would wrap to 0 in 32 bits and pass. A negative count is ruled out before the cast, and a
// count of zero fits.
bool RecordCountFits(const ResourceInput& input, int32_t count, uint32_t width)
{
    return count >= 0 && uint64_t(count) * width <= input.BytesLeft();
}

// The input must have a symbol table; only the writing side copes without one.
Symbol ReadSymbolIndex(ResourceInput& input)
{
    return input.GetSymbolTable()->SymbolAt(input.ReadInt32());
}

// Without a table the name is lost: the -1 written lies outside the reader's table and reads back
// as the empty name.
void WriteSymbolIndex(ChunkOutput& output, const Symbol& symbol)
{
    SymbolTable* symbols = output.GetSymbolTable();
    output.WriteInt32(symbols ? symbols->IndexOf(symbol) : -1);
}

// Version 1 gives the name as an int32 index and has no external model; version 2 stores both as
// symbol references; version 3 adds the flag for a render data block; version 4 puts a scale
// between position and rotation.
bool EditTerrain::Read(ResourceInput& input, int32_t version)
{
    version = VersionToRead(input, version);
    if (version < 1 || version > kVersion) {
        DebugTrace("Unable to read version %d terrain\n", version);
        return true;
    }
    // Taken out before the reset below, which would release it, so that a block in the stream can
    // refill the same object. If the stream has no block, the old object goes when this returns
    // and renderData stays null.
    RefCountPtr<RenderModelData> data = std::move(renderData);
    *this = EditTerrain();
    if (version == 1) {
        name = ReadSymbolIndex(input);
    } else {
        input.ReadSymbol(name);
        input.ReadSymbol(externalModel);
    }
    modelIndex = input.ReadInt32();
    input.ReadVec3(position);
    // The twelve bytes of the stored scale must be consumed even though the value is replaced
    // below; otherwise the rotation would be read from them.
    if (version == 4)
        input.ReadVec3(scale);
    input.ReadVec3(rotation);
    scale = Vec3{1.0f, 1.0f, 1.0f};
    if (version >= 3 && ReadBool(input)) {
        if (!ReadRenderData(input, data))
            return true;
        renderData = std::move(data);
    }
    return false;
}

void EditTerrain::Write(ChunkOutput& output) const
{
    output.WriteInt32(kVersion);
    output.WriteSymbol(name);
    output.WriteSymbol(externalModel);
    output.WriteInt32(modelIndex);
    output.WriteVec3(position);
    output.WriteVec3(scale);
    output.WriteVec3(rotation);
    // The reader looks for a block only when this flag is set, so flag and block must stay in
    // step.
    output.WriteBool(bool(renderData));
    if (renderData)
        renderData->WriteChunks(output);
}

// No reset is needed: there is one version, and every field is assigned from it.
bool OutCamera::Read(ResourceInput& input, int32_t version)
{
    version = VersionToRead(input, version);
    if (version != kVersion) {
        DebugTrace("Unable to read version %d camera\n", version);
        return true;
    }
    id = input.ReadInt32();
    input.ReadVec3(position);
    input.ReadVec3(rotation);
    fieldOfView = input.ReadFloat();
    nearDistance = input.ReadFloat();
    farDistance = input.ReadFloat();
    return false;
}

void OutCamera::Write(ChunkOutput& output) const
{
    output.WriteInt32(kVersion);
    output.WriteInt32(id);
    output.WriteVec3(position);
    output.WriteVec3(rotation);
    output.WriteFloat(fieldOfView);
    output.WriteFloat(nearDistance);
    output.WriteFloat(farDistance);
}

bool OutLight::Read(ResourceInput& input, int32_t version)
{
    version = VersionToRead(input, version);
    if (version < 0 || version > kVersion) {
        DebugTrace("Unable to read version %d light\n", version);
        return true;
    }
    *this = OutLight();
    if (version == 3)
        input.ReadString(name);
    input.ReadVec3(position);
    input.ReadVec4(color);
    level = input.ReadFloat();
    farFadeStart = input.ReadFloat();
    farFadeEnd = input.ReadFloat();
    // A version 0 light ends here. It has no near fade and no kind, so the reset leaves the near
    // fade off and the kind omni. Its two one-byte flags and the dropped int16 take four bytes.
    if (version == 0) {
        farFadeEnabled = ReadBool(input);
        staticLighting = ReadBool(input);
        input.ReadInt16();
        return false;
    }
    nearFadeStart = input.ReadFloat();
    nearFadeEnd = input.ReadFloat();
    farFadeEnabled = ReadBool(input);
    nearFadeEnabled = ReadBool(input);
    staticLighting = ReadBool(input);
    // Version 1 has the near fade but still no kind; its three flags and the dropped byte again
    // take four bytes.
    if (version == 1) {
        input.ReadUInt8();
        return false;
    }
    // The kind decides what follows: a spot light has a rotation and two angles, 20 bytes; a
    // directed one has the rotation alone, 12 bytes; otherwise the terrain flags come next.
    kind = input.ReadUInt8();
    if (kind == kSpot || kind == kDirected)
        input.ReadVec3(rotation);
    if (kind == kSpot) {
        innerAngle = input.ReadFloat();
        outerAngle = input.ReadFloat();
    }
    terrainFlag1 = ReadBool(input);
    terrainFlag2 = ReadBool(input);
    terrainFlag3 = ReadBool(input);
    input.ReadUInt8();
    // By now the other fields have been replaced, so a count refused here leaves a partly new
    // record with an empty terrain list.
    const int32_t count = input.ReadInt32();
    if (!RecordCountFits(input, count, 4))
        return true;
    ReadInt32s(input, terrainIndices, count);
    return false;
}

void OutLight::Write(ChunkOutput& output) const
{
    output.WriteInt32(kVersion);
    output.WriteString(name);
    output.WriteVec3(position);
    output.WriteVec4(color);
    output.WriteFloat(level);
    output.WriteFloat(farFadeStart);
    output.WriteFloat(farFadeEnd);
    output.WriteFloat(nearFadeStart);
    output.WriteFloat(nearFadeEnd);
    output.WriteBool(farFadeEnabled);
    output.WriteBool(nearFadeEnabled);
    output.WriteBool(staticLighting);
    output.WriteUInt8(kind);
    // These two tests must match those in Read, or everything after them would be read from the
    // wrong position.
    if (kind == kSpot || kind == kDirected)
        output.WriteVec3(rotation);
    if (kind == kSpot) {
        output.WriteFloat(innerAngle);
        output.WriteFloat(outerAngle);
    }
    output.WriteBool(terrainFlag1);
    output.WriteBool(terrainFlag2);
    output.WriteBool(terrainFlag3);
    // Stands for the byte that Read drops after the three terrain flags.
    output.WriteUInt8(0);
    output.WriteInt32(terrainIndices.Count());
    for (int32_t index : terrainIndices)
        output.WriteInt32(index);
}

// After its version, a version 1 marker takes 36 bytes: the model index, two name indices and two
// vectors. Version 2 adds the reel index for 40, version 3 the flag for 44, and version 4 the int
// and float values for 52.
bool EditMarker::Read(ResourceInput& input, int32_t version)
{
    version = VersionToRead(input, version);
    const bool refused = version < 1 || version > kVersion;
    if (refused) {
        DebugTrace("Unable to read version %d marker\n", version);
    } else {
        *this = EditMarker();
        modelIndex = input.ReadInt32();
        if (version >= 2)
            reelIndex = input.ReadInt32();
        name = ReadSymbolIndex(input);
        label = ReadSymbolIndex(input);
        input.ReadVec3(position);
        input.ReadVec3(rotation);
        if (version >= 3)
            flag = input.ReadInt32() != 0;
        if (version == 4) {
            intValue = input.ReadInt32();
            floatValue = input.ReadFloat();
        }
    }
    // Shared by both paths: after a refusal it is the name the record held before the call that
    // gets lower-cased.
    name = name.Lowered();
    return refused;
}

void EditMarker::Write(ChunkOutput& output) const
{
    output.WriteInt32(kVersion);
    output.WriteInt32(modelIndex);
    output.WriteInt32(reelIndex);
    WriteSymbolIndex(output, name);
    WriteSymbolIndex(output, label);
    output.WriteVec3(position);
    output.WriteVec3(rotation);
    // Stored as a full int32, as Read expects, not as the one-byte flag used by terrains and
    // lights.
    output.WriteInt32(flag ? 1 : 0);
    output.WriteInt32(intValue);
    output.WriteFloat(floatValue);
}

bool EditOriginMarker::Read(ResourceInput& input, int32_t version)
{
    version = VersionToRead(input, version);
    const bool refused = version != kVersion;
    if (refused) {
        DebugTrace("Unable to read version %d OriginMarker\n", version);
    } else {
        name = ReadSymbolIndex(input);
        input.ReadVec3(position);
        input.ReadVec3(rotation);
        input.ReadVec3(vector);
    }
    name = name.Lowered();
    return refused;
}

void EditOriginMarker::Write(ChunkOutput& output) const
{
    output.WriteInt32(kVersion);
    WriteSymbolIndex(output, name);
    output.WriteVec3(position);
    output.WriteVec3(rotation);
    output.WriteVec3(vector);
}

// The count comes before the name but is checked after it, so a refused count leaves the new name
// beside the old points and handles.
bool OutSpline::Read(ResourceInput& input, int32_t version)
{
    version = VersionToRead(input, version);
    if (version != kVersion) {
        DebugTrace("Unable to read version %d spline\n", version);
        return true;
    }
    const int32_t count = input.ReadInt32();
    name = ReadSymbolIndex(input);
    if (!RecordCountFits(input, count, kSplinePointBytes))
        return true;
    // The data lies in four runs, not point by point: all values, all points, all handles before,
    // all handles after. Three points take 12 + 36 + 36 + 36 = 120 bytes, which is the 40 per
    // point that was checked.
    pointValues.Clear();
    pointValues.AddEach(count, [&input](int32_t) { return input.ReadUInt32(); });
    ReadVec3s(input, points, count);
    ReadVec3s(input, inHandles, count);
    ReadVec3s(input, outHandles, count);
    return false;
}

void OutSpline::Write(ChunkOutput& output) const
{
    output.WriteInt32(kVersion);
    output.WriteInt32(points.Count());
    WriteSymbolIndex(output, name);
    // The reader expects one value for each point, so missing values are written as 0 and surplus
    // ones are left out.
    for (int32_t i = 0; i < points.Count(); ++i)
        output.WriteUInt32(i < pointValues.Count() ? pointValues[i] : 0);
    // Both handle arrays must be as long as points; they are written at their own length, while
    // the stream holds a single count for all the runs.
    WriteVec3s(output, points);
    WriteVec3s(output, inHandles);
    WriteVec3s(output, outHandles);
}

bool EditCell::Read(ResourceInput& input, int32_t version)
{
    version = VersionToRead(input, version);
    if (version != 1 && version != kVersion) {
        DebugPrint("Unable to read version %d cell\n", version);
        return true;
    }
    *this = EditCell();
    if (version == 1)
        name = ReadSymbolIndex(input);
    else
        input.ReadSymbol(name);
    // A name such as hall\east becomes hall/east, whichever of the two name forms it was read
    // from.
    String canonical = String::FromSymbol(name);
    canonical.ReplaceChar('\\', '/');
    name = Symbol::FromString(canonical);
    boundsEmpty = input.ReadInt32() != 0;
    input.ReadBox(bounds);

    ChunkHeader header;
    if (!input.ReadHeader(header) || !input.EnterChunkHeader(header))
        return true;
    // Exactly one chunk is expected after the bounds. One with another id is still left properly,
    // so the input stands after it, but the cell is refused with its name and bounds already
    // replaced.
    const bool isDefault = header.IdEquals(kCellDefaultId);
    if (isDefault)
        ReadSubChunks(input, version);
    input.LeaveChunk();
    return !isDefault;
}

// Sub-chunks may come in any order, and an id not handled for this version is passed over by
// LeaveChunk. The attributes and "portal2" are read for both versions; the terrain list and debug
// model only for version 2.
void EditCell::ReadSubChunks(ResourceInput& input, int32_t version)
{
    ChunkHeader header;
    while (input.ReadHeader(header) && input.EnterChunkHeader(header)) {
        if (header.IdEquals(kCellAttributesId)) {
            attributes.Load(input);
        } else if (header.IdEquals(kCellPortalsId)) {
            int32_t count = input.ReadInt32();
            // Four bytes is a lower bound for a portal: with 100 bytes left, a count of 26 is
            // already dropped to 0, and the cell simply has no portals.
            if (!RecordCountFits(input, count, 4))
                count = 0;
            for (int32_t i = 0; i < count; ++i) {
                EditPortal2 portal;
                if (portal.Read(input)) {
                    DebugPrint("EditCell::Read: portal %d of cell '%s' cannot be read; the cell's later portals "
                               "are skipped\n", i, name.CText());
                    break;
                }
                portals.Add(std::move(portal));
            }
        } else if (version == 1 && header.IdEquals(kCellOldPortalsId)) {
            DebugTrace(".chn file contains old format portals and needs to be rexported for portals to work\n");
        } else if (version == kVersion && header.IdEquals(kCellTerrainsId)) {
            const int32_t count = input.ReadInt32();
            if (RecordCountFits(input, count, 4))
                ReadInt32s(input, terrainIndices, count);
        } else if (version == kVersion && header.IdEquals(kCellDebugModelId)) {
            debugModel = new RenderModelData;
            debugModel->ReadChunks(input);
        }
        input.LeaveChunk();
    }
}

// The outer default chunk stays open around all the sub-chunks, so each BeginChunk needs its own
// EndChunk before the last one closes the outer chunk.
void EditCell::Write(ChunkOutput& output) const
{
    output.WriteInt32(kVersion);
    output.WriteSymbol(name);
    output.WriteInt32(boundsEmpty ? 1 : 0);
    output.WriteBox(bounds);
    output.BeginDefaultChunk(kCellSubChunkVersion);

    output.BeginChunk(kCellAttributesId, kCellSubChunkVersion);
    attributes.Save(output);
    output.EndChunk();
    // An empty list gets no chunk; Read resets the cell first, so a missing chunk reads back as an
    // empty list.
    if (!portals.IsEmpty()) {
        output.BeginChunk(kCellPortalsId, kCellSubChunkVersion);
        output.WriteInt32(portals.Count());
        for (const EditPortal2& portal : portals)
            portal.Write(output);
        output.EndChunk();
    }
    if (!terrainIndices.IsEmpty()) {
        output.BeginChunk(kCellTerrainsId, kCellSubChunkVersion);
        output.WriteInt32(terrainIndices.Count());
        for (int32_t index : terrainIndices)
            output.WriteInt32(index);
        output.EndChunk();
    }
    // This chunk is written for every cell. A null debugModel goes out as an empty model, so it
    // reads back as an object, not as null.
    output.BeginChunk(kCellDebugModelId, kCellDebugModelVersion);
    if (debugModel)
        debugModel->WriteChunks(output);
    else
        RenderModelData().WriteChunks(output);
    output.EndChunk();

    output.EndChunk();
}

} // namespace vyk
