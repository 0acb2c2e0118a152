/*
 * Checks how loaders are found by type id, and how the contexts they create turn a chunk into a
 * resource over several steps. Chunks are written to memory and read back either whole or through
 * a stream that delivers bytes only when told, so a test decides at which step a context waits,
 * has more work or is done. GetResult is asked for once a context has reported kDone. Loaders
 * enter themselves with the stream manager when constructed and leave it when destroyed, so their
 * scopes decide what a lookup finds.
 */
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/containers/RefCountPtr.h"

#include "tests/support/LogCapture.h"
#include "vykFile/tests/ToyLoaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::ChunkHeader;
using vyk::MemResourceInput;
using vyk::RefCount;
using vyk::RefCountPtr;
using vyk::ResourceLoader;
using vyk::ResourceLoaderContext;
using vyk::StreamResourceInput;

using ResourceLoaderTest = LoaderTest;

// A "numbers" chunk: the count, then the values.
std::string NumbersChunk(int32_t count, const std::vector<int32_t>& values)
{
    vyk::MemChunkOutput out = NewOutput();
    out.BeginChunk("numbers", 0);
    // Written as given rather than taken from the vector's size, so that a test can promise more
    // numbers than the chunk holds.
    out.WriteInt32(count);
    for (int32_t value : values)
        out.WriteInt32(value);
    out.EndChunk();
    return BytesOf(out);
}

TEST_F(ResourceLoaderTest, TheFirstLoaderOfAnIdIsFoundAndGoingAwayRemovesEveryEntryOfIt)
{
    auto first = std::make_unique<NoteLoader>();
    NoteLoader second;
    // The constructor has already registered this loader, so it now has two entries. Both must go
    // when it is destroyed, or the lookup below would return a dangling pointer instead of the
    // second loader.
    Manager().RegisterLoader(first.get());
    EXPECT_EQ(Manager().FindLoader("note"), first.get());

    first.reset();
    EXPECT_EQ(Manager().FindLoader("note"), &second);
    ASSERT_EQ(Streams().Loaders().Count(), 1);
}

TEST_F(ResourceLoaderTest, TypeIdsCompareOverAllEightCharacters)
{
    NoteLoader note("note");
    NoteLoader notebook("notebook");
    NoteLoader strtable("strtable");
    // A chunk header's id of eight characters has no NUL after it.
    const char unterminated[8] = {'s', 't', 'r', 't', 'a', 'b', 'l', 'e'};
    ChunkHeader header = ChunkHeader::Make("note", 0);
    // "noteboo" and "notes" each differ from a registered id only by a missing or an extra
    // character, so a comparison that stopped at the shorter text would wrongly match them.
    struct Case {
        const char* id;
        ResourceLoader* expected;
    } cases[] = {
        {"note", &note},    {"notebook", &notebook},   {"noteboo", nullptr},
        {"notes", nullptr}, {unterminated, &strtable}, {header.id, &note},
    };
    for (const Case& c : cases) {
        // The length is bounded because the unterminated id has no NUL to stop at.
        SCOPED_TRACE(std::string(c.id, strnlen(c.id, 8)));
        EXPECT_EQ(Manager().FindLoader(c.id), c.expected);
    }
}

TEST_F(ResourceLoaderTest, ADummyContextIsDoneAtOnceAndHoldsOneReferenceWhileItLives)
{
    NoteLoader loader;
    RefCountPtr<Note> note(new Note(&loader, Sym("a")));
    auto context = std::make_unique<vyk::ResourceLoaderDummyContext>(note.Get());
    EXPECT_EQ(context->Step(), ResourceLoaderContext::kDone);
    EXPECT_EQ(context->GetResult(), note.Get());
    EXPECT_EQ(context->GetResult(), note.Get());
    // One reference is the test's own pointer and the other the context's. The two GetResult calls
    // above added none.
    EXPECT_EQ(note->GetRefCount(), 2);
    context.reset();
    EXPECT_EQ(note->GetRefCount(), 1);
}

TEST_F(ResourceLoaderTest, TheDefaultContextWaitsForTheWholeChunkAsItArrives)
{
    NoteLoader loader;
    std::string bytes = NoteChunk("arrives slowly, as from a disc") + NoteChunk("next");
    auto* stream = new TrickleStream(bytes);
    StreamResourceInput input(stream, StreamResourceInput::kMinRingSize);
    // Only the header has arrived when the chunk is entered, so the whole payload is still
    // outstanding when the context is made.
    stream->Deliver(ChunkHeader::kSize);
    ASSERT_TRUE(input.EnterNextChunk());
    std::unique_ptr<ResourceLoaderContext> context(loader.CreateContext(input, Sym("a")));

    const uint32_t payload = input.BytesLeft();
    // Each pass steps before it delivers, so every step in the loop sees fewer bytes than the
    // payload needs. The last delivery may overshoot: a payload of 16 would get 21 bytes, five of
    // them from the next chunk.
    for (uint32_t delivered = 0; delivered < payload; delivered += 7) {
        EXPECT_EQ(context->Step(), ResourceLoaderContext::kWaiting) << delivered;
        stream->Deliver(7);
    }
    // The next chunk is of no concern to this one.
    EXPECT_EQ(context->Step(), ResourceLoaderContext::kDone);
    // Reaching kDone has not gone through the loader's Load. The note is looked at only after
    // GetResult, and by then the loader's own Find knows it too.
    EXPECT_EQ(loader.loads, 0);
    Note* note = AsNote(context->GetResult());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, "arrives slowly, as from a disc");
    EXPECT_EQ(loader.Find(Sym("a")), note);
}

TEST_F(ResourceLoaderTest, ASlicedContextIsSteppedFrameByFrameAsBytesArrive)
{
    // A slice of two lets one step read at most two integers, the count being one of them.
    NumbersLoader loader(2);
    auto* stream = new TrickleStream(NumbersChunk(5, {10, 20, 30, 40, 50}));
    StreamResourceInput input(stream, StreamResourceInput::kMinRingSize);
    // Eight bytes past the header are two 32-bit integers: the count and the first value.
    stream->Deliver(ChunkHeader::kSize + 8);
    ASSERT_TRUE(input.EnterNextChunk());
    std::unique_ptr<ResourceLoaderContext> context(loader.CreateContext(input, Sym("n")));

    // Each frame delivers some bytes and steps the context once.
    struct Frame {
        int32_t deliver;
        int32_t expected;
    } frames[] = {
        {0, ResourceLoaderContext::kMoreWork}, // count and 10: the slice is used up
        {0, ResourceLoaderContext::kWaiting},  // 20 is not there yet
        {2, ResourceLoaderContext::kWaiting},  // half of it is
        {6, ResourceLoaderContext::kMoreWork}, // 20 and 30
        {8, ResourceLoaderContext::kDone},     // 40 and 50, the last
    };
    // The deliveries of 2 and 6 bytes add up to the two integers of the fourth step. The last step
    // uses up its slice as well but reports kDone, since no number is left to read.
    for (const Frame& frame : frames) {
        stream->Deliver(frame.deliver);
        EXPECT_EQ(context->Step(), frame.expected);
    }
    RefCountPtr<RefCount> numbers(context->GetResult());
    EXPECT_EQ(static_cast<Numbers*>(numbers.Get())->values, (std::vector<int32_t>{10, 20, 30, 40, 50}));
}

TEST_F(ResourceLoaderTest, TheBaseLoadStepsAContextToCompletion)
{
    // With a slice of one, the count and three values cannot be read in a single step, so Load has
    // to keep stepping. All bytes are in memory, so no step has to wait for them.
    NumbersLoader loader(1);
    std::string bytes = NumbersChunk(3, {7, 8, 9});
    MemResourceInput input(bytes.data(), int32_t(bytes.size()));
    ASSERT_TRUE(input.EnterNextChunk());
    RefCountPtr<RefCount> numbers(loader.Load(input, Sym("n")));
    ASSERT_NE(numbers.Get(), nullptr);
    EXPECT_EQ(static_cast<Numbers*>(numbers.Get())->values, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_FALSE(loader.IsBusy());
}

TEST_F(ResourceLoaderTest, ABaseLoadWhoseContextWaitsForBytesBeyondItsChunkFails)
{
    LogCapture log;
    // A slice of four is not used up by the count, 1 and 2, so the context goes on to ask for a
    // third value that its chunk lacks. The second chunk's bytes follow directly in the buffer and
    // must not be taken for it. Load has to give up here, since no more bytes will ever arrive,
    // and must leave the loader free for another load.
    NumbersLoader loader(4);
    // The count promises four numbers; the chunk holds two.
    std::string bytes = NumbersChunk(4, {1, 2}) + NumbersChunk(1, {3});
    MemResourceInput input(bytes.data(), int32_t(bytes.size()));
    ASSERT_TRUE(input.EnterNextChunk());
    EXPECT_EQ(loader.Load(input, Sym("short")), nullptr);
    EXPECT_TRUE(log.Has({"ResourceLoader::Load", "'short'", "numbers"}));
    EXPECT_FALSE(loader.IsBusy());
}

// A loader that keeps the base's Find and Build.
class BareLoader : public ResourceLoader {
public:
    BareLoader() : ResourceLoader("bare") {}
};

TEST_F(ResourceLoaderTest, AKindThatCannotBeCookedIsNotDemandLoaded)
{
    BareLoader loader;
    vyk::MemChunkOutput out(vyk::ChunkOutput::kBinary, 16, vyk::AllocKind::VykFile);
    // With nothing found and nothing built, DemandLoad has no source left and returns null.
    EXPECT_EQ(loader.Find(Sym("x")), nullptr);
    EXPECT_FALSE(loader.Build(out, Sym("x"), 0, 0));
    EXPECT_EQ(Manager().DemandLoad(Sym("x"), &loader), nullptr);
}

TEST_F(ResourceLoaderTest, ALoaderMadeWithoutAStreamManagerSaysSoAndStillLoads)
{
    // The loader lives only in the inner scope, so it is made and destroyed while no manager
    // exists. The manager is created again at the end, leaving the fixture with one as before.
    vyk::StreamManager::Destroy();
    LogCapture log;
    {
        NoteLoader loader;
        EXPECT_TRUE(log.Has({"ResourceLoader::ResourceLoader", "'note'"}));
        std::string bytes = NoteChunk("alone");
        MemResourceInput input(bytes.data(), int32_t(bytes.size()));
        ASSERT_TRUE(input.EnterNextChunk());
        ASSERT_NE(loader.Load(input, Sym("a")), nullptr);
    }
    vyk::StreamManager::Create();
}

} // namespace
