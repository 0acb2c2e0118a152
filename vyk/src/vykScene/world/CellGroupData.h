#pragma once

#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykScene/world/CellGroupRecords.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <utility>

namespace vyk {

class AnimReelChunk;
class CellBSP;
class ChunkOutput;
class EditModel;
struct ChunkHeader;

// A cell group as its source file holds it: the payload of the "cellgrup" chunk. The payload starts with
// two int16 values, 0 and the format version, then the int32 content version and the sub-chunks in a
// fixed order, each present only when it has content. The cooked form has the same layout, with cooked
// models in place of the source models and the reels repacked; every other sub-chunk is the source's,
// byte for byte.
class CellGroupData {
public:
    static constexpr int16_t kFormatVersion = 1;
    static constexpr int32_t kContentVersion = 1;
    static constexpr char kChunkId[] = "cellgrup";
    // Every sub-chunk header carries this version.
    static constexpr uint32_t kSubChunkVersion = 0;

    // The sub-chunk ids. The reel array is named by the text "cellanimattrs", of which a chunk id keeps
    // the first eight characters.
    static constexpr char kModelsId[] = "cellmdls";
    static constexpr char kReelsId[] = "cellanimattrs";
    static constexpr char kTerrainsId[] = "cellinst";
    static constexpr char kCamerasId[] = "cellcams";
    static constexpr char kLightsId[] = "cellight";
    static constexpr char kMarkersId[] = "cellmark";
    static constexpr char kOriginMarkersId[] = "cellorgn";
    static constexpr char kSplinesId[] = "cellspln";
    static constexpr char kCellsId[] = "cells";
    static constexpr char kAttributesId[] = "attrs";
    static constexpr char kBSPId[] = "cellbsp";

    CellGroupData();
    ~CellGroupData();
    CellGroupData(const CellGroupData&) = delete;
    CellGroupData& operator=(const CellGroupData&) = delete;

    // The content version and the sub-chunks; the caller writes the prefix and opens and closes the
    // "cellgrup" chunk. In the annotated text form each array starts with the line "# Array<class>".
    void Write(ChunkOutput& output) const;
    // A source file: "vykfile" holding the symbol list of the names written and the "cellgrup" chunk with
    // the prefix and the payload; binary or annotated text as the file is.
    void WriteFile(ChunkOutput& file) const;
    // The content version and the sub-chunks of a source payload, up to the end of the current chunk
    // (the prefix already read). False, with a message naming the file, for another content version or
    // for an array that could not be read whole; what was read stays.
    bool Read(ResourceInput& input, const char* fileName);

    Array<RefCountPtr<EditModel>> models{AllocKind::Cell};
    Array<RefCountPtr<AnimReelChunk>> reels{AllocKind::Cell};
    Array<EditTerrain> terrains{AllocKind::Cell};
    Array<OutCamera> cameras{AllocKind::Cell};
    Array<OutLight> lights{AllocKind::Cell};
    Array<EditMarker> markers{AllocKind::Cell};
    Array<EditOriginMarker> originMarkers{AllocKind::Cell};
    Array<OutSpline> splines{AllocKind::Cell};
    Array<EditCell> cells{AllocKind::Cell};
    // Written only when it has a field.
    KeywordTable attributes;
    // Null: no "cellbsp" chunk.
    RefCountPtr<CellBSP> bsp;

private:
    bool ReadSubChunk(ResourceInput& input, const ChunkHeader& header, const char* fileName);
};

// One message for a record array that cannot be read whole: a count the chunk cannot hold (index -1) or
// the first record its reader refused.
void ReportUnreadRecord(const char* fileName, const char* recordName, int32_t index);

// The records of an array sub-chunk: the int32 count, then count records, each read by read(record, input),
// which answers true when it refuses the record. A count that the chunk cannot hold reads no record; a
// record that is refused ends the array, since the bytes after it are out of step. Either way there is one
// message naming the file and the record, the records read before stay, the rest of the chunk is left for
// the caller to skip, and the answer is false.
template <class Record, class Reader>
bool ReadRecordArray(ResourceInput& input, Array<Record>& records, const char* fileName, const char* recordName,
                     Reader read)
{
    // Every record starts with its int32 version.
    const int32_t count = input.ReadInt32();
    if (!RecordCountFits(input, count, 4)) {
        ReportUnreadRecord(fileName, recordName, -1);
        return false;
    }
    records.Reserve(records.Count() + count);
    for (int32_t i = 0; i < count; ++i) {
        Record record;
        if (read(record, input)) {
            ReportUnreadRecord(fileName, recordName, i);
            return false;
        }
        records.Add(std::move(record));
    }
    return true;
}

// The same for the records that read themselves.
template <class Record>
bool ReadRecordArray(ResourceInput& input, Array<Record>& records, const char* fileName, const char* recordName)
{
    return ReadRecordArray(input, records, fileName, recordName,
                           [](Record& record, ResourceInput& in) { return record.Read(in); });
}

} // namespace vyk
