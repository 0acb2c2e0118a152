/*
 * Reads, writes and checks the file form of a reel. Read picks a layout by version: a packed body
 * is one data block plus associations that give each channel's kind, while an unpacked one holds
 * channel records paired by position with associations. A body that breaks off still gives a
 * chunk, with complete false, so CheckBuildable must pass before a reel is built; the builder does
 * no such checks. In the other direction FromReel packs a built reel, and WriteFile puts the chunk
 * behind its symbol table. The field order in WriteBody must match ReadBody.
 */
#include "vykAnim/reelfile/AnimReelChunk.h"

#include "vykAnim/reel/AnimChan.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cstring>

namespace vyk {

namespace {

constexpr const char* kUncompressedTag = "chan_unc";
constexpr const char* kConstantTag = "chan_cst";
constexpr const char* kQuantized8Tag = "chan_8bt";
constexpr const char* kLinearSegmentsTag = "chan_lsg";

// Body versions: the old ones name the reel in the header and hold plain samples.
constexpr int32_t kBodyV1 = 1;
// The message in Read splits such a number in halves: 0x10001 prints as 1,1 and 0x20001 as 2,1.
constexpr int32_t kBodyV1Rate = 0x10001;
constexpr int32_t kBodyV1Labels = 0x20001;
constexpr int32_t kBodyV3 = 3;
constexpr int32_t kBodyV4 = 4;

// The most samples a channel object can count (the uncompressed kind keeps a signed 16-bit count).
constexpr int32_t kMaxSamples = INT16_MAX;
// The reel keeps its channel count in 16 bits, so 65535 is the most it can index.
constexpr int32_t kMaxChannels = UINT16_MAX;
constexpr uint32_t kSubChunkVersion = 0;

bool IsOldVersion(int32_t version)
{
    return version == kBodyV1 || version == kBodyV1Rate || version == kBodyV1Labels || version == kBodyV3;
}

bool IsKnownVersion(int32_t version)
{
    return IsOldVersion(version) || version == kBodyV4 || version == AnimReelChunk::kUnpackedBodyVersion ||
           version == AnimReelChunk::kPackedBodyVersion;
}

// Reads n raw bytes into data; false, leaving data empty, when the current chunk holds fewer.
bool ReadBytes(ResourceInput& input, Array<uint8_t>& data, int64_t n)
{
    // n is 64 bits wide so that a damaged count cannot wrap: 0x40000001 samples ask for 4294967300
    // bytes, not 4.
    if (n < 0 || n > int64_t(input.BytesLeft()))
        return false;
    data = Array<uint8_t>(int32_t(n), 0, AllocKind::AnimReel);
    input.Read(data.begin(), uint32_t(n));
    return true;
}

void UnsupportedTag(const char* tag)
{
    DebugPrint("ERROR: Unsupported AnimChannel type %.8s\n", tag);
}

} // namespace

// Channel records.

AnimChannelChunk::AnimChannelChunk() : data(AllocKind::AnimReel)
{
    std::memcpy(tag, kUncompressedTag, sizeof tag);
}

// The comparison stops at the size of the field, so a tag that fills it needs no terminating zero.
bool AnimChannelChunk::TagIs(const char* name) const
{
    return std::strncmp(tag, name, sizeof tag) == 0;
}

// Returns 0 when the record's data was read, else 1.
int32_t AnimChannelChunk::Read(ResourceInput& input, int32_t form)
{
    if (form < 0 || form > kTaggedForm)
        return 1;
    ChunkHeader header;
    if (!input.ReadHeader(header) || !input.EnterChunkHeader(header))
        return 1;
    std::memcpy(tag, header.id, sizeof tag);
    bool read = false;
    if (form < kTaggedForm) {
        if (TagIs(kUncompressedTag)) {
            // The old form has one more int32 ahead of deltaTime; its value is dropped.
            input.ReadInt32();
            deltaTime = input.ReadFloat();
            sampleCount = input.ReadInt32();
            read = ReadBytes(input, data, int64_t(sampleCount) * 4);
        }
    } else {
        deltaTime = input.ReadFloat();
        sampleCount = input.ReadInt32();
        if (TagIs(kUncompressedTag))
            read = ReadBytes(input, data, int64_t(sampleCount) * 4);
        else if (TagIs(kConstantTag))
            read = ReadBytes(input, data, 4);
        else if (TagIs(kQuantized8Tag) || TagIs(kLinearSegmentsTag))
            read = ReadBytes(input, data, input.ReadUInt32());
    }
    const bool knownTag = TagIs(kUncompressedTag) || (form == kTaggedForm && (TagIs(kConstantTag) ||
                                                       TagIs(kQuantized8Tag) || TagIs(kLinearSegmentsTag)));
    if (!knownTag)
        UnsupportedTag(tag);
    // Left after a failure too, so that the input stands behind this record and the next one can
    // be read.
    input.LeaveChunk();
    return read ? 0 : 1;
}

// Returns 0 when written, else 1. The length is checked before the chunk begins, so a refused
// record leaves nothing in the output.
int32_t AnimChannelChunk::Write(ChunkOutput& output) const
{
    // Stays -1 for an unknown tag and for segment data too short to hold its segment count; both
    // then fail the check below.
    int32_t recordSize = -1;
    if (TagIs(kQuantized8Tag))
        recordSize = AnimChanLC::RecordSize(sampleCount);
    else if (TagIs(kLinearSegmentsTag) && data.Count() >= AnimChanLSC::kWordsOffset)
        recordSize = AnimChanLSC::RecordSize(AnimChanLSC::SegmentsOf(data.begin()));
    // Read works out the length of plain samples from sampleCount, 40 bytes for 10 samples, so
    // data of another length would not read back whole.
    bool readable = TagIs(kUncompressedTag) ? data.Count() == sampleCount * 4
                    : TagIs(kConstantTag)   ? data.Count() == 4
                                            : recordSize >= 0 && data.Count() == recordSize;
    if (!readable) {
        UnsupportedTag(tag);
        return 1;
    }
    output.BeginChunk(tag, kSubChunkVersion);
    output.SetLabel("deltaTime").WriteFloat(deltaTime);
    output.SetLabel("nSamples").WriteInt32(sampleCount);
    // Plain values go out as single floats, so the output sees numbers; encoded records are raw
    // bytes to it.
    if (TagIs(kUncompressedTag) || TagIs(kConstantTag)) {
        for (int32_t i = 0; i < data.Count(); i += 4)
            output.WriteFloat(LoadLEFloat(data.begin() + i));
    } else {
        output.SetLabel("dataSize").WriteUInt32(uint32_t(recordSize));
        output.WriteBytes(data.begin(), recordSize);
    }
    output.EndChunk();
    return 0;
}

// Reel chunks.

AnimReelChunk::AnimReelChunk() : channels(AllocKind::AnimReel), associations(AllocKind::AnimReel) {}

AnimReelChunk::~AnimReelChunk()
{
    if (m_ownsPackedData)
        Free(m_packedData);
}

// Frees a block owned from before and takes the new one, which the chunk will free only if owned
// is set. The chunk counts as packed even with a null block of size 0, which is what a reel of
// nothing but constants has.
void AnimReelChunk::SetPackedData(uint8_t* block, int32_t size, bool owned)
{
    if (m_ownsPackedData)
        Free(m_packedData);
    m_packedData = block;
    packedDataSize = size;
    m_ownsPackedData = owned;
    m_packed = true;
}

// Hands over a block that the caller must free, or null when there is no data. The chunk keeps
// none afterwards, so a second call gives null.
uint8_t* AnimReelChunk::AdoptPackedData()
{
    uint8_t* block = m_packedData;
    if (!m_ownsPackedData && block) {
        // A block the chunk only borrows is copied, so that the reel always owns what it frees.
        block = static_cast<uint8_t*>(Alloc(size_t(packedDataSize), AllocKind::AnimReel));
        std::memcpy(block, m_packedData, size_t(packedDataSize));
    }
    m_ownsPackedData = false;
    m_packedData = nullptr;
    return block;
}

// A version of -1 means that it is still to be read from the input; another value is one the
// caller already has. An unknown version gives null, while a damaged body gives a chunk whose
// complete is false.
RefCountPtr<AnimReelChunk> AnimReelChunk::Read(ResourceInput& input, int32_t version)
{
    if (version == -1)
        version = input.ReadInt32();
    if (!IsKnownVersion(version)) {
        DebugTrace("Error: Unsupported AnimReel Version %d,%d\n", version >> 16, version & 0xFFFF);
        return RefCountPtr<AnimReelChunk>();
    }
    RefCountPtr<AnimReelChunk> chunk(new (AllocKind::Misc) AnimReelChunk);
    chunk->complete = chunk->ReadBody(input, version);
    return chunk;
}

// Returns false as soon as the input fails or a count is impossible, keeping what was read so far.
// The packed version has its own order of fields and returns early; the others share the path
// below and end at different fields.
bool AnimReelChunk::ReadBody(ResourceInput& input, int32_t version)
{
    if (version == kPackedBodyVersion) {
        flags = input.ReadUInt32();
        if (!ReadLabels(input))
            return false;
        ooDeltaTime = input.ReadFloat();
        nFrames = input.ReadInt32();
        int32_t count = input.ReadInt32();
        int32_t size = input.ReadInt32();
        // Failed is asked first, since a size from a failed read means nothing; with negatives
        // ruled out, the cast keeps the value.
        if (input.Failed() || size < 0 || uint32_t(size) > input.BytesLeft())
            return false;
        uint8_t* block = size ? static_cast<uint8_t*>(Alloc(size_t(size), AllocKind::AnimReel)) : nullptr;
        input.Read(block, uint32_t(size));
        // The chunk takes the block before the associations are read, so that it is freed even if
        // they break off.
        SetPackedData(block, size, true);
        packedChannelCount = count;
        return ReadAssociations(input, count, kPackedBodyVersion);
    }

    const int32_t form = IsOldVersion(version) ? AnimChannelChunk::kOldForm : AnimChannelChunk::kTaggedForm;
    int32_t channelCount = version == kBodyV1 || version == kBodyV1Rate || version == kBodyV1Labels
                               ? int32_t(input.ReadUInt16())
                               : input.ReadInt32();
    if (!ReadChannels(input, channelCount, form))
        return false;
    if (!ReadAssociations(input, input.ReadInt32(), form))
        return false;
    if (version == kBodyV1) {
        // This version stores neither rate nor length, so the rate is fixed and the longest
        // channel gives the frames: channels of 1, 24 and 60 samples give 60, and no channels give
        // 1.
        ooDeltaTime = AnimChan::kFramesPerSecond;
        nFrames = 1;
        for (const AnimChannelChunk& channel : channels)
            nFrames = std::max(nFrames, channel.sampleCount);
        return true;
    }
    ooDeltaTime = input.ReadFloat();
    nFrames = input.ReadInt32();
    if (input.Failed())
        return false;
    // This version ends here, so its lack of labels is no failure.
    if (version == kBodyV1Rate)
        return true;
    if (!ReadLabels(input))
        return false;
    if (version == kUnpackedBodyVersion)
        flags = input.ReadUInt32();
    return !input.Failed();
}

bool AnimReelChunk::ReadChannels(ResourceInput& input, int32_t count, int32_t form)
{
    if (input.Failed() || count < 0)
        return false;
    // A count beyond what the bytes can hold is a damaged body: every record takes a 16-byte header.
    channels.Reserve(std::min(count, int32_t(input.BytesLeft() / ChunkHeader::kSize)));
    for (int32_t i = 0; i < count; ++i) {
        if (input.BytesLeft() < ChunkHeader::kSize)
            return false;
        AnimChannelChunk record;
        // A refused record is still added, so that channel i keeps matching association i;
        // CheckRecords judges its data later.
        record.Read(input, form);
        if (input.Failed())
            return false;
        channels.Add(std::move(record));
    }
    return true;
}

bool AnimReelChunk::ReadAssociations(ResourceInput& input, int32_t count, int32_t form)
{
    if (input.Failed() || count < 0)
        return false;
    // Only the tagged form goes without the extra word, which makes an entry 2 + 1 + 1 = 4 bytes
    // instead of 8. With 80 bytes left, packed entries reserve room for at most 10, however large
    // count is.
    const bool withExtra = form != AnimChannelChunk::kTaggedForm;
    const uint32_t entrySize = withExtra ? 8 : 4;
    associations.Reserve(std::min(count, int32_t(input.BytesLeft() / entrySize)));
    for (int32_t i = 0; i < count; ++i) {
        Association association;
        association.boneId = input.ReadUInt16();
        association.field = input.ReadUInt8();
        association.type = input.ReadUInt8();
        // The old form's extra word means nothing; the packed form's is the channel's comp.
        uint32_t extra = withExtra ? input.ReadUInt32() : 0;
        association.comp = form == kPackedBodyVersion ? extra : 0;
        if (input.Failed())
            return false;
        associations.Add(association);
    }
    return true;
}

bool AnimReelChunk::ReadLabels(ResourceInput& input)
{
    int32_t count = input.ReadInt32();
    if (input.Failed() || count < 0)
        return false;
    SymbolTable* symbols = input.GetSymbolTable();
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = input.ReadInt32();
        float value = input.ReadFloat();
        if (input.Failed())
            return false;
        // The index points into the input's symbol table. Without a table the labels share one
        // default Symbol, so the last value read is the one kept.
        labels[symbols ? symbols->SymbolAt(index) : Symbol()] = value;
    }
    return true;
}

void AnimReelChunk::WriteLabels(ChunkOutput& output) const
{
    output.SetLabel("animLabels").WriteInt32(labels.Count());
    for (const auto& label : labels) {
        // The name is an int32 position in the file's symbol list: an int16 position and a high half of 0.
        output.Align();
        output.WriteSymbol(label.first);
        output.WriteInt16(0);
        output.WriteFloat(label.second);
    }
}

// False when a channel record was refused; the remaining fields are written all the same, so the
// caller has to discard the output.
bool AnimReelChunk::WriteBody(ChunkOutput& output) const
{
    if (IsPacked()) {
        output.SetLabel("version").WriteInt32(kPackedBodyVersion);
        output.SetLabel("flags").WriteUInt32(flags);
        WriteLabels(output);
        output.SetLabel("ooDeltaTime").WriteFloat(ooDeltaTime);
        output.SetLabel("nFrames").WriteInt32(nFrames);
        output.SetLabel("nChannels").WriteInt32(associations.Count());
        output.SetLabel("ChannedDataSize").WriteInt32(packedDataSize);
        output.WriteBytes(m_packedData, packedDataSize);
        for (const Association& association : associations) {
            output.SetLabel("boneID").WriteUInt16(association.boneId);
            output.SetLabel("field").WriteUInt8(association.field);
            output.SetLabel("type").WriteUInt8(association.type);
            output.SetLabel("comp").WriteUInt32(association.comp);
        }
        return true;
    }
    output.SetLabel("version").WriteInt32(kUnpackedBodyVersion);
    output.SetLabel("nChannels").WriteInt32(channels.Count());
    bool written = true;
    // Write stands on the left of the && so that it runs for each channel, even after one was
    // refused.
    for (const AnimChannelChunk& channel : channels)
        written = channel.Write(output) == 0 && written;
    output.SetLabel("nAssoc").WriteInt32(associations.Count());
    // comp is left out, as ReadAssociations expects 4-byte entries in this form.
    for (const Association& association : associations) {
        output.SetLabel("boneID").WriteUInt16(association.boneId);
        output.SetLabel("field").WriteUInt8(association.field);
        output.SetLabel("type").WriteUInt8(association.type);
    }
    output.SetLabel("ooDeltaTime").WriteFloat(ooDeltaTime);
    output.SetLabel("nFrames").WriteInt32(nFrames);
    WriteLabels(output);
    output.SetLabel("flags").WriteUInt32(flags);
    return written;
}

bool AnimReelChunk::Write(ChunkOutput& output) const
{
    output.BeginChunk("animreel", kWrittenHeaderVersion);
    bool written = WriteBody(output);
    output.EndChunk();
    return written;
}

bool AnimReelChunk::WriteFile(ChunkOutput& file) const
{
    SymbolTable symbols;
    // The symbol table is filled while the body is written but stands before it in the file, so
    // the body waits in memory. A refused body returns before anything reaches file.
    MemChunkOutput body(ChunkOutput::kBinary, StreamLoader::kCookCapacity, AllocKind::VykAnim);
    ResourceOutput output(&body, &symbols);
    if (!Write(output))
        return false;
    file.BeginChunk(StreamLoader::kChunkFileId, StreamLoader::kPlainFileVersion);
    symbols.Write(file);
    body.WriteTo(file);
    file.EndChunk();
    return true;
}

// Works in two passes, one to check the channels and add up their sizes, one to copy them in index
// order, which keeps the keys ascending.
RefCountPtr<AnimReelChunk> AnimReelChunk::FromReel(const AnimReel& reel)
{
    const ChannelIndexEntry* index = reel.GetIndex();
    int32_t size = 0;
    for (int32_t i = 0; i < reel.GetChannelCount(); ++i) {
        if (index[i].IsConstant())
            continue;
        const AnimChan* channel = index[i].Channel();
        // A packed body has one nFrames for its sampled channels, so a channel of 24 samples in a
        // reel of 30 frames cannot be expressed and the result is null. Stream channels store a
        // number instead of samples.
        if (channel->GetKind() != AnimChan::kStream && channel->GetNumSamples() != reel.GetFrameCount()) {
            DebugPrint("AnimReelChunk::FromReel: channel %d has %d samples for %d frames in '%s'\n", i,
                       channel->GetNumSamples(), reel.GetFrameCount(), reel.GetName().CText());
            return RefCountPtr<AnimReelChunk>();
        }
        size += channel->GetDataSize();
    }

    RefCountPtr<AnimReelChunk> chunk(new (AllocKind::Misc) AnimReelChunk);
    chunk->ooDeltaTime = reel.GetFramesPerSecond();
    chunk->nFrames = reel.GetFrameCount();
    chunk->labels = reel.GetLabels();
    chunk->packedChannelCount = reel.GetChannelCount();
    uint8_t* block = size ? static_cast<uint8_t*>(Alloc(size_t(size), AllocKind::AnimReel)) : nullptr;
    uint8_t* cursor = block;
    chunk->associations.Reserve(reel.GetChannelCount());
    for (int32_t i = 0; i < reel.GetChannelCount(); ++i) {
        const ChannelIndexEntry& entry = index[i];
        // comp starts as the low 32 bits of the value. For a constant that is its whole tagged
        // float; for a channel object they are pointer bits, which the kind code replaces below.
        Association association{entry.BoneId(), entry.Field(), entry.Type(), uint32_t(entry.value)};
        if (!entry.IsConstant()) {
            const AnimChan* channel = entry.Channel();
            association.comp = uint32_t(channel->GetKind());
            if (channel->GetKind() == AnimChan::kStream)
                StoreLE32(cursor, uint32_t(static_cast<const AnimChanStream*>(channel)->StreamChannel()));
            else
                std::memcpy(cursor, channel->GetData(), size_t(channel->GetDataSize()));
            cursor += channel->GetDataSize();
        }
        chunk->associations.Add(association);
    }
    chunk->SetPackedData(block, size, true);
    return chunk;
}

// Checks before a reel is built.

bool AnimReelChunk::CheckBuildable(const char* fileName) const
{
    if (!complete) {
        DebugPrint("AnimReelChunk::CheckBuildable: the reel's body is cut short or damaged in '%s'\n", fileName);
        return false;
    }
    return IsPacked() ? CheckPacked(fileName) : CheckRecords(fileName);
}

// Walks the data with the same record sizes as PlaceChannel, so that the cursor there ends exactly
// at the end of the block. Tagged constants take no bytes and are passed over.
bool AnimReelChunk::CheckPacked(const char* fileName) const
{
    if (associations.Count() > kMaxChannels) {
        DebugPrint("AnimReelChunk::CheckBuildable: %d channels are too many in '%s'\n", associations.Count(), fileName);
        return false;
    }
    // 64 bits wide, so that adding up to 32767 * 4 = 131068 bytes to an offset near the 32-bit
    // limit cannot wrap.
    int64_t offset = 0;
    for (int32_t i = 0; i < associations.Count(); ++i) {
        const uint32_t comp = associations[i].comp;
        if (ChannelIndexEntry::IsTaggedConstant(comp))
            continue;
        if (comp != AnimChan::kStream && (nFrames < 1 || nFrames > kMaxSamples)) {
            DebugPrint("AnimReelChunk::CheckBuildable: %d frames cannot be sampled in '%s'\n", nFrames, fileName);
            return false;
        }
        int64_t size;
        const uint8_t* record = m_packedData + offset;
        const int64_t left = packedDataSize - offset;
        switch (comp) {
        case AnimChan::kUncompressed:
            size = int64_t(nFrames) * 4;
            break;
        case AnimChan::kQuantized8:
            size = AnimChanLC::RecordSize(nFrames);
            break;
        case AnimChan::kStream:
            size = 4;
            break;
        case AnimChan::kLinearSegments:
            // The segment count lies inside the record, so it is read only when at least
            // kWordsOffset bytes are left.
            size = left >= AnimChanLSC::kWordsOffset ? AnimChanLSC::RecordSize(AnimChanLSC::SegmentsOf(record)) : 0;
            // The length is compared first, so that IsSoundRecord is not given a size beyond the
            // block.
            if (size > left || !AnimChanLSC::IsSoundRecord(record, int32_t(size))) {
                DebugPrint("AnimReelChunk::CheckBuildable: channel %d has damaged segments in '%s'\n", i, fileName);
                return false;
            }
            break;
        default:
            DebugPrint("AnimReelChunk::CheckBuildable: channel %d has the unknown kind %u in '%s'\n", i, comp, fileName);
            return false;
        }
        offset += size;
        // Stops before a record pointer is formed beyond the block; the mismatch is reported
        // below.
        if (offset > packedDataSize)
            break;
    }
    // The sum must match exactly: two uncompressed channels of 30 frames need 240 bytes, and both
    // 236 and 244 are refused.
    if (offset != packedDataSize) {
        DebugPrint("AnimReelChunk::CheckBuildable: the data size %d does not match the channels' %lld bytes in '%s'\n",
                   packedDataSize, static_cast<long long>(offset), fileName);
        return false;
    }
    return true;
}

bool AnimReelChunk::CheckRecords(const char* fileName) const
{
    if (channels.Count() > kMaxChannels) {
        DebugPrint("AnimReelChunk::CheckBuildable: %d channels are too many in '%s'\n", channels.Count(), fileName);
        return false;
    }
    // More associations than records are allowed, as the builder goes by the records; fewer would
    // leave a record without a key.
    if (associations.Count() < channels.Count()) {
        DebugPrint("AnimReelChunk::CheckBuildable: %d associations for %d channel records in '%s'\n",
                   associations.Count(), channels.Count(), fileName);
        return false;
    }
    for (int32_t i = 0; i < channels.Count(); ++i) {
        const AnimChannelChunk& channel = channels[i];
        const int32_t count = channel.sampleCount;
        const int32_t size = channel.data.Count();
        // Limits count before count * 4 is formed, which then stays at or below 131068. A constant
        // does not depend on it, since only its 4 bytes are used.
        const bool sampled = count >= 1 && count <= kMaxSamples;
        bool sound;
        if (channel.TagIs(kConstantTag))
            sound = size == 4;
        else if (channel.TagIs(kUncompressedTag))
            sound = sampled && size == count * 4;
        else if (channel.TagIs(kQuantized8Tag))
            sound = sampled && size == AnimChanLC::RecordSize(count);
        else if (channel.TagIs(kLinearSegmentsTag))
            sound = sampled && AnimChanLSC::IsSoundRecord(channel.data.begin(), size);
        else
            sound = false;
        if (!sound) {
            DebugPrint("AnimReelChunk::CheckBuildable: channel record %d (%.8s) has no samples it can be built from "
                       "in '%s'\n",
                       i, channel.tag, fileName);
            return false;
        }
    }
    return true;
}

} // namespace vyk
