/*
 * Exercises a loader that turns file paths into keys, keeps one buffer per key, and both feeds
 * bigfiles and is fed by them. The fixture creates the stream manager before each test and
 * destroys it afterwards, and a file system in memory takes the place of the disk. Each test makes
 * its own loader as a local, so the loader is gone before the manager it registers with. Paths go
 * in through GetFile, chunks through Load, and both end in the same map. The tests then change or
 * remove the source to show where the bytes came from.
 */
#include "vykFile/resource/StreamedFileLoader.h"

#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/BigFileOut.h"
#include "vykFile/resource/ResSet.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/Options.h"
#include "vykSys/text/Symbol.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vyk::FileBuffer;
using vyk::RefCountPtr;
using vyk::StreamedFileLoader;
using vyk::String;

// Takes the length from the buffer and not from a terminator, so zero bytes would be kept. The
// buffer must not be null, which is why callers assert that first.
std::string ContentsOf(const FileBuffer* buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer->Data()), size_t(buffer->Size()));
}

class StreamedFileLoaderTest : public testing::Test {
protected:
    // Runs after the members below are constructed, and TearDown runs before they are destroyed,
    // so the manager lives entirely within the lifetime of the symbols and the memory files.
    void SetUp() override { vyk::StreamManager::Create(); }
    void TearDown() override { vyk::StreamManager::Destroy(); }

    static vyk::StreamLoader& Streams() { return vyk::StreamManager::Instance()->GetStreamLoader(); }
    // The recorded bytes of a file's record, "<no data>" when it holds none, "<no record>" when there is none.
    static std::string Recorded(const char* key)
    {
        // Records are found by a linear search on the symbol of the key, so the caller passes the
        // finished key ("a.txt") and not the path that was read.
        for (const vyk::StreamLoader::ResourceRecord* record : Streams().Records()) {
            if (record->Name() != vyk::Symbol::FromText(key))
                continue;
            if (!record->HoldsData())
                return "<no data>";
            // Only the first variant is looked at, and only after HoldsData has said that there is
            // one.
            const vyk::DataBuffer& data = record->Variants()[0].data;
            return std::string(reinterpret_cast<const char*>(data.Data()), data.Size());
        }
        return "<no record>";
    }

    SymbolScope symbols;
    ScopedMemoryFileSystem files;
};

TEST_F(StreamedFileLoaderTest, KeysDropDriveAndBasePathAndUseLowerCaseSlashes)
{
    struct Case {
        const char* basePath;
        const char* path;
        const char* key;
    };
    const Case cases[] = {
        {"game/data/", "C:\\Game\\Data\\ETypes\\Ghoul.ETP", "etypes/ghoul.etp"},
        {"game/data/", "c:/game/data/etypes/ghoul.etp", "etypes/ghoul.etp"},
        // The base path is matched in the same form as the path, wherever it first occurs.
        {"D:\\Game\\Data\\", "/mnt/GAME/data/vo/Line.txt", "vo/line.txt"},
        {"data/", "x:/data/one/data/two.txt", "one/data/two.txt"},
        {"", "C:\\Game\\Data\\ETypes\\Ghoul.ETP", "/game/data/etypes/ghoul.etp"},
        {"", "Assets/Texts", "assets/texts"},
        {"other/", "c:/game/x.txt", "/game/x.txt"},
        {"", "c:", ""},
        {"", "", ""},
    };
    // The base path is a constructor argument, so each case needs its own loader. With "data/" and
    // "x:/data/one/data/two.txt" the cut falls after the first "data/", which leaves the second
    // one in the key. With no base path, or one that does not occur, only the drive goes and the
    // leading slash stays.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.basePath) + " " + c.path);
        StreamedFileLoader loader(S(c.basePath));
        EXPECT_EQ(std::string(loader.KeyOf(S(c.path)).CText()), c.key);
    }
}

TEST_F(StreamedFileLoaderTest, TheBasePathComesFromTheOptions)
{
    vyk::MemoryOptionStore options;
    options.SetString("basePath", S("game/data/"));
    // The store is in place before Create and stays until after Destroy, so the option is visible
    // whenever the loader reads it. The previous store has to come back because this one is a
    // local.
    vyk::OptionStore* previous = Args::SetStore(&options);
    StreamedFileLoader* loader = StreamedFileLoader::Create();
    ASSERT_EQ(StreamedFileLoader::Instance(), loader);
    EXPECT_EQ(std::string(loader->KeyOf(S("c:/game/data/a.txt")).CText()), "a.txt");
    StreamedFileLoader::Destroy();
    EXPECT_EQ(StreamedFileLoader::Instance(), nullptr);
    Args::SetStore(previous);
}

TEST_F(StreamedFileLoaderTest, AFileIsReadOnceAndKeptUnderItsKey)
{
    files.backEnd->files["C:\\Data\\VO\\Hello.txt"] = "hello";
    StreamedFileLoader loader(S(""));
    FileBuffer* first = loader.GetFile(S("C:\\Data\\VO\\Hello.txt"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ContentsOf(first), "hello");
    // The buffer is named by its key, not by the path it was requested with.
    EXPECT_EQ(std::string(first->Name().CText()), "/data/vo/hello.txt");

    // The file changes and then goes: the kept bytes are what every later request sees.
    files.backEnd->files["C:\\Data\\VO\\Hello.txt"] = "changed";
    EXPECT_EQ(loader.GetFile(S("C:\\Data\\VO\\Hello.txt")), first);
    files.backEnd->files.clear();
    // Another spelling with the same key finds the entry although the file system is now empty.
    EXPECT_TRUE(loader.FileExists(S("c:/data/vo/HELLO.TXT")));
    EXPECT_EQ(ContentsOf(first), "hello");
    EXPECT_EQ(loader.FileCount(), 1);
}

TEST_F(StreamedFileLoaderTest, MissingEmptyAndShortFilesAreAbsent)
{
    files.backEnd->files["empty.txt"] = "";
    files.backEnd->files["short.txt"] = "0123456789";
    files.backEnd->refused = "refused.txt";
    files.backEnd->files["refused.txt"] = "x";
    StreamedFileLoader loader(S(""));

    // All three paths end alike: a null buffer and FileExists false, whether the file is unknown,
    // has no bytes or cannot be opened.
    for (const char* path : {"missing.txt", "empty.txt", "refused.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(loader.GetFile(S(path)), nullptr);
        EXPECT_FALSE(loader.FileExists(S(path)));
    }
    // A file that reports more bytes than it delivers.
    class ShortFiles : public MemoryFileSystem {
    public:
        // Lets the base class open the file, then raises the reported size to 20 while only 10
        // bytes can be read. A null result is passed on untouched. The cast relies on the base
        // class returning a MemoryFile.
        vyk::File* Open(const String& path, int32_t mode) override
        {
            auto* file = static_cast<MemoryFile*>(MemoryFileSystem::Open(path, mode));
            if (file)
                file->reportedSize = 20;
            return file;
        }
    };
    auto* shortFiles = new ShortFiles;
    shortFiles->files["short.txt"] = "0123456789";
    vyk::FileSystem fileSystem(shortFiles, String(), 0);
    // The loader reads through whichever file system is the default at the time of the call. The
    // fixture's one is set again before the local one goes out of scope.
    vyk::FileSystem::SetDefault(&fileSystem);
    EXPECT_EQ(loader.GetFile(S("short.txt")), nullptr);
    vyk::FileSystem::SetDefault(files.Get());
    // None of the failed requests has left an entry behind.
    EXPECT_EQ(loader.FileCount(), 0);
}

TEST_F(StreamedFileLoaderTest, ReleasingAFileThatIsStillHeldLetsItLiveUntilItsLastReference)
{
    files.backEnd->files["a.txt"] = "first";
    StreamedFileLoader loader(S(""));
    RefCountPtr<FileBuffer> held = loader.GetFile(S("a.txt"));
    ASSERT_TRUE(held);

    // The entry leaves the map at once, even though a counted reference remains; that reference
    // alone now keeps the bytes.
    loader.ReleaseFile(S("A.TXT"));
    EXPECT_EQ(loader.FileCount(), 0);
    EXPECT_EQ(ContentsOf(held.Get()), "first");

    // The file is read afresh; the old buffer's end does not take the new one's entry with it.
    files.backEnd->files["a.txt"] = "second";
    FileBuffer* fresh = loader.GetFile(S("a.txt"));
    ASSERT_NE(fresh, nullptr);
    // The old buffer is still alive here, so the new one cannot have been given the same address.
    EXPECT_NE(fresh, held.Get());
    // This ends the old buffer while the map holds a different one under the same key. Removing by
    // key alone would drop the fresh entry.
    held.Release();
    EXPECT_EQ(loader.FileCount(), 1);
    EXPECT_EQ(loader.GetFile(S("a.txt")), fresh);
    EXPECT_EQ(ContentsOf(fresh), "second");

    // Nobody holds the fresh one: releasing it ends it. Keys the map does not hold change nothing.
    loader.ReleaseFile(S("a.txt"));
    loader.ReleaseFile(S("never.txt"));
    EXPECT_EQ(loader.FileCount(), 0);
}

TEST_F(StreamedFileLoaderTest, ABufferHeldByOthersLeavesTheMapWithItsLastReference)
{
    files.backEnd->files.emplace("a.txt", "a");
    StreamedFileLoader loader(S(""));
    RefCountPtr<FileBuffer> held = loader.GetFile(S("a.txt"));
    // The map's entry does not count as a reference. A buffer that was never counted stays in the
    // map, as in the tests above, but one that was counted leaves when its count returns to zero.
    held.Release();
    EXPECT_EQ(loader.FileCount(), 0);
    EXPECT_EQ(loader.FindKey(S("a.txt")), nullptr);
}

TEST_F(StreamedFileLoaderTest, BuffersStillHeldOutliveTheLoader)
{
    files.backEnd->files["a.txt"] = "kept";
    files.backEnd->files["b.txt"] = "dropped";
    RefCountPtr<FileBuffer> held;
    {
        StreamedFileLoader loader(S(""));
        held = loader.GetFile(S("a.txt"));
        // This one has no counted holder, so the loader goes away with one buffer of each kind in
        // its map.
        ASSERT_NE(loader.GetFile(S("b.txt")), nullptr);
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(ContentsOf(held.Get()), "kept");
}

TEST_F(StreamedFileLoaderTest, AStreamedChunkBecomesTheBufferOfItsName)
{
    StreamedFileLoader loader(S("data/"));
    const char payload[] = "chunk bytes";
    // The size leaves out the terminator of the literal, so the chunk has 11 bytes.
    vyk::MemResourceInput input(payload, int32_t(sizeof payload - 1));
    // The symbol serves as the key as it stands. The path requested below loses its drive and
    // "data/" and becomes the same key.
    FileBuffer* loaded = loader.Load(input, vyk::Symbol::FromText("vo/line.txt"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ContentsOf(loaded), "chunk bytes");
    EXPECT_EQ(loader.GetFile(S("C:\\Data\\VO\\Line.TXT")), loaded); // no file on disk: the chunk's bytes serve

    // A second chunk of the same name is not read; an empty one gives nothing.
    vyk::MemResourceInput again("other", 5);
    EXPECT_EQ(loader.Load(again, vyk::Symbol::FromText("vo/line.txt")), loaded);
    // All five bytes are unread, so the name was looked up before the input was touched.
    EXPECT_EQ(again.BytesLeft(), 5u);
    vyk::MemResourceInput empty("", 0);
    EXPECT_EQ(loader.Load(empty, vyk::Symbol::FromText("vo/empty.txt")), nullptr);
    EXPECT_EQ(loader.FileCount(), 1);
}

TEST_F(StreamedFileLoaderTest, FilesReadWhileABigfileIsRecordedBecomeItsResources)
{
    files.backEnd->files["C:\\Data\\A.txt"] = "alpha";
    files.backEnd->files["c:/data/b.txt"] = "beta";
    StreamedFileLoader loader(S("data/"));
    ASSERT_NE(loader.GetFile(S("c:/data/b.txt")), nullptr); // read before: nothing to record
    EXPECT_EQ(Recorded("b.txt"), "<no record>");

    Streams().BeginBigFile(S("level.big"));
    ASSERT_NE(loader.GetFile(S("C:\\Data\\A.txt")), nullptr);
    // The buffer is already in the map, so no bytes are read during recording. A record for the
    // file appears, but without data.
    EXPECT_NE(loader.GetFile(S("c:/data/b.txt")), nullptr);
    EXPECT_EQ(loader.GetFile(S("c:/data/missing.txt")), nullptr);

    EXPECT_EQ(Recorded("a.txt"), "alpha");
    EXPECT_EQ(Recorded("b.txt"), "<no data>");
    EXPECT_EQ(Recorded("missing.txt"), "<no data>");
    // Only the file that was read is a root of the bigfile; the others were unlinked again.
    const auto& roots = Streams().CurrentBigFile()->Roots();
    ASSERT_EQ(roots.Count(), 1);
    EXPECT_EQ(roots[0]->Name(), vyk::Symbol::FromText("a.txt"));
    EXPECT_EQ(roots[0]->Loader(), &loader);
    // Each build that was begun has been closed again, also for the file that was missing.
    EXPECT_TRUE(Streams().BuildStack().IsEmpty());
}

TEST_F(StreamedFileLoaderTest, AStrmfileChunkIsLoadedByTheRegisteredLoaderWithinItsChunk)
{
    StreamedFileLoader loader(S(""));
    // Constructing the loader is enough to register it for this chunk type.
    EXPECT_EQ(vyk::StreamManager::Instance()->FindLoader("strmfile"), &loader);

    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::Misc);
    file.BeginChunk("strmfile", 0);
    file.WriteBytes("phrase list.", 12);
    file.EndChunk();
    // An empty chunk that marks where reading must go on after the first.
    file.BeginChunk("next", 0);
    file.EndChunk();
    vyk::MemResourceInput input(file.Written());
    // The chunk is entered first, so that the loader sees the 12 payload bytes as its whole input
    // and does not run on into the next header.
    ASSERT_TRUE(input.EnterNextChunk());
    auto* loaded = static_cast<FileBuffer*>(
        vyk::StreamManager::Instance()->LoadByType(vyk::Symbol::FromText("vo/phrases.txt"), "strmfile", input));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ContentsOf(loaded), "phrase list.");
    input.LeaveChunk();
    vyk::ChunkHeader next;
    ASSERT_TRUE(input.ReadHeader(next));
    EXPECT_EQ(std::string(next.id, 4), "next");
}

TEST_F(StreamedFileLoaderTest, AFileOfABigfileStreamedInIsFoundWithoutTheDisk)
{
    files.backEnd->files["c:/data/vo/Line.txt"] = "spoken line";
    StreamedFileLoader loader(S("data/"));
    vyk::StreamManager& manager = *vyk::StreamManager::Instance();
    manager.BeginBigFile(S("level.big"));
    ASSERT_NE(loader.GetFile(S("c:/data/vo/Line.txt")), nullptr);
    ASSERT_TRUE(manager.EndBigFile());
    // With the kept buffer and the disk file both gone, only the bigfile can still supply the
    // bytes.
    loader.ReleaseFile(S("c:/data/vo/Line.txt"));
    files.backEnd->files.erase("c:/data/vo/Line.txt");
    ASSERT_EQ(loader.FileCount(), 0);

    std::unique_ptr<StreamRequest> request(manager.RequestFile(S("level.big")));
    // The request advances through Update. The limit on calls turns a request that never finishes
    // into a failed assertion below instead of an endless loop.
    for (int calls = 0; !request->IsFinished() && calls < 1000; ++calls)
        manager.Update();
    ASSERT_EQ(request->GetState(), StreamRequest::kDone);
    RefCountPtr<vyk::StreamLoader::ResSet> set(request->GetResult());
    ASSERT_EQ(set->Count(), 1);

    FileBuffer* found = loader.GetFile(S("C:\\Data\\VO\\line.txt"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(ContentsOf(found), "spoken line");
    EXPECT_TRUE(loader.FileExists(S("c:/data/vo/line.txt")));
    // The set holds the buffer: letting it go ends it, and the file is gone from the disk as well.
    set = nullptr;
    // The request is let go as well as the set before the map is checked, so neither can still be
    // holding the buffer.
    request.reset();
    EXPECT_EQ(loader.FileCount(), 0);
    EXPECT_EQ(loader.GetFile(S("c:/data/vo/line.txt")), nullptr);
}

} // namespace
