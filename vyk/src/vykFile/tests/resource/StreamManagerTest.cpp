/*
 * Tests the stream manager's loading outside bigfiles: chunk files read whole, a loader picked by
 * chunk type, and sources cooked in memory on demand. ChunkFile and WriteNote build the bytes of
 * valid files, and the failure cases are cut or patched from those. A resource that cannot be
 * found or cooked gives null, while a damaged chunk file ends the program, so the latter is
 * checked with death tests. The last test covers what the manager reports when it is destroyed
 * before its loaders and requests.
 */
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykSys/containers/RefCountPtr.h"

#include "tests/support/LogCapture.h"
#include "vykFile/tests/ToyLoaders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using vyk::ChunkHeader;
using vyk::ChunkOutput;
using vyk::MemChunkOutput;
using vyk::MemResourceInput;
using vyk::RefCount;
using vyk::RefCountPtr;
using vyk::String;

using StreamManagerTest = LoaderTest;

// A chunk file: the outer "vykfile" chunk of that version, the "symlist" of the names written, then the
// chunks that write puts through a resource output.
std::string ChunkFile(const std::function<void(ChunkOutput&)>& write, uint32_t version = 0)
{
    // The body is written first, into its own buffer, because the symbol table fills up as names
    // are written, yet has to stand ahead of the body in the file.
    MemChunkOutput body = NewOutput();
    vyk::SymbolTable symbols;
    vyk::ResourceOutput resources(&body, &symbols);
    write(resources);
    MemChunkOutput file = NewOutput();
    file.BeginChunk("vykfile", version);
    // By now write has run and the table is complete. Written any earlier, it would lack the names
    // the body refers to.
    symbols.Write(file);
    body.WriteTo(file);
    file.EndChunk();
    return BytesOf(file);
}

// A note that needs the notes named.
void WriteNote(ChunkOutput& out, const char* text, std::initializer_list<const char*> needs)
{
    // The number of names goes out ahead of the names. With names to write, out has to be a
    // resource output, since that is what gathers them into the symbol table.
    out.BeginChunk("note", 0);
    out.WriteString(String::FromText(text));
    out.WriteInt32(0);
    out.WriteInt32(int32_t(needs.size()));
    for (const char* needed : needs)
        out.WriteSymbol(vyk::Symbol::FromText(needed));
    out.EndChunk();
}

TEST_F(StreamManagerTest, AChunkFileLoadsWholeWithItsSymbolTable)
{
    NoteLoader loader;
    WriteFile("a.vyk", ChunkFile([](ChunkOutput& out) {
                  WriteNote(out, "first", {"b", "c"});
                  WriteNote(out, "second", {});
              }));

    // Of the two notes in the file, the first is the result.
    RefCountPtr<RefCount> note(Manager().LoadResourceFile(String::FromText("a.vyk")));
    ASSERT_NE(note.Get(), nullptr);
    EXPECT_EQ(AsNote(note.Get())->text, "first");
    EXPECT_EQ(AsNote(note.Get())->needs, (std::vector<std::string>{"b", "c"}));

    std::unique_ptr<MemResourceInput> input(Manager().LoadFile(String::FromText("a.vyk")));
    // LoadFile leaves the input inside the outer chunk and past the symbol table, so the depth is
    // 1 and the next header read is that of the first note.
    EXPECT_EQ(input->ChunkDepth(), 1);
    // Names are numbered from 0 in the order they were written, so "b" is 0 and "c" is 1.
    EXPECT_STREQ(input->GetSymbolTable()->SymbolAt(1).CText(), "c");
    ChunkHeader header;
    ASSERT_TRUE(input->ReadHeader(header));
    EXPECT_TRUE(header.IdEquals("note"));
}

TEST_F(StreamManagerTest, AResourceFileOfAnUnknownTypeOrWithoutResourceLoadsNothing)
{
    LogCapture log;
    // No NoteLoader exists in this test, which is what makes the type "note" unknown.
    WriteFile("unknown.vyk", ChunkFile([](ChunkOutput& out) { WriteNote(out, "x", {}); }));
    WriteFile("empty.vyk", ChunkFile([](ChunkOutput&) {}));
    EXPECT_EQ(Manager().LoadResourceFile(String::FromText("unknown.vyk")), nullptr);
    EXPECT_TRUE(log.Has({"StreamManager::LoadByType", "'note'"}));
    EXPECT_EQ(Manager().LoadResourceFile(String::FromText("empty.vyk")), nullptr);
    EXPECT_TRUE(log.Has({"StreamManager::LoadResourceFile", "'empty.vyk'"}));
}

using StreamManagerDeathTest = StreamManagerTest;

TEST_F(StreamManagerDeathTest, ABadChunkFileEndsTheProgramNamingTheFileAndTheReason)
{
    const std::string good = ChunkFile([](ChunkOutput& out) { WriteNote(out, "x", {"y"}); });
    // Written straight into a chunk output, without a resource output, so a note follows the file
    // header where the symbol table belongs.
    MemChunkOutput noSymbols = NewOutput();
    noSymbols.BeginChunk("vykfile", 0);
    WriteNote(noSymbols, "x", {});
    noSymbols.EndChunk();
    // The offsets follow from the 16-byte chunk header: name at 0, length at 8, version at 12. The
    // symbol list starts at 16, so its length is at 24 and its count at 32. The length of 12
    // patched in at 8 is too small even for the header itself, and cutting the file at 10 bytes
    // leaves half a header.
    struct Case {
        const char* reason;
        std::string bytes;
        bool exists;
    } cases[] = {
        {"Can't open file", "", false},
        {"Invalid file header", "", true},
        {"Invalid file header", good.substr(0, 10), true},
        {"Invalid file header", "vykfilx" + good.substr(7), true},
        {"Invalid file header", Patched(good, 8, 12), true},
        {"Invalid file version", ChunkFile([](ChunkOutput&) {}, 1), true},
        {"File is shorter than its header says", good.substr(0, good.size() - 4), true},
        {"Missing Symbol Table", BytesOf(noSymbols), true},
        // The list's count says 9 names; one is there.
        {"Damaged Symbol Table", Patched(good, 32, 9), true},
        // The list's chunk runs past the file's.
        {"Damaged Symbol Table", Patched(good, 24, 4096), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        if (c.exists)
            WriteFile("bad.vyk", c.bytes);
        else
            files.backEnd->files.erase("bad.vyk");
        // The text is matched as a regular expression, so the asterisks are escaped.
        std::string expected =
            std::string("StreamManager::LoadFile: \\*\\*\\* Error loading chunk file bad.vyk: ") + c.reason;
        // The load runs in a child process, so its exit does not end the loop over the cases.
        EXPECT_EXIT(Manager().LoadFile(String::FromText("bad.vyk")), testing::ExitedWithCode(255), expected);
    }
}

TEST_F(StreamManagerTest, ADemandLoadCooksTheSourceInMemoryOnceAndThenFindsTheResource)
{
    NoteLoader loader;
    WriteFile("notes/a.txt", "alpha\n@b");
    WriteFile("notes/b.txt", "beta");
    // Compared at the end, to show that cooking on demand leaves no file behind.
    const size_t filesBefore = files.backEnd->files.size();

    RefCountPtr<RefCount> a(Manager().DemandLoad(Sym("a"), &loader));
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(AsNote(a.Get())->text, "alpha");
    EXPECT_EQ(AsNote(a.Get())->needs, (std::vector<std::string>{"b"}));
    ASSERT_NE(loader.Find(Sym("b")), nullptr);
    EXPECT_EQ(AsNote(loader.Find(Sym("b")))->text, "beta");

    // The second demand is answered with the same object, so the builds and loads counted below
    // are those of the first demand.
    EXPECT_EQ(Manager().DemandLoad(Sym("a"), &loader), a.Get());
    EXPECT_EQ(loader.builds, (std::vector<NoteLoader::BuildCall>{{"a", 0, 0}, {"b", 0, 0}}));
    EXPECT_EQ(loader.loads, 2);
    EXPECT_EQ(files.backEnd->files.size(), filesBefore);
    // Records are kept only for a bigfile, and none was begun.
    EXPECT_TRUE(Streams().Records().IsEmpty());
}

TEST_F(StreamManagerTest, ADemandLoadOfANameThatCannotBeCookedGivesNull)
{
    LogCapture log;
    NoteLoader loader;
    EXPECT_EQ(Manager().DemandLoad(Sym("missing"), &loader), nullptr);
    // A failed cook must not leave an entry in the loader, or a later demand would find it.
    EXPECT_TRUE(loader.registry.empty());
    EXPECT_EQ(Manager().DemandLoad(Sym("missing"), nullptr), nullptr);
    EXPECT_TRUE(log.Has({"StreamManager::DemandLoad", "'missing'"}));
}

TEST_F(StreamManagerTest, ATargetPlatformOnlyMattersWhileRecording)
{
    NoteLoader loader;
    WriteFile("notes/a.txt", "alpha");
    Manager().SetTargetPlatform(vyk::kPlatformXbox);
    RefCountPtr<RefCount> a(Manager().DemandLoad(Sym("a"), &loader));
    ASSERT_NE(a.Get(), nullptr);
    // Without a bigfile the note is for the running program, so it is cooked for platform 0
    // whatever the target is.
    EXPECT_EQ(AsNote(a.Get())->platform, 0);
    EXPECT_EQ(loader.builds, (std::vector<NoteLoader::BuildCall>{{"a", 0, 0}}));
}

TEST_F(StreamManagerTest, DestroyingTheManagerReportsWhatIsLeftAndLoadersOutliveItSafely)
{
    LogCapture log;
    NoteLoader loader("leftover");
    // Requests of no manager, queued by hand; the manager cuts the one left queued loose as it goes.
    StreamRequest firstRequest(vyk::String::FromText("first.big"), nullptr);
    StreamRequest secondRequest(vyk::String::FromText("second.big"), nullptr);
    StreamRequest* first = &firstRequest;
    StreamRequest* second = &secondRequest;
    Manager().AddRequest(first);
    Manager().AddRequest(second);
    // Adding the same request again does not queue it twice: after one removal just the second is
    // left.
    Manager().AddRequest(first);
    Manager().RemoveRequest(first);
    ASSERT_EQ(Streams().Requests().Count(), 1);
    EXPECT_EQ(Streams().Requests().Front(), second);

    vyk::StreamManager::Destroy();
    EXPECT_TRUE(log.Has({"StreamManager::Destroy", "'leftover'", "still registered"}));
    EXPECT_TRUE(log.Has({"StreamManager::Destroy", "1 bigfile requests"}));
    // The loader and both requests are destroyed after this line, with a new manager in place that
    // has never known them.
    vyk::StreamManager::Create();
}

} // namespace
