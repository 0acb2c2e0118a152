/*
 * Holds a cell group's records in memory and turns them into a chunk payload and back. Write puts
 * out the content version, then one sub-chunk per array, attribute table and tree that has
 * content, and WriteFile wraps that payload with its prefix and symbol list. Read takes the same
 * layout apart, choosing the member to fill by each sub-chunk's id rather than by its position. A
 * damaged array makes the answer false but does not keep the sub-chunks after it from being read.
 */
#include "vykScene/world/CellGroupData.h"

#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykRender/model/EditModel.h"
#include "vykScene/world/CellBSP.h"
#include "vykSys/log/DebugLog.h"

#include <cstdio>

namespace vyk {

namespace {

// The array writer of one element type: the comment line, the labelled count, each record through
// write(record, output).
template <class Record, class Writer>
void WriteArray(ChunkOutput& output, const char* id, const char* className, const Array<Record>& records,
                Writer write)
{
    // An empty array leaves no chunk at all, and reading such a payload back leaves the member
    // empty, so the round trip agrees.
    if (records.IsEmpty())
        return;
    output.BeginChunk(id, CellGroupData::kSubChunkVersion);
    char comment[64];
    std::snprintf(comment, sizeof comment, "# Array<%s>", className);
    output.WriteTextLine(comment);
    output.SetLabel("count").WriteInt32(records.Count());
    for (const Record& record : records)
        write(record, output);
    output.EndChunk();
}

template <class Record>
void WriteArray(ChunkOutput& output, const char* id, const char* className, const Array<Record>& records)
{
    WriteArray(output, id, className, records, [](const Record& record, ChunkOutput& out) { record.Write(out); });
}

// Once a chunk is entered it is also left, even when its id is another one and the answer is null,
// so the input then stands behind it.
RefCountPtr<AnimReelChunk> ReadReelChunk(ResourceInput& input)
{
    ChunkHeader header;
    if (!input.ReadHeader(header) || !input.EnterChunkHeader(header))
        return RefCountPtr<AnimReelChunk>();
    RefCountPtr<AnimReelChunk> reel;
    if (header.IdEquals("animreel"))
        reel = AnimReelChunk::Read(input, -1);
    input.LeaveChunk();
    return reel;
}

} // namespace

void ReportUnreadRecord(const char* fileName, const char* recordName, int32_t index)
{
    // Index -1 stands for a bad count. Index 2 means that records 0 and 1 were read and stay in
    // the array.
    if (index < 0)
        DebugPrint("CellGroupData::Read: '%s' holds more %s records than its chunk can; none is read\n", fileName,
                   recordName);
    else
        DebugPrint("CellGroupData::Read: %s record %d of '%s' cannot be read; the rest of its chunk is skipped\n",
                   recordName, index, fileName);
}

// Constructor and destructor stand here because the header only declares the classes its pointers
// refer to, and releasing them needs the full types.
CellGroupData::CellGroupData() = default;

CellGroupData::~CellGroupData() = default;

void CellGroupData::Write(ChunkOutput& output) const
{
    output.WriteInt32(kContentVersion);
    // The writers dereference each entry, so neither models nor reels may hold a null. Models,
    // reels and terrains go ahead of the lights and markers because the loader resolves those
    // references by position while it reads.
    WriteArray(output, kModelsId, "EditModel", models,
               [](const RefCountPtr<EditModel>& model, ChunkOutput& out) { WriteModelRecord(*model, out); });
    WriteArray(output, kReelsId, "AnimReelChunk", reels,
               [](const RefCountPtr<AnimReelChunk>& reel, ChunkOutput& out) { reel->Write(out); });
    WriteArray(output, kTerrainsId, "EditTerrain", terrains);
    WriteArray(output, kCamerasId, "OutCamera", cameras);
    WriteArray(output, kLightsId, "OutLight", lights);
    WriteArray(output, kMarkersId, "EditMarker", markers);
    WriteArray(output, kOriginMarkersId, "EditOriginMarker", originMarkers);
    WriteArray(output, kSplinesId, "OutSpline", splines);
    WriteArray(output, kCellsId, "EditCell", cells);
    if (attributes.GetFieldCount() > 0) {
        output.BeginChunk(kAttributesId, kSubChunkVersion);
        attributes.Save(output);
        output.EndChunk();
    }
    if (bsp) {
        output.BeginChunk(kBSPId, kSubChunkVersion);
        bsp->Write(output);
        output.EndChunk();
    }
}

void CellGroupData::WriteFile(ChunkOutput& file) const
{
    SymbolTable symbols;
    // The payload goes to memory first: its symbols are known only once it is written, yet their
    // list must precede it in the file. The body takes the file's mode, so both are text or both
    // binary.
    MemChunkOutput body(ChunkOutput::Mode(file.GetMode()), StreamLoader::kCookCapacity, AllocKind::Cell);
    ResourceOutput output(&body, &symbols);
    output.BeginChunk(kChunkId, kSubChunkVersion);
    output.WriteInt16(0);
    output.WriteInt16(kFormatVersion);
    Write(output);
    output.EndChunk();
    file.BeginChunk(StreamLoader::kChunkFileId, StreamLoader::kPlainFileVersion);
    symbols.Write(file);
    body.WriteTo(file);
    file.EndChunk();
}

bool CellGroupData::Read(ResourceInput& input, const char* fileName)
{
    const int32_t version = input.ReadInt32();
    if (version != kContentVersion) {
        DebugPrint("CellGroupData::Read: '%s' holds content version %d\n", fileName, version);
        return false;
    }
    bool whole = true;
    ChunkHeader header;
    while (input.ReadHeader(header) && input.EnterChunkHeader(header)) {
        // The call stands left of the && so that it runs even after an earlier failure; the other
        // way round, one bad array would keep all later sub-chunks unread.
        whole = ReadSubChunk(input, header, fileName) && whole;
        input.LeaveChunk();
    }
    return whole && !input.Failed();
}

// Arrays are appended to, so a second sub-chunk of the same id adds its records behind the
// first's.
bool CellGroupData::ReadSubChunk(ResourceInput& input, const ChunkHeader& header, const char* fileName)
{
    if (header.IdEquals(kModelsId)) {
        return ReadRecordArray(input, models, fileName, "EditModel",
                               [fileName](RefCountPtr<EditModel>& model, ResourceInput& in) {
                                   model = EditModel::Read(in, -1, fileName);
                                   // True means refused here, so a null model ends the array and
                                   // is not added.
                                   return !model;
                               });
    }
    if (header.IdEquals(kReelsId)) {
        return ReadRecordArray(input, reels, fileName, "AnimReelChunk",
                               [](RefCountPtr<AnimReelChunk>& reel, ResourceInput& in) {
                                   reel = ReadReelChunk(in);
                                   return !reel;
                               });
    }
    if (header.IdEquals(kTerrainsId))
        return ReadRecordArray(input, terrains, fileName, "EditTerrain");
    if (header.IdEquals(kCamerasId))
        return ReadRecordArray(input, cameras, fileName, "OutCamera");
    if (header.IdEquals(kLightsId))
        return ReadRecordArray(input, lights, fileName, "OutLight");
    if (header.IdEquals(kMarkersId))
        return ReadRecordArray(input, markers, fileName, "EditMarker");
    if (header.IdEquals(kOriginMarkersId))
        return ReadRecordArray(input, originMarkers, fileName, "EditOriginMarker");
    if (header.IdEquals(kSplinesId))
        return ReadRecordArray(input, splines, fileName, "OutSpline");
    if (header.IdEquals(kCellsId))
        return ReadRecordArray(input, cells, fileName, "EditCell");
    if (header.IdEquals(kAttributesId))
        return attributes.Load(input, fileName);
    if (header.IdEquals(kBSPId))
        bsp = CellBSP::ReadVersioned(input);
    // An unknown id counts as read; the caller's LeaveChunk skips its content.
    return true;
}

} // namespace vyk
