#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vyk {

class Allocator;

// A binary record of every allocation, reallocation and free of one heap allocator, for tools that
// replay or chart the heap. The file (little-endian, packed) starts with the header:
//   "HEAP", version 1 (32-bit), the heap's taken bytes at opening, its alignment, the debug front
//   size and trailer size (32-bit each), then 256 kind names (kinds 0 to 255) as texts;
// then records, each a one-byte code and its fields (RecordCode). Every text is a length byte holding
// its length modulo 256 and that many characters. Addresses are 32-bit offsets of the heap's blocks
// (the caller's data address less the debug front size) from the heap's offset base, so that the
// file is the same on 32- and 64-bit builds; a heap spans at most 256 MB, well within 32 bits.
//
// Records pass through a buffer: a record is only ever written to the file whole, and the file is
// created by the first write. A file that cannot be created disables writing for the rest of the run,
// silently; records still pass through the buffer. The log allocates nothing itself.
class AllocLog {
public:
    static constexpr size_t kBufferSize = 16384;
    static constexpr int kFileNameSlots = 1024;
    static constexpr uint16_t kNoFileIndex = 0xFFFF;
    static constexpr uint32_t kVersion = 1;
    static constexpr char kMagic[4] = {'H', 'E', 'A', 'P'};

    enum RecordCode : uint8_t {
        kMarkRecord = 0,     // text; the log is flushed after it
        kAllocRecord = 1,    // kind byte, 16-bit alignment, 32-bit offset, 32-bit size (without debug bytes)
        kReallocRecord = 2,  // 32-bit old offset, 32-bit new offset, 32-bit size
        kFreeRecord = 3,     // 32-bit offset
        kKindNameRecord = 4, // kind byte, text: a kind named at run time
        kFileNameRecord = 5, // text: a source file seen for the first time; it takes the next file index
        kSourceRecord = 6,   // 16-bit file index (kNoFileIndex when the table is full), 16-bit line:
                             // where the allocation that follows was made
        kFreeKindRecord = 7, // kind byte, 32-bit offset: a free that carries its kind
    };

    // What the header says of the logged heap.
    struct HeapInfo {
        const Allocator* allocator = nullptr; // the one allocator whose blocks are logged
        uint32_t used = 0;
        uint32_t alignment = 0;
        uintptr_t offsetBase = 0;
    };

    constexpr AllocLog() = default;
    ~AllocLog();
    AllocLog(const AllocLog&) = delete;
    AllocLog& operator=(const AllocLog&) = delete;

    // Starts the log over a heap and puts the header in the buffer. The name is kept, not copied.
    void Open(const char* fileName, const HeapInfo& heap, uint32_t frontSize, uint32_t trailerSize);
    bool IsOpen() const { return m_open; }
    // Whether this allocator's blocks are the logged ones.
    bool Logs(const Allocator* allocator) const { return m_open && allocator == m_heap.allocator; }

    // Records; nothing while the log is not open. Blocks are the heap's own block addresses.
    void WriteMark(const char* text);
    void WriteAlloc(uint8_t kind, uint32_t alignment, const void* block, uint32_t size);
    void WriteRealloc(const void* oldBlock, const void* newBlock, uint32_t size);
    void WriteFree(const void* block);
    void WriteFreeKind(uint8_t kind, const void* block);
    void WriteKindName(uint8_t kind, const char* name);
    // A file-name record for a file not seen before (while the table has room), then a source record.
    void WriteSource(const char* file, uint32_t line);

    // Writes the completed records to the file.
    void Flush();
    // Flushes, closes the file and ends the log.
    void Close();

    // The program's log, opened by the memory start-up over the heap allocator when a target was set
    // before the first allocation; it is flushed and closed once, by an exit routine, and never destroyed.
    static AllocLog& Main();
    // Opens the program's log when a target is set; answers whether it did.
    static bool StartMain(const HeapInfo& heap);
    // A text marker in the program's log.
    static void Mark(const char* text);

private:
    void Put(const void* bytes, size_t count);
    void PutByte(uint8_t value) { Put(&value, 1); }
    void PutU16(uint16_t value);
    void PutU32(uint32_t value);
    void PutText(const char* text);
    void PutOffset(const void* block);
    void Commit() { m_committed = m_length; }

    const char* m_fileName = nullptr;
    FILE* m_file = nullptr;
    bool m_open = false;
    HeapInfo m_heap;
    size_t m_committed = 0; // bytes of whole records at the start of the buffer
    size_t m_length = 0;
    int m_fileNameCount = 0;
    const char* m_fileNames[kFileNameSlots] = {};
    unsigned char m_buffer[kBufferSize] = {};
};

// The program's log. Blocks are freed until the very end of the process, after every static destructor,
// and each free asks the log, so the log must outlive them all: it is held where no destructor reaches
// it. Its exit routine, registered when it opens, runs after the destructors of the objects made later
// and closes it. Main() is inline because the heap allocators ask it on every allocation and free.
union ProgramAllocLog {
    constexpr ProgramAllocLog() : log() {}
    ~ProgramAllocLog() {}
    AllocLog log;
};
extern ProgramAllocLog g_mainAllocLog;
inline AllocLog& AllocLog::Main()
{
    return g_mainAllocLog.log;
}

// Names the file of the program's allocation log. It takes effect only when set before the first
// allocation of the process; nothing in the program sets it.
void SetAllocLogTarget(const char* fileName);

} // namespace vyk
