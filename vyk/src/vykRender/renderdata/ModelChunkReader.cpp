/*
 * Fills arrays of primitive groups and joints from a chunk input. Both lists go through
 * ReadRecords, which checks the stored count against the bytes left and then hands over one record
 * at a time; counts inside a group get the same check before their arrays are sized. All reads
 * advance the one shared input, so they have to stay in stored order. The chunk name set by
 * SetChunk serves only the message for a refused count.
 */
#include "vykRender/renderdata/ModelChunkReader.h"

#include "vykFile/chunk/SymbolTable.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <cstring>

namespace vyk {

void ModelChunkReader::SetChunk(const ChunkHeader& header)
{
    // m_chunk is one byte longer than an id, so the terminator always has room and the message can
    // print the name with %s.
    std::memcpy(m_chunk, header.id, ChunkHeader::kIdLength);
    m_chunk[ChunkHeader::kIdLength] = '\0';
}

void ModelChunkReader::SetChunk(const char* id)
{
    SetChunk(ChunkHeader::Make(id, 0));
}

bool ModelChunkReader::CountFits(int64_t count, uint32_t recordBytes)
{
    // The sign test comes first because a negative count would turn into a huge unsigned one. The
    // product is taken in 64 bits: 50,000,000 records of 104 bytes make 5,200,000,000, which would
    // wrap in 32 bits and could then pass.
    if (count >= 0 && static_cast<uint64_t>(count) * recordBytes <= m_input.BytesLeft())
        return true;
    DebugPrint("%s: count %lld in chunk '%s' of '%s' is more than the chunk holds; dropped\n", m_method,
               static_cast<long long>(count), m_chunk, m_sourceName);
    return false;
}

bool ModelChunkReader::ReadCount(int32_t& count, uint32_t recordBytes)
{
    count = m_input.ReadInt32();
    return CountFits(count, recordBytes);
}

namespace {

// The fewest bytes of a stored group: the header and index count, then the rebuild data's counts and
// extents, then the adc count and its padding.
constexpr uint32_t kMinGroupBytes[] = {12, 44, 48};

} // namespace

bool ModelChunkReader::ReadPrimGroups(Array<PrimGroup>& out, int32_t recordVersion)
{
    // This first check uses only the least size of a group, for version 1 12 + 4 + 3 * 4 + 16 = 44
    // bytes; ReadPrimGroup checks the counts inside each group. The table has entries for versions
    // 0 to 2.
    return ReadRecords(out, kMinGroupBytes[recordVersion],
                       [&](PrimGroup& group) { return ReadPrimGroup(group, recordVersion); });
}

bool ModelChunkReader::ReadPrimGroup(PrimGroup& group, int32_t recordVersion)
{
    group.MaterialIdx = m_input.ReadUInt32();
    group.NTris = m_input.ReadUInt16();
    group.NStrips = m_input.ReadUInt16();
    if (group.NStrips != 0) {
        if (!CountFits(group.NStrips, sizeof(uint16_t)))
            return false;
        ReadImages(group.stripLengths, group.NStrips);
        // Three lengths take 6 bytes, so 2 bytes of padding are skipped before the index count.
        m_input.Align(4);
    }
    int32_t indexCount = 0;
    if (!ReadCount(indexCount, sizeof(uint16_t)))
        return false;
    if (indexCount != 0) {
        ReadImages(group.indices, indexCount);
        m_input.Align(4);
    }
    if (recordVersion >= 1) {
        RebuildData& rebuild = group.rebuildData;
        uint32_t subGroups = m_input.ReadUInt32();
        // Any bit above the sub-group count announces the lightmap dimensions. They are stored
        // after the extents, so the answer is kept until then.
        bool hasDimensions = (subGroups & ~RebuildData::kSubGroupMask) != 0;
        rebuild.numSubGroups = subGroups & RebuildData::kSubGroupMask;
        if (!ReadCountedImages(rebuild.subGroupFaces) || !ReadCountedImages(rebuild.offsets) ||
            !ReadCountedImages(rebuild.subGroupTexExtents))
            return false;
        rebuild.extents.minU = m_input.ReadFloat();
        rebuild.extents.minV = m_input.ReadFloat();
        rebuild.extents.maxU = m_input.ReadFloat();
        rebuild.extents.maxV = m_input.ReadFloat();
        if (hasDimensions) {
            rebuild.lightmapWidth = m_input.ReadUInt16();
            rebuild.lightmapHeight = m_input.ReadUInt16();
        }
    }
    if (recordVersion >= 2) {
        uint16_t adcCount = m_input.ReadUInt16();
        if (!CountFits(adcCount, 1))
            return false;
        ReadImages(group.adcFlags, adcCount);
        // The padding follows the 2-byte count and the flags together: 5 flags end after 7 bytes
        // and 1 is skipped, while no flags still leave 2 to skip.
        m_input.Align(4);
    }
    return true;
}

bool ModelChunkReader::ReadJoints(Array<BoneData>& out)
{
    const SymbolTable& names = *m_input.GetSymbolTable();
    // Ten 32-bit values, two 16-bit ones and five vectors make 40 + 4 + 60 = 104 bytes. The
    // records have no counts of their own, so only a refused joint count makes this fail.
    return ReadRecords(out, BoneData::kRecordSize, [&](BoneData& joint) {
        joint.name = String::FromSymbol(names.SymbolAt(m_input.ReadInt32()));
        joint.stateMask = m_input.ReadUInt32();
        joint.stateVal = m_input.ReadUInt32();
        joint.boneIdx = m_input.ReadInt32();
        joint.currentMatrixIndex = m_input.ReadInt32();
        joint.parentMatrixIndex = m_input.ReadInt32();
        joint.firstCollidePrimIndex = m_input.ReadInt32();
        joint.numCollidePrim = m_input.ReadInt32();
        joint.firstVertIndex = m_input.ReadInt32();
        joint.numVerts = m_input.ReadInt32();
        joint.chanMask = m_input.ReadUInt16();
        joint.rotOrder = m_input.ReadUInt16();
        m_input.ReadVec3(joint.Pivot_Vec);
        m_input.ReadVec3(joint.RO_Vec);
        m_input.ReadVec3(joint.JO_Vec);
        m_input.ReadVec3(joint.Rot_Vec);
        m_input.ReadVec3(joint.Scl_Vec);
        return true;
    });
}

bool BoneData::ReadArray(ResourceInput& input, Array<BoneData>& joints, const char* sourceName)
{
    ModelChunkReader reader(input, "BoneData::ReadArray", sourceName);
    // Nothing is entered here: the input must already stand at the joint count, and the id is
    // given only for messages.
    reader.SetChunk("modlskel");
    return reader.ReadJoints(joints);
}

} // namespace vyk
