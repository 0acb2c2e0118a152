/*
 * Exercises the host file functions on real files, with a scratch folder of its own in each test.
 * Paths go in through Text, and results come back through the folder's own Read and Exists,
 * through plain system calls, or through Listing, which itself rests on ListDirectory. Within a
 * test the steps often build on what earlier ones left on the disk, so their order matters. The
 * working directory and the file size limit belong to the whole process, so the tests that change
 * them do so through scoped objects.
 */
#include "platform/files/HostFiles.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace HostFiles = vyk::HostFiles;

// Hands over the length with the bytes, so the text's end does not depend on finding a nul.
vyk::String Text(const std::string& text)
{
    return vyk::String::FromTextLen(text.data(), static_cast<uint32_t>(text.size()));
}

// Copies the names into standard strings, by length, so that a whole list can be compared in one
// expectation and its order counts too.
std::vector<std::string> Names(const vyk::Array<vyk::String>& names)
{
    std::vector<std::string> result;
    for (const vyk::String& name : names)
        result.emplace_back(name.CText(), name.Length());
    return result;
}

// A listing that fails is reported with the directory's name but does not stop the test: the
// caller then compares against an empty list.
std::vector<std::string> Listing(const std::string& directory)
{
    vyk::Array<vyk::String> names;
    EXPECT_TRUE(HostFiles::ListDirectory(Text(directory), names)) << directory;
    return Names(names);
}

TEST(HostFilesTest, QuestionsAboutAPathTellFilesFromDirectories)
{
    ScratchFolder folder;
    folder.Write("file", "x");
    // The read-only modes on this file and on lockedDir must change no answer: the questions are
    // put with stat, which needs no right to read or write the entry itself.
    ASSERT_EQ(chmod(folder.Write("locked", "x").c_str(), 0444), 0);
    ASSERT_EQ(mkdir((folder / "dir").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((folder / "lockedDir").c_str(), 0555), 0);
    struct Case {
        const char* name;
        bool directory;
        bool regularFile;
    };
    // For "file/below" stat fails because a file stands where a directory is needed; both
    // questions answer that false, just as they do for a missing name.
    const Case cases[] = {
        {"file", false, true},      {"locked", false, true}, {"dir", true, false},
        {"lockedDir", true, false}, {"missing", false, false}, {"file/below", false, false},
    };
    for (const Case& c : cases) {
        const vyk::String path = Text(folder / c.name);
        EXPECT_EQ(HostFiles::IsDirectory(path), c.directory) << c.name;
        EXPECT_EQ(HostFiles::IsRegularFile(path), c.regularFile) << c.name;
    }
}

TEST(HostFilesTest, ListingsAreSortedAndLeaveOutDotEntries)
{
    ScratchFolder folder;
    folder.Write("b", "");
    folder.Write("A", "");
    folder.Write(".hidden/x", "");
    folder.Write("sub/x", "");
    folder.Write("Sub2/x", "");
    // The order is that of the bytes: '.' (46), 'A' (65), 'S' (83), 'b' (98), 's' (115). Capitals
    // therefore come before small letters, and "Sub2" lands ahead of "b".
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{".hidden", "A", "Sub2", "b", "sub"}));

    // Both add to what the list holds and sort only what they add.
    vyk::Array<vyk::String> names;
    // "z" would sort last, so finding it still in front shows that the sort starts at the first
    // added name. Of the five entries, ".hidden" falls out for its dot, "A" and "b" for being
    // files.
    names.Add(vyk::String::FromText("z"));
    HostFiles::ListSubdirectories(Text(folder.Path()), names);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"z", "Sub2", "sub"}));

    vyk::Array<vyk::String> none;
    EXPECT_FALSE(HostFiles::ListDirectory(Text(folder / "missing"), none));
    EXPECT_FALSE(HostFiles::ListDirectory(Text(folder / "b"), none));
    HostFiles::ListSubdirectories(Text(folder / "missing"), none);
    // One list serves all three failing calls, so a name added by any of them would show here.
    EXPECT_TRUE(none.IsEmpty());
}

TEST(HostFilesTest, MakeDirectoriesMakesTheWholePathOrFails)
{
    ScratchFolder folder;
    const vyk::String deep = Text(folder / "a/b/Ashgrave 2");
    EXPECT_TRUE(HostFiles::MakeDirectories(deep));
    // The second call finds every prefix there already: each mkdir fails with EEXIST, which counts
    // as success.
    EXPECT_TRUE(HostFiles::MakeDirectories(deep));
    EXPECT_TRUE(HostFiles::IsDirectory(deep));
    EXPECT_TRUE(HostFiles::CanWriteIn(deep));
    EXPECT_FALSE(ScratchFolder::Exists(folder / "a/b/Ashgrave 2/dirtest.dat"));

    folder.Write("file", "x");
    // The mkdir of "file" itself passes as EEXIST; it is the next one, for "file/sub", that fails,
    // because its parent is no directory.
    EXPECT_FALSE(HostFiles::MakeDirectories(Text(folder / "file/sub")));
    EXPECT_FALSE(HostFiles::CanWriteIn(Text(folder / "file/sub")));
    // Here every mkdir answers EEXIST and the loop runs through, so only the closing IsDirectory
    // check turns the answer to false.
    EXPECT_FALSE(HostFiles::MakeDirectories(Text(folder / "file")));
    EXPECT_FALSE(HostFiles::MakeDirectories(vyk::String()));
}

TEST(HostFilesTest, RemoveFileAnswersWhetherNoFileIsLeft)
{
    ScratchFolder folder;
    folder.Write("file", "x");
    folder.Write("dir/inside", "x");
    struct Case {
        const char* name;
        bool removed;
    };
    // The cases run in order on the same folder: the second "file" is missing only because the
    // first one removed it, and "dir" comes last to show that it still holds its file.
    const Case cases[] = {
        {"file", true},         // removed
        {"file", true},         // and now missing: still nothing there
        {"gone/file", true},    // not even its directory is there
        {"dir/inside/x", true}, // below a file
        {"dir", false},         // a directory is no file, and stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostFiles::RemoveFile(Text(folder / c.name)), c.removed) << c.name;
    EXPECT_FALSE(ScratchFolder::Exists(folder / "file"));
    EXPECT_EQ(ScratchFolder::Read(folder / "dir/inside"), "x");
}

TEST(HostFilesTest, RenameReplacesAndRemoveDirectoryWantsItEmpty)
{
    ScratchFolder folder;
    folder.Write("from", "new");
    folder.Write("to", "old");
    EXPECT_TRUE(HostFiles::RenameFile(Text(folder / "from"), Text(folder / "to")));
    EXPECT_EQ(ScratchFolder::Read(folder / "to"), "new");
    // The first rename used up "from", so the same call now has no source and fails, leaving "to"
    // alone.
    EXPECT_FALSE(HostFiles::RenameFile(Text(folder / "from"), Text(folder / "to")));

    folder.Write("dir/inside", "x");
    EXPECT_FALSE(HostFiles::RemoveDirectory(Text(folder / "dir")));
    ASSERT_TRUE(HostFiles::RemoveFile(Text(folder / "dir/inside")));
    EXPECT_TRUE(HostFiles::RemoveDirectory(Text(folder / "dir")));
    EXPECT_FALSE(ScratchFolder::Exists(folder / "dir"));
}

TEST(HostFilesTest, TheWorkingDirectoryIsAbsoluteAndAnEmptyPathMeansIt)
{
    ScratchFolder folder;
    folder.Write("here", "");
    WorkingDirectory inFolder(folder.Path());
    // As the system names it: the temporary folder may be reached through a link.
    char real[4096];
    // CurrentDirectory gives the path with links resolved, so the expected text must be resolved
    // as well before the two can be equal.
    ASSERT_NE(realpath(folder.Path().c_str(), real), nullptr);
    EXPECT_EQ(HostFiles::CurrentDirectory(), real);
    EXPECT_EQ(Listing(""), std::vector<std::string>{"here"});
    int64_t modified = 0;
    EXPECT_TRUE(HostFiles::ModificationTime(vyk::String(), &modified));
    {
        WorkingDirectory atRoot("/");
        // The root is the one path whose '/' must stay: trimming is done only for paths longer
        // than one character, or this would come out empty.
        EXPECT_EQ(HostFiles::CurrentDirectory(), "/");
    }
}

TEST(HostFilesTest, ModificationTimesAreOnTheScaleOfTheWallClock)
{
    ScratchFolder folder;
    const std::string path = folder.Write("file", "x");
    // The first entry is the access time, left as it is by UTIME_OMIT; the second sets the
    // modification time. 1234567890 seconds times 1000000000 plus 123456789 gives the
    // 1234567890123456789 expected below, so a lost nanosecond part would show.
    const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    int64_t modified = 0;
    ASSERT_TRUE(HostFiles::ModificationTime(Text(path), &modified));
    EXPECT_EQ(modified, 1234567890123456789);
    EXPECT_FALSE(HostFiles::ModificationTime(Text(folder / "missing"), &modified));
    // A failed question must leave the caller's value as it was.
    EXPECT_EQ(modified, 1234567890123456789);

    const int64_t before = HostFiles::WallClockNanoseconds();
    folder.Write("new", "x");
    ASSERT_TRUE(HostFiles::ModificationTime(Text(folder / "new"), &modified));
    // File systems stamp times from a coarse clock that can lag the wall clock by a timer tick or
    // more on a loaded machine; a second of slack still tells nanoseconds from any other unit.
    EXPECT_GE(modified, before - 1000000000);
    EXPECT_LE(modified, HostFiles::WallClockNanoseconds());
}

TEST(HostFilesTest, OpenFilesReadAtAnyOffsetAndWriteOrAppend)
{
    ScratchFolder folder;
    const std::string path = folder.Write("file", "0123456789");
    const int reading = HostFiles::OpenForReading(path.c_str());
    ASSERT_GE(reading, 0);
    EXPECT_EQ(HostFiles::FileLength(reading), 10);
    char bytes[8] = {};
    EXPECT_EQ(HostFiles::ReadAt(reading, bytes, 4, 3), 4);
    EXPECT_EQ(std::string(bytes, 4), "3456");
    EXPECT_EQ(HostFiles::ReadAt(reading, bytes, 8, 7), 3); // past the end: what there is
    // Offset 10 is exactly the file's length, so the first piece reads nothing and the answer is
    // 0, not an error.
    EXPECT_EQ(HostFiles::ReadAt(reading, bytes, 8, 10), 0);
    // The file was just written, so its bytes are in memory: a read that may not wait gets them all.
    char cached[8] = {};
    EXPECT_EQ(HostFiles::ReadCachedAt(reading, cached, 4, 3), 4);
    EXPECT_EQ(std::string(cached, 4), "3456");
    EXPECT_EQ(HostFiles::ReadCachedAt(reading, cached, 8, 7), 3);
    EXPECT_EQ(HostFiles::ReadCachedAt(reading, cached, 8, 10), 0);
    // Errors are not told apart from the end of the file: a bad descriptor makes the first piece
    // fail, and the count so far, 0, is the answer.
    EXPECT_EQ(HostFiles::ReadCachedAt(-1, cached, 8, 0), 0);
    HostFiles::CloseFile(reading);
    HostFiles::CloseFile(-1);

    // Opened for appending, the file keeps its ten bytes and the two new ones go after them; the
    // open without append further down empties it first.
    int writing = HostFiles::OpenForWriting(path.c_str(), true);
    ASSERT_GE(writing, 0);
    EXPECT_EQ(write(writing, "ab", 2), 2);
    HostFiles::CloseFile(writing);
    EXPECT_EQ(ScratchFolder::Read(path), "0123456789ab");
    writing = HostFiles::OpenForWriting(path.c_str(), false);
    ASSERT_GE(writing, 0);
    EXPECT_EQ(write(writing, "cd", 2), 2);
    HostFiles::CloseFile(writing);
    EXPECT_EQ(ScratchFolder::Read(path), "cd");
    writing = HostFiles::OpenForWriting((folder / "made").c_str(), false);
    EXPECT_GE(writing, 0);
    HostFiles::CloseFile(writing);
    EXPECT_TRUE(ScratchFolder::Exists(folder / "made"));
}

TEST(HostFilesTest, OnlyRegularFilesOpenAndAFifoNeverBlocks)
{
    ScratchFolder folder;
    // Nobody holds the other end of this FIFO, so a plain open would wait for ever and hang the
    // test instead of failing it. Opened without waiting, the reading side succeeds and is then
    // turned away as no regular file, while the writing side fails at once.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0666), 0);
    ASSERT_EQ(mkdir((folder / "dir").c_str(), 0777), 0);
    for (const char* name : {"fifo", "dir", "missing"})
        EXPECT_EQ(HostFiles::OpenForReading((folder / name).c_str()), -1) << name;
    // The missing case needs a missing parent here: opening plain "missing" for writing would make
    // the file and succeed.
    for (const char* name : {"fifo", "dir", "missing/file"}) {
        const std::string path = folder / name;
        EXPECT_EQ(HostFiles::OpenForWriting(path.c_str(), false), -1) << name;
        EXPECT_EQ(HostFiles::OpenForWriting(path.c_str(), true), -1) << name;
    }
    EXPECT_EQ(HostFiles::FileLength(-1), -1);
}

TEST(HostFilesTest, WriteWholeFileMakesOrReplacesTheFileAndLeavesNothingElse)
{
    ScratchFolder folder;
    const std::string path = folder / "settings.reg";
    vyk::String failure;
    // The length 16 is 5 for "first", 1 for the nul and 10 for "with a nul"; without it the string
    // would end at the nul and the test would not show that the bytes are written by size.
    const std::string first("first\0with a nul", 16);
    ASSERT_TRUE(HostFiles::WriteWholeFile(Text(path), first.data(), first.size(), &failure)) << failure.CText();
    EXPECT_EQ(ScratchFolder::Read(path), first);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The temporary file is made with mode 0600, and the rename carries that mode to the path.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(HostFiles::WriteWholeFile(Text(path), "second", 6, &failure));
    EXPECT_EQ(ScratchFolder::Read(path), "second");
    // With no bytes the write loop never runs, yet the empty temporary is still renamed over the
    // path, so the old content goes.
    ASSERT_TRUE(HostFiles::WriteWholeFile(Text(path), "", 0, &failure));
    EXPECT_EQ(ScratchFolder::Read(path), "");
    EXPECT_EQ(Listing(folder.Path()), std::vector<std::string>{"settings.reg"});
    // The failure text is set only when a write fails; three good writes leave it empty.
    EXPECT_TRUE(failure.IsEmpty());

    // A link is replaced by the file; what it pointed to stays as it was.
    const std::string target = folder.Write("target", "kept");
    ASSERT_EQ(symlink(target.c_str(), (folder / "link").c_str()), 0);
    // The temporary is made beside the link, and rename acts on the name itself, not on what it
    // points to.
    ASSERT_TRUE(HostFiles::WriteWholeFile(Text(folder / "link"), "new", 3, &failure));
    EXPECT_TRUE(HostFiles::IsRegularFile(Text(folder / "link")));
    EXPECT_EQ(ScratchFolder::Read(folder / "link"), "new");
    EXPECT_EQ(ScratchFolder::Read(target), "kept");

    // A bare name goes to the working directory.
    WorkingDirectory inFolder(folder.Path());
    ASSERT_TRUE(HostFiles::WriteWholeFile(vyk::String::FromText("bare"), "b", 1, &failure));
    EXPECT_EQ(ScratchFolder::Read(folder / "bare"), "b");
}

TEST(HostFilesTest, AFailedWholeWriteLeavesTheOldFileAndNoTemporaryAndSaysWhy)
{
    ScratchFolder folder;
    const std::string path = folder.Write("settings.reg", "old settings");
    folder.Write("taken/inside", "x");
    // 65536 bytes, well past the limit of 4096 set below, so that the write breaks off part-way
    // and not at its first byte.
    std::string big(1 << 16, 'n');
    vyk::String failure;

    // No directory to make the temporary file in.
    const std::string nowhere = folder / "missing/settings.reg";
    EXPECT_FALSE(HostFiles::WriteWholeFile(Text(nowhere), "new", 3, &failure));
    EXPECT_EQ(failure, Text("cannot write '" + nowhere + "': cannot make a temporary file beside it: "
                             "No such file or directory"));

    // A directory in the place of the file: the rename fails.
    EXPECT_FALSE(HostFiles::WriteWholeFile(Text(folder / "taken"), "new", 3, &failure));
    // The temporary was written and flushed in full here; only the last step fails, since a file
    // cannot be renamed over a directory.
    EXPECT_EQ(failure, Text("cannot write '" + folder / "taken" + "': cannot rename the temporary file over it: "
                             "Is a directory"));
    EXPECT_EQ(ScratchFolder::Read(folder / "taken/inside"), "x");

    // The disk fills half-way: a file size limit stands in for it.
    {
        // The limit holds for the process, so it gets a block of its own and ends before the
        // checks that follow.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(HostFiles::WriteWholeFile(Text(path), big.data(), big.size(), &failure));
    }
    EXPECT_EQ(failure, Text("cannot write '" + path + "': cannot write the temporary file: File too large"));

    // The path itself is touched only by the final rename, which was never reached, so the old
    // bytes are whole.
    EXPECT_EQ(ScratchFolder::Read(path), "old settings");
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{"settings.reg", "taken"}));
    EXPECT_EQ(Listing(folder / "taken"), std::vector<std::string>{"inside"});
}

// A new directory shows with its whole file or not at all; what such writes and whole-file writes left
// when they stopped before their rename goes with the next write, and nothing else does.
TEST(HostFilesTest, ANewDirectoryAppearsWithItsWholeFileOrNotAtAll)
{
    ScratchFolder folder;
    vyk::String failure;
    const std::string path = folder / "Save 00";
    // Stands for a write that stopped half-way. The name is what lies between the first dot and
    // the last, "Save 01", and the tail "Ab12Cd" has the six letters or digits needed: 1 + 7 + 1 +
    // 6 makes the entry's 15 characters. It is swept although the next write is for "Save 00".
    folder.Write(".Save 01.Ab12Cd/game.zr2", "half");
    // Its only dot is the first character, which leaves no name between two dots, so the sweep
    // passes it by.
    folder.Write(".hidden/kept", "x");
    ASSERT_TRUE(HostFiles::WriteNewDirectory(Text(path), Text("game.zr2"), "whole", 5, &failure)) << failure.CText();
    EXPECT_EQ(ScratchFolder::Read(path + "/game.zr2"), "whole");
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{".hidden", "Save 00"}));

    // Refused before any temporary is made, so the file inside keeps its first content.
    EXPECT_FALSE(HostFiles::WriteNewDirectory(Text(path), Text("game.zr2"), "again", 5, &failure));
    EXPECT_EQ(failure, Text("cannot write '" + path + "': the directory is there already: File exists"));
    EXPECT_EQ(ScratchFolder::Read(path + "/game.zr2"), "whole");
    {
        // Two of the five bytes fit. The inner whole-file write removes its own temporary, then
        // the unfinished directory is removed as well.
        FileSizeLimit limit(2);
        EXPECT_FALSE(HostFiles::WriteNewDirectory(Text(folder / "Save 02"), Text("game.zr2"), "whole", 5, &failure));
    }
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{".hidden", "Save 00"})) << "nothing is left";

    // The tail "x9Y8z7" has six letters or digits and marks a leftover of game.zr2; "old" has only
    // three, so that file is somebody's own and must stay.
    folder.Write("Save 00/game.zr2.x9Y8z7", "half");
    folder.Write("Save 00/game.zr2.old", "kept");
    ASSERT_TRUE(HostFiles::WriteWholeFile(Text(path + "/game.zr2"), "newer", 5, &failure));
    EXPECT_EQ(Listing(path), (std::vector<std::string>{"game.zr2", "game.zr2.old"}));
}

} // namespace
