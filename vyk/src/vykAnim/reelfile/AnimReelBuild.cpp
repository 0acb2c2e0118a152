// Building a reel from its chunk: a packed chunk hands over its data block and the channel objects are
// placed over it; an unpacked one is measured channel by channel, then compressed into blocks of exactly
// the measured sizes.

#include "vykAnim/reel/AnimChan.h"
#include "vykAnim/reel/AnimChanCompressor.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/ByteOrder.h"

#include <cstring>

namespace vyk {

namespace {

// The finer tolerances that flag bit 0 of a chunk asks for, in percent.
constexpr float kFineRotationTolerance = 0.1f;
constexpr float kFineOtherTolerance = 0.4f;

// Bytes a channel record takes in the two blocks of the reel.
struct ChannelSpace {
    // Both sizes are 0 for a constant, which lives in the index entry itself.
    size_t data;
    size_t object;
};

// Forces exact storage (constant or uncompressed) around the channels of bones that ask for it.
class ExactBoneScope {
public:
    // Bones 0x1005 and 0x3005 carry the bit, 0x2005 does not. The settings nest, so a scope must
    // end before those pushed ahead of it are popped; the loops below open one for each channel.
    explicit ExactBoneScope(uint16_t boneId) : m_active((boneId & AnimReel::kExactBoneBit) != 0)
    {
        if (m_active) {
            AnimChanCompressor::PushSettings();
            AnimChanCompressor::ForceKind(AnimChan::kUncompressed);
        }
    }
    ~ExactBoneScope()
    {
        if (m_active)
            AnimChanCompressor::PopSettings();
    }
    // A copy would pop the settings a second time.
    ExactBoneScope(const ExactBoneScope&) = delete;
    ExactBoneScope& operator=(const ExactBoneScope&) = delete;

private:
    bool m_active;
};

// A tag that matches none of the listed kinds counts as uncompressed; CheckRecords refuses unknown
// tags before a reel is built.
int32_t KindOfTag(const AnimChannelChunk& channel)
{
    for (int32_t kind : {AnimChan::kConstant, AnimChan::kLinearSegments, AnimChan::kQuantized8, AnimChan::kStream}) {
        if (channel.TagIs(AnimChan::TagOfKind(kind)))
            return kind;
    }
    return AnimChan::kUncompressed;
}

float* SamplesOf(AnimChannelChunk& channel)
{
    return reinterpret_cast<float*>(channel.data.begin());
}

// Gives the space that BuildChannel will use for the same channel. The blocks get exactly the sum,
// so both functions must take the same branches and ask the compressor under the same settings.
ChannelSpace MeasureChannel(AnimChannelChunk& channel, uint8_t field)
{
    int32_t kind = KindOfTag(channel);
    if (kind == AnimChan::kConstant)
        return {0, 0};
    if (kind != AnimChan::kUncompressed)
        return {size_t(channel.data.Count()), AnimChan::ObjectSize(kind)};
    if (channel.sampleCount == 1)
        return {0, 0};
    // kind goes in as uncompressed and comes back as the compressor's choice.
    int32_t size = AnimChanCompressor::Compress(SamplesOf(channel), channel.sampleCount,
                                                field == AnimReel::kRotationField, kind);
    if (kind == AnimChan::kConstant)
        return {0, 0};
    return {size_t(size), AnimChan::ObjectSize(kind)};
}

uintptr_t BuildChannel(AnimChannelChunk& channel, uint8_t field, uint8_t*& objectCursor, uint8_t*& dataCursor)
{
    int32_t kind = KindOfTag(channel);
    // Records that arrive encoded are stored as they are; the degree conversion further down
    // applies to plain samples alone.
    if (kind == AnimChan::kConstant)
        return ChannelIndexEntry::TagConstant(LoadLEFloat(channel.data.begin()));
    if (kind != AnimChan::kUncompressed) {
        // The record is copied first, because PlaceChannel reads a segment record's length from it
        // before moving dataCursor on.
        std::memcpy(dataCursor, channel.data.begin(), size_t(channel.data.Count()));
        return AnimReel::PlaceChannel(uint32_t(kind), objectCursor, dataCursor, channel.sampleCount);
    }

    // Plain samples, in degrees for rotations.
    float* samples = SamplesOf(channel);
    const bool rotation = field == AnimReel::kRotationField;
    uintptr_t value;
    if (channel.sampleCount == 1) {
        value = ChannelIndexEntry::TagConstant(samples[0]);
    } else {
        // Called again for its choice of kind alone; MeasureChannel has already counted the size.
        AnimChanCompressor::Compress(samples, channel.sampleCount, rotation, kind);
        if (kind == AnimChan::kConstant) {
            value = ChannelIndexEntry::TagConstant(samples[0]);
        } else {
            AnimChanCompressor::Encode(channel.sampleCount, samples, rotation, dataCursor, kind);
            value = AnimReel::PlaceChannel(uint32_t(kind), objectCursor, dataCursor, channel.sampleCount);
        }
    }
    if (!rotation)
        return value;
    // Tagged again after scaling, since the product may have bit 0 clear and would then be taken
    // for a pointer. 90 degrees becomes about 1.5708.
    if (ChannelIndexEntry::IsTaggedConstant(value))
        return ChannelIndexEntry::TagConstant(ChannelIndexEntry::ConstantOf(value) * AnimChan::kDegreesToRadians);
    reinterpret_cast<AnimChan*>(value)->DegreesToRadians();
    return value;
}

} // namespace

// Building takes the data block out of a packed chunk, so such a chunk serves one reel.
// Registering comes last, so that the registry does not point at a half-built reel.
AnimReel::AnimReel(AnimReelChunk& chunk, const Symbol& name, AnimReelRegistry* owner) : m_name(name), m_owner(owner)
{
    m_labels = chunk.labels;
    m_framesPerSecond = chunk.ooDeltaTime;
    m_frameCount = uint16_t(chunk.nFrames);
    if (chunk.IsPacked())
        BuildPacked(chunk);
    else
        BuildFromRecords(chunk);
    Register();
}

// Associations, index entries and data records run in the same order and nothing is sorted here,
// so the keys must arrive ascending for the binary search to work. comp is a kind code or a tagged
// constant, and sampled channels all take nFrames as their sample count.
void AnimReel::BuildPacked(AnimReelChunk& chunk)
{
    const int32_t count = chunk.associations.Count();
    size_t objectBytes = 0;
    for (const AnimReelChunk::Association& association : chunk.associations)
        objectBytes += AnimChan::ObjectSize(int32_t(association.comp));
    m_dataBlock = chunk.AdoptPackedData();
    uint8_t* objectCursor = AllocObjectBlock(count, objectBytes);
    uint8_t* dataCursor = m_dataBlock;
    for (int32_t i = 0; i < count; ++i) {
        const AnimReelChunk::Association& association = chunk.associations[i];
        m_index[i].key = ChannelIndexEntry::MakeKey(association.boneId, association.field, association.type);
        m_index[i].value = PlaceChannel(association.comp, objectCursor, dataCursor, chunk.nFrames);
    }
}

// Goes over the channels twice, first to measure and then to encode, pairing channel i with
// association i.
void AnimReel::BuildFromRecords(AnimReelChunk& chunk)
{
    const bool fine = (chunk.flags & AnimReelChunk::kFineToleranceFlag) != 0;
    // These settings stay pushed through both passes, so that measuring and encoding agree; an
    // exact bone's settings go on top of them.
    if (fine) {
        AnimChanCompressor::PushSettings();
        AnimChanCompressor::SetRotationTolerance(kFineRotationTolerance);
        AnimChanCompressor::SetOtherTolerance(kFineOtherTolerance);
        AnimChanCompressor::ChooseKind();
    }
    const int32_t count = chunk.channels.Count();
    ChannelSpace total{0, 0};
    for (int32_t i = 0; i < count; ++i) {
        const AnimReelChunk::Association& association = chunk.associations[i];
        ExactBoneScope exact(association.boneId);
        ChannelSpace space = MeasureChannel(chunk.channels[i], association.field);
        total.data += space.data;
        total.object += space.object;
    }
    // A reel of nothing but constants has no data block, and then no channel uses dataCursor.
    m_dataBlock = total.data ? static_cast<uint8_t*>(Alloc(total.data, AllocKind::AnimReel)) : nullptr;
    uint8_t* objectCursor = AllocObjectBlock(count, total.object);
    uint8_t* dataCursor = m_dataBlock;
    for (int32_t i = 0; i < count; ++i) {
        const AnimReelChunk::Association& association = chunk.associations[i];
        ExactBoneScope exact(association.boneId);
        m_index[i].key = ChannelIndexEntry::MakeKey(association.boneId, association.field, association.type);
        m_index[i].value = BuildChannel(chunk.channels[i], association.field, objectCursor, dataCursor);
    }
    if (fine)
        AnimChanCompressor::PopSettings();
}

} // namespace vyk
