/*
 * Checks the binary log of heap activity by writing records and reading the file back field by
 * field. A file is a header of six 32-bit numbers and 256 kind names, followed by records that
 * start with a code byte and carry no overall length, so a reader has to know the layout of each
 * code. Addresses are stored as offsets from the heap's base. The first tests drive an AllocLog
 * directly; the last two log a real heap through AllocLog::Main() and a whole program run in a
 * child process. Records are buffered until the buffer fills, a mark is written or the log closes.
 */
#include "vykSys/memory/AllocLog.h"

#include "tests/support/ScratchFolder.h"

#include "vykSys/memory/AllocDebug.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/HeapAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::AllocLog;

constexpr uintptr_t kOffsetBase = 0x10000;

const void* At(uintptr_t offset)
{
    // Only the distance from the base matters: At(0x40) is 0x10040 and is logged as 0x40.
    return reinterpret_cast<const void*>(kOffsetBase + offset);
}

// Reads a log file back field by field.
class LogReader {
public:
    explicit LogReader(const std::string& path) : m_bytes(ScratchFolder::Read(path)) {}

    bool AtEnd() const { return m_at >= m_bytes.size(); }
    // A field was read past the end of the file.
    bool Overran() const { return m_at > m_bytes.size(); }
    size_t Size() const { return m_bytes.size(); }
    // Past the end this yields 0xEE but still moves on, which lets Overran() tell a cut-off file
    // from one that ends on a record.
    uint8_t U8() { return m_at++ < m_bytes.size() ? static_cast<uint8_t>(m_bytes[m_at - 1]) : 0xEE; }
    uint16_t U16()
    {
        // The low byte is read in a statement of its own, because the operands of | may be
        // evaluated in either order.
        uint16_t low = U8();
        return static_cast<uint16_t>(low | U8() << 8);
    }
    uint32_t U32()
    {
        uint32_t low = U16();
        return low | static_cast<uint32_t>(U16()) << 16;
    }
    std::string Text()
    {
        size_t length = U8();
        // substr() throws when it starts beyond the end, hence the test. The full length is added
        // even if the text is cut short, so that Overran() notices.
        std::string text = m_at < m_bytes.size() ? m_bytes.substr(m_at, length) : std::string();
        m_at += length;
        return text;
    }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

size_t HeaderSize()
{
    // Six 32-bit fields make 24 bytes; each name adds a length byte and its characters, so a kind
    // without a name still takes one byte.
    size_t size = 24;
    for (unsigned kind = 0; kind < 256; ++kind)
        size += 1 + strlen(vyk::AllocKindName(kind));
    return size;
}

// The program's log as a program meets it: its file is named before the first allocation of the
// process, which a static initialiser makes, and it opens with the memory system. A test that runs this
// program again names the file in the environment; this runs before every static initialiser.
constexpr char kProgramLogVariable[] = "VYK_TEST_PROGRAM_ALLOC_LOG";

// Priorities up to 100 are reserved for the implementation, so 101 is the earliest a program may
// take. Without the variable the log target is left alone.
__attribute__((constructor(101))) void NameTheProgramLogFromTheEnvironment()
{
    if (const char* fileName = getenv(kProgramLogVariable))
        vyk::SetAllocLogTarget(fileName);
}

AllocLog::HeapInfo Heap()
{
    AllocLog::HeapInfo heap;
    heap.used = 4096;
    heap.alignment = 16;
    heap.offsetBase = kOffsetBase;
    return heap;
}

TEST(AllocLogTest, ALogReadsBackAsItsHeaderAndRecords)
{
    ScratchFolder scratch;
    const std::string path = scratch / "records.log";
    static const char kFile[] = "Region.cpp";
    const std::string longText(300, 'x');
    {
        auto log = std::make_unique<AllocLog>();
        log->Open(path.c_str(), Heap(), 8, 4);
        log->WriteMark("Starting game init");
        log->WriteSource(kFile, 70000);
        log->WriteAlloc(37, 16, At(0x40), 100);
        log->WriteSource(kFile, 12);
        log->WriteRealloc(At(0x40), At(0x200), 300);
        log->WriteFree(At(0x200));
        log->WriteFreeKind(61, At(0x80));
        log->WriteKindName(200, "Custom");
        log->WriteMark(longText.c_str());
        log->Close();
        EXPECT_FALSE(log->IsOpen());
    }

    LogReader file(path);
    EXPECT_EQ(file.U32(), 0x50414548u); // "HEAP"
    EXPECT_EQ(file.U32(), 1u);
    EXPECT_EQ(file.U32(), 4096u);
    EXPECT_EQ(file.U32(), 16u);
    EXPECT_EQ(file.U32(), 8u);
    EXPECT_EQ(file.U32(), 4u);
    for (unsigned kind = 0; kind < 256; ++kind)
        EXPECT_EQ(file.Text(), vyk::AllocKindName(kind)) << kind;

    EXPECT_EQ(file.U8(), AllocLog::kMarkRecord);
    EXPECT_EQ(file.Text(), "Starting game init");
    // One call gives two records here: a file's first use writes its name, which gets index 0, and
    // then the source itself.
    EXPECT_EQ(file.U8(), AllocLog::kFileNameRecord);
    EXPECT_EQ(file.Text(), kFile);
    EXPECT_EQ(file.U8(), AllocLog::kSourceRecord);
    EXPECT_EQ(file.U16(), 0u);
    // Line numbers have 16 bits: 70000 wraps to 4464.
    EXPECT_EQ(file.U16(), 70000u & 0xFFFF);
    EXPECT_EQ(file.U8(), AllocLog::kAllocRecord);
    EXPECT_EQ(file.U8(), 37u);
    EXPECT_EQ(file.U16(), 16u);
    EXPECT_EQ(file.U32(), 0x40u);
    EXPECT_EQ(file.U32(), 100u);
    EXPECT_EQ(file.U8(), AllocLog::kSourceRecord); // the file is known: no second name record
    EXPECT_EQ(file.U16(), 0u);
    EXPECT_EQ(file.U16(), 12u);
    EXPECT_EQ(file.U8(), AllocLog::kReallocRecord);
    EXPECT_EQ(file.U32(), 0x40u);
    EXPECT_EQ(file.U32(), 0x200u);
    EXPECT_EQ(file.U32(), 300u);
    EXPECT_EQ(file.U8(), AllocLog::kFreeRecord);
    EXPECT_EQ(file.U32(), 0x200u);
    EXPECT_EQ(file.U8(), AllocLog::kFreeKindRecord);
    EXPECT_EQ(file.U8(), 61u);
    EXPECT_EQ(file.U32(), 0x80u);
    EXPECT_EQ(file.U8(), AllocLog::kKindNameRecord);
    EXPECT_EQ(file.U8(), 200u);
    EXPECT_EQ(file.Text(), "Custom");
    EXPECT_EQ(file.U8(), AllocLog::kMarkRecord);
    // Of the 300 characters just the 44 that this byte announces are written, so the next read
    // still falls on a record boundary.
    EXPECT_EQ(file.Text(), std::string(300 - 256, 'x')); // the length byte holds the length modulo 256
    EXPECT_TRUE(file.AtEnd());
}

TEST(AllocLogTest, OnlyWholeRecordsReachTheFile)
{
    ScratchFolder scratch;
    const std::string path = scratch / "whole.log";
    auto log = std::make_unique<AllocLog>();
    log->Open(path.c_str(), Heap(), 0, 0);
    log->WriteMark("start");
    // The mark takes a code, a length and 5 characters, 7 bytes in all.
    const size_t start = HeaderSize() + 7;
    // Code 1, kind 1, alignment 2, offset 4 and size 4 bytes.
    constexpr size_t kRecord = 12;
    bool flushedAlone = false;
    for (int i = 0; i < 3000; ++i) {
        log->WriteAlloc(1, 16, At(16 * i), 16);
        size_t size = std::filesystem::file_size(path);
        // The file may lag behind the calls but has to end on a record boundary. The mark is on
        // disk already, so size is not below start.
        ASSERT_EQ((size - start) % kRecord, 0u) << "after record " << i;
        flushedAlone = flushedAlone || size > start;
    }
    EXPECT_TRUE(flushedAlone); // the buffer filled up and was written without being asked
    log->Close();
    EXPECT_EQ(std::filesystem::file_size(path), start + 3000 * kRecord);
}

TEST(AllocLogTest, TheFileNameTableHoldsTheFirst1024Files)
{
    ScratchFolder scratch;
    const std::string path = scratch / "files.log";
    // 1025 distinct name pointers.
    static char names[2 * 1025];
    // The static array is zeroed, so each 'f' ends in a null. All names read the same, and the
    // distinct pointers alone make them separate files to the log.
    for (int i = 0; i < 1025; ++i)
        names[2 * i] = 'f';
    auto log = std::make_unique<AllocLog>();
    log->Open(path.c_str(), Heap(), 0, 0);
    for (int i = 0; i < 1025; ++i)
        log->WriteSource(&names[2 * i], static_cast<uint32_t>(i));
    log->WriteSource(&names[0], 5);
    log->Close();

    LogReader file(path);
    for (size_t i = 0; i < HeaderSize(); ++i)
        file.U8();
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(file.U8(), AllocLog::kFileNameRecord);
        ASSERT_EQ(file.Text(), "f");
        ASSERT_EQ(file.U8(), AllocLog::kSourceRecord);
        ASSERT_EQ(file.U16(), i);
        ASSERT_EQ(file.U16(), i);
    }
    // The 1025th file finds no room: it gets no name record, and its line is logged with
    // kNoFileIndex.
    EXPECT_EQ(file.U8(), AllocLog::kSourceRecord);
    EXPECT_EQ(file.U16(), AllocLog::kNoFileIndex);
    EXPECT_EQ(file.U16(), 1024u);
    EXPECT_EQ(file.U8(), AllocLog::kSourceRecord);
    EXPECT_EQ(file.U16(), 0u);
    EXPECT_EQ(file.U16(), 5u);
    EXPECT_TRUE(file.AtEnd());
}

TEST(AllocLogTest, AFileThatCannotBeCreatedDropsTheRecordsSilently)
{
    ScratchFolder scratch;
    const std::string path = scratch / "missing/dir/heap.log";
    auto log = std::make_unique<AllocLog>();
    log->Open(path.c_str(), Heap(), 0, 0);
    for (int i = 0; i < 2000; ++i)
        log->WriteAlloc(1, 16, At(16 * i), 16);
    // A mark asks for a write at once, so the records held so far meet the missing file here.
    // IsOpen() stays true: it does not tell whether a file exists.
    log->WriteMark("marker");
    EXPECT_TRUE(log->IsOpen());
    log->Close();
    EXPECT_FALSE(std::filesystem::exists(path));

    AllocLog closed;
    closed.WriteMark("nothing"); // not open: no effect
    EXPECT_FALSE(closed.IsOpen());
}

TEST(AllocLogTest, TheLoggedHeapRecordsItsAllocationsReallocationsAndFrees)
{
    ScratchFolder scratch;
    const std::string path = scratch / "heap.log";
    alignas(16) static unsigned char buffer[64 * 1024];
    vyk::MemHeapAllocator heap(buffer, sizeof buffer, 16);
    vyk::MemHeapAllocator other(buffer + 32 * 1024, 32 * 1024, 16);
    AllocLog& log = AllocLog::Main();
    const uint32_t usedAtOpening = static_cast<uint32_t>(heap.GetHeapUsed());
    log.Open(path.c_str(), heap.LogInfo(), 0, 0);
    static const char kFile[] = "Sound.cpp";
    vyk::AllocDebug().currentSource = {kFile, 321};
    vyk::StageAllocSource();
    vyk::AllocDebug().currentSource = {};

    auto* first = static_cast<char*>(heap.Alloc(24, vyk::MakeAllocTag(vyk::AllocKind::Sound)));
    other.Free(other.Alloc(8, 0)); // not the logged heap
    auto* second = static_cast<char*>(heap.Realloc(first, 5000));
    heap.Free(second);
    vyk::SetAllocKindName(200, "Test kind");
    AllocLog::Mark("done");
    log.Close();
    // The name is removed after Close(), since naming a kind writes a record to an open log.
    vyk::SetAllocKindName(200, nullptr);
    AllocLog::Mark("closed"); // not open: nothing

    uintptr_t base = heap.OffsetBase();
    LogReader file(path);
    EXPECT_EQ(file.U32(), 0x50414548u);
    EXPECT_EQ(file.U32(), 1u);
    EXPECT_EQ(file.U32(), usedAtOpening);
    EXPECT_EQ(file.U32(), 16u);
    for (size_t i = 16; i < HeaderSize(); ++i)
        file.U8();
    EXPECT_EQ(file.U8(), AllocLog::kFileNameRecord);
    EXPECT_EQ(file.Text(), kFile);
    EXPECT_EQ(file.U8(), AllocLog::kSourceRecord);
    EXPECT_EQ(file.U16(), 0u);
    EXPECT_EQ(file.U16(), 321u);
    EXPECT_EQ(file.U8(), AllocLog::kAllocRecord);
    EXPECT_EQ(file.U8(), 38u);
    EXPECT_EQ(file.U16(), 16u);
    EXPECT_EQ(file.U32(), 0u); // the first block of a new heap lies at the offset base
    EXPECT_EQ(file.U32(), 24u);
    EXPECT_EQ(file.U8(), AllocLog::kReallocRecord); // the source tag was used up by the allocation
    EXPECT_EQ(file.U32(), reinterpret_cast<uintptr_t>(first) - base);
    EXPECT_EQ(file.U32(), reinterpret_cast<uintptr_t>(second) - base);
    EXPECT_EQ(file.U32(), 5000u);
    EXPECT_EQ(file.U8(), AllocLog::kFreeRecord);
    EXPECT_EQ(file.U32(), reinterpret_cast<uintptr_t>(second) - base);
    EXPECT_EQ(file.U8(), AllocLog::kKindNameRecord);
    EXPECT_EQ(file.U8(), 200u);
    EXPECT_EQ(file.Text(), "Test kind");
    EXPECT_EQ(file.U8(), AllocLog::kMarkRecord);
    EXPECT_EQ(file.Text(), "done");
    EXPECT_TRUE(file.AtEnd());
}

TEST(AllocLogTest, TheProgramsLogIsWrittenWholeAndTheProgramEndsNormally)
{
#if VYK_SYSTEM_MALLOC
    GTEST_SKIP() << "the C library's malloc serves this build: there is no logged heap";
#endif
    ScratchFolder scratch;
    const std::string path = scratch / "program.log";
    // Flag and environment outlive the test, so both are put back afterwards.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The program starts again from the beginning, so that the log is on before its first allocation.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The restarted program inherits this variable, and its early constructor names the log from
    // it.
    setenv(kProgramLogVariable, path.c_str(), 1);
    EXPECT_EXIT(
        {
            AllocLog::Mark("last mark");
            vyk::Free(vyk::Alloc(12345, vyk::AllocKind::Game));
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv(kProgramLogVariable);
    GTEST_FLAG_SET(death_test_style, style);

    // Every record is whole, and those after the last mark (written only by the flush at exit) are there.
    LogReader file(path);
    ASSERT_GT(file.Size(), HeaderSize());
    EXPECT_EQ(file.U32(), 0x50414548u);
    for (size_t i = 4; i < HeaderSize(); ++i)
        file.U8();
    bool marked = false;
    // Stands for no match yet, so a free counts only if it comes after the allocation it belongs
    // to.
    uint32_t allocated = 0xFFFFFFFF;
    bool freed = false;
    while (!file.AtEnd()) {
        const uint8_t code = file.U8();
        // Every case has to consume exactly its own fields, skipped ones too, or the next byte
        // would be taken for a code. An unknown code ends the test, since its length is unknown.
        switch (code) {
        case AllocLog::kMarkRecord:
            // The read comes first in the expression: with the flag in front, || would skip it
            // once the flag is set and lose step with the file.
            marked = file.Text() == "last mark" || marked;
            break;
        case AllocLog::kAllocRecord: {
            const uint8_t kind = file.U8();
            file.U16();
            const uint32_t offset = file.U32();
            // Size, kind and an earlier mark together pick out the test's own block among those
            // the program allocates by itself.
            if (file.U32() == 12345 && kind == uint8_t(vyk::AllocKind::Game) && marked)
                allocated = offset;
            break;
        }
        case AllocLog::kReallocRecord:
            file.U32();
            file.U32();
            file.U32();
            break;
        case AllocLog::kFreeRecord:
            freed = file.U32() == allocated || freed;
            break;
        case AllocLog::kKindNameRecord:
            file.U8();
            file.Text();
            break;
        case AllocLog::kFileNameRecord:
            file.Text();
            break;
        case AllocLog::kSourceRecord:
            file.U32();
            break;
        case AllocLog::kFreeKindRecord:
            file.U8();
            freed = file.U32() == allocated || freed;
            break;
        default:
            FAIL() << "unknown record code " << int(code);
        }
    }
    // A file cut off inside a record would end the loop as well; this tells the two apart.
    EXPECT_FALSE(file.Overran());
    EXPECT_TRUE(marked);
    EXPECT_NE(allocated, 0xFFFFFFFFu);
    EXPECT_TRUE(freed);
    std::filesystem::remove(path);
}

} // namespace
