#pragma once

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/Array.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace vyk {

// The input of the model readers, with what their messages name: the method reading, the file and the
// chunk being read. Counts come from files, so every count is checked against the bytes its chunk still
// holds before anything is sized by it; a count that cannot fit is refused with a message and the reader
// drops what it was reading and goes on with the next chunk.
class ModelChunkReader {
public:
    ModelChunkReader(ResourceInput& input, const char* method, const char* sourceName)
        : m_input(input), m_method(method), m_sourceName(sourceName ? sourceName : "a chunk input")
    {
    }

    ResourceInput& Input() { return m_input; }
    const char* SourceName() const { return m_sourceName; }
    // The chunk that messages name.
    void SetChunk(const ChunkHeader& header);
    void SetChunk(const char* id);

    // Whether count records of at least recordBytes each fit in what the chunk has left; a message when not.
    bool CountFits(int64_t count, uint32_t recordBytes);
    // Reads an int32 count and checks it.
    bool ReadCount(int32_t& count, uint32_t recordBytes);

    // Reads count records whose stored form is their little-endian memory image (floats, 16- and 32-bit
    // integers, vectors, texture coordinates, colours) into the array, which is resized to the count. The
    // count must have been checked. The records are read straight into new storage, with no pass that
    // clears it first; what a failed read leaves is cleared.
    template <typename T>
    void ReadImages(Array<T>& out, int32_t count)
    {
        static_assert(std::endian::native == std::endian::little, "records are read as their memory image");
        Array<T> images(AllocKind::RModel);
        T* first = images.AddForOverwrite(count);
        const uint32_t bytes = static_cast<uint32_t>(count) * sizeof(T);
        const uint32_t read = m_input.Read(first, bytes);
        if (read < bytes)
            std::memset(reinterpret_cast<uint8_t*>(first) + read, 0, bytes - read);
        out = static_cast<Array<T>&&>(images);
    }
    // ReadCount, then ReadImages; false (the array untouched) for a refused count.
    template <typename T>
    bool ReadCountedImages(Array<T>& out)
    {
        int32_t count = 0;
        if (!ReadCount(count, sizeof(T)))
            return false;
        ReadImages(out, count);
        return true;
    }
    // An int32 count of primitive groups, then the groups. Record version 0 ends after the indices, version
    // 1 adds the rebuild data and version 2 the adc bytes. False, the list empty, when a count cannot fit.
    bool ReadPrimGroups(Array<PrimGroup>& out, int32_t recordVersion);
    bool ReadPrimGroup(PrimGroup& group, int32_t recordVersion);
    // An int32 count of joints, then the 104-byte records, names by position in the file's symbol list.
    bool ReadJoints(Array<BoneData>& out);

    // An int32 count, then that many records, each read by readOne (false: the list is dropped). The list is
    // replaced; false, and the list empty, for a refused count or a record that failed.
    template <typename T, typename ReadOne>
    bool ReadRecords(Array<T>& out, uint32_t minRecordBytes, ReadOne readOne)
    {
        out.Clear();
        int32_t count = 0;
        if (!ReadCount(count, minRecordBytes))
            return false;
        Array<T> records(count, T(), AllocKind::RModel);
        for (T& record : records) {
            if (!readOne(record))
                return false;
        }
        out = static_cast<Array<T>&&>(records);
        return true;
    }

    // Walks the sub-chunks of the current chunk: enters each, names it in messages, hands it to handle
    // unless it is empty, and leaves it (skipping what the handler left). Stops at a damaged header.
    template <typename Handle>
    void ForEachSubChunk(Handle handle)
    {
        ChunkHeader header;
        while (m_input.BytesLeft() > 0 && m_input.ReadHeader(header)) {
            if (!m_input.EnterChunkHeader(header))
                return;
            if (m_input.BytesLeft() > 0) {
                SetChunk(header);
                handle(header);
            }
            m_input.LeaveChunk();
        }
    }

    // Skips the two bytes that pad an odd count of 16-bit values to a multiple of 4.
    void SkipOddPad(int32_t count)
    {
        if (count & 1)
            m_input.Skip(2);
    }

private:
    ResourceInput& m_input;
    const char* m_method;
    const char* m_sourceName;
    char m_chunk[ChunkHeader::kIdLength + 1] = {};
};

} // namespace vyk
