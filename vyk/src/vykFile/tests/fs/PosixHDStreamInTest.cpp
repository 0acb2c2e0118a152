/*
 * Tests a stream that reads a file piece by piece into a ring buffer supplied by the caller. Start
 * queues the first read, the caller reports what it has used with SetConsumed, and Poll returns
 * the total delivered so far and queues further reads into the freed space. The first group of
 * tests puts a recording reader underneath, so that the exact requests and their completion are
 * under control. The second group runs the same stream on the real asynchronous reader in both of
 * its forms and compares the bytes that arrive.
 */
#include "vykFile/fs/PosixHDStreamIn.h"

#include "vykFile/async/AsyncRead.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykSys/containers/RefCountPtr.h"

#include "tests/support/LogCapture.h"
#include "vykFile/tests/InstallFolderTest.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vyk::AsyncLoadRequest;
using vyk::PosixHDStreamIn;
using vyk::StreamIn;

// A reader that only records what it is asked, and completes requests when the test says so.
class RecordingReader : public vyk::AsyncRead {
public:
    struct Request {
        int32_t group, offset, count;
        uint8_t* destination;
        vyk::AsyncReadCallback callback;
        void* context;
        vyk::AsyncRequestId id;
    };

    // Ids start at 1 and rise with each request. The destination is only remembered, so the ring
    // keeps its old contents in these tests and just offsets and counts can be checked.
    vyk::AsyncRequestId Read(int32_t group, int, int32_t offset, int32_t count, vyk::AsyncReadCallback callback,
                             void* context, void* destination) override
    {
        queued.push_back({group, offset, count, static_cast<uint8_t*>(destination), callback, context, ++lastId});
        return lastId;
    }
    // Does nothing, so a request can complete only through CompleteOldest and a Poll cannot finish
    // one by surprise.
    void Service() override {}
    // Drops the group's requests without running their callbacks, and keeps the group number so
    // that a test can see who was cancelled.
    void Cancel(int32_t group) override
    {
        cancelled.push_back(group);
        std::erase_if(queued, [group](const Request& r) { return r.group == group; });
    }
    bool Remove(vyk::AsyncRequestId id) override
    {
        return std::erase_if(queued, [id](const Request& r) { return r.id == id; }) != 0;
    }

    // Completes the oldest request as the reader would: bytes read (all when -1) and a status.
    void CompleteOldest(int32_t bytes = -1, int32_t status = AsyncLoadRequest::kDone)
    {
        // The request is copied and taken out before its callback runs, because the callback may
        // cancel the group and so change the vector. The queue must not be empty here.
        Request request = queued.front();
        queued.erase(queued.begin());
        request.callback(request.destination, bytes < 0 ? request.count : bytes, request.context, status);
    }

    std::vector<Request> queued;
    std::vector<int32_t> cancelled;
    vyk::AsyncRequestId lastId = 0;
};

class PosixHDStreamInTest : public InstallFolderTest {
protected:
    // A stream of a file of the given size through the recording reader.
    std::unique_ptr<PosixHDStreamIn> StreamOf(int32_t size)
    {
        scratch.Write("data/stream.bin", std::string(size_t(size), 's'));
        const vyk::String path = vyk::String::FromText((scratch / "data/stream.bin").c_str());
        return std::unique_ptr<PosixHDStreamIn>(PosixHDStreamIn::Open(path, &reader));
    }

    // (file offset, count, ring offset) of each queued request.
    std::vector<std::vector<int32_t>> Queued() const
    {
        std::vector<std::vector<int32_t>> result;
        for (const RecordingReader::Request& r : reader.queued)
            result.push_back({r.offset, r.count, int32_t(r.destination - ring.data())});
        return result;
    }

    RecordingReader reader;
    std::vector<uint8_t> ring = std::vector<uint8_t>(65536);
};

using Requests = std::vector<std::vector<int32_t>>;

TEST_F(PosixHDStreamInTest, TheFirstReadIsAsLargeAsAllowedAndLaterOnesWholeUnitsOfFreeSpace)
{
    auto stream = StreamOf(1 << 20);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->State(), StreamIn::kCreated);
    EXPECT_EQ(stream->Length(), 1 << 20);
    stream->Start(ring.data(), 65536);
    EXPECT_EQ(Queued(), (Requests{{0, 65536, 0}}));
    // The ring counts as full once its space has been asked for, before a single byte has arrived.
    EXPECT_EQ(stream->State(), StreamIn::kRingFull);

    reader.CompleteOldest();
    EXPECT_EQ(stream->Poll(), 65536);
    // One byte short of the 2048-byte unit, so nothing is requested yet.
    stream->SetConsumed(2047);
    stream->Poll();
    EXPECT_TRUE(reader.queued.empty());
    EXPECT_EQ(stream->State(), StreamIn::kRingFull);

    stream->SetConsumed(2048);
    stream->Poll();
    // File offset 65536 falls on ring offset 0, since the ring position is the file offset modulo
    // the ring size.
    EXPECT_EQ(Queued(), (Requests{{65536, 2048, 0}}));

    reader.CompleteOldest();
    // Everything requested so far is now consumed, which frees the whole ring; the next byte,
    // 67584, belongs at ring offset 2048.
    stream->SetConsumed(65536 + 2048);
    stream->Poll();
    // One 64 KB read that wraps: split at the end of the ring.
    EXPECT_EQ(Queued(), (Requests{{67584, 63488, 2048}, {131072, 2048, 0}}));
}

TEST_F(PosixHDStreamInTest, TheLastReadAsksForTheRestOfTheFileExactly)
{
    auto stream = StreamOf(5000);
    stream->Start(ring.data(), 65536);
    // The rest of the file is shorter than the ring, so the count is 5000 and is not rounded to
    // whole units.
    EXPECT_EQ(Queued(), (Requests{{0, 5000, 0}}));
    EXPECT_EQ(stream->State(), StreamIn::kLastReadQueued);
    reader.CompleteOldest();
    EXPECT_EQ(stream->Poll(), 5000);
    EXPECT_EQ(stream->State(), StreamIn::kFinished);
}

TEST_F(PosixHDStreamInTest, AReadThatWouldPassTheEndOfTheRingIsSplit)
{
    auto stream = StreamOf(100000);
    stream->Start(ring.data(), 8192);
    reader.CompleteOldest();
    stream->SetConsumed(4096);
    stream->Poll();
    EXPECT_EQ(Queued(), (Requests{{8192, 4096, 0}}));
    reader.CompleteOldest();
    // Of the 12288 bytes requested, 2048 are still unconsumed, leaving 6144 free. The next ring
    // offset is 12288 modulo 8192, or 4096, so 4096 bytes fit before the end and 2048 go to the
    // start.
    stream->SetConsumed(10240);
    stream->Poll();
    EXPECT_EQ(Queued(), (Requests{{12288, 4096, 4096}, {16384, 2048, 0}}));
}

TEST_F(PosixHDStreamInTest, AFailedReadEndsTheStreamAndDropsTheReadsAfterIt)
{
    auto stream = StreamOf(100000);
    stream->Start(ring.data(), 8192);
    reader.CompleteOldest();
    stream->SetConsumed(4096);
    stream->Poll();
    stream->SetConsumed(8192);
    stream->Poll();
    ASSERT_EQ(reader.queued.size(), 2u);

    // The older of two reads fails after 100 bytes. The later one has to go as well, since its
    // data would lie beyond a gap.
    reader.CompleteOldest(100, AsyncLoadRequest::kFailed);
    EXPECT_EQ(stream->State(), StreamIn::kFinished);
    EXPECT_TRUE(reader.queued.empty());
    // The 100 bytes that arrived before the failure still count as delivered.
    EXPECT_EQ(stream->Poll(), 8192 + 100);
    // A finished stream whose total is below its length is how a caller can tell a failure from a
    // normal end.
    EXPECT_LT(stream->Poll(), stream->Length());
    EXPECT_TRUE(reader.queued.empty());
}

TEST_F(PosixHDStreamInTest, StopAndDestructionCancelTheStreamsReads)
{
    auto stream = StreamOf(100000);
    stream->Start(ring.data(), 8192);
    // Noted before Stop, which empties the queue. Streams need different groups, or cancelling one
    // would drop the reads of another.
    const int32_t group = reader.queued.front().group;
    stream->Stop();
    EXPECT_EQ(stream->State(), StreamIn::kFinished);
    EXPECT_TRUE(reader.queued.empty());
    // Freed space would normally bring a new read; after Stop it must not.
    stream->SetConsumed(8192);
    stream->Poll();
    EXPECT_TRUE(reader.queued.empty());

    auto other = StreamOf(100000);
    other->Start(ring.data(), 8192);
    const int32_t otherGroup = reader.queued.front().group;
    EXPECT_NE(otherGroup, group);
    other.reset();
    EXPECT_TRUE(reader.queued.empty());
    EXPECT_EQ(reader.cancelled.back(), otherGroup);
}

TEST_F(PosixHDStreamInTest, OddRingsEmptyFilesAndMissingFiles)
{
    // Start refuses these rings by finishing at once. 6144 is three whole 2048-byte units but not
    // a power of two, so whole units alone are not enough.
    for (int32_t size : {0, 1000, 6144}) {
        auto stream = StreamOf(100000);
        stream->Start(size ? ring.data() : nullptr, size);
        EXPECT_EQ(stream->State(), StreamIn::kFinished) << size;
        EXPECT_TRUE(reader.queued.empty()) << size;
    }

    auto empty = StreamOf(0);
    empty->Start(ring.data(), 4096);
    EXPECT_EQ(empty->State(), StreamIn::kFinished);
    EXPECT_EQ(empty->Poll(), 0);
    EXPECT_TRUE(reader.queued.empty());

    EXPECT_EQ(PosixHDStreamIn::Open(vyk::String::FromText((scratch / "data/missing.bin").c_str()), &reader), nullptr);
    // The file exists from StreamOf above, so it is the null reader that makes Open fail.
    EXPECT_EQ(PosixHDStreamIn::Open(vyk::String::FromText((scratch / "data/stream.bin").c_str()), nullptr), nullptr);
}

// Streams through the program's real reader, in both its forms.
class PosixHDStreamInReadingTest : public InstallFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    // The reader is created before the file system whose streams use it, and TearDown undoes the
    // two in the opposite order.
    void SetUp() override
    {
        InstallFolderTest::SetUp();
        vyk::CreateAsyncReader(GetParam());
        fileSystem = vyk::MakeHDFileSystem(vyk::String());
    }
    void TearDown() override
    {
        fileSystem.Release();
        vyk::DeleteAsyncReader();
        InstallFolderTest::TearDown();
    }

    // Everything the stream delivers, taken out of the ring as it arrives; stops after twenty seconds.
    static std::string Drain(StreamIn* stream, std::vector<uint8_t>& ring)
    {
        const int32_t size = int32_t(ring.size());
        std::string bytes;
        int32_t consumed = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const int32_t delivered = stream->Poll();
            // The mask replaces a modulo and needs a ring size that is a power of two: with 16384,
            // byte 20000 is found at index 3616.
            for (; consumed < delivered && consumed < stream->Length(); ++consumed)
                bytes.push_back(char(ring[size_t(consumed & (size - 1))]));
            // Must come after the copy, because it lets the stream write over these bytes.
            stream->SetConsumed(consumed);
            // Being finished is not enough to leave: the last bytes may still be in the ring.
            if (stream->State() == StreamIn::kFinished && consumed == delivered)
                break;
            std::this_thread::yield();
        }
        return bytes;
    }

    vyk::RefCountPtr<vyk::FileSystem> fileSystem;
};

// 300000 bytes pass through 16384, so the ring is filled more than 18 times over. The file is
// opened with other letter case and a backslash, which the file system must resolve.
TEST_P(PosixHDStreamInReadingTest, AWholeFileComesThroughASmallRing)
{
    const std::string content = Pattern(300000, 5);
    scratch.Write("data/Music/Track.ogg", content);
    StreamIn* stream = fileSystem->OpenStream(vyk::String::FromText("music\\track.OGG"));
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> ring(16384);
    stream->Start(ring.data(), int32_t(ring.size()));
    const std::string read = Drain(stream, ring);
    EXPECT_EQ(stream->State(), StreamIn::kFinished);
    EXPECT_EQ(stream->Poll(), int32_t(content.size()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both long strings.
    EXPECT_TRUE(read == content);
    delete stream;

    EXPECT_EQ(fileSystem->OpenStream(vyk::String::FromText("music/missing.ogg")), nullptr);
}

// A stream input waits for its windows on the reader: a file many rings long comes through whole, and a
// file cut short while streaming ends the input there, failed, rather than leaving it waiting.
TEST_P(PosixHDStreamInReadingTest, AStreamInputWaitsForItsWindowsUntilTheFileOrTheReadsEnd)
{
    const std::string content = Pattern(300000, 6);
    scratch.Write("data/whole.bin", content);
    scratch.Write("data/cut.bin", content);
    for (const char* name : {"whole.bin", "cut.bin"}) {
        SCOPED_TRACE(name);
        const bool cut = std::string(name) == "cut.bin";
        StreamIn* stream = fileSystem->OpenStream(vyk::String::FromText(name));
        ASSERT_NE(stream, nullptr);
        if (cut) {
            // Cut after opening, so the stream still expects 300000 bytes and its reads run into
            // the new end.
            ASSERT_EQ(truncate((scratch / "data/cut.bin").c_str(), 100000), 0);
        }
        LogCapture log;
        vyk::StreamResourceInput in(stream, 4096);
        std::string read;
        char piece[1000];
        // Read returns 0 both at the end of the file and after a failure; Failed tells the two
        // apart.
        while (uint32_t n = in.Read(piece, sizeof piece))
            read.append(piece, n);
        EXPECT_EQ(in.Failed(), cut);
        EXPECT_TRUE(read == content.substr(0, cut ? 100000 : content.size()));
    }
}

TEST_P(PosixHDStreamInReadingTest, AStoppedOrDeletedStreamIsLeftAlone)
{
    scratch.Write("data/big.bin", std::string(4 << 20, 'b'));
    std::vector<uint8_t> ring(65536);
    StreamIn* stream = fileSystem->OpenStream(vyk::String::FromText("big.bin"));
    ASSERT_NE(stream, nullptr);
    stream->Start(ring.data(), int32_t(ring.size()));
    stream->Stop();
    const int32_t delivered = stream->Poll();
    // The file holds only the letter b, so a read that still lands in the ring after Stop would
    // show among the # marks.
    memset(ring.data(), '#', ring.size());
    // Gives a read already under way time to land, and Service then lets waiting completions run.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    vyk::AsyncRead::Instance()->Service();
    EXPECT_EQ(stream->Poll(), delivered);
    EXPECT_EQ(std::string(ring.begin(), ring.end()), std::string(ring.size(), '#'));
    delete stream;

    // Deleted with its reads queued: their completions must not reach it.
    stream = fileSystem->OpenStream(vyk::String::FromText("big.bin"));
    stream->Start(ring.data(), int32_t(ring.size()));
    delete stream;
    memset(ring.data(), '#', ring.size());
    // Several rounds, since a read may complete only after the first Service.
    for (int i = 0; i < 10; ++i) {
        vyk::AsyncRead::Instance()->Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(std::string(ring.begin(), ring.end()), std::string(ring.size(), '#'));
}

TEST_P(PosixHDStreamInReadingTest, AFileCutShortWhileStreamingEndsTheStream)
{
    scratch.Write("data/cut.bin", Pattern(300000, 8));
    StreamIn* stream = fileSystem->OpenStream(vyk::String::FromText("cut.bin"));
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(truncate((scratch / "data/cut.bin").c_str(), 1000), 0);
    std::vector<uint8_t> ring(16384);
    LogCapture log;
    stream->Start(ring.data(), int32_t(ring.size()));
    const std::string read = Drain(stream, ring);
    EXPECT_EQ(stream->State(), StreamIn::kFinished);
    // The first read asks for far more than the 1000 bytes left; those are still delivered before
    // the stream ends as failed.
    EXPECT_EQ(read.size(), 1000u);
    EXPECT_TRUE(log.Has({"failed", "cut.bin"}));
    EXPECT_LT(stream->Poll(), stream->Length());
    delete stream;
}

// The flag goes to CreateAsyncReader in SetUp, and the lambda turns it into a readable suffix for
// the test names.
INSTANTIATE_TEST_SUITE_P(BothForms, PosixHDStreamInReadingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WorkerThread" : "Overlapped";
                         });

} // namespace
