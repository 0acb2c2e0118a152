#pragma once

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/DataBuffer.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykSys/memory/Allocator.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Writers to memory and the bytes they wrote, for the tests that compare chunk files byte by byte.

inline vyk::MemChunkOutput NewOutput(vyk::ChunkOutput::Mode mode = vyk::ChunkOutput::kBinary)
{
    return vyk::MemChunkOutput(mode, 64, vyk::AllocKind::VykFile);
}

inline std::vector<uint8_t> BytesOf(const vyk::DataBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

// The value as four little-endian bytes, as a chunk file stores every 32-bit number.
inline std::vector<uint8_t> Le32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// The parts one after another, for a file or record laid out by hand.
inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The bytes written to a memory output, as a file holds them.
inline std::string BytesOf(const vyk::MemChunkOutput& output)
{
    vyk::DataBuffer written = output.Written();
    return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
}

// The bytes with the little-endian number of width bytes at offset replaced by value.
inline std::string Patched(std::string bytes, size_t offset, uint32_t value, int width = 4)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + size_t(i)] = char(value >> (8 * i));
    return bytes;
}
