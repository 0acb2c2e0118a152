/*
 * Reads nested chunks through windows borrowed from a source. Reads move m_cursor towards m_limit;
 * when the bytes there do not suffice, Refill fetches the next window, or Release hands the window
 * back so that the source can be used directly. The bytes left in the chunk are those from cursor
 * to limit plus m_remaining, and every change of window must keep that sum and the position
 * intact. Entering a chunk pushes the enclosing bytes that follow it, and leaving restores the
 * limit from them.
 */
#include "vykFile/chunk/ResourceInput.h"

#include "vykFile/chunk/SymbolTable.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/WString.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vyk {

ResourceInput::ResourceInput(uint32_t sourceLength)
    : m_remaining(sourceLength), m_chunkStack(AllocKind::VykSys), m_symbols(&SymbolTable::Empty())
{
}

ResourceInput::~ResourceInput()
{
    SetSymbolTable(nullptr, false);
}

void ResourceInput::Restart(uint32_t sourceLength)
{
    SetWindow(nullptr, 0);
    m_consumed = 0;
    // SetWindow derived the bias from the old m_consumed. Without a window the cursor is null and
    // the bias alone is the position, so it must be cleared too.
    m_bias = 0;
    m_limit = nullptr;
    m_remaining = sourceLength;
    m_chunkStack.Clear();
    m_failed = false;
}

void ResourceInput::SetWindow(const uint8_t* start, int32_t length)
{
    m_windowStart = start;
    m_windowLength = length;
    m_cursor = start;
    // The unsigned difference may wrap, and adding the cursor wraps it back: with 100 bytes
    // consumed and a window at address 5000, a cursor at 5012 reads as position 112.
    m_bias = m_consumed - reinterpret_cast<uintptr_t>(start);
}

void ResourceInput::Release()
{
    if (!m_windowStart)
        return;
    int32_t used = static_cast<int32_t>(m_cursor - m_windowStart);
    Consume(used);
    m_consumed += static_cast<uint32_t>(used);
    // The unread bytes up to the limit go back into m_remaining before the limit is cleared, so
    // BytesLeft stays the same: with 12 bytes read and the limit at 40, 28 are added.
    m_remaining += static_cast<uint32_t>(m_limit - m_cursor);
    SetWindow(nullptr, 0);
    m_limit = nullptr;
}

bool ResourceInput::Refill()
{
    // Callers come here only with the cursor at the limit and m_remaining above 0. The limit is
    // then the window's end, so the whole window has been read.
    Consume(m_windowLength);
    m_consumed += static_cast<uint32_t>(m_windowLength);
    const uint8_t* start = nullptr;
    int32_t length = GetWindow(&start);
    if (length <= 0 || !start) {
        SetWindow(nullptr, 0);
        m_limit = nullptr;
        SourceEnded();
        return false;
    }
    SetWindow(start, length);
    // Splits the bytes still due between window and rest: 100 due and a window of 64 leave 36 in
    // m_remaining.
    SetLimit(m_remaining);
    return true;
}

void ResourceInput::SourceEnded()
{
    m_remaining = 0;
    // Leaving an enclosing chunk then finds nothing after it, so loops over outer chunks end as
    // well.
    for (uint32_t& following : m_chunkStack)
        following = 0;
    m_failed = true;
}

bool ResourceInput::ReadHeaderSlow(ChunkHeader& header)
{
    // The end of every chunk's list of chunks: nothing to align or read.
    if (BytesLeft() == 0)
        return false;
    Align(ChunkHeader::kAlignment);
    uint8_t bytes[ChunkHeader::kSize];
    uint32_t n = Read(bytes, sizeof bytes);
    if (n < sizeof bytes) {
        // If only padding was left, Align has used it up and n is 0: that is the plain end of a
        // list, not a cut header.
        if (n > 0)
            m_failed = true;
        return false;
    }
    header = ChunkHeader::Decode(bytes);
    return true;
}

bool ResourceInput::EnterNextChunk()
{
    ChunkHeader header;
    // ReadHeader can return false at a plain end of the list without a failure; here a chunk is
    // required, so that counts as one.
    if (!ReadHeader(header)) {
        m_failed = true;
        return false;
    }
    return EnterChunkHeader(header);
}

int32_t ResourceInput::LeaveChunkSlow()
{
    if (m_chunkStack.IsEmpty())
        return 0;
    if (m_remaining == 0)
        m_cursor = m_limit;
    else
        Skip(BytesLeft());
    // The cursor now stands at the chunk's end, from where the saved count is measured: a 30-byte
    // chunk entered with 50 bytes left saved 20. If Skip gave up the window, all 20 go into
    // m_remaining.
    SetLimit(m_chunkStack.Last());
    m_chunkStack.RemoveLast();
    return m_chunkStack.Count();
}

uint32_t ResourceInput::Skip(uint32_t n)
{
    if (static_cast<uintptr_t>(m_limit - m_cursor) >= n) {
        m_cursor += n;
        return n;
    }
    // The skip goes past the limit. Release returns the unread bytes to m_remaining, and the
    // source then drops the skipped ones without a window being fetched for them.
    Release();
    uint32_t skipped = std::min(m_remaining, n);
    m_consumed += skipped;
    m_remaining -= skipped;
    // The cursor is null here, so the bias has to carry the whole position.
    m_bias = m_consumed;
    Consume(static_cast<int32_t>(skipped));
    return skipped;
}

void ResourceInput::Align(uint32_t alignment)
{
    // Position 13 with alignment 4 is off by 1, so 3 bytes are skipped, or fewer if the chunk ends
    // first.
    if (uint32_t misalignment = Position() & (alignment - 1))
        Skip(alignment - misalignment);
}

uint32_t ResourceInput::Read(void* destination, uint32_t n)
{
    if (n == 0)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (static_cast<uintptr_t>(m_limit - m_cursor) >= n) {
        std::memcpy(out, m_cursor, n);
        m_cursor += n;
        return n;
    }
    // Cut to the chunk first, so that the loop asks for a new window only while the chunk has
    // bytes beyond this one. A read of 24 with 10 before the limit copies 10, refills and copies
    // 14 if the next window holds them.
    n = std::min(n, BytesLeft());
    uint32_t copied = 0;
    while (copied < n) {
        if (m_cursor == m_limit && !Refill())
            break;
        uint32_t piece = std::min(static_cast<uint32_t>(m_limit - m_cursor), n - copied);
        std::memcpy(out + copied, m_cursor, piece);
        m_cursor += piece;
        copied += piece;
    }
    return copied;
}

uint32_t ResourceInput::ReadValues(void* out, uint32_t count, uint32_t width)
{
    if (count == 0)
        return 0;
    Align(width);
    // Past 4 GB the count cannot fit in the chunk anyway; the read then stops at the chunk's end.
    const uint64_t bytes = uint64_t(count) * width;
    // Rounded down to a multiple of width, so that the capped request still ends on a whole value.
    const uint32_t asked = bytes > UINT32_MAX ? UINT32_MAX / width * width : uint32_t(bytes);
    const uint32_t whole = Read(out, asked) / width;
    if (whole < count) {
        // Clears the cut value along with the missing ones: 5 values of 4 bytes from 18 give 4
        // whole ones, and bytes 16 to 19 become zero, including the 2 that were read.
        std::memset(static_cast<uint8_t*>(out) + size_t(whole) * width, 0, (size_t(count) - whole) * width);
        m_failed = true;
    }
    return whole;
}

uint32_t ResourceInput::ReadRunSlow(void* out, uint32_t count, uint32_t width)
{
    const uint32_t whole = ReadValues(out, count, width);
    if constexpr (std::endian::native == std::endian::big) {
        auto* bytes = static_cast<uint8_t*>(out);
        for (uint32_t i = 0; i < whole; ++i)
            std::reverse(bytes + size_t(i) * width, bytes + size_t(i + 1) * width);
    }
    return whole;
}

void ResourceInput::ReadVec4(Vec4& out)
{
    uint8_t scratch[16];
    const uint8_t* values = TakeValues<4, 16>(scratch);
    out.x = LoadLEFloat(values);
    out.y = LoadLEFloat(values + 4);
    out.z = LoadLEFloat(values + 8);
    out.w = LoadLEFloat(values + 12);
}

void ResourceInput::ReadTextUntil(String& out, char delimiter)
{
    // Mostly the whole text and its delimiter lie before the limit: one search, one assignment.
    if (const uint32_t inLimit = static_cast<uint32_t>(m_limit - m_cursor)) {
        if (const void* found = std::memchr(m_cursor, static_cast<unsigned char>(delimiter), inLimit)) {
            const uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(found) - m_cursor);
            out.AssignText(reinterpret_cast<const char*>(m_cursor), length);
            m_cursor += length + 1;
            return;
        }
    }
    out = String();
    if (BytesLeft() == 0)
        return;
    bool first = true;
    for (;;) {
        // The chunk's end closes an undelimited text without a failure. A source that stops early
        // sets it in Refill, and the text gathered so far is kept.
        if (m_cursor == m_limit && (m_remaining == 0 || !Refill()))
            return;
        uint32_t inLimit = static_cast<uint32_t>(m_limit - m_cursor);
        const void* found = std::memchr(m_cursor, static_cast<unsigned char>(delimiter), inLimit);
        uint32_t length = found ? static_cast<uint32_t>(static_cast<const uint8_t*>(found) - m_cursor) : inLimit;
        const char* text = reinterpret_cast<const char*>(m_cursor);
        if (first)
            out.AssignText(text, length);
        else
            out.AppendText(text, length);
        first = false;
        if (found) {
            m_cursor += length + 1;
            return;
        }
        m_cursor = m_limit;
        if (m_remaining == 0)
            return;
    }
}

bool ResourceInput::ReadWString(WString& out)
{
    out.Free();
    uint32_t pad = (0u - Position()) & 3u;
    // Tested before the read because a cut count reads as 0, which would pass for an empty text.
    // The padding is the one ReadInt32 will skip: 2 bytes at position 6.
    bool countWhole = BytesLeft() >= pad + 4;
    int32_t count = ReadInt32();
    if (!countWhole)
        return false;
    if (count <= 0)
        return true;
    // Checked before the array is allocated, so a damaged count cannot ask for more memory than
    // the chunk could fill.
    if (uint64_t(count) * 2 > BytesLeft()) {
        Skip(BytesLeft());
        m_failed = true;
        return false;
    }
    Array<char16_t> units(count, 0, AllocKind::VykFile);
    uint32_t bytes = static_cast<uint32_t>(count) * 2;
    if (Read(units.begin(), bytes) < bytes) {
        m_failed = true;
        return false;
    }
    for (char16_t& unit : units)
        unit = static_cast<char16_t>(LoadLE16(reinterpret_cast<const uint8_t*>(&unit)));
    out.Assign(units.begin(), count);
    return true;
}

const Symbol& ResourceInput::ReadSymbolRef()
{
    // Read unsigned, so that 0xFFFE means position 65534 and not -2.
    return m_symbols->SymbolAt(ReadUInt16());
}

void ResourceInput::ReadSymbol(Symbol& out)
{
    out = ReadSymbolRef();
}

DataBuffer ResourceInput::ReadChunkData()
{
    uint32_t n = BytesLeft();
    if (n == 0)
        return DataBuffer();
    if (m_remaining == 0)
        return ReadBlockInWindow(n);
    // The rest of the chunk reaches past the window. The source's position must be the cursor
    // before ReadBlock takes bytes from it.
    Release();
    DataBuffer block = ReadBlock(static_cast<int32_t>(n));
    uint32_t got = std::min(block.Size(), n);
    // ReadBlock has already released these bytes, so they are only counted here; a Consume would
    // drop them twice.
    m_consumed += got;
    m_remaining -= got;
    m_bias = m_consumed;
    if (got < n)
        SourceEnded();
    return block;
}

DataBuffer ResourceInput::ReadBlockInWindow(uint32_t n)
{
    // The bytes read so far go back to the source, so that its position is the cursor; the rest of the
    // window stays readable, as it is still not released.
    const int32_t used = static_cast<int32_t>(m_cursor - m_windowStart);
    if (used > 0) {
        Consume(used);
        m_consumed += static_cast<uint32_t>(used);
        // m_consumed and the window's start move by the same amount, here and after ReadBlock, so
        // m_bias stays valid without being recomputed.
        m_windowStart = m_cursor;
        m_windowLength -= used;
    }
    DataBuffer block = ReadBlock(static_cast<int32_t>(n));
    // Delivered bytes come whole; a source that still gives fewer has ended there.
    const uint32_t got = std::min(block.Size(), n);
    m_consumed += got;
    m_windowStart += got;
    m_windowLength -= static_cast<int32_t>(got);
    m_cursor = m_windowStart;
    if (got < n) {
        SetWindow(nullptr, 0);
        m_limit = nullptr;
        SourceEnded();
    }
    return block;
}

int32_t ResourceInput::GetAvailable()
{
    if (m_remaining == 0)
        return static_cast<int32_t>(m_limit - m_cursor);
    // The source counts from the window's start, since the bytes read are not released yet: 100
    // available with 30 read leave 70, cut to the chunk's bytes left.
    int64_t fromCursor = int64_t(BytesAvailable()) - (m_cursor - m_windowStart);
    return static_cast<int32_t>(std::clamp<int64_t>(fromCursor, 0, BytesLeft()));
}

void ResourceInput::SetSymbolTable(SymbolTable* table, bool owned)
{
    // Attaching the same table again must not delete it; this call then only changes who owns it.
    if (m_ownsSymbols && m_symbols != table)
        delete m_symbols;
    m_symbols = table ? table : &SymbolTable::Empty();
    // Null is never owned, which keeps the shared empty table from being deleted.
    m_ownsSymbols = table && owned;
}

} // namespace vyk
