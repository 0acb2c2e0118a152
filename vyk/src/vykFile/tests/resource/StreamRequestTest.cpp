/*
 * Drives StreamRequest, which loads a bigfile in small steps, through whole, slow, short and
 * damaged files. A test first records a level with BeginBigFile, demand loads and EndBigFile, then
 * requests the file and calls Update until the request is done or failed. The caller owns the
 * request, and the result set holds references that keep the loaded resources alive after it.
 * Requests share one stream buffer, so a queued one waits for the one before it. Failures go to a
 * handler, which by default ends the program; tests that need to go on install NoteFailure.
 */
#include "vykFile/resource/StreamRequest.h"

#include "vykFile/resource/ResSet.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/containers/RefCountPtr.h"

#include "vykFile/tests/BigFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::RefCount;
using vyk::RefCountPtr;
using vyk::String;
using ResSet = vyk::StreamLoader::ResSet;

// Number lists cooked from the lists the test gives, loaded three numbers per step.
class CookedNumbersLoader : public NumbersLoader {
public:
    // Three numbers per step make the number of Update calls predictable: ten numbers take four
    // steps, 3 + 3 + 3 + 1.
    CookedNumbersLoader() : NumbersLoader(3) {}

    // Writes the count and then the values, the same for any locale and platform. A name without a
    // list fails the cook.
    bool Build(vyk::ChunkOutput& output, const vyk::Symbol& name, int32_t, int32_t) override
    {
        auto found = sources.find(name.CText());
        if (found == sources.end())
            return false;
        output.WriteInt32(int32_t(found->second.size()));
        for (int32_t value : found->second)
            output.WriteInt32(value);
        return true;
    }

    std::map<std::string, std::vector<int32_t>> sources;
};

// A stream that says the file is longer than the bytes it delivers, as a read that fails ends it.
class ShortStream : public vyk::StreamIn {
public:
    ShortStream(std::string bytes, int32_t claimed) : m_bytes(std::move(bytes)), m_claimed(claimed) {}

    // Gives the claimed length rather than the real one, so checks of the file's size against its
    // header pass and the shortage shows up later, while reading.
    int32_t Length() override { return m_claimed; }
    // Delivers every byte there is at once (fewer than the ring holds) and ends.
    void Start(void* ring, int32_t) override
    {
        std::memcpy(ring, m_bytes.data(), m_bytes.size());
        m_state = kFinished;
    }
    // Answers the total delivered since the start, not what is new since the last call, and 0
    // before Start.
    int32_t Poll() override { return m_state == kFinished ? int32_t(m_bytes.size()) : 0; }
    int32_t State() override { return m_state; }
    // All the bytes were put in the ring by Start, so freed space has no use here.
    void SetConsumed(int32_t) override {}
    void Stop() override { m_state = kFinished; }

private:
    std::string m_bytes;
    int32_t m_claimed;
    // Goes from created to finished and never to an error state, so a reader has to notice for
    // itself that the total stays below Length.
    int32_t m_state = kCreated;
};

// A memory file system whose streams deliver their bytes only when the test says so, or (for the
// files given a claimed length) fewer bytes than they say.
class TrickleFileSystem : public MemoryFileSystem {
public:
    vyk::StreamIn* OpenStream(const String& path) override
    {
        // A missing file gives null. A file with an entry in claimed gets the short stream; the
        // others get a trickle stream, which is remembered in last.
        auto found = files.find(path.CText());
        if (found == files.end())
            return nullptr;
        auto claim = claimed.find(path.CText());
        if (claim != claimed.end())
            return new ShortStream(found->second, claim->second);
        return last = new TrickleStream(found->second);
    }

    // Lets the test feed the stream opened most recently. It is null until one has been opened,
    // and this class does not delete it.
    TrickleStream* last = nullptr;
    std::map<std::string, int32_t> claimed;
};

// Global because the failure handler is a plain function and has no way to reach the fixture.
std::vector<std::string> g_failures;

void NoteFailure(const char* message)
{
    // Stores a copy of the text, so the message need not outlast the call.
    g_failures.push_back(message);
}

class StreamRequestTest : public BigFileTest {
protected:
    void TearDown() override
    {
        // The handler is shared by all requests, so it is reset here; the test of the default
        // behaviour relies on finding none installed.
        StreamRequest::SetFailureHandler(nullptr);
        g_failures.clear();
        BigFileTest::TearDown();
    }

    // Steps the manager until the request finishes (at most a bound of calls); answers the calls made.
    int UpdateUntilFinished(StreamRequest& request, int bound = 10000)
    {
        // The bound turns a request that never finishes into a failed expectation instead of a
        // test that hangs.
        int calls = 0;
        while (!request.IsFinished() && calls < bound) {
            Manager().Update();
            ++calls;
        }
        EXPECT_TRUE(request.IsFinished()) << request.FileName().CText();
        return calls;
    }

    // Loads the file to the end; answers its set, which is null unless the request is done.
    RefCountPtr<ResSet> Load(const char* fileName)
    {
        // The request is deleted on return, but the pointer returned has taken its own reference
        // to the set by then.
        std::unique_ptr<StreamRequest> request(Manager().RequestFile(String::FromText(fileName)));
        UpdateUntilFinished(*request);
        return request->GetResult();
    }

    // Records the notes and number lists demanded into the file.
    void RecordLevel(const char* fileName, NoteLoader& notes, std::initializer_list<const char*> noteNames,
                     CookedNumbersLoader* numbers = nullptr, std::initializer_list<const char*> numberNames = {})
    {
        // The order of the names decides the order in the file, except that what a note needs
        // comes ahead of it: demanding a, which needs b, gives b and then a.
        Manager().BeginBigFile(String::FromText(fileName));
        for (const char* name : noteNames)
            EXPECT_NE(Manager().DemandLoad(Sym(name), &notes), nullptr) << name;
        for (const char* name : numberNames) {
            // Number lists belong to whoever loads them.
            RefCountPtr<RefCount> list(Manager().DemandLoad(Sym(name), numbers));
            EXPECT_NE(list.Get(), nullptr) << name;
        }
        ASSERT_TRUE(Manager().EndBigFile());
    }
};

TEST_F(StreamRequestTest, ARecordedLevelLoadsBackIntoASetThatKeepsItsResources)
{
    {
        // The recording loaders end with this block, so the ones below start empty and everything
        // they hold must have come from the file.
        NoteLoader notes;
        CookedNumbersLoader numbers;
        numbers.sources["n"] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        WriteFile("notes/a.txt", "alpha\n@b");
        WriteFile("notes/b.txt", "beta");
        RecordLevel("level.big", notes, {"a"}, &numbers, {"n"});
    }

    NoteLoader notes;
    CookedNumbersLoader numbers;
    std::unique_ptr<StreamRequest> request(Manager().RequestFile(String::FromText("level.big")));
    // For this file that is 14 calls: 1 to open, 3 for each of the two notes, 6 for the numbers
    // and 1 to find the end.
    const int calls = UpdateUntilFinished(*request);
    ASSERT_EQ(request->GetState(), StreamRequest::kDone);
    // Open; each note's head, load and leave; the numbers' head, four slices and leave; the end.
    EXPECT_EQ(calls, 1 + 2 * 3 + (1 + 4 + 1) + 1);
    EXPECT_TRUE(Streams().Requests().IsEmpty());
    // The statistics exist only while the request is running.
    EXPECT_EQ(request->GetStatistics(), nullptr);
    EXPECT_TRUE(notes.builds.empty());

    RefCountPtr<ResSet> set(request->GetResult());
    // Deleting the request must leave the set usable, since the reference taken above now keeps it
    // alive.
    request.reset();
    ASSERT_EQ(set->Count(), 3);
    // The note b stands first because a needs it.
    EXPECT_EQ(AsNote(set->At(0))->text, "beta");
    EXPECT_EQ(AsNote(set->At(1))->text, "alpha");
    EXPECT_EQ(AsNote(set->At(1))->needs, (std::vector<std::string>{"b"}));
    EXPECT_EQ(static_cast<Numbers*>(set->At(2))->values, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(notes.Find(Sym("a")), set->At(1));

    // Releasing the set unloads what nobody else holds.
    RefCountPtr<RefCount> kept(set->At(0));
    set = nullptr;
    EXPECT_EQ(notes.Find(Sym("a")), nullptr);
    EXPECT_EQ(notes.Find(Sym("b")), kept.Get());
}

TEST_F(StreamRequestTest, ARequestWaitsForBytesThatHaveNotArrivedAndNeverBlocks)
{
    CookedNumbersLoader recorder;
    // The 500 numbers of four bytes and the 3000-byte text make a file of more than 5000 bytes,
    // enough for many deliveries of 100.
    recorder.sources["n"] = std::vector<int32_t>(500, 7);
    NoteLoader recordedNotes;
    WriteFile("notes/a.txt", std::string(3000, 'a'));
    RecordLevel("level.big", recordedNotes, {"a"}, &recorder, {"n"});
    // Taken before the default file system is changed, as the recorded file exists only in the
    // fixture's own.
    const std::string bytes = File("level.big");

    auto* trickle = new TrickleFileSystem;
    trickle->files["level.big"] = bytes;
    // The trickle file system is handed over to disk here; the test keeps its pointer just to
    // deliver bytes.
    vyk::FileSystem disk(trickle, String(), 0);
    vyk::FileSystem* previous = vyk::FileSystem::Default();
    vyk::FileSystem::SetDefault(&disk);
    {
        CookedNumbersLoader numbers;
        std::unique_ptr<StreamRequest> request(Manager().RequestFile(String::FromText("level.big")));
        int waits = 0;
        for (int rounds = 0; !request->IsFinished() && rounds < 10000; ++rounds) {
            // A result of false means that no step could be made with the bytes at hand. The next
            // 100 are delivered only then, so each delivery stands for one wait.
            if (!Manager().Update()) {
                ++waits;
                trickle->last->Deliver(100);
            }
        }
        ASSERT_EQ(request->GetState(), StreamRequest::kDone);
        // A file of 5300 bytes, for example, must cause at least 52 waits. Fewer would mean that
        // the request got on without its bytes.
        EXPECT_GE(waits, int(bytes.size() / 100) - 1);
        ResSet* set = request->GetResult();
        ASSERT_EQ(set->Count(), 2);
        EXPECT_EQ(AsNote(set->At(0))->text, std::string(3000, 'a'));
        EXPECT_EQ(static_cast<Numbers*>(set->At(1))->values, std::vector<int32_t>(500, 7));
    }
    // The block above has ended the request, and disk is about to go, so the default must not
    // point to it any longer.
    vyk::FileSystem::SetDefault(previous);
}

TEST_F(StreamRequestTest, ABigfileOfNoResourcesIsDoneOnTheSecondUpdate)
{
    NoteLoader notes;
    RecordLevel("empty.big", notes, {});
    std::unique_ptr<StreamRequest> request(Manager().RequestFile(String::FromText("empty.big")));
    // The first step deals with the header and symbol table; the second finds no resource after
    // them and finishes.
    EXPECT_TRUE(Manager().Update());
    EXPECT_EQ(request->GetState(), StreamRequest::kNextResource);
    EXPECT_TRUE(Manager().Update());
    ASSERT_EQ(request->GetState(), StreamRequest::kDone);
    // An empty bigfile still gives a set, unlike a failed one, which gives null.
    EXPECT_EQ(request->GetResult()->Count(), 0);
    // With the queue empty there is nothing to step, and Update says so.
    EXPECT_FALSE(Manager().Update());
}

TEST_F(StreamRequestTest, OnlyTheVariantsOfTheCurrentLocaleAndTheDefaultOnesAreLoaded)
{
    {
        NoteLoader recorder;
        recorder.variants["a"] = {"french"};
        WriteFile("notes/a.txt", "hello");
        WriteFile("notes/french/a.txt", "bonjour");
        // Both variants go into the one file, so the choice between them is made when it is
        // loaded.
        RecordLevel("level.big", recorder, {"a"});
    }
    struct Case {
        const char* locale;
        int32_t count;
        const char* text;
    } cases[] = {
        // Both chunks load, the french one first; the loader answers the registered note for the second.
        {"french", 2, "bonjour"},
        {"default", 1, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(vyk::ResourceManager::Instance()->SetCurrentLocale(Sym(c.locale)));
        // A new loader for each locale; a note still registered from the case before would be
        // handed out instead of being loaded.
        NoteLoader notes;
        RefCountPtr<ResSet> set = Load("level.big");
        ASSERT_NE(set.Get(), nullptr);
        ASSERT_EQ(set->Count(), c.count);
        EXPECT_EQ(AsNote(set->At(0))->text, c.text);
        // For french this compares the second entry with the first: the default chunk gave the
        // note already registered, so the set holds it twice. For the default locale both are
        // entry 0.
        EXPECT_EQ(set->At(c.count - 1), set->At(0));
        EXPECT_EQ(notes.loads, 1);
    }
}

TEST_F(StreamRequestTest, AChunkWithoutALoaderIsCountedAndSkipped)
{
    {
        // This loader ends with the block, so when the file is loaded nobody handles the type
        // "other".
        NoteLoader other("other");
        NoteLoader notes;
        WriteFile("notes/x.txt", "unknown");
        WriteFile("notes/a.txt", "known");
        Manager().BeginBigFile(String::FromText("level.big"));
        Manager().DemandLoad(Sym("x"), &other);
        Manager().DemandLoad(Sym("a"), &notes);
        ASSERT_TRUE(Manager().EndBigFile());
    }
    NoteLoader notes;
    std::unique_ptr<StreamRequest> request(Manager().RequestFile(String::FromText("level.big")));
    std::vector<StreamStatistics::TypeRecord> statistics;
    while (!request->IsFinished()) {
        // Copied before each step because the request drops its statistics when it finishes. The
        // copy made before the last step already counts both chunks.
        statistics.assign(request->GetStatistics()->Records().begin(), request->GetStatistics()->Records().end());
        Manager().Update();
    }
    ASSERT_EQ(request->GetResult()->Count(), 1);
    EXPECT_EQ(AsNote(request->GetResult()->At(0))->text, "known");
    ASSERT_EQ(statistics.size(), 2u);
    // The skipped chunk is counted like the loaded one, and the types are listed in the order they
    // came up in the file.
    EXPECT_EQ(statistics[0].count, 1);
    EXPECT_GT(statistics[0].bytes, 0);
    // With a single chunk of the type, the total and the largest size are the same number.
    EXPECT_EQ(statistics[0].bytes, statistics[0].maxBytes);
    EXPECT_EQ(statistics[1].count, 1);
    // The first 20 characters are the name padded to 8, two spaces, the count right-aligned in 8
    // and two more spaces.
    EXPECT_EQ(std::string(StreamStatistics::FormatRow(statistics[0]).CText()).substr(0, 20),
              std::string("other   ") + "  " + "       1" + "  ");
    EXPECT_EQ(std::string(StreamStatistics::FormatRow(statistics[1]).CText()).substr(0, 8), "note    ");
}

TEST_F(StreamRequestTest, ARequestThatOutlivesItsManagerFindsNoLoadersAndLeavesNoQueue)
{
    {
        NoteLoader recorder;
        WriteFile("notes/a.txt", "a");
        RecordLevel("level.big", recorder, {"a"});
    }
    std::unique_ptr<StreamRequest> request(Manager().RequestFile(String::FromText("level.big")));
    // Stepped directly, so that the file is open but no resource has been loaded when the manager
    // goes.
    ASSERT_TRUE(request->Step());
    ASSERT_EQ(request->GetState(), StreamRequest::kNextResource);

    // A manager made anew (often where the old one was) knows nothing of the request.
    vyk::StreamManager::Destroy();
    vyk::StreamManager::Create();
    // This loader belongs to the new manager, and the request must not find it: the chunk is
    // skipped and the set stays empty.
    NoteLoader notes;
    for (int steps = 0; !request->IsFinished() && steps < 100; ++steps)
        request->Step();
    ASSERT_EQ(request->GetState(), StreamRequest::kDone);
    EXPECT_EQ(request->GetResult()->Count(), 0);
    // Closing must not touch the queue of a manager that never held this request.
    request->Close();
    EXPECT_TRUE(Streams().Requests().IsEmpty());
}

TEST_F(StreamRequestTest, ASecondRequestWaitsUntilTheFirstHasFinished)
{
    NoteLoader recorder;
    WriteFile("notes/a.txt", "a");
    WriteFile("notes/b.txt", "b");
    RecordLevel("first.big", recorder, {"a"});
    RecordLevel("second.big", recorder, {"b"});

    NoteLoader notes;
    std::unique_ptr<StreamRequest> first(Manager().RequestFile(String::FromText("first.big")));
    std::unique_ptr<StreamRequest> second(Manager().RequestFile(String::FromText("second.big")));
    // Update steps the request at the front of the queue, so the second has not moved.
    EXPECT_TRUE(Manager().Update());
    ASSERT_EQ(first->GetState(), StreamRequest::kNextResource);
    // The stream buffer is the first one's: the second cannot open even when stepped itself.
    EXPECT_FALSE(second->Step());
    EXPECT_EQ(second->GetState(), StreamRequest::kOpen);

    while (!first->IsFinished())
        Manager().Update();
    // The step that finishes the first request does not yet open the second.
    EXPECT_EQ(second->GetState(), StreamRequest::kOpen);
    UpdateUntilFinished(*second);
    ASSERT_EQ(second->GetState(), StreamRequest::kDone);
    EXPECT_EQ(AsNote(second->GetResult()->At(0))->text, "b");

    // A request deleted while queued leaves the queue.
    StreamRequest* third = Manager().RequestFile(String::FromText("first.big"));
    delete third;
    EXPECT_TRUE(Streams().Requests().IsEmpty());
}

// Offsets of the resource chunks of a bigfile.
std::vector<size_t> ResourceOffsets(const std::string& bytes)
{
    // Must be given an undamaged file, since the walk relies on the lengths it reads.
    std::vector<size_t> offsets;
    // The file header takes 16 bytes and the symbol table follows, with its length at 16 + 8 = 24.
    // Lengths include the chunk's own header, so a table of 40 bytes puts the first resource at
    // 56, and if that one is 60 long the next is at 116.
    for (size_t at = 16 + LE32(bytes, 24); at < bytes.size(); at += LE32(bytes, at + 8))
        offsets.push_back(at);
    return offsets;
}

// The exists flag tells a file that is absent, which cannot be opened, from one that is there but
// empty, which has no valid header.
struct DamageCase {
    const char* reason;
    std::string bytes;
    bool exists = true;
};

// A good bigfile (note b, then note a that needs b) and damaged copies of it.
std::vector<DamageCase> DamagedFiles(const std::string& good)
{
    const std::vector<size_t> at = ResourceOffsets(good);
    // A resource chunk has a symbol table of its own 20 bytes in, and the resource's data chunk
    // begins where that table ends. The second resource is used because note a needs b, so its
    // table is not empty.
    const size_t map = at.at(1) + 20;
    const size_t mapEnd = map + LE32(good, map + 8);
    // The cases go through the file from front to back: its header, its symbol table, the lengths
    // of the resource chunks, then a resource's own table and data chunk. A length of 8 is less
    // than a header, 1 << 20 runs past the end, and 0x80000000 is negative as a signed 32-bit
    // number. The last test picks entries 0 and 16 by position, so an entry added before those
    // changes what it tries.
    return {
        {"Unable to open stream", "", false},
        {"Invalid file header", ""},
        {"Invalid file header", good.substr(0, 12)},
        {"Invalid file header", "vykfilx" + good.substr(7)},
        {"Invalid file header", Patched(good, 8, 12)},
        {"Invalid file version", Patched(good, 12, 0)},
        {"File is shorter than its header says", good.substr(0, good.size() - 4)},
        {"Missing Symbol Table", Patched(good, 16, 'x', 1)},
        {"Damaged Symbol Table", Patched(good, 32, 9000, 2)},
        {"Damaged Symbol Table", Patched(good, 24, 1 << 20)},
        {"Damaged resource chunk", Patched(good, at[0] + 8, 8)},
        {"Damaged resource chunk", Patched(good, at[0] + 8, 1 << 20)},
        {"Damaged resource chunk", good.substr(0, at[1] + 8) + std::string(8, '\0') + good.substr(at[1] + 16)},
        {"Missing Symbol Table", Patched(good, map, 'x', 1)},
        {"Damaged Symbol Table", Patched(good, map + 16, 400, 2)},
        {"Damaged Symbol Table", Patched(good, map + 20, 999, 2)},
        {"Damaged Symbol Table", Patched(good, map + 16, 2, 2)},
        {"Damaged resource chunk", Patched(good, mapEnd, 1 << 20)},
        {"Damaged resource chunk", Patched(good, mapEnd, 0x80000000u)},
    };
}

class StreamRequestDamageTest : public StreamRequestTest {
protected:
    std::string GoodFile()
    {
        NoteLoader recorder;
        WriteFile("notes/a.txt", "alpha\n@b");
        WriteFile("notes/b.txt", "beta");
        RecordLevel("good.big", recorder, {"a"});
        // The file also stays in the file system under its name, so a test can load the undamaged
        // original afterwards.
        return File("good.big");
    }
};

TEST_F(StreamRequestDamageTest, ADamagedBigfileFailsNamingTheFileAndTheReason)
{
    const std::string good = GoodFile();
    // Has to exist although it is not used by name: without it the notes would be skipped as
    // unknown, and damage inside them might go unnoticed.
    NoteLoader notes;
    StreamRequest::SetFailureHandler(NoteFailure);
    for (const DamageCase& c : DamagedFiles(good)) {
        SCOPED_TRACE(c.reason);
        // Removes what the case before left, which the case of the absent file depends on.
        files.backEnd->files.erase("bad.big");
        if (c.exists)
            WriteFile("bad.big", c.bytes);
        g_failures.clear();
        std::unique_ptr<StreamRequest> request(Manager().RequestFile(String::FromText("bad.big")));
        UpdateUntilFinished(*request);
        EXPECT_EQ(request->GetState(), StreamRequest::kFailed);
        EXPECT_EQ(request->GetResult(), nullptr);
        // The list must hold exactly one message, so a failure reported twice would not pass
        // either.
        EXPECT_EQ(g_failures, (std::vector<std::string>{std::string("*** Error loading chunk file bad.big: ") +
                                                        c.reason + "\n"}));
        EXPECT_TRUE(Streams().Requests().IsEmpty());
    }
    // The good file still loads, so every failure above was the damage's.
    EXPECT_EQ(Load("good.big")->Count(), 2);
}

TEST_F(StreamRequestDamageTest, AStreamThatEndsShortFailsInsteadOfWaitingForever)
{
    NoteLoader recorder;
    // Large enough that the cut at 5000 bytes falls inside this note's data.
    WriteFile("notes/big.txt", std::string(10000, 'b'));
    WriteFile("notes/a.txt", "alpha");
    RecordLevel("level.big", recorder, {"big", "a"});
    const std::string good = File("level.big");

    auto* trickle = new TrickleFileSystem;
    vyk::FileSystem disk(trickle, String(), 0);
    vyk::FileSystem* previous = vyk::FileSystem::Default();
    vyk::FileSystem::SetDefault(&disk);
    StreamRequest::SetFailureHandler(NoteFailure);
    // Inside the big note's data, its loader waiting for the rest; and inside the next resource's head.
    for (size_t cut : {size_t(5000), ResourceOffsets(good).at(1) + 40}) {
        SCOPED_TRACE(cut);
        g_failures.clear();
        trickle->files["level.big"] = good.substr(0, cut);
        // Claims the full size for the shortened bytes. An honest length would be refused at the
        // start as shorter than the header says, and the reading would never be tested.
        trickle->claimed["level.big"] = int32_t(good.size());
        NoteLoader notes;
        std::unique_ptr<StreamRequest> request(Manager().RequestFile(String::FromText("level.big")));
        // A request that kept waiting for the rest would run into the bound here and fail the
        // expectation.
        UpdateUntilFinished(*request);
        EXPECT_EQ(request->GetState(), StreamRequest::kFailed);
        EXPECT_EQ(g_failures, (std::vector<std::string>{"*** Error loading chunk file level.big: Unable to read file\n"}));
    }
    // Restored before disk goes out of scope at the end of the test.
    vyk::FileSystem::SetDefault(previous);
}

TEST_F(StreamRequestDamageTest, ByDefaultADamagedBigfileEndsTheProgram)
{
    const std::string good = GoodFile();
    NoteLoader notes;
    // One failure before anything is open, and one deep inside a resource, where the count in its
    // symbol table is wrong.
    for (const DamageCase& c : {DamagedFiles(good)[0], DamagedFiles(good)[16]}) {
        files.backEnd->files.erase("bad.big");
        if (c.exists)
            WriteFile("bad.big", c.bytes);
        std::unique_ptr<StreamRequest> request(Manager().RequestFile(String::FromText("bad.big")));
        // The steps are taken in a child process, so the request in this process stays unstepped
        // and is simply deleted at the end of the round.
        EXPECT_EXIT(UpdateUntilFinished(*request), testing::ExitedWithCode(255),
                    std::string("\\*\\*\\* Error loading chunk file bad.big: ") + c.reason);
    }
}

} // namespace
