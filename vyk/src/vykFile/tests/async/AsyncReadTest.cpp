#include "vykFile/async/AsyncRead.h"

#include "vykFile/async/AsyncReadOverlapped.h"
#include "vykFile/async/AsyncReadWorker.h"

#include "vykFile/tests/InstallFolderTest.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vyk::AsyncLoadRequest;
using vyk::AsyncRead;

struct Completion {
    std::string name;
    int32_t bytes;
    int32_t status;
    std::string data;
};

// The context of one request: whose callback it is, and where the calls are recorded.
struct Call {
    std::vector<Completion>* calls;
    std::string name;
    std::function<void()> also;
};

int Record(void* data, int32_t bytes, void* context, int32_t status)
{
    Call* call = static_cast<Call*>(context);
    call->calls->push_back({call->name, bytes, status, std::string(static_cast<const char*>(data), size_t(bytes))});
    if (call->also)
        call->also();
    return 0;
}

// Services the reader until done says so or twenty seconds have passed.
bool ServiceUntil(AsyncRead* reader, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        reader->Service();
        std::this_thread::yield();
    }
    return true;
}

void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Runs every test on both forms of the reader: true for the worker thread, false for the overlapped one.
class AsyncReadTest : public InstallFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        InstallFolderTest::SetUp();
        content = Pattern(200000, 3);
        scratch.Write("data/content.bin", content);
        file = AsyncRead::Open((scratch / "data/content.bin").c_str());
        ASSERT_GE(file, 0);
        reader = vyk::CreateAsyncReader(GetParam());
    }
    void TearDown() override
    {
        vyk::DeleteAsyncReader();
        AsyncRead::Close(file);
        InstallFolderTest::TearDown();
    }

    Call* NewCall(const std::string& name)
    {
        owned.push_back(std::make_unique<Call>(Call{&calls, name, nullptr}));
        return owned.back().get();
    }

    std::string content;
    int file = -1;
    AsyncRead* reader = nullptr;
    std::vector<Completion> calls;
    std::vector<std::unique_ptr<Call>> owned;
};

TEST_P(AsyncReadTest, RequestsCompleteInOrderWithTheirBytes)
{
    std::vector<char> buffer(5000, '#');
    const int32_t group = AsyncRead::NewGroup();
    reader->Read(group, file, 0, 100000, Record, NewCall("a"), nullptr);
    reader->Read(group, file, 5, 0, Record, NewCall("b"), nullptr);
    reader->Read(group, file, 1000, 5000, Record, NewCall("c"), buffer.data());
    reader->Read(group, file, 150000, 50000, Record, NewCall("d"), nullptr);
    reader->Read(group, file, 7, 3, nullptr, nullptr, nullptr);
    ASSERT_TRUE(ServiceUntil(reader, [&] { return calls.size() == 4; }));

    const Completion expected[] = {{"a", 100000, AsyncLoadRequest::kDone, content.substr(0, 100000)},
                                   {"b", 0, AsyncLoadRequest::kDone, ""},
                                   {"c", 5000, AsyncLoadRequest::kDone, content.substr(1000, 5000)},
                                   {"d", 50000, AsyncLoadRequest::kDone, content.substr(150000, 50000)}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].name, expected[i].name);
        EXPECT_EQ(calls[i].bytes, expected[i].bytes) << expected[i].name;
        EXPECT_EQ(calls[i].status, expected[i].status) << expected[i].name;
        EXPECT_TRUE(calls[i].data == expected[i].data) << expected[i].name;
    }
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), content.substr(1000, 5000));
}

// A caller with nothing else to do waits for the read in flight rather than polling: each wait ends with
// something for Service to do, so a request of two pieces is retired in a few rounds, never spun for.
TEST_P(AsyncReadTest, WaitingEndsWithTheReadInFlightAndNotAtAllOnAnEmptyQueue)
{
    EXPECT_FALSE(reader->WaitForRead());
    const int32_t group = AsyncRead::NewGroup();
    reader->Read(group, file, 0, 100000, Record, NewCall("a"), nullptr);
    reader->Read(group, file, 100000, 10, Record, NewCall("b"), nullptr);
    for (int round = 0; round < 6 && calls.size() < 2; ++round) {
        EXPECT_TRUE(reader->WaitForRead());
        reader->Service();
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].data == content.substr(0, 100000));
    EXPECT_TRUE(calls[1].data == content.substr(100000, 10));
    EXPECT_FALSE(reader->WaitForRead());
}

TEST_P(AsyncReadTest, AnEarlyEndOfFileOrABadRequestFails)
{
    const int32_t group = AsyncRead::NewGroup();
    reader->Read(group, file, 190000, 20000, Record, NewCall("end"), nullptr);
    reader->Read(group, -1, 0, 100, Record, NewCall("no file"), nullptr);
    reader->Read(group, file, 0, -1, Record, NewCall("negative count"), nullptr);
    reader->Read(group, file, -5, 10, Record, NewCall("negative offset"), nullptr);
    reader->Read(group, file, 10, 10, Record, NewCall("fine"), nullptr);
    ASSERT_TRUE(ServiceUntil(reader, [&] { return calls.size() == 5; }));

    EXPECT_EQ(calls[0].status, AsyncLoadRequest::kFailed);
    EXPECT_EQ(calls[0].bytes, 10000);
    EXPECT_TRUE(calls[0].data == content.substr(190000));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(calls[i].status, AsyncLoadRequest::kFailed) << calls[i].name;
        EXPECT_EQ(calls[i].bytes, 0) << calls[i].name;
    }
    EXPECT_EQ(calls[4].status, AsyncLoadRequest::kDone);
    EXPECT_TRUE(calls[4].data == content.substr(10, 10));
}

TEST_P(AsyncReadTest, ARequestStartsOnlyOnceTheOneBeforeItIsRetired)
{
    std::vector<char> first(100, '#');
    std::vector<char> second(100, '#');
    const int32_t group = AsyncRead::NewGroup();
    reader->Read(group, file, 0, 100, Record, NewCall("first"), first.data());
    reader->Read(group, file, 100, 100, Record, NewCall("second"), second.data());
    const std::string untouched(100, '#');
    const bool overlapped = !GetParam();
    Pause();
    EXPECT_EQ(std::string(second.data(), 100), untouched) << "started before the first was retired";
    if (overlapped) {
        EXPECT_EQ(std::string(first.data(), 100), untouched) << "started before any service call";
        reader->Service();
        Pause();
        // Unless the first read ended within that same call (then it was retired there too).
        if (calls.empty()) {
            EXPECT_EQ(std::string(second.data(), 100), untouched) << "started before the first was retired";
        }
    }

    ASSERT_TRUE(ServiceUntil(reader, [&] { return calls.size() == 2; }));
    EXPECT_EQ(std::string(second.data(), 100), content.substr(100, 100));
}

TEST_P(AsyncReadTest, CancelledRequestsAreNeverCalledBack)
{
    const int32_t cancelled = AsyncRead::NewGroup();
    const int32_t kept = AsyncRead::NewGroup();
    reader->Read(cancelled, file, 0, 150000, Record, NewCall("cancelled"), nullptr);
    reader->Read(kept, file, 0, 1000, Record, NewCall("kept"), nullptr);
    reader->Read(cancelled, file, 0, 1000, Record, NewCall("cancelled"), nullptr);
    reader->Read(kept, file, 1000, 1000, Record, NewCall("kept"), nullptr);
    reader->Cancel(cancelled);
    ASSERT_TRUE(ServiceUntil(reader, [&] { return calls.size() == 2; }));
    Pause();
    reader->Service();
    reader->Service();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "kept");
    EXPECT_EQ(calls[1].name, "kept");
    EXPECT_TRUE(calls[1].data == content.substr(1000, 1000));
}

TEST_P(AsyncReadTest, NoByteArrivesInACancelledOrRemovedBufferOnceTheCallReturns)
{
    // Large enough to be still in flight when taken away, mostly; its bytes do not matter.
    const std::string big(4 << 20, 'b');
    scratch.Write("data/big.bin", big);
    const int bigFile = AsyncRead::Open((scratch / "data/big.bin").c_str());
    ASSERT_GE(bigFile, 0);
    std::vector<char> buffer(big.size());
    for (bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "Remove" : "Cancel");
        // On a loaded machine the whole read may end and be retired by the service call before it is
        // taken away; such a round shows nothing, and the read is taken away again. A read that ended
        // but was not retired is taken away as well: its callback must not come either.
        bool takenUnretired = false;
        for (int round = 0; round < 50 && !takenUnretired; ++round) {
            calls.clear();
            const int32_t group = AsyncRead::NewGroup();
            const vyk::AsyncRequestId id =
                reader->Read(group, bigFile, 0, int32_t(big.size()), Record, NewCall("big"), buffer.data());
            // The overlapped form starts a read in its service call; the worker starts at once, and a
            // service call could only retire a read that a loaded machine let it finish meanwhile.
            if (!GetParam())
                reader->Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            takenUnretired = calls.empty();
            if (remove)
                EXPECT_EQ(reader->Remove(id), takenUnretired);
            else
                reader->Cancel(group);
        }
        ASSERT_TRUE(takenUnretired) << "every read ended before it could be taken away";

        memset(buffer.data(), '#', buffer.size());
        Pause();
        reader->Service();
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()).find_first_not_of('#'), std::string::npos);
        EXPECT_TRUE(calls.empty());
    }
    AsyncRead::Close(bigFile);
}

TEST_P(AsyncReadTest, RemovedRequestsAreNeverCalledBackAndTheRestGoOn)
{
    const int32_t group = AsyncRead::NewGroup();
    const vyk::AsyncRequestId first = reader->Read(group, file, 0, 150000, Record, NewCall("first"), nullptr);
    const vyk::AsyncRequestId middle = reader->Read(group, file, 0, 1000, Record, NewCall("middle"), nullptr);
    reader->Read(group, file, 2000, 1000, Record, NewCall("kept"), nullptr);
    const vyk::AsyncRequestId last = reader->Read(group, file, 0, 1000, Record, NewCall("last"), nullptr);
    reader->Service();
    // On a busy machine the reader may finish a request before it can be taken away; then it is no
    // longer there to remove and is called back as usual. Whatever the timing, a request is called
    // back exactly when it was not removed. (Taking away a request while it is being read is shown,
    // with retries, by the test above.)
    const bool removed[] = {reader->Remove(first), reader->Remove(middle), reader->Remove(last)};
    EXPECT_FALSE(reader->Remove(middle));
    std::vector<std::string> expected;
    for (const auto& [name, gone] : {std::pair{"first", removed[0]}, {"middle", removed[1]}, {"kept", false},
                                     {"last", removed[2]}}) {
        if (!gone)
            expected.push_back(name);
    }
    ASSERT_TRUE(ServiceUntil(reader, [&] { return calls.size() == expected.size(); }));
    Pause();
    reader->Service();
    std::vector<std::string> names;
    for (const Completion& call : calls)
        names.push_back(call.name);
    EXPECT_EQ(names, expected);
    for (const Completion& call : calls) {
        if (call.name == "kept") {
            EXPECT_TRUE(call.data == content.substr(2000, 1000));
        }
    }

    // A request that has been called back is no longer there to remove, and neither is any other of
    // the same number: numbers are never given again.
    const vyk::AsyncRequestId done = reader->Read(group, file, 0, 10, Record, NewCall("done"), nullptr);
    EXPECT_GT(done, last);
    ASSERT_TRUE(ServiceUntil(reader, [&] { return calls.size() == expected.size() + 1; }));
    EXPECT_FALSE(reader->Remove(done));
    EXPECT_FALSE(reader->Remove(0));
}

TEST_P(AsyncReadTest, CallbacksMayQueueAndCancelReads)
{
    const int32_t group = AsyncRead::NewGroup();
    const int32_t doomed = AsyncRead::NewGroup();
    Call* first = NewCall("first");
    Call* later = NewCall("later");
    first->also = [&] {
        reader->Read(group, file, 500, 10, Record, later, nullptr);
        reader->Cancel(doomed);
    };
    reader->Read(group, file, 0, 10, Record, first, nullptr);
    reader->Read(doomed, file, 0, 10, Record, NewCall("doomed"), nullptr);
    ASSERT_TRUE(ServiceUntil(reader, [&] { return calls.size() == 2; }));
    Pause();
    reader->Service();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "later");
    EXPECT_TRUE(calls[1].data == content.substr(500, 10));
}

TEST_P(AsyncReadTest, DeletingTheReaderFreesItsRequestsWithoutCallingThemBack)
{
    const int32_t group = AsyncRead::NewGroup();
    for (int i = 0; i < 8; ++i)
        reader->Read(group, file, 0, 200000, Record, NewCall("queued"), nullptr);
    reader->Service();
    const size_t before = calls.size();
    vyk::DeleteAsyncReader();
    EXPECT_EQ(AsyncRead::Instance(), nullptr);
    EXPECT_EQ(calls.size(), before);
}

TEST_P(AsyncReadTest, OnePieceInMemoryIsReadInTheServiceCallThatStartsItOnTheOverlappedForm)
{
    // The file was just written: its bytes are in memory. The overlapped form ends two reads of at most
    // one piece each and calls them back in the one service call; a read cut by the file's end is left
    // to its thread, which finds the end (on a fast thread, already by the end of that call). The worker
    // thread reads them all in its own time.
    const int32_t group = AsyncRead::NewGroup();
    reader->Read(group, file, 0, AsyncRead::kPieceSize, Record, NewCall("piece"), nullptr);
    reader->Read(group, file, 70000, 1000, Record, NewCall("small"), nullptr);
    reader->Read(group, file, 199000, 2000, Record, NewCall("cut"), nullptr);
    reader->Service();
    if (!GetParam()) {
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0].name, "piece");
        EXPECT_EQ(calls[1].name, "small");
    }
    ASSERT_TRUE(ServiceUntil(reader, [&] { return calls.size() == 3; }));
    EXPECT_EQ(calls[0].status, AsyncLoadRequest::kDone);
    EXPECT_TRUE(calls[0].data == content.substr(0, AsyncRead::kPieceSize));
    EXPECT_EQ(calls[1].status, AsyncLoadRequest::kDone);
    EXPECT_TRUE(calls[1].data == content.substr(70000, 1000));
    EXPECT_EQ(calls[2].status, AsyncLoadRequest::kFailed);
    EXPECT_TRUE(calls[2].data == content.substr(199000));
}

TEST(CreateAsyncReaderTest, MakesTheFormAskedFor)
{
    for (bool worker : {true, false}) {
        AsyncRead* reader = vyk::CreateAsyncReader(worker);
        EXPECT_EQ(AsyncRead::Instance(), reader);
        EXPECT_EQ(dynamic_cast<vyk::AsyncReadWorker*>(reader) != nullptr, worker);
        EXPECT_EQ(dynamic_cast<vyk::AsyncReadOverlapped*>(reader) != nullptr, !worker);
    }
    vyk::DeleteAsyncReader();
    EXPECT_EQ(AsyncRead::Instance(), nullptr);
}

TEST_P(AsyncReadTest, GroupsCountUpAcrossAllUsers)
{
    const int32_t first = AsyncRead::NewGroup();
    EXPECT_GT(first, 0);
    EXPECT_EQ(AsyncRead::NewGroup(), first + 1);
    EXPECT_EQ(AsyncRead::NewGroup(), first + 2);
}

INSTANTIATE_TEST_SUITE_P(BothForms, AsyncReadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WorkerThread" : "Overlapped";
                         });

} // namespace
