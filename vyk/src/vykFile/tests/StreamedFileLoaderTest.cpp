/*
 * Tests how the loader turns paths into keys, reads whole files into shared buffers, and lets go
 * of them. One buffer per key serves all spellings of a path, whether its bytes came from a file
 * or from a streamed chunk. The loader's map adds no lasting reference, so the tests hold a
 * RefCountPtr where a buffer must outlive its entry or the loader. Files come from a memory file
 * system that each test can change, empty or replace behind the loader's back.
 */
#include "vykFile/StreamedFileLoader.h"

#include "vykFile/MemResourceInput.h"
#include "vykSys/Options.h"
#include "vykSys/RefCountPtr.h"
#include "vykSys/Symbol.h"
#include "vykSys/SymbolManager.h"

#include "MemoryFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::FileBuffer;
using vyk::RefCountPtr;
using vyk::StreamedFileLoader;
using vyk::String;

String S(const char* text)
{
    return String::FromText(text);
}

std::string Bytes(const FileBuffer* buffer)
{
    // Built from the size, so the bytes need no terminating zero.
    return std::string(reinterpret_cast<const char*>(buffer->Data()), size_t(buffer->Size()));
}

class StreamedFileLoaderTest : public testing::Test {
protected:
    void SetUp() override { vyk::SymbolManager::Create(); }
    // Runs after the test body's locals are gone, so no loader or held buffer is left when the
    // symbol manager shuts down.
    void TearDown() override { EXPECT_TRUE(vyk::SymbolManager::Shutdown()); }

    ScopedMemoryFileSystem files;
};

TEST_F(StreamedFileLoaderTest, KeysDropDriveAndBasePathAndUseLowerCaseSlashes)
{
    struct Case {
        const char* basePath;
        const char* path;
        const char* key;
    };
    // Everything up to the end of the base path's first occurrence goes.
    // "x:/data/one/data/two.txt" loses its drive and "/data/", and the second "data/" stays. With
    // an empty base path, or one that does not occur, only the drive goes and the leading slash
    // remains.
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
    // The store must be in place before Create, which takes the base path from it.
    vyk::OptionStore* previous = Args::SetStore(&options);
    StreamedFileLoader* loader = StreamedFileLoader::Create();
    ASSERT_EQ(StreamedFileLoader::Instance(), loader);
    EXPECT_EQ(std::string(loader->KeyOf(S("c:/game/data/a.txt")).CText()), "a.txt");
    StreamedFileLoader::Destroy();
    EXPECT_EQ(StreamedFileLoader::Instance(), nullptr);
    // The options live on this test's stack, so the earlier store has to be back before they die.
    Args::SetStore(previous);
}

TEST_F(StreamedFileLoaderTest, AFileIsReadOnceAndKeptUnderItsKey)
{
    files.backEnd->files["C:\\Data\\VO\\Hello.txt"] = "hello";
    StreamedFileLoader loader(S(""));
    FileBuffer* first = loader.GetFile(S("C:\\Data\\VO\\Hello.txt"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Bytes(first), "hello");
    // The buffer is named by its key, not by the path that was asked for.
    EXPECT_EQ(std::string(first->Name().CText()), "/data/vo/hello.txt");

    // The file changes and then goes: the kept bytes are what every later request sees.
    files.backEnd->files["C:\\Data\\VO\\Hello.txt"] = "changed";
    EXPECT_EQ(loader.GetFile(S("C:\\Data\\VO\\Hello.txt")), first);
    files.backEnd->files.clear();
    // With no files left and the path spelled differently, only the kept buffer can answer this.
    EXPECT_TRUE(loader.FileExists(S("c:/data/vo/HELLO.TXT")));
    EXPECT_EQ(Bytes(first), "hello");
    EXPECT_EQ(loader.FileCount(), 1);
}

TEST_F(StreamedFileLoaderTest, MissingEmptyAndShortFilesAreAbsent)
{
    files.backEnd->files["empty.txt"] = "";
    files.backEnd->files["short.txt"] = "0123456789";
    files.backEnd->refused = "refused.txt";
    // The file is there but cannot be opened, unlike missing.txt, which has no entry at all.
    files.backEnd->files["refused.txt"] = "x";
    StreamedFileLoader loader(S(""));

    for (const char* path : {"missing.txt", "empty.txt", "refused.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(loader.GetFile(S(path)), nullptr);
        EXPECT_FALSE(loader.FileExists(S(path)));
    }
    // A file that reports more bytes than it delivers.
    class ShortFiles : public MemoryFileSystem {
    public:
        // Each file opened here claims 20 bytes, while short.txt delivers 10. The loader has to
        // notice the shortfall and give null rather than a partly filled buffer.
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
    vyk::FileSystem::SetDefault(&fileSystem);
    EXPECT_EQ(loader.GetFile(S("short.txt")), nullptr);
    // The replacement file system is a local of this test, so it must stop being the default
    // before it goes.
    vyk::FileSystem::SetDefault(files.Get());
    // None of the failed requests may leave an entry behind, or a later request would find it
    // instead of trying the file again.
    EXPECT_EQ(loader.FileCount(), 0);
}

TEST_F(StreamedFileLoaderTest, ReleasingAFileThatIsStillHeldLetsItLiveUntilItsLastReference)
{
    files.backEnd->files["a.txt"] = "first";
    StreamedFileLoader loader(S(""));
    // This is the reference that keeps the buffer alive once the loader has dropped its entry.
    RefCountPtr<FileBuffer> held = loader.GetFile(S("a.txt"));
    ASSERT_TRUE(held);

    // The other spelling gives the same key, so this removes the entry for a.txt.
    loader.ReleaseFile(S("A.TXT"));
    EXPECT_EQ(loader.FileCount(), 0);
    EXPECT_EQ(Bytes(held.Get()), "first");

    // The file is read afresh; the old buffer's end does not take the new one's entry with it.
    files.backEnd->files["a.txt"] = "second";
    FileBuffer* fresh = loader.GetFile(S("a.txt"));
    ASSERT_NE(fresh, nullptr);
    // Both buffers are alive here, so different addresses do prove that there are two.
    EXPECT_NE(fresh, held.Get());
    // The old buffer dies now, under the same key as the fresh one. Removing the entry by key
    // alone, without checking whose it is, would lose the fresh buffer.
    held.Release();
    EXPECT_EQ(loader.FileCount(), 1);
    EXPECT_EQ(loader.GetFile(S("a.txt")), fresh);
    EXPECT_EQ(Bytes(fresh), "second");

    // Nobody holds the fresh one: releasing it ends it. Keys the map does not hold change nothing.
    loader.ReleaseFile(S("a.txt"));
    loader.ReleaseFile(S("never.txt"));
    EXPECT_EQ(loader.FileCount(), 0);
}

TEST_F(StreamedFileLoaderTest, ABufferHeldByOthersLeavesTheMapWithItsLastReference)
{
    files.backEnd->files["a.txt"] = "a";
    StreamedFileLoader loader(S(""));
    RefCountPtr<FileBuffer> held = loader.GetFile(S("a.txt"));
    // Drops the only counted reference. Had the map counted one of its own, the buffer would live
    // on and FileCount would still be 1.
    held.Release();
    EXPECT_EQ(loader.FileCount(), 0);
    EXPECT_EQ(loader.Find(S("a.txt")), nullptr);
}

TEST_F(StreamedFileLoaderTest, BuffersStillHeldOutliveTheLoader)
{
    files.backEnd->files["a.txt"] = "kept";
    files.backEnd->files["b.txt"] = "dropped";
    // Declared outside the block so that the reference outlasts the loader. When the buffer
    // finally dies, it must no longer reach for the loader's map.
    RefCountPtr<FileBuffer> held;
    {
        StreamedFileLoader loader(S(""));
        held = loader.GetFile(S("a.txt"));
        ASSERT_NE(loader.GetFile(S("b.txt")), nullptr);
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(Bytes(held.Get()), "kept");
}

TEST_F(StreamedFileLoaderTest, AStreamedChunkBecomesTheBufferOfItsName)
{
    StreamedFileLoader loader(S("data/"));
    const char payload[] = "chunk bytes";
    // Leaves out the literal's terminating zero, so the chunk holds 11 bytes.
    vyk::MemResourceInput input(payload, int32_t(sizeof payload - 1));
    FileBuffer* loaded = loader.Load(input, vyk::Symbol::FromText("vo/line.txt"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Bytes(loaded), "chunk bytes");
    // With base path "data/" this path has the key "vo/line.txt", the very name the chunk was
    // loaded under.
    EXPECT_EQ(loader.GetFile(S("C:\\Data\\VO\\Line.TXT")), loaded); // no file on disk: the chunk's bytes serve

    // A second chunk of the same name is not read; an empty one gives nothing.
    vyk::MemResourceInput again("other", 5);
    EXPECT_EQ(loader.Load(again, vyk::Symbol::FromText("vo/line.txt")), loaded);
    // All five bytes are still unread, which shows that the name is looked up before the input is
    // touched.
    EXPECT_EQ(again.BytesLeft(), 5u);
    vyk::MemResourceInput empty("", 0);
    EXPECT_EQ(loader.Load(empty, vyk::Symbol::FromText("vo/empty.txt")), nullptr);
    // Only vo/line.txt is kept; the empty chunk left no entry.
    EXPECT_EQ(loader.FileCount(), 1);
}

} // namespace
