#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class AnimReel;
class ChunkOutput;
class ResourceInput;

// One channel of an unpacked reel chunk: a sub-chunk whose id is the channel's tag. Plain samples
// ("chan_unc") are compressed when the reel is built; the other tags carry their encoded record.
struct AnimChannelChunk {
    // The form of the sub-chunk: the old one holds plain samples only, the tagged one any tag.
    static constexpr int32_t kOldForm = 3;
    static constexpr int32_t kTaggedForm = 4;

    AnimChannelChunk();

    // Reads one sub-chunk of the form (0 to 3 old, 4 tagged); 1 on error, when the record is left
    // without samples.
    int32_t Read(ResourceInput& input, int32_t form);
    // Writes the tagged form; 1, with nothing written, for a tag that the reader does not read back.
    int32_t Write(ChunkOutput& output) const;
    bool TagIs(const char* tag) const;

    char tag[8];
    // Kept from the file; the reel build does not use it.
    float deltaTime = -1.0f;
    int32_t sampleCount = 0;
    // The samples (count floats), the constant (one float) or the encoded record.
    Array<uint8_t> data;
};

// A reel as its chunk holds it: channel records with one association (bone id, field, type) each, or,
// in the packed form, one data block with the encoded data of every channel in key order and an
// association per channel whose comp is the channel's kind code or its tagged constant.
class AnimReelChunk : public RefCount {
public:
    struct Association {
        uint16_t boneId;
        uint8_t field;
        uint8_t type;
        // Packed form: kind code (0, 8, 12, 16) or tagged constant.
        uint32_t comp;
    };

    // Versions of the "animreel" chunk header and of its body.
    static constexpr uint32_t kWrittenHeaderVersion = 4;
    static constexpr int32_t kUnpackedBodyVersion = 5;
    static constexpr int32_t kPackedBodyVersion = 6;
    // Bit 0 of the flags asks for the finer compression tolerances.
    static constexpr uint32_t kFineToleranceFlag = 1;

    AnimReelChunk();
    ~AnimReelChunk() override;

    // Reads a body of that version (-1: read the int32 version first); null for a version no reel was
    // ever written in. A body cut short keeps the records read so far and is marked incomplete.
    static RefCountPtr<AnimReelChunk> Read(ResourceInput& input, int32_t version);
    // A packed chunk with a copy of the reel's data; null, with a message, for a reel that the packed
    // form cannot carry (a channel whose sample count is not the reel's frame count).
    static RefCountPtr<AnimReelChunk> FromReel(const AnimReel& reel);

    // Version 6 for a packed chunk, else version 5. False when a channel cannot be written.
    bool WriteBody(ChunkOutput& output) const;
    // The whole "animreel" chunk: header version 4, then the body.
    bool Write(ChunkOutput& output) const;
    // A reel file: the outer "vykfile" chunk with the names of the reel's labels in its "symlist", then
    // the "animreel" chunk. Nothing is written when the body cannot be.
    bool WriteFile(ChunkOutput& file) const;

    // Whether a reel can be built from the chunk without reading outside its data; when not, prints why,
    // naming the file.
    bool CheckBuildable(const char* fileName) const;

    bool IsPacked() const { return m_packed; }
    // Hands the packed block to a reel: the chunk no longer frees it.
    uint8_t* AdoptPackedData();

    uint32_t flags = 0;
    float ooDeltaTime = 30.0f;
    int32_t nFrames = 0;
    Array<AnimChannelChunk> channels;
    Array<Association> associations;
    Map<Symbol, float> labels;
    int32_t packedChannelCount = 0;
    int32_t packedDataSize = 0;
    // False when the body ended before every record it announced.
    bool complete = true;

    // Makes the chunk packed over size bytes of block (null when size is 0).
    void SetPackedData(uint8_t* block, int32_t size, bool owned);
    uint8_t* PackedData() const { return m_packedData; }

private:
    bool ReadBody(ResourceInput& input, int32_t version);
    bool ReadChannels(ResourceInput& input, int32_t count, int32_t form);
    bool ReadAssociations(ResourceInput& input, int32_t count, int32_t form);
    bool ReadLabels(ResourceInput& input);
    void WriteLabels(ChunkOutput& output) const;
    bool CheckPacked(const char* fileName) const;
    bool CheckRecords(const char* fileName) const;

    uint8_t* m_packedData = nullptr;
    bool m_ownsPackedData = false;
    bool m_packed = false;
};

} // namespace vyk
