#include "vykFile/async/AsyncRead.h"
#include "vykFile/async/StreamIn.h"
#include "vykFile/fs/FileSystem.h"
#include "vykSys/containers/RefCountPtr.h"

#include "vykFile/tests/InstallFolderTest.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vyk::AsyncLoadRequest;
using vyk::AsyncRead;
using vyk::StreamIn;

// Deterministic choices, so that a failure repeats.
class Choices {
public:
    uint32_t Next(uint32_t below)
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(m_state >> 33) % below;
    }

private:
    uint64_t m_state = 12345;
};

// One file streamed through one ring; the ring is freed as soon as the stream is, so that a write into
// it afterwards is caught by the sanitizers.
struct Reading {
    int file = -1;
    // Declared before the stream, so that the stream goes first.
    std::vector<uint8_t> ring;
    std::unique_ptr<StreamIn> stream;
    std::string bytes;
    int32_t consumed = 0;
    // Bytes after which this attempt is cancelled; -1 reads to the end.
    int32_t cancelAt = -1;
};

// A read asked of the reader directly, into a buffer of the test's own.
struct Direct {
    std::vector<char> buffer;
    std::string expected;
    bool called = false;
    bool matched = false;
};

int CheckDirect(void* data, int32_t bytes, void* context, int32_t status)
{
    Direct* direct = static_cast<Direct*>(context);
    direct->called = true;
    direct->matched = status == AsyncLoadRequest::kDone && bytes == int32_t(direct->expected.size()) &&
                      std::string(static_cast<const char*>(data), size_t(bytes)) == direct->expected;
    return 0;
}

class AsyncReadStressTest : public InstallFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        vyk::DeleteAsyncReader();
        for (int file : directFiles)
            AsyncRead::Close(file);
        InstallFolderTest::TearDown();
    }

    std::vector<int> directFiles;
};

TEST_P(AsyncReadStressTest, ManyFilesThroughSeveralStreamsAtOnceWithCancels)
{
    constexpr int kFiles = 40;
    constexpr int kStreams = 6;
    // The loop polls without waiting: on a loaded machine it turns many more times before the files are
    // through, and reads without a bound would pile up buffers and descriptors until memory runs out.
    constexpr size_t kDirectReads = 64;
    Choices choose;
    std::vector<std::string> contents;
    const int32_t specialSizes[] = {0, 1, 2047, 2048, 65536, 65537, 131072};
    for (int i = 0; i < kFiles; ++i) {
        const int32_t size = i < 7 ? specialSizes[i] : int32_t(choose.Next(250000));
        contents.push_back(Pattern(size_t(size), uint32_t(i)));
        scratch.Write("data/stress/file" + std::to_string(i) + ".bin", contents.back());
    }
    vyk::CreateAsyncReader(GetParam());
    vyk::RefCountPtr<vyk::FileSystem> fileSystem = vyk::MakeHDFileSystem(vyk::String());

    std::vector<bool> complete(kFiles, false);
    std::vector<std::unique_ptr<Direct>> directs;
    std::vector<Reading> slots(kStreams);
    int nextFile = 0;
    int cancels = 0;
    const int32_t ringSizes[] = {4096, 8192, 16384, 65536};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);

    auto startNext = [&](Reading& slot) {
        for (int tries = 0; tries < kFiles && complete[size_t(nextFile % kFiles)]; ++tries)
            ++nextFile;
        slot.file = nextFile++ % kFiles;
        slot.stream.reset(fileSystem->OpenStream(
            vyk::String::FromText(("STRESS\\File" + std::to_string(slot.file) + ".BIN").c_str())));
        ASSERT_NE(slot.stream, nullptr);
        slot.ring.assign(size_t(ringSizes[choose.Next(4)]), 0);
        slot.bytes.clear();
        slot.consumed = 0;
        const int32_t length = slot.stream->Length();
        slot.cancelAt = length > 0 && choose.Next(4) == 0 ? int32_t(choose.Next(uint32_t(length))) : -1;
        slot.stream->Start(slot.ring.data(), int32_t(slot.ring.size()));
    };
    auto finish = [&](Reading& slot) {
        slot.stream.reset();
        slot.ring.clear();
        slot.ring.shrink_to_fit();
        slot.file = -1;
    };

    for (Reading& slot : slots)
        startNext(slot);
    while (std::count(complete.begin(), complete.end(), true) < kFiles) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reads did not finish";
        for (Reading& slot : slots) {
            if (slot.file < 0) {
                if (std::count(complete.begin(), complete.end(), false) > 0)
                    startNext(slot);
                continue;
            }
            StreamIn* stream = slot.stream.get();
            const int32_t delivered = stream->Poll();
            const int32_t mask = int32_t(slot.ring.size()) - 1;
            // Take a part of what arrived, so that rings fill up and free again at odd places.
            int32_t take = delivered - slot.consumed;
            if (take > 1 && choose.Next(3) == 0)
                take = int32_t(choose.Next(uint32_t(take))) + 1;
            for (int32_t i = 0; i < take; ++i, ++slot.consumed)
                slot.bytes.push_back(char(slot.ring[size_t(slot.consumed & mask)]));
            stream->SetConsumed(slot.consumed);

            const std::string& content = contents[size_t(slot.file)];
            ASSERT_TRUE(content.compare(0, slot.bytes.size(), slot.bytes) == 0) << "file " << slot.file;
            if (slot.cancelAt >= 0 && slot.consumed >= slot.cancelAt) {
                if (choose.Next(2) == 0)
                    stream->Stop();
                finish(slot);
                ++cancels;
            } else if (stream->State() == StreamIn::kFinished && slot.consumed == delivered) {
                ASSERT_EQ(slot.bytes.size(), content.size()) << "file " << slot.file;
                complete[size_t(slot.file)] = true;
                finish(slot);
            }
        }

        // Now and then a read of the reader's own, sometimes cancelled at once.
        if (directs.size() < kDirectReads && choose.Next(8) == 0) {
            const int index = int(choose.Next(kFiles));
            const std::string& content = contents[size_t(index)];
            const int32_t offset = content.empty() ? 0 : int32_t(choose.Next(uint32_t(content.size())));
            const int32_t count = int32_t(choose.Next(uint32_t(content.size()) - uint32_t(offset) + 1));
            const int file = AsyncRead::Open((scratch / ("data/stress/file" + std::to_string(index) + ".bin")).c_str());
            ASSERT_GE(file, 0);
            auto direct = std::make_unique<Direct>();
            direct->buffer.resize(size_t(count) + 1);
            direct->expected = content.substr(size_t(offset), size_t(count));
            const int32_t group = AsyncRead::NewGroup();
            AsyncRead::Global()->Read(group, file, offset, count, CheckDirect, direct.get(), direct->buffer.data());
            if (choose.Next(3) == 0) {
                AsyncRead::Global()->Cancel(group);
                direct->expected = "<cancelled>";
            }
            // Reads keep the file offset of their own: the descriptor may go while nothing uses it.
            if (direct->expected == "<cancelled>")
                AsyncRead::Close(file);
            else
                directFiles.push_back(file);
            directs.push_back(std::move(direct));
        }
    }

    for (int i = 0; i < 200 && std::any_of(directs.begin(), directs.end(), [](const auto& d) {
                                   return d->expected != "<cancelled>" && !d->called;
                               });
         ++i) {
        AsyncRead::Global()->Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int checked = 0;
    for (const auto& direct : directs) {
        if (direct->expected == "<cancelled>") {
            EXPECT_FALSE(direct->called);
        } else {
            EXPECT_TRUE(direct->called && direct->matched);
            ++checked;
        }
    }
    EXPECT_GT(cancels, 3);
    EXPECT_GT(checked, 3);
}

INSTANTIATE_TEST_SUITE_P(BothForms, AsyncReadStressTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WorkerThread" : "Overlapped";
                         });

} // namespace
