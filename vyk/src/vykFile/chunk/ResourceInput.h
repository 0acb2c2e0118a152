#pragma once

#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ChunkValueTypes.h"
#include "vykFile/chunk/DataBuffer.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Vec3.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace vyk {

// The hooks of a reader's source, listed once: the reader declares them with "= 0" and every source
// with "override". Positions are the reader's: the source's position advances only by Consume and
// ReadBlock.
#define VYK_RESOURCE_INPUT_SOURCE(ending)                                                                 \
    /* Contiguous bytes readable now at the source's position, not yet released; may wait for data. 0 */ \
    /* only when the source will deliver nothing more. */                                                 \
    virtual int32_t GetWindow(const uint8_t** start) ending;                                              \
    /* Releases n bytes at the source's position. */                                                      \
    virtual void Consume(int32_t n) ending;                                                               \
    /* The next n bytes as a buffer, released; shorter only when the source ends first. */                \
    virtual DataBuffer ReadBlock(int32_t n) ending;                                                       \
    /* Bytes the source can deliver from its position without waiting. */                                 \
    virtual int32_t BytesAvailable() ending;

// The reader of chunk files. It holds a window onto its source (contiguous bytes the source has made
// readable), a stack of chunk ends that keeps every read inside the current chunk, and the symbol table
// that turns the file's 16-bit name positions back into symbols. Values align by their position, as
// their writer aligned them. Nothing is ever read past the current chunk: a value cut by the chunk's end,
// a header cut short or a source that ends early reads as zeros and marks the input as failed, so that a
// loader may test Failed() once when it is done.
class ResourceInput {
public:
    virtual ~ResourceInput();
    ResourceInput(const ResourceInput&) = delete;
    ResourceInput& operator=(const ResourceInput&) = delete;

    // Aligns to 4, then reads 16 bytes. False when fewer were left in the chunk; a header cut short (some
    // bytes but not 16) also marks the input failed.
    bool ReadHeader(ChunkHeader& header)
    {
        const uint8_t* bytes;
        if (TakeAligned<ChunkHeader::kAlignment, ChunkHeader::kSize>(bytes)) {
            header = ChunkHeader::Decode(bytes);
            return true;
        }
        // Every list of chunks ends so, with nothing left to align or read: no call for it.
        if (m_cursor == m_limit && m_remaining == 0)
            return false;
        return ReadHeaderSlow(header);
    }
    // Makes the next payloadSize bytes the current chunk, cut to the bytes left in the current one.
    void EnterChunk(uint32_t payloadSize);
    // False, with nothing entered and the input failed, for a size below the header's 16 bytes.
    bool EnterChunkHeader(const ChunkHeader& header);
    // Reads a header and enters its chunk. False, with nothing entered and the input failed, when fewer
    // than 16 bytes were left or the header is damaged: the caller must then not leave a chunk.
    bool EnterNextChunk();
    // Skips the rest of the current chunk and returns to the enclosing one; answers the new depth. At the
    // outermost level it answers 0 and does nothing.
    int32_t LeaveChunk();
    // Advances by min(n, bytes left in the chunk); answers the bytes skipped.
    uint32_t Skip(uint32_t n);
    // Skips to the next position that is a multiple of alignment (a power of two).
    void Align(uint32_t alignment);
    // Copies min(n, bytes left in the chunk) bytes; answers the count.
    uint32_t Read(void* destination, uint32_t n);

    uint8_t ReadUInt8();
    int16_t ReadInt16();
    uint16_t ReadUInt16() { return static_cast<uint16_t>(ReadInt16()); }
    int32_t ReadInt32();
    uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadInt32()); }
    float ReadFloat();
    void ReadVec3(Vec3& out);
    void ReadVec4(Vec4& out);
    void ReadBox(Box& out);
    // count values at once, exactly as count single reads would give them: the first aligned to its
    // width, the rest following it; values cut by the chunk's end read as zeros and mark the input
    // failed. One copy of the bytes rather than a bounds test per value. Answer the values read whole.
    uint32_t ReadInt16s(int16_t* out, uint32_t count) { return ReadRun(out, count); }
    uint32_t ReadInt32s(int32_t* out, uint32_t count) { return ReadRun(out, count); }
    uint32_t ReadFloats(float* out, uint32_t count) { return ReadRun(out, count); }
    // The bytes up to the delimiter or the chunk's end; the delimiter is consumed, not stored.
    void ReadTextUntil(String& out, char delimiter);
    void ReadString(String& out) { ReadTextUntil(out, '\0'); }
    // int32 count, then count UTF-16 units. A count beyond the chunk, or a count cut by the chunk's end,
    // gives an empty text, marks the input failed and answers false.
    bool ReadWString(WString& out);
    // The symbol at the int16 position read, in the attached table; the empty symbol for a position
    // beyond the table.
    const Symbol& ReadSymbolRef();
    void ReadSymbol(Symbol& out);
    // The rest of the current chunk as one buffer; memory inputs share their buffer instead of copying.
    DataBuffer ReadChunkData();
    // Bytes of the current chunk readable now without waiting.
    int32_t GetAvailable();

    // Attaches a table; an owned one is deleted when replaced or with the input. Null attaches the
    // shared empty table.
    void SetSymbolTable(SymbolTable* table, bool owned);
    void SetSymbolTableShared(SymbolTable* table) { SetSymbolTable(table, false); }
    SymbolTable* GetSymbolTable() const { return m_symbols; }

    uint32_t BytesLeft() const { return m_remaining + static_cast<uint32_t>(m_limit - m_cursor); }
    // Bytes from the source's first byte.
    uint32_t Position() const { return static_cast<uint32_t>(m_bias + reinterpret_cast<uintptr_t>(m_cursor)); }
    int32_t ChunkDepth() const { return m_chunkStack.Count(); }
    // A read ran into the end of its chunk or of the source, or a chunk header was damaged.
    bool Failed() const { return m_failed; }
    void ClearFailed() { m_failed = false; }

protected:
    // sourceLength: the bytes of the source, which make the outermost chunk.
    explicit ResourceInput(uint32_t sourceLength);

    // The source: VYK_RESOURCE_INPUT_SOURCE, below.
    VYK_RESOURCE_INPUT_SOURCE(= 0)

    // Back to position 0 of a source of sourceLength bytes: no window, no chunk entered, not failed.
    void Restart(uint32_t sourceLength);

private:
    // The longest run CopyRun copies in pieces; longer ones go to memcpy.
    static constexpr size_t kShortRun = 256;

    // Takes the next Size bytes after aligning to Alignment into value, when they lie inside the limit;
    // false, with nothing taken, otherwise. A flag rather than a null address: the caller then tests
    // the bounds once, not the address as well.
    template <uint32_t Alignment, uint32_t Size = Alignment>
    bool TakeAligned(const uint8_t*& value)
    {
        uintptr_t pad = (uintptr_t(0) - Position()) & (Alignment - 1);
        if (static_cast<uintptr_t>(m_limit - m_cursor) < pad + Size)
            return false;
        value = m_cursor + pad;
        m_cursor = value + Size;
        return true;
    }
    // The bytes of Size / Alignment values aligned to Alignment, as they lie in the file: in place when
    // they lie inside the limit, else read into scratch by ReadValues. Every typed read takes this one.
    template <uint32_t Alignment, uint32_t Size = Alignment>
    const uint8_t* TakeValues(uint8_t (&scratch)[Size])
    {
        const uint8_t* values;
        if (TakeAligned<Alignment, Size>(values))
            return values;
        ReadValues(scratch, Size / Alignment, Alignment);
        return scratch;
    }
    bool ReadHeaderSlow(ChunkHeader& header);
    // count values of T that lie whole inside the limit are one copy from the window, inline (loaders
    // fill their arrays so, a few dozen values at a time); any other run takes ReadRunSlow.
    template <typename T>
    uint32_t ReadRun(T* out, uint32_t count)
    {
        if constexpr (std::endian::native == std::endian::little) {
            const uintptr_t pad = (uintptr_t(0) - Position()) & (sizeof(T) - 1);
            const uintptr_t inLimit = static_cast<uintptr_t>(m_limit - m_cursor);
            if (count != 0 && inLimit >= pad && (inLimit - pad) / sizeof(T) >= count) {
                CopyRun(reinterpret_cast<uint8_t*>(out), m_cursor + pad, size_t(count) * sizeof(T));
                m_cursor += pad + size_t(count) * sizeof(T);
                return count;
            }
        }
        return ReadRunSlow(out, count, sizeof(T));
    }
    // Copies a run of n bytes that lies inside the limit. Loaders read a few dozen values at a time, and a
    // compiler that knows a memcpy to be that short makes a string instruction of it, slow to start and
    // with stores that the loads reading the values back must wait for: short runs are copied in
    // overlapping pieces of 16, 8 or 4 bytes instead.
    static void CopyRun(uint8_t* out, const uint8_t* in, size_t n)
    {
        if (n >= 16 && n <= kShortRun) {
            for (size_t i = 0; i + 16 < n; i += 16)
                std::memcpy(out + i, in + i, 16);
            std::memcpy(out + n - 16, in + n - 16, 16);
        } else if (n >= 8 && n < 16) {
            std::memcpy(out, in, 8);
            std::memcpy(out + n - 8, in + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(out, in, 4);
            std::memcpy(out + n - 4, in + n - 4, 4);
        } else {
            std::memcpy(out, in, n);
        }
    }
    // ReadValues, then the whole values read put into the machine's order.
    uint32_t ReadRunSlow(void* out, uint32_t count, uint32_t width);
    // Aligns, then reads count values of width bytes as they lie in the file; the values cut short are
    // zeros and mark the input failed. Answers the values read whole.
    uint32_t ReadValues(void* out, uint32_t count, uint32_t width);
    // Sets the limit n bytes of the current chunk ahead of the cursor, or at the window's end.
    void SetLimit(uint32_t n)
    {
        const uint8_t* windowEnd = m_windowStart + m_windowLength;
        uint32_t inWindow = static_cast<uint32_t>(windowEnd - m_cursor);
        if (inWindow < n) {
            m_limit = windowEnd;
            m_remaining = n - inWindow;
        } else {
            m_limit = m_cursor + n;
            m_remaining = 0;
        }
    }
    // LeaveChunk when the rest of the chunk lies beyond the window.
    int32_t LeaveChunkSlow();
    // ReadChunkData when the chunk's n bytes left lie inside the window: the source hands them out from
    // there, and the rest of the window stays, so that the next read takes no new window.
    DataBuffer ReadBlockInWindow(uint32_t n);
    // Gives the window back to the source: the bytes read are consumed, the rest of the window is not.
    void Release();
    // Releases the window and takes the next one; false when the source has no more.
    bool Refill();
    // The source delivers nothing more: every chunk ends here.
    void SourceEnded();
    void SetWindow(const uint8_t* start, int32_t length);

    const uint8_t* m_windowStart = nullptr;
    int32_t m_windowLength = 0;
    const uint8_t* m_cursor = nullptr;
    // Reads stop here: the window's end or the current chunk's end, whichever comes first.
    const uint8_t* m_limit = nullptr;
    // Bytes of the source released before the window.
    uint32_t m_consumed = 0;
    // The position is m_bias + the cursor's address, modulo 2^64: m_consumed - the window's address.
    uintptr_t m_bias = 0;
    // Bytes of the current chunk beyond the limit.
    uint32_t m_remaining;
    // For each entered chunk, the bytes of its enclosing chunk that follow its end.
    Array<uint32_t> m_chunkStack;
    SymbolTable* m_symbols;
    bool m_ownsSymbols = false;
    bool m_failed = false;
};

// Entering and leaving chunks and the vector reads are inline: a loader's parse is mostly these and the
// typed reads, a few bytes each.
inline void ResourceInput::EnterChunk(uint32_t payloadSize)
{
    uint32_t left = BytesLeft();
    uint32_t size = payloadSize < left ? payloadSize : left;
    m_chunkStack.Add(left - size);
    SetLimit(size);
}

inline bool ResourceInput::EnterChunkHeader(const ChunkHeader& header)
{
    if (header.size < ChunkHeader::kSize) {
        m_failed = true;
        return false;
    }
    EnterChunk(header.PayloadSize());
    return true;
}

inline int32_t ResourceInput::LeaveChunk()
{
    if (m_remaining != 0 || m_chunkStack.IsEmpty())
        return LeaveChunkSlow();
    m_cursor = m_limit;
    SetLimit(m_chunkStack.Last());
    m_chunkStack.RemoveLast();
    return m_chunkStack.Count();
}

// The vectors take one bounds test for all their floats; a vector cut short keeps its whole floats and
// reads zeros for the rest, as single reads would.
inline void ResourceInput::ReadVec3(Vec3& out)
{
    uint8_t scratch[12];
    const uint8_t* values = TakeValues<4, 12>(scratch);
    out.x = LoadLEFloat(values);
    out.y = LoadLEFloat(values + 4);
    out.z = LoadLEFloat(values + 8);
}

inline void ResourceInput::ReadBox(Box& out)
{
    uint8_t scratch[24];
    const uint8_t* values = TakeValues<4, 24>(scratch);
    out.min.x = LoadLEFloat(values);
    out.min.y = LoadLEFloat(values + 4);
    out.min.z = LoadLEFloat(values + 8);
    out.max.x = LoadLEFloat(values + 12);
    out.max.y = LoadLEFloat(values + 16);
    out.max.z = LoadLEFloat(values + 20);
}

inline uint8_t ResourceInput::ReadUInt8()
{
    uint8_t scratch[1];
    return *TakeValues<1>(scratch);
}

inline int16_t ResourceInput::ReadInt16()
{
    uint8_t scratch[2];
    return static_cast<int16_t>(LoadLE16(TakeValues<2>(scratch)));
}

inline int32_t ResourceInput::ReadInt32()
{
    uint8_t scratch[4];
    return static_cast<int32_t>(LoadLE32(TakeValues<4>(scratch)));
}

inline float ResourceInput::ReadFloat()
{
    uint8_t scratch[4];
    return LoadLEFloat(TakeValues<4>(scratch));
}

} // namespace vyk
