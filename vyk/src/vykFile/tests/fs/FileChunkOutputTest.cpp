/*
 * Sends one fixed sequence of chunk calls through FileChunkOutput and compares the resulting file
 * with what MemChunkOutput makes of the same calls. WriteSample produces the sequence and
 * MemoryDump turns it into the expected bytes; the disk test also reads some of the values back
 * one by one. FileChunkOutput is given just a name and goes through FileSystem::Default(), so a
 * default has to be in place before it is constructed.
 */
#include "vykFile/fs/FileChunkOutput.h"

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/PseudoStreamIn.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

#include "tests/support/LogCapture.h"
#include "vykFile/tests/InstallFolderTest.h"
#include "vykFile/tests/ChunkBytes.h"
#include "vykFile/tests/MemoryFiles.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::ChunkOutput;
using vyk::FileChunkOutput;
using vyk::MemChunkOutput;
using vyk::String;

// The same calls for every output: nested chunks, a sized block, values of every alignment, bytes copied
// from an input, and raw bytes enough to leave the outer size fields behind in the file before their
// chunks close.
void WriteSample(ChunkOutput& out)
{
    // The size in a chunk header counts the header too: 16 bytes of header and 8 of "payload!"
    // make 24, which is 0x18. The explicit length 16 keeps the embedded zeros.
    const std::string source = Cat(std::string_view("copied\0\0\x18\0\0\0\0\0\0\0", 16), "payload!");
    vyk::MemResourceInput in(source.data(), int32_t(source.size()));
    EXPECT_TRUE(in.EnterNextChunk());
    out.BeginChunk("vykfile", 1);
    out.SetLabel("count").WriteUInt8(3);
    out.BeginChunk("inner", 2);
    out.SetLabel("value").WriteInt32(-5).WriteCString("name");
    // A sized block is closed by EndChunk like a chunk, so the three EndChunk calls below close
    // this block, "inner" and "vykfile" in that order.
    out.BeginSizedBlock();
    out.WriteInt16(7).WriteFloat(2.5f);
    out.EndChunk();
    out.CopyFrom(in);
    if (out.IsBinary()) {
        std::string raw(FileChunkOutput::kBufferSize + 100, 'r');
        out.WriteBytes(raw.data(), int32_t(raw.size()));
    }
    out.EndChunk();
    out.WriteUInt8(9);
    out.EndChunk();
}

std::string MemoryDump(ChunkOutput::Mode mode)
{
    MemChunkOutput out(mode, 64, vyk::AllocKind::VykFile);
    WriteSample(out);
    return BytesOf(out);
}

TEST(FileChunkOutputTest, FileGetsTheMemoryOutputsBytesOnceFinished)
{
    for (ChunkOutput::Mode mode : {ChunkOutput::kBinary, ChunkOutput::kText}) {
        ScopedMemoryFileSystem memory;
        // Starts as the opposite of what is expected, so a constructor that leaves it alone fails
        // the test.
        bool opened = false;
        FileChunkOutput out(String::FromText("a.chn"), mode, &opened);
        EXPECT_TRUE(opened);
        WriteSample(out);
        EXPECT_TRUE(out.Finish());
        EXPECT_TRUE(memory.backEnd->files["a.chn"] == MemoryDump(mode)) << mode;
        // Finishing again must repeat the result, since the destructor still runs after an
        // explicit Finish.
        EXPECT_TRUE(out.Finish());
    }
}

TEST(FileChunkOutputTest, DestructionFinishesTheFile)
{
    ScopedMemoryFileSystem memory;
    {
        // The block ends the output's life before the comparison; without a call to Finish, the
        // destructor alone has to bring the last bytes into the file.
        FileChunkOutput out(String::FromText("b.chn"), ChunkOutput::kBinary);
        WriteSample(out);
    }
    EXPECT_TRUE(memory.backEnd->files["b.chn"] == MemoryDump(ChunkOutput::kBinary));
}

TEST(FileChunkOutputTest, FailuresAreReportedByTheResult)
{
    struct Case {
        const char* name;
        const char* refused;
        int32_t writeLimit;
        bool opens;
        const char* message;
    };
    // The third limit is larger than one buffer, so a first full buffer can get through and the
    // failure comes with the bytes behind it.
    const Case cases[] = {
        {"file cannot be opened", "c.chn", INT32_MAX, false, "cannot open 'c.chn' for writing"},
        {"medium fills up while writing", "", 20, true, "writing failed for 'c.chn'"},
        {"medium fills up at the last bytes", "", FileChunkOutput::kBufferSize + 150, true, "writing failed for 'c.chn'"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ScopedMemoryFileSystem memory;
        memory.backEnd->refused = c.refused;
        memory.backEnd->writeLimit = c.writeLimit;
        bool opened = !c.opens;
        FileChunkOutput out(String::FromText("c.chn"), ChunkOutput::kBinary, &opened);
        EXPECT_EQ(opened, c.opens) << c.name;
        WriteSample(out);
        // The position counts on after a failure as if the bytes had been written, so a caller may
        // make its whole series of calls and ask for the result once at the end.
        EXPECT_EQ(out.Tell(), int32_t(MemoryDump(ChunkOutput::kBinary).size())) << c.name;
        EXPECT_FALSE(out.Finish()) << c.name;
        EXPECT_FALSE(out.IsOk()) << c.name;
        EXPECT_TRUE(log.Has({"FileChunkOutput::", c.message})) << c.name;
    }
    vyk::FileSystem* previous = vyk::FileSystem::Default();
    // With no default file system the output must still be constructible and report the failure
    // from Finish.
    vyk::FileSystem::SetDefault(nullptr);
    FileChunkOutput nowhere(String::FromText("d.chn"), ChunkOutput::kText);
    EXPECT_FALSE(nowhere.Finish());
    vyk::FileSystem::SetDefault(previous);
}

class FileChunkOutputDiskTest : public InstallFolderTest {};

TEST_F(FileChunkOutputDiskTest, FileOnDiskReadsBackThroughAStream)
{
    vyk::RefCountPtr<vyk::FileSystem> disk(new vyk::FileSystem(new vyk::PosixHDFileSystem(String()), String(), 0));
    vyk::FileSystem* previous = vyk::FileSystem::Default();
    // The pointer set here holds no reference visible in this test; disk keeps the file system
    // alive until the default is put back.
    vyk::FileSystem::SetDefault(disk.Get());
    {
        FileChunkOutput out(String::FromText("level.chn"), ChunkOutput::kBinary);
        WriteSample(out);
        EXPECT_TRUE(out.Finish());
    }
    vyk::StreamResourceInput in(new vyk::PseudoStreamIn(disk->Open(String::FromText("level.chn"), vyk::File::kRead)),
                                4096);
    // Restored before the first ASSERT, because a failing ASSERT leaves the test at once and the
    // default would then outlive disk.
    vyk::FileSystem::SetDefault(previous);
    ASSERT_TRUE(in.EnterNextChunk());
    EXPECT_EQ(in.ReadUInt8(), 3);
    ASSERT_TRUE(in.EnterNextChunk());
    EXPECT_EQ(in.ReadInt32(), -5);
    // LeaveChunk skips what is unread of "inner" and returns the number of chunks still open: 1
    // within "vykfile", then 0.
    EXPECT_EQ(in.LeaveChunk(), 1);
    EXPECT_EQ(in.ReadUInt8(), 9);
    EXPECT_EQ(in.LeaveChunk(), 0);
    // Ending exactly at the file's size shows that the outer size field was filled in correctly
    // after its header had left the buffer.
    EXPECT_EQ(in.Position(), MemoryDump(ChunkOutput::kBinary).size());
    EXPECT_FALSE(in.Failed());
}

} // namespace
