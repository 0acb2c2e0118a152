/*
 * Records heap activity as a compact binary stream. Each Write method puts a code byte and its
 * fields into a memory buffer and then commits the record; Flush sends only committed bytes to the
 * file, so a half-built record is never written out. Open must come first, since the Write methods
 * do nothing on a closed log. The program's main log is started by StartMain from the debug
 * settings and closed at exit.
 */
#include "vykSys/memory/AllocLog.h"

#include "vykSys/memory/AllocDebug.h"
#include "vykSys/memory/Allocator.h"

#include <cstdlib>
#include <cstring>

namespace vyk {

constinit ProgramAllocLog g_mainAllocLog;

namespace {

// The longest record: a code, a kind byte and a text of 255 characters. Records always fit the
// buffer beside the uncommitted part of another, so a flush before a field always makes room.
constexpr size_t kLongestRecord = 3 + 255;
static_assert(AllocLog::kBufferSize >= 2 * kLongestRecord);

void CloseMainAtExit()
{
    g_mainAllocLog.log.Close();
}

} // namespace

AllocLog::~AllocLog()
{
    Close();
}

// Starts a new log, closing any earlier one, and buffers the heading and the 256 kind names. The
// file itself is created by the first Flush; only the pointer to its name is kept, so the name
// must stay valid until then.
void AllocLog::Open(const char* fileName, const HeapInfo& heap, uint32_t frontSize, uint32_t trailerSize)
{
    Close();
    m_fileName = fileName;
    m_heap = heap;
    m_open = true;
    m_committed = m_length = 0;
    m_fileNameCount = 0;

    Put(kMagic, sizeof kMagic);
    PutU32(kVersion);
    PutU32(heap.used);
    PutU32(heap.alignment);
    PutU32(frontSize);
    PutU32(trailerSize);
    Commit();
    // The names alone may outgrow the buffer: each is committed as it is written.
    for (unsigned kind = 0; kind < 256; ++kind) {
        PutText(AllocKindName(kind));
        Commit();
    }
}

void AllocLog::WriteMark(const char* text)
{
    if (!m_open)
        return;
    PutByte(kMarkRecord);
    PutText(text);
    Commit();
    // Flushed at once, so the mark and everything before it reach the file without waiting for the
    // buffer to fill.
    Flush();
}

void AllocLog::WriteAlloc(uint8_t kind, uint32_t alignment, const void* block, uint32_t size)
{
    if (!m_open)
        return;
    PutByte(kAllocRecord);
    PutByte(kind);
    PutU16(static_cast<uint16_t>(alignment));
    PutOffset(block);
    PutU32(size);
    Commit();
}

void AllocLog::WriteRealloc(const void* oldBlock, const void* newBlock, uint32_t size)
{
    if (!m_open)
        return;
    PutByte(kReallocRecord);
    PutOffset(oldBlock);
    PutOffset(newBlock);
    PutU32(size);
    Commit();
}

void AllocLog::WriteFree(const void* block)
{
    if (!m_open)
        return;
    PutByte(kFreeRecord);
    PutOffset(block);
    Commit();
}

void AllocLog::WriteFreeKind(uint8_t kind, const void* block)
{
    if (!m_open)
        return;
    PutByte(kFreeKindRecord);
    PutByte(kind);
    PutOffset(block);
    Commit();
}

void AllocLog::WriteKindName(uint8_t kind, const char* name)
{
    if (!m_open)
        return;
    PutByte(kKindNameRecord);
    PutByte(kind);
    PutText(name);
    Commit();
}

// Names a file once and refers to it by index afterwards. The name record comes before the first
// source record that uses it, so a reader can number names as they appear, from 0. Once the table
// is full, further files get kNoFileIndex.
void AllocLog::WriteSource(const char* file, uint32_t line)
{
    if (!m_open)
        return;
    // Files are told apart by their name pointers: a site's file name is one constant text.
    uint16_t index = kNoFileIndex;
    for (int i = 0; i < m_fileNameCount; ++i) {
        if (m_fileNames[i] == file) {
            index = static_cast<uint16_t>(i);
            break;
        }
    }
    if (index == kNoFileIndex && m_fileNameCount < kFileNameSlots) {
        index = static_cast<uint16_t>(m_fileNameCount);
        m_fileNames[m_fileNameCount++] = file;
        PutByte(kFileNameRecord);
        PutText(file);
        Commit();
    }
    PutByte(kSourceRecord);
    PutU16(index);
    PutU16(static_cast<uint16_t>(line));
    Commit();
}

void AllocLog::Flush()
{
    if (m_committed == 0)
        return;
    if (!m_file && m_fileName) {
        m_file = fopen(m_fileName, "wb");
        // A failed open is not tried again; from then on committed bytes are dropped and logging
        // carries on without a file.
        if (!m_file)
            m_fileName = nullptr;
    }
    if (m_file) {
        fwrite(m_buffer, 1, m_committed, m_file);
        fflush(m_file);
    }
    // Keeps the record in progress: with 100 bytes held and 90 committed, 90 are written and the
    // last 10 move to the front.
    memmove(m_buffer, m_buffer + m_committed, m_length - m_committed);
    m_length -= m_committed;
    m_committed = 0;
}

void AllocLog::Close()
{
    if (!m_open)
        return;
    Flush();
    if (m_file)
        fclose(m_file);
    // With no file left over, a later Open creates its own, and "wb" empties an existing file of
    // that name.
    m_file = nullptr;
    m_open = false;
}

// Returns false when no file name is set or the main log is already open.
bool AllocLog::StartMain(const HeapInfo& heap)
{
    const AllocDebugSettings& settings = AllocDebug();
    if (!settings.logFileName || g_mainAllocLog.log.IsOpen())
        return false;
    // The main log can be closed and started again, but the exit handler is registered once.
    static bool exitRegistered = false;
    if (!exitRegistered) {
        exitRegistered = true;
        atexit(CloseMainAtExit);
    }
    g_mainAllocLog.log.Open(settings.logFileName, heap, settings.frontSize, settings.trailerSize);
    return true;
}

void AllocLog::Mark(const char* text)
{
    g_mainAllocLog.log.WriteMark(text);
}

void AllocLog::Put(const void* bytes, size_t count)
{
    if (m_length + count > kBufferSize)
        Flush();
    // Cannot happen (see kLongestRecord); checked so that no write can pass the buffer.
    if (m_length + count > kBufferSize)
        return;
    memcpy(m_buffer + m_length, bytes, count);
    m_length += count;
}

// Low byte first whatever the machine's byte order: 0x1234 is stored as 34 12.
void AllocLog::PutU16(uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    Put(bytes, sizeof bytes);
}

void AllocLog::PutU32(uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    Put(bytes, sizeof bytes);
}

// A null text is written as an empty one. 300 characters give a length byte of 44 and the first 44
// characters.
void AllocLog::PutText(const char* text)
{
    size_t length = text ? strlen(text) : 0;
    // The length byte holds the length modulo 256, and exactly that many characters follow.
    auto count = static_cast<uint8_t>(length);
    PutByte(count);
    Put(text ? text : "", count);
}

// Blocks are logged relative to the heap's offset base, in 32 bits: with a base of 0x10000000, a
// block at 0x10000040 is written as 0x40.
void AllocLog::PutOffset(const void* block)
{
    PutU32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block) - m_heap.offsetBase));
}

// Takes effect at the next StartMain. The text is not copied, so it must outlive its use there;
// null keeps the log from starting.
void SetAllocLogTarget(const char* fileName)
{
    AllocDebug().logFileName = fileName;
}

} // namespace vyk
