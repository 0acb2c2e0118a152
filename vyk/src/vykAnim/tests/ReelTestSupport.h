#pragma once

// Reels made by the tests: packed chunks whose channels are laid out byte by byte, unpacked chunks of
// plain samples, and the bytes of whole "animreel" chunks in every header version.

#include "tests/support/EngineScope.h"
#include "vykAnim/reel/AnimChan.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reel/AnimReelRegistry.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykAnim/system/AnimReelLoader.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace reeltest {

using vyk::AnimChan;
using vyk::AnimReel;
using vyk::AnimReelChunk;

inline vyk::Symbol S(const char* text)
{
    return vyk::Symbol::FromText(text);
}

// The time of a frame at 30 frames per second.
inline float Frame(float frame)
{
    return frame / 30.0f;
}

// A symbol manager and a stream manager, for the loaders to register with, for the life of each test.
class ReelTest : public EngineFixture {
protected:
    ReelTest() { services = {EngineService::Streams}; }
};

inline void PutFloat(std::vector<uint8_t>& bytes, float value)
{
    uint8_t raw[4];
    vyk::StoreLE32(raw, std::bit_cast<uint32_t>(value));
    for (const uint8_t byte : raw)
        bytes.push_back(byte);
}

inline void Pad4(std::vector<uint8_t>& bytes)
{
    while (bytes.size() % 4)
        bytes.push_back(0);
}

// The 8-bit record: base, scale, one byte per sample.
inline std::vector<uint8_t> LCRecord(float base, float scale, const std::vector<uint8_t>& q)
{
    std::vector<uint8_t> bytes;
    PutFloat(bytes, base);
    PutFloat(bytes, scale);
    bytes.insert(bytes.end(), q.begin(), q.end());
    Pad4(bytes);
    return bytes;
}

struct Segment {
    int length;
    int riseStep;
};

// The linear-segment record: rise base, rise scale, start value, the segment words.
inline std::vector<uint8_t> LSCRecord(float riseBase, float riseScale, float start, const std::vector<Segment>& segments)
{
    std::vector<uint8_t> bytes;
    PutFloat(bytes, riseBase);
    PutFloat(bytes, riseScale);
    PutFloat(bytes, start);
    bytes.push_back(uint8_t(segments.size()));
    bytes.push_back(uint8_t(segments.size() >> 8));
    for (const Segment& segment : segments) {
        uint16_t word = uint16_t(segment.length << 11 | segment.riseStep);
        bytes.push_back(uint8_t(word));
        bytes.push_back(uint8_t(word >> 8));
    }
    Pad4(bytes);
    return bytes;
}

// A packed chunk laid out by hand: every sampled channel has nFrames samples.
class PackedReel {
public:
    explicit PackedReel(int32_t frames) : m_frames(frames) {}

    PackedReel& Constant(uint16_t bone, uint8_t field, uint8_t type, float value)
    {
        return Add(bone, field, type, vyk::ChannelIndexEntry::TagConstant(value), {});
    }
    PackedReel& Uncompressed(uint16_t bone, uint8_t field, uint8_t type, const std::vector<float>& samples)
    {
        std::vector<uint8_t> bytes;
        for (float sample : samples)
            PutFloat(bytes, sample);
        return Add(bone, field, type, AnimChan::kUncompressed, bytes);
    }
    PackedReel& Quantized(uint16_t bone, uint8_t field, uint8_t type, const std::vector<uint8_t>& record)
    {
        return Add(bone, field, type, AnimChan::kQuantized8, record);
    }
    PackedReel& Segments(uint16_t bone, uint8_t field, uint8_t type, const std::vector<uint8_t>& record)
    {
        return Add(bone, field, type, AnimChan::kLinearSegments, record);
    }
    PackedReel& Streamed(uint16_t bone, uint8_t field, uint8_t type, int32_t channel)
    {
        std::vector<uint8_t> bytes(4);
        vyk::StoreLE32(bytes.data(), uint32_t(channel));
        return Add(bone, field, type, AnimChan::kStream, bytes);
    }
    PackedReel& Comp(uint16_t bone, uint8_t field, uint8_t type, uint32_t comp, const std::vector<uint8_t>& bytes)
    {
        return Add(bone, field, type, comp, bytes);
    }

    // The chunk, its data block owned.
    vyk::RefCountPtr<AnimReelChunk> Chunk() const
    {
        vyk::RefCountPtr<AnimReelChunk> chunk(new (vyk::AllocKind::Misc) AnimReelChunk);
        chunk->nFrames = m_frames;
        chunk->packedChannelCount = int32_t(m_associations.size());
        for (const AnimReelChunk::Association& association : m_associations)
            chunk->associations.Add(association);
        uint8_t* block = nullptr;
        if (!m_data.empty()) {
            block = static_cast<uint8_t*>(vyk::Alloc(m_data.size(), vyk::AllocKind::AnimReel));
            std::memcpy(block, m_data.data(), m_data.size());
        }
        chunk->SetPackedData(block, int32_t(m_data.size()), true);
        return chunk;
    }

    vyk::RefCountPtr<AnimReel> Reel(const char* name = "hand", vyk::AnimReelRegistry* owner = nullptr) const
    {
        vyk::RefCountPtr<AnimReelChunk> chunk = Chunk();
        EXPECT_TRUE(chunk->CheckBuildable(name));
        return vyk::RefCountPtr<AnimReel>(new AnimReel(*chunk, S(name), owner));
    }

private:
    PackedReel& Add(uint16_t bone, uint8_t field, uint8_t type, uint32_t comp, const std::vector<uint8_t>& bytes)
    {
        m_associations.push_back({bone, field, type, comp});
        m_data.insert(m_data.end(), bytes.begin(), bytes.end());
        return *this;
    }

    int32_t m_frames;
    std::vector<AnimReelChunk::Association> m_associations;
    std::vector<uint8_t> m_data;
};

// A channel record of plain samples.
inline vyk::AnimChannelChunk SamplesRecord(const std::vector<float>& samples)
{
    vyk::AnimChannelChunk record;
    record.deltaTime = 1.0f / 30.0f;
    record.sampleCount = int32_t(samples.size());
    record.data = vyk::Array<uint8_t>(int32_t(samples.size() * 4), 0, vyk::AllocKind::AnimReel);
    std::memcpy(record.data.begin(), samples.data(), samples.size() * 4);
    return record;
}

// An unpacked chunk of plain-sample channels, one per (bone, field, type) given in key order.
struct SourceChannel {
    uint16_t bone;
    uint8_t field;
    uint8_t type;
    std::vector<float> samples;
};

inline vyk::RefCountPtr<AnimReelChunk> SourceChunk(const std::vector<SourceChannel>& channels, int32_t frames)
{
    vyk::RefCountPtr<AnimReelChunk> chunk(new (vyk::AllocKind::Misc) AnimReelChunk);
    chunk->nFrames = frames;
    for (const SourceChannel& channel : channels) {
        chunk->channels.Add(SamplesRecord(channel.samples));
        chunk->associations.Add({channel.bone, channel.field, channel.type, 0});
    }
    return chunk;
}

// Bytes written through a resource output with its own symbol table, and an input that reads them back.
class Written {
public:
    Written() : m_memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::AnimReel), m_output(&m_memory, &m_symbols) {}

    vyk::ChunkOutput& Out() { return m_output; }
    vyk::SymbolTable& Symbols() { return m_symbols; }
    std::vector<uint8_t> Bytes()
    {
        m_memory.CloseAll();
        vyk::DataBuffer bytes = m_memory.Written();
        return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size());
    }
    // An input over the bytes with the symbols attached; bytes may be cut or changed first.
    vyk::MemResourceInput* Input(const std::vector<uint8_t>& bytes)
    {
        m_input.reset(new vyk::MemResourceInput(bytes.data(), int32_t(bytes.size())));
        m_input->SetSymbolTableShared(&m_symbols);
        return m_input.get();
    }

private:
    vyk::SymbolTable m_symbols;
    vyk::MemChunkOutput m_memory;
    vyk::ResourceOutput m_output;
    std::unique_ptr<vyk::MemResourceInput> m_input;
};

} // namespace reeltest

namespace reeltest {

// Loads a reel file held in memory as the game reads reel files.
inline vyk::AnimReel* LoadReelFile(const std::vector<uint8_t>& bytes, const char* name, vyk::AnimationSystem& system)
{
    return static_cast<vyk::AnimReel*>(system.GetReelLoader().LoadFileImage(bytes.data(), uint32_t(bytes.size()), S(name)));
}

// The bytes of a reel file of the chunk.
inline std::vector<uint8_t> ReelFileBytes(const vyk::AnimReelChunk& chunk)
{
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::AnimReel);
    EXPECT_TRUE(chunk.WriteFile(file));
    vyk::DataBuffer bytes = file.Written();
    return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size());
}

// Each coordinate of actual within tolerance of expected's.
inline void ExpectNear(const vyk::Vec3& actual, const vyk::Vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace reeltest
