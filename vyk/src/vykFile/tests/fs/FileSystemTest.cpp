/*
 * Runs FileSystem against real files in a temporary folder and, for a few cases, against back ends
 * held in memory. Names are resolved without regard to case or separator style, below the data
 * folder by default and below the "saves" root for the one call after HDPathMode is set to rooted.
 * Most tests prepare or inspect the disk directly through scratch and use the file system for the
 * other half, so that its name lookup and its cached listings are checked against what is really
 * there. HDPathMode is global, so it must be set again before each rooted call.
 */
#include "vykFile/fs/FileSystem.h"

#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/fs/FileSystemHal.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykSys/containers/RefCountPtr.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ShortFiles.h"
#include "tests/support/TestText.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykFile/tests/InstallFolderTest.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using vyk::File;
using vyk::FileSystem;
using vyk::String;

// The whole content of the file the file system opens for the path, or "<none>".
std::string ReadAll(FileSystem& fileSystem, const std::string& path)
{
    // Success with no bytes gives an empty string, so an empty file is told apart from one that
    // cannot be read.
    vyk::Array<uint8_t> bytes;
    if (!fileSystem.ReadFile(S(path), bytes))
        return "<none>";
    return std::string(reinterpret_cast<const char*>(bytes.begin()), size_t(bytes.Count()));
}

bool RefuseSecrets(const String& path)
{
    // A filter returns true to let a path through; here the word may stand anywhere in the path.
    return path.FindCText("secret", 0) == String::kNotFound;
}

class FileSystemTest : public InstallFolderTest {
protected:
    void SetUp() override
    {
        InstallFolderTest::SetUp();
        // The second folder that names can refer to: rooted calls look in "saves", the others in
        // "data".
        fileSystem = vyk::MakeHDFileSystem(S(scratch / "saves"));
        scratch.MakeFolder("saves");
    }

    vyk::RefCountPtr<FileSystem> fileSystem;
};

TEST_F(FileSystemTest, DataNamesFindTheirFileWhateverTheCaseAndSeparators)
{
    scratch.Write("data/Resources/Levels/A/a.CHN", "level");
    const std::string dataFolder = scratch / "data/";
    // Drive letter, leading and doubled separators and "." fall away:
    // "/resources//levels/./a/a.chn" comes down to resources, levels, a, a.chn. A full host path
    // into the data folder leads to the same file.
    const std::string names[] = {
        "resources/levels/a/a.chn",
        "Resources\\Levels\\A\\a.CHN",
        "RESOURCES\\LEVELS\\a\\A.chn",
        "/resources//levels/./a/a.chn",
        "c:\\resources\\levels\\a\\a.chn",
        dataFolder + "resources/levels/a/a.chn",
    };
    for (const std::string& name : names)
        EXPECT_EQ(ReadAll(*fileSystem, name), "level") << name;
    EXPECT_EQ(ReadAll(*fileSystem, "resources/levels/b/a.chn"), "<none>");
    // The last part of a name is not enough to find a file in a subfolder.
    EXPECT_EQ(ReadAll(*fileSystem, "a.chn"), "<none>");
}

TEST_F(FileSystemTest, EqualNamesInDifferentFoldersStayApart)
{
    scratch.Write("data/resources/levels/a/a.chn", "level");
    scratch.Write("data/resources/models/a/a.chn", "model");
    EXPECT_EQ(ReadAll(*fileSystem, "resources/levels/a/a.chn"), "level");
    EXPECT_EQ(ReadAll(*fileSystem, "resources/models/a/a.chn"), "model");
}

TEST_F(FileSystemTest, RootedModeHoldsForExactlyOneCall)
{
    // The same relative name exists in both folders with different content, so the content tells
    // which folder was used.
    scratch.Write("saves/resources/levels/a/a.chn", "rooted");
    scratch.Write("data/resources/levels/a/a.chn", "data");

    vyk::HDPathMode = vyk::kHDPathRooted;
    EXPECT_EQ(ReadAll(*fileSystem, "resources\\levels\\a\\a.chn"), "rooted");
    EXPECT_EQ(vyk::HDPathMode, vyk::kHDPathDataFolder);
    EXPECT_EQ(ReadAll(*fileSystem, "resources\\levels\\a\\a.chn"), "data");

    // A call that fails uses the mode up as well.
    vyk::HDPathMode = vyk::kHDPathRooted;
    EXPECT_FALSE(fileSystem->FileExists(S("missing.txt")));
    EXPECT_EQ(vyk::HDPathMode, vyk::kHDPathDataFolder);
}

TEST_F(FileSystemTest, NamesThatClimbOutOfTheirFolderAreRefused)
{
    // The file lies directly above both "data" and "saves", so one step up reaches it in either
    // mode. "a/../../secret.txt" goes one down and two up, which also ends one above; a check of
    // just the first part would miss it.
    scratch.Write("secret.txt", "secret");
    scratch.Write("data/a/b.txt", "b");
    LogCapture log;
    for (const char* name : {"../secret.txt", "a/../../secret.txt", "..\\secret.txt"}) {
        EXPECT_FALSE(fileSystem->FileExists(S(name))) << name;
        // Used up by the next call, so Delete and Open below are tried from the data folder again.
        vyk::HDPathMode = vyk::kHDPathRooted;
        EXPECT_FALSE(fileSystem->FileExists(S(name))) << name;
        EXPECT_FALSE(fileSystem->Delete(S(name))) << name;
        File* written = fileSystem->Open(S(name), File::kWrite);
        EXPECT_EQ(written, nullptr) << name;
        // Does nothing for the expected null; it frees the file if the expectation above failed.
        delete written;
        EXPECT_TRUE(log.Has({"refused", name})) << name;
    }
    EXPECT_EQ(scratch.Contents("secret.txt"), "secret");
}

TEST_F(FileSystemTest, AnExactNameWinsAndOtherwiseTheLeastSpellingIsTaken)
{
    // Three names that differ in case alone need a disk that distinguishes case. In byte order
    // they are MAP.txt, Map.txt, map.txt, as capitals come before small letters.
    scratch.Write("data/map.txt", "lower");
    scratch.Write("data/Map.txt", "capital");
    scratch.Write("data/MAP.txt", "upper");
    EXPECT_EQ(ReadAll(*fileSystem, "map.txt"), "lower");
    EXPECT_EQ(ReadAll(*fileSystem, "Map.txt"), "capital");
    EXPECT_EQ(ReadAll(*fileSystem, "mAp.TXT"), "upper"); // "MAP.txt" sorts first
}

TEST_F(FileSystemTest, FolderListingsFollowChangesMadeOutsideTheFileSystem)
{
    scratch.Write("data/first.txt", "1");
    // Looks the folder up before it is changed, so the steps below meet a listing that may already
    // be cached.
    EXPECT_TRUE(fileSystem->FileExists(S("FIRST.TXT")));

    scratch.Write("data/Second.txt", "2");
    EXPECT_EQ(ReadAll(*fileSystem, "second.txt"), "2");

    // The number of files stays the same here; just the spelling in the listing is out of date.
    ASSERT_EQ(rename((scratch / "data/first.txt").c_str(), (scratch / "data/FIRST.txt").c_str()), 0);
    EXPECT_EQ(ReadAll(*fileSystem, "first.txt"), "1");

    ASSERT_EQ(remove((scratch / "data/FIRST.txt").c_str()), 0);
    EXPECT_FALSE(fileSystem->FileExists(S("first.txt")));
}

TEST_F(FileSystemTest, WrittenFilesReadBackAndKeepTheSpellingOfAnExistingFile)
{
    File* file = fileSystem->Open(S("Notes.TXT"), File::kWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write(3, "abc"), 3);
    // Deleting the file object closes it, which has to happen before the content is checked on
    // disk.
    delete file;
    EXPECT_EQ(scratch.Contents("data/Notes.TXT"), "abc");

    file = fileSystem->Open(S("notes.txt"), File::kAppend);
    ASSERT_NE(file, nullptr);
    // A file opened for appending tells position 0 although it holds three bytes, yet what is
    // written goes behind them: "abc" and "de" give "abcde".
    EXPECT_EQ(file->Tell(), 0);
    EXPECT_EQ(file->Write(2, "de"), 2);
    delete file;
    EXPECT_EQ(ReadAll(*fileSystem, "NOTES.txt"), "abcde");

    // Opening for writing empties the existing file even when nothing is written, and finds it
    // under its old spelling instead of making a second file.
    file = fileSystem->Open(S("NOTES.txt"), File::kWrite);
    ASSERT_NE(file, nullptr);
    delete file;
    EXPECT_EQ(scratch.Contents("data/Notes.TXT"), "");
    EXPECT_FALSE(scratch.Has("data/NOTES.txt"));

    // Writing needs the folders to exist, as on any disk.
    file = fileSystem->Open(S("nowhere/new.txt"), File::kWrite);
    EXPECT_EQ(file, nullptr);
    delete file;
}

TEST_F(FileSystemTest, SizeKeepsThePositionAndSeekKnowsItsOrigins)
{
    scratch.Write("data/ten.bin", "0123456789");
    File* file = fileSystem->Open(S("ten.bin"), File::kRead);
    ASSERT_NE(file, nullptr);
    char c = 0;
    // Moves off the start, so that a Size that seeks to the end and fails to come back would show.
    ASSERT_EQ(file->Read(1, &c), 1);
    EXPECT_EQ(file->Size(), 10);
    EXPECT_EQ(file->Tell(), 1);

    struct Case {
        int32_t origin, offset, result, position;
    };
    // The cases share one file and each starts where the one before left it: 4, then 4 + 3 = 7,
    // then 10 - 2 = 8. Unknown origins and a target before the start (8 - 20 = -12) return -1 and
    // leave the position at 8.
    const Case cases[] = {{File::kFromStart, 4, 0, 4},     {File::kFromCurrent, 3, 0, 7},
                          {File::kFromEnd, -2, 0, 8},      {3, 0, -1, 8},
                          {-1, 0, -1, 8},                  {INT32_MAX, 1, -1, 8},
                          {INT32_MIN, 0, -1, 8},           {File::kFromCurrent, -20, -1, 8}};
    for (const Case& k : cases) {
        EXPECT_EQ(file->Seek(k.origin, k.offset), k.result) << k.origin << " " << k.offset;
        EXPECT_EQ(file->Tell(), k.position) << k.origin << " " << k.offset;
    }
    char tail[5];
    // From position 8 of 10 just two bytes are left, so a request for five returns 2.
    EXPECT_EQ(file->Read(5, tail), 2);
    EXPECT_EQ(std::string(tail, 2), "89");
    delete file;
}

// A file of 2 GB or more (here sparse: it takes no room) tells its true size; the readers that take a file
// whole in 32-bit counts refuse it rather than read a wrapped size.
TEST_F(FileSystemTest, AFileOfTwoGigabytesOrMoreTellsItsTrueSize)
{
    // The largest size that fits 32 signed bits, the first that does not, and one that would wrap
    // to a believable positive value: 5 * 2^30 + 7 cut to 32 bits is 2^30 + 7.
    const int64_t sizes[] = {(int64_t(1) << 31) - 1, int64_t(1) << 31, (int64_t(5) << 30) + 7};
    for (const int64_t size : sizes) {
        const std::string path = scratch.Write("data/big.bin", "head");
        ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0);
        std::unique_ptr<File> file(fileSystem->Open(S("big.bin"), File::kRead));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Size(), size);
        EXPECT_EQ(file->ReadableSize(), size <= INT32_MAX ? int32_t(size) : -1) << size;
        EXPECT_EQ(file->Tell(), 0) << "the position stays";
        EXPECT_EQ(fileSystem->FileSize(S("big.bin")), size);
    }
    LogCapture log;
    vyk::Array<uint8_t> bytes(vyk::AllocKind::VykFile);
    // The file still has the last and largest size from the loop.
    EXPECT_FALSE(fileSystem->ReadFile(S("big.bin"), bytes));
    EXPECT_TRUE(log.Has({"FileSystem::ReadFile: could not read all of 'big.bin'"})) << log.All();
}

TEST_F(FileSystemTest, RenameReplacesTheFileOfTheNewNameWhateverItsCase)
{
    scratch.Write("data/levels/Level.big", "old");
    scratch.Write("data/levels/level.big.tmp", "new");
    // Brings the old name into the listings before the rename, so the checks below also show that
    // the listings were updated.
    EXPECT_TRUE(fileSystem->FileExists(S("levels/level.big.tmp")));
    // The target is matched without regard to case, so "level.BIG" replaces "Level.big" and takes
    // over its spelling; otherwise two files would differ in case alone.
    EXPECT_TRUE(fileSystem->Rename(S("levels/level.big.tmp"), S("LEVELS/level.BIG")));
    EXPECT_EQ(scratch.Contents("data/levels/Level.big"), "new");
    EXPECT_FALSE(scratch.Has("data/levels/level.big.tmp"));
    EXPECT_FALSE(fileSystem->FileExists(S("levels/level.big.tmp")));
    EXPECT_EQ(ReadAll(*fileSystem, "levels/level.big"), "new");
    // A rename whose source is missing must fail without first removing the target.
    EXPECT_FALSE(fileSystem->Rename(S("levels/missing"), S("levels/level.big")));
    EXPECT_FALSE(fileSystem->Rename(S("levels/level.big"), S("../outside.big")));
    EXPECT_EQ(scratch.Contents("data/levels/Level.big"), "new");
}

TEST_F(FileSystemTest, WriteWholeFileReplacesTheFileOfItsNameInOnePiece)
{
    scratch.Write("saves/Game.zr2", "old save");
    String failure;
    vyk::HDPathMode = vyk::kHDPathRooted;
    ASSERT_TRUE(fileSystem->WriteWholeFile(S("game.ZR2"), "new", 3, &failure)) << failure.CText();
    EXPECT_EQ(scratch.Contents("saves/Game.zr2"), "new") << "the existing spelling is kept";
    EXPECT_EQ(vyk::HDPathMode, vyk::kHDPathDataFolder) << "the rooted mode is used up";

    // A new file is known to the listings at once, as a file opened for writing is.
    vyk::HDPathMode = vyk::kHDPathRooted;
    // The failure text is optional; null is accepted.
    ASSERT_TRUE(fileSystem->WriteWholeFile(S("other.zr2"), "other", 5, nullptr));
    vyk::HDPathMode = vyk::kHDPathRooted;
    EXPECT_TRUE(fileSystem->FileExists(S("OTHER.zr2")));

    // A folder that is not there, a name that climbs out and a refused name all fail with their reason.
    vyk::HDPathMode = vyk::kHDPathRooted;
    EXPECT_FALSE(fileSystem->WriteWholeFile(S("Save 00/game.zr2"), "x", 1, &failure));
    EXPECT_NE(failure.FindCText("cannot write", 0), String::kNotFound) << failure.CText();
    // The failed call before has used up the rooted mode, so this name climbs out of "data" and
    // would land in the temporary folder itself, where the next line looks.
    EXPECT_FALSE(fileSystem->WriteWholeFile(S("../outside"), "x", 1, &failure));
    EXPECT_FALSE(scratch.Has("outside"));
    fileSystem->SetOpenFilter(RefuseSecrets);
    EXPECT_FALSE(fileSystem->WriteWholeFile(S("secret.txt"), "x", 1, &failure));
    EXPECT_EQ(std::string(failure.CText()), "cannot write 'secret.txt': the path is refused");
}

TEST_F(FileSystemTest, OnlyABackEndThatCanReplaceFilesWholeWritesThem)
{
    // Replacing a file whole is an ability of the back end. One without it makes the call fail
    // with a reason; there is no falling back to an ordinary write, which could leave half a file.
    vyk::RefCountPtr<FileSystem> memory = new FileSystem(new MemoryFileSystem, String(), 0);
    String failure;
    EXPECT_FALSE(memory->WriteWholeFile(S("game.zr2"), "x", 1, &failure));
    EXPECT_EQ(std::string(failure.CText()), "cannot write 'game.zr2': this file system cannot replace a file whole");

    vyk::RefCountPtr<FileSystem> readOnly =
        new FileSystem(new vyk::PosixHDFileSystem(S(scratch.Path()), vyk::PosixHDFileSystem::kReadOnlyDisk),
                       S(scratch.Path()), vyk::PosixHDFileSystem::kReadOnlyDisk);
    scratch.Write("data/kept.txt", "kept");
    EXPECT_FALSE(readOnly->WriteWholeFile(S("kept.txt"), "x", 1, &failure));
    EXPECT_EQ(scratch.Contents("data/kept.txt"), "kept");
}

TEST_F(FileSystemTest, DeleteRemovesTheFileThatOpenWouldOpen)
{
    scratch.Write("data/resources/levels/a.chn", "level");
    scratch.Write("resources/levels/a.chn", "a look-alike in the working directory");
    {
        // With the working directory set to the temporary folder, the relative name handed to the
        // system unresolved would hit the look-alike. The second Delete must fail for the same
        // reason: the data file is gone and the look-alike is not a substitute.
        WorkingDirectory inRoot(scratch.Path());
        EXPECT_TRUE(fileSystem->Delete(S("Resources\\Levels\\A.CHN")));
        EXPECT_FALSE(fileSystem->Delete(S("resources/levels/a.chn")));
    }
    EXPECT_FALSE(scratch.Has("data/resources/levels/a.chn"));
    EXPECT_TRUE(scratch.Has("resources/levels/a.chn"));
    EXPECT_FALSE(fileSystem->FileExists(S("resources/levels/a.chn")));

    scratch.Write("saves/game.zr2", "saved");
    vyk::HDPathMode = vyk::kHDPathRooted;
    EXPECT_TRUE(fileSystem->Delete(S("GAME.ZR2")));
    EXPECT_FALSE(scratch.Has("saves/game.zr2"));

    // Folders are not files.
    EXPECT_FALSE(fileSystem->Delete(S("resources")));
    EXPECT_TRUE(scratch.Has("data/resources"));
}

TEST_F(FileSystemTest, OnlyRegularFilesOpen)
{
    scratch.MakeFolder("data/folder");
    // A plain open of a pipe for writing waits until somebody reads from it, so the kind of file
    // has to be known before such an open or this test would hang.
    ASSERT_EQ(mkfifo((scratch / "data/pipe").c_str(), 0666), 0);
    for (const char* name : {"folder", "pipe"}) {
        EXPECT_FALSE(fileSystem->FileExists(S(name))) << name;
        File* file = fileSystem->Open(S(name), File::kWrite);
        EXPECT_EQ(file, nullptr) << name;
        delete file;
    }
}

TEST_F(FileSystemTest, SizeAndExistenceOfMissingFiles)
{
    scratch.Write("data/five.bin", "12345");
    EXPECT_TRUE(fileSystem->FileExists(S("five.bin")));
    EXPECT_EQ(fileSystem->FileSize(S("five.bin")), 5);
    EXPECT_FALSE(fileSystem->FileExists(S("six.bin")));
    // A missing file has size 0 just like an empty one; FileExists tells them apart.
    EXPECT_EQ(fileSystem->FileSize(S("six.bin")), 0);
    EXPECT_FALSE(fileSystem->FileExists(S("")));
}

TEST_F(FileSystemTest, FileTimeIsTheLocalTimeOfTheLastWrite)
{
    scratch.Write("data/dated.txt", "x");
    struct tm local = {};
    local.tm_year = 2003 - 1900;
    // Months count from 0 in struct tm, so 10 is November.
    local.tm_mon = 10;
    local.tm_mday = 27;
    local.tm_hour = 13;
    local.tm_min = 14;
    local.tm_sec = 15;
    // Lets mktime work out whether daylight saving time applies, so the stamp stands for this
    // local time in whatever zone the test runs.
    local.tm_isdst = -1;
    const time_t stamp = mktime(&local);
    struct timeval times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimes((scratch / "data/dated.txt").c_str(), times), 0);

    vyk::FileTime time;
    ASSERT_TRUE(fileSystem->GetFileTime(S("DATED.TXT"), &time));
    EXPECT_EQ(time.year, 2003);
    // FileTime keeps the month counted from 0, while its year is the full year and not the years
    // since 1900.
    EXPECT_EQ(time.month, 10);
    EXPECT_EQ(time.day, 27);
    // The time of day is one number of seconds since midnight: 46800 + 840 + 15 = 47655.
    EXPECT_EQ(time.seconds, 13u * 3600 + 14 * 60 + 15);
    EXPECT_FALSE(fileSystem->GetFileTime(S("undated.txt"), &time));
}

TEST_F(FileSystemTest, TheOpenFilterIsAskedFirst)
{
    scratch.Write("data/secret.txt", "hidden");
    // The file exists and could be opened, so each refusal below comes from the filter. A refused
    // path looks like a missing file to the caller.
    fileSystem->SetOpenFilter(RefuseSecrets);
    EXPECT_FALSE(fileSystem->FileExists(S("secret.txt")));
    EXPECT_EQ(ReadAll(*fileSystem, "secret.txt"), "<none>");
    vyk::FileTime time;
    EXPECT_FALSE(fileSystem->GetFileTime(S("secret.txt"), &time));
    EXPECT_FALSE(fileSystem->Delete(S("secret.txt")));
    EXPECT_EQ(fileSystem->OpenStream(S("secret.txt")), nullptr);
    EXPECT_TRUE(scratch.Has("data/secret.txt"));

    // Null takes the filter away again.
    fileSystem->SetOpenFilter(nullptr);
    EXPECT_TRUE(fileSystem->FileExists(S("secret.txt")));
}

TEST_F(FileSystemTest, AReadOnlyMediumIsNeverChanged)
{
    scratch.Write("data/kept.txt", "kept");
    vyk::RefCountPtr<FileSystem> readOnly =
        new FileSystem(new vyk::PosixHDFileSystem(S(scratch.Path()), vyk::PosixHDFileSystem::kReadOnlyDisk),
                       S(scratch.Path()), vyk::PosixHDFileSystem::kReadOnlyDisk);
    // The kind of medium follows from how the back end was constructed: both file systems here
    // work on the same disk.
    EXPECT_EQ(readOnly->BackEnd()->MediumKind(), vyk::FileSystemHal::kMediumRemovable);
    EXPECT_EQ(fileSystem->BackEnd()->MediumKind(), vyk::FileSystemHal::kMediumFixed);
    for (int32_t mode : {File::kWrite, File::kAppend}) {
        File* file = readOnly->Open(S("kept.txt"), mode);
        EXPECT_EQ(file, nullptr);
        delete file;
    }
    EXPECT_FALSE(readOnly->Delete(S("kept.txt")));
    EXPECT_EQ(ReadAll(*readOnly, "kept.txt"), "kept");
    EXPECT_EQ(scratch.Contents("data/kept.txt"), "kept");
}

TEST_F(FileSystemTest, AShortReadIsAFailure)
{
    vyk::RefCountPtr<FileSystem> shortReads = new FileSystem(new vyktest::ShortFiles(100, 60), String(), 0);
    vyk::Array<uint8_t> bytes;
    LogCapture log;
    EXPECT_FALSE(shortReads->ReadFile(S("short.bin"), bytes));
    // The bytes that did arrive are not handed out after a failure.
    EXPECT_EQ(bytes.Count(), 0);
    EXPECT_TRUE(log.Has({"FileSystem::ReadFile", "short.bin"}));

    vyktest::ShortFile source(100, 60);
    // CopyFrom creates its target before it knows whether the source delivers everything, so on
    // failure it has to remove what it made.
    EXPECT_FALSE(fileSystem->CopyFrom(S("copy.bin"), &source));
    EXPECT_FALSE(scratch.Has("data/copy.bin"));

    // The unfinished copy is removed from where it was made, and nothing else is.
    scratch.Write("data/copy.bin", "kept");
    vyk::HDPathMode = vyk::kHDPathRooted;
    // The rooted mode lasts for one call, yet the removal must still aim at "saves". Resolving the
    // name afresh in the default mode would delete the other copy.bin in "data".
    EXPECT_FALSE(fileSystem->CopyFrom(S("copy.bin"), &source));
    EXPECT_FALSE(scratch.Has("saves/copy.bin"));
    EXPECT_EQ(scratch.Contents("data/copy.bin"), "kept");
}

TEST_F(FileSystemTest, CopyFromCopiesInPiecesAndReadFileReadsWhole)
{
    const std::string content = Pattern(150000, 7);
    scratch.Write("data/source.bin", content);
    File* source = fileSystem->Open(S("source.bin"), File::kRead);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(fileSystem->CopyFrom(S("Target.bin"), source));
    delete source;
    EXPECT_EQ(scratch.Contents("data/Target.bin"), content);
    EXPECT_EQ(ReadAll(*fileSystem, "target.BIN"), content);
    // Without a source the copy fails.
    EXPECT_FALSE(fileSystem->CopyFrom(S("other.bin"), nullptr));

    scratch.Write("data/empty.bin", "");
    EXPECT_EQ(ReadAll(*fileSystem, "empty.bin"), "");
}

TEST(FileSystemStreamTest, BackEndWithoutStreamsOfItsOwnStreamsItsFiles)
{
    ScopedMemoryFileSystem memory;
    // A header of 16 bytes and 4 bytes of content: the size field 0x14 is 20 and includes the
    // header. The explicit length is needed because the text contains zeros.
    memory.backEnd->files["level.chn"] = std::string("symlist\0\x14\0\0\0\0\0\0\0\0\0\0\0", 20);
    std::unique_ptr<vyk::StreamResourceInput> in(memory.Get()->OpenStreamInput(S("level.chn"), 5000));
    ASSERT_NE(in, nullptr);
    // The ring size asked for is rounded up to a power of two: 5000 lies between 4096 and 8192.
    EXPECT_EQ(in->RingSize(), 8192u);
    vyk::ChunkHeader header;
    ASSERT_TRUE(in->ReadHeader(header));
    EXPECT_TRUE(header.IdEquals("symlist"));
    EXPECT_EQ(header.size, 20u);
    EXPECT_EQ(memory.Get()->OpenStreamInput(S("missing.chn"), 4096), nullptr);
}

} // namespace
