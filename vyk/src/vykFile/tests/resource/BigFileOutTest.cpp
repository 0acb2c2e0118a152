/*
 * Records cooked notes into bigfiles and checks their order, names and alignment, and what is left
 * when writing fails. A recording lasts from BeginBigFile to EndBigFile, and the notes cooked in
 * between go into the file; the tests parse it back and compare. The first group works on files in
 * memory, where a write limit or a refused name can be set, the second on a real disk, where
 * letter case and read-only files matter. The new file is written under a ".tmp" name first, so
 * the old one survives a failure.
 */
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykFile/resource/BigFileOut.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/Options.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/tests/BigFileTestSupport.h"
#include "vykFile/tests/InstallFolderTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using vyk::String;

using BigFileOutTest = BigFileTest;

// The cooked default bytes of a recorded note.
std::string RecordedBytes(vyk::StreamLoader& streams, const char* name)
{
    // The last variant is the default one, because a note's other locales are added before it. An
    // unknown name gives a text that no cooked data equals, so the caller's comparison fails and
    // shows why.
    for (const vyk::StreamLoader::ResourceRecord* record : streams.Records()) {
        if (std::string(record->Name().CText()) == name) {
            const vyk::DataBuffer& data = record->Variants().Last().data;
            return std::string(reinterpret_cast<const char*>(data.Data()), data.Size());
        }
    }
    return "<unrecorded>";
}

TEST_F(BigFileOutTest, ResourcesFollowWhatTheyNeedEachOnceWithTheirDataOnMultiplesOf16)
{
    NoteLoader loader;
    // Texts of different lengths, so that the data would fall on every alignment unless padded.
    WriteFile("notes/a.txt", "alpha alpha\n@b\n@c");
    WriteFile("notes/b.txt", "b");
    WriteFile("notes/c.txt", "gamma\n@e");
    WriteFile("notes/d.txt", "delta delta delta\n@b");
    WriteFile("notes/e.txt", "epsilon!");
    ASSERT_TRUE(Record("level.big", {"a", "d"}, loader));

    ParsedBigFile file = ParseBigFile(File("level.big"));
    ASSERT_GE(file.names.size(), 2u);
    EXPECT_EQ(file.names[0], "default");
    EXPECT_EQ(file.names[1], "french");
    std::vector<std::string> order;
    for (const ParsedBigFile::Resource& resource : file.resources) {
        order.push_back(resource.name);
        EXPECT_EQ(resource.type, "note");
        EXPECT_EQ(resource.variant, "default");
        EXPECT_EQ(resource.dataOffset % 16, 0u) << resource.name;
        EXPECT_EQ(resource.data, RecordedBytes(Streams(), resource.name.c_str())) << resource.name;
    }
    // A line starting with '@' names a note that is needed. Loading a first brings in b, then c,
    // which needs e, so e is finished before c and c before a. d needs b as well, but b is already
    // there and is not written again.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "e", "c", "a", "d"}));
    // a's cook wrote the symbols b and c, in that order.
    EXPECT_EQ(file.resources[3].symbols, (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(files.backEnd->files.count("level.big.tmp"));
}

TEST_F(BigFileOutTest, ARecordingWithNothingCookedHoldsTheLocalesAlone)
{
    NoteLoader loader;
    WriteFile("notes/a.txt", "alpha");
    // The note is loaded before any recording has begun, so its cooked data belongs to none.
    ASSERT_NE(Manager().DemandLoad(Sym("a"), &loader), nullptr);

    // a is loaded already, so the recording cooks nothing.
    ASSERT_TRUE(Record("empty.big", {"a"}, loader));
    const std::string bytes = File("empty.big");
    ParsedBigFile file = ParseBigFile(bytes);
    EXPECT_EQ(file.names, (std::vector<std::string>{"default", "french"}));
    EXPECT_TRUE(file.resources.empty());
    // Two chunk headers of 16 bytes, a 4-byte field, "default" and "french" with their terminators
    // (8 + 7), and one byte that brings 51 up to 52, a multiple of 4.
    EXPECT_EQ(bytes.size(), 16u + 16u + 4u + 8u + 7u + 1u);
}

TEST_F(BigFileOutTest, EachVariantIsAChunkOfItsOwnInTheOrderTheVariantsWereAdded)
{
    NoteLoader loader;
    // Only the extra locale is listed. The default variant is cooked without being named here and
    // comes after it.
    loader.variants["a"] = {"french"};
    WriteFile("notes/a.txt", "hello");
    WriteFile("notes/french/a.txt", "bonjour");
    ASSERT_TRUE(Record("level.big", {"a"}, loader));

    ParsedBigFile file = ParseBigFile(File("level.big"));
    ASSERT_EQ(file.resources.size(), 2u);
    EXPECT_EQ(file.resources[0].name, "a");
    EXPECT_EQ(file.resources[0].variant, "french");
    // The text is searched for and not compared, since the cooked data may hold more than the
    // text.
    EXPECT_NE(file.resources[0].data.find("bonjour"), std::string::npos);
    EXPECT_EQ(file.resources[1].name, "a");
    EXPECT_EQ(file.resources[1].variant, "default");
    EXPECT_NE(file.resources[1].data.find("hello"), std::string::npos);
}

TEST_F(BigFileOutTest, AVariantOfALocaleTheManagerDoesNotListStillHasItsName)
{
    NoteLoader loader;
    loader.variants["a"] = {"klingon"};
    WriteFile("notes/a.txt", "hello");
    // Cooked as the default locale (index 0) since the manager does not list it.
    ASSERT_TRUE(Record("level.big", {"a"}, loader));
    ParsedBigFile file = ParseBigFile(File("level.big"));
    ASSERT_EQ(file.resources.size(), 2u);
    // The name has to come from the variant itself. Looking it up by the locale index 0 would give
    // "default", and the two chunks could not be told apart.
    EXPECT_EQ(file.resources[0].variant, "klingon");
}

TEST_F(BigFileOutTest, AFailedRecordingLeavesTheFileWrittenBefore)
{
    NoteLoader loader;
    // With 200 bytes of text the bigfile cannot fit under the limit of 100 in the first case.
    WriteFile("notes/a.txt", std::string(200, 'x'));
    struct Case {
        const char* what;
        int32_t writeLimit;
        const char* refused;
    } cases[] = {
        {"the medium fills up", 100, ""},
        {"the temporary file cannot be made", INT32_MAX, "level.big.tmp"},
        {"the temporary file cannot be renamed", INT32_MAX, "level.big"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // The old contents are put back for each case, so the checks below do not rest on the case
        // before.
        WriteFile("level.big", "the old bigfile");
        files.backEnd->writeLimit = c.writeLimit;
        files.backEnd->refused = c.refused;
        EXPECT_FALSE(Record("level.big", {"a"}, loader));
        EXPECT_EQ(File("level.big"), "the old bigfile");
        EXPECT_FALSE(files.backEnd->files.count("level.big.tmp"));
        EXPECT_TRUE(log.Has({"BigFileOut::Write", "'level.big' was not written"}));
        // A failed write must still end the recording; otherwise the next case could not begin its
        // own.
        EXPECT_FALSE(Streams().IsRecording());
    }
}

TEST_F(BigFileOutTest, EndingWithoutARecordingWritesNothing)
{
    LogCapture log;
    EXPECT_FALSE(Manager().EndBigFile());
    EXPECT_TRUE(log.Has({"StreamManager::EndBigFile", "no bigfile"}));
}

// Bigfiles written into the data folder of a real disk.
class BigFileOnDiskTest : public InstallFolderTest {
protected:
    void SetUp() override
    {
        InstallFolderTest::SetUp();
        vyk::StreamManager::Create();
        // The file system becomes the default by plain pointer, so disk has to hold it for as long
        // as it is the default. The earlier default and option store are remembered here for
        // TearDown.
        disk = vyk::MakeHDFileSystem(String());
        previous = vyk::FileSystem::Default();
        vyk::FileSystem::SetDefault(disk.Get());
        savedOptions = Args::SetStore(&options);
        // A client that cannot be run: a read-only file can never be checked out.
        options.SetString("SourceControlClient", String::FromText("/nonexistent/client"));
    }
    // The option store is a member of the fixture, so the saved one is put back before the fixture
    // goes away. The default file system is likewise restored before disk lets go of its own, or
    // the default would point to a destroyed object.
    void TearDown() override
    {
        Args::SetStore(savedOptions);
        vyk::FileSystem::SetDefault(previous);
        disk = nullptr;
        vyk::StreamManager::Destroy();
        InstallFolderTest::TearDown();
    }

    bool Record(const std::string& fileName, const char* note, NoteLoader& loader)
    {
        vyk::StreamManager::Instance()->BeginBigFile(String::FromText(fileName.c_str()));
        // A failed load is noted but does not leave the function, so EndBigFile still runs and no
        // recording stays open.
        EXPECT_NE(vyk::StreamManager::Instance()->DemandLoad(vyk::Symbol::FromText(note), &loader), nullptr);
        return vyk::StreamManager::Instance()->EndBigFile();
    }

    SymbolScope symbols;
    vyk::RefCountPtr<vyk::FileSystem> disk;
    vyk::FileSystem* previous = nullptr;
    vyk::MemoryOptionStore options;
    vyk::OptionStore* savedOptions = nullptr;
};

TEST_F(BigFileOnDiskTest, RecordingAgainUnderTheSameNameReplacesTheFile)
{
    NoteLoader loader;
    scratch.Write("data/notes/first.txt", "first");
    scratch.Write("data/notes/second.txt", "second");
    // The name as the data folder's host path: the check-out looks at the file itself.
    const std::string name = scratch / "data/Level.big";
    ASSERT_TRUE(Record(name, "first", loader));
    ASSERT_EQ(ParseBigFile(scratch.Contents("data/Level.big")).resources.at(0).name, "first");

    // The name matches whatever its case.
    ASSERT_TRUE(Record(scratch / "data/level.BIG", "second", loader));
    ParsedBigFile file = ParseBigFile(scratch.Contents("data/Level.big"));
    ASSERT_EQ(file.resources.size(), 1u);
    EXPECT_EQ(file.resources[0].name, "second");
    // The temporary file could have taken its name from the file on disk or from the name given,
    // so both spellings are checked.
    EXPECT_FALSE(scratch.Has("data/Level.big.tmp"));
    EXPECT_FALSE(scratch.Has("data/level.BIG.tmp"));
}

TEST_F(BigFileOnDiskTest, AReadOnlyFileThatCannotBeCheckedOutIsKept)
{
    // By its host path, and by its name in the data folder, which the check-out must not look up in the
    // working folder.
    for (const std::string& name : {scratch / "data/level.big", std::string("Level.BIG")}) {
        SCOPED_TRACE(name);
        LogCapture log;
        NoteLoader loader;
        scratch.Write("data/notes/first.txt", "first");
        scratch.Write("data/level.big", "kept");
        chmod((scratch / "data/level.big").c_str(), 0444);
        EXPECT_FALSE(Record(name, "first", loader));
        EXPECT_EQ(scratch.Contents("data/level.big"), "kept");
        EXPECT_TRUE(log.Has({"BigFileOut::Write", "could not be checked out"}));
        // The file is made writable again, so that the next round can write its "kept" contents
        // over it.
        chmod((scratch / "data/level.big").c_str(), 0644);
    }
}

} // namespace
