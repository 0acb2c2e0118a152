/*
 * Takes BigFile through its modes: recording gathers the files fetched through the
 * StreamedFileLoader between OpenForLoading and Close into one bigfile, while loading puts them
 * back into the loader and shuts the disk to paths that are not excluded. The usebigfile option,
 * the -r and -p switches and a level name ending in .big pick the mode, which has to be set before
 * OpenForLoading. The tests write and record files, switch modes, then ask the loader what it
 * holds and the file system what it still finds.
 */
#include "vykScene/bigfile/BigFile.h"

#include "tests/support/TestText.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykFile/resource/StreamedFileLoader.h"

#include "vykScene/tests/BigFileFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace bigfiletest {

using vyk::BigFile;

class BigFileTest : public BigFileFixture {
protected:
    static vyk::StreamedFileLoader& Loader() { return *vyk::StreamedFileLoader::Instance(); }

    // Records the shared bigfile of the name holding the streamed files, then forgets them, and goes back
    // to normal mode.
    void Record(const char* name, std::initializer_list<const char*> paths)
    {
        UseBigFile(2);
        BigFile::OpenForLoading(S(name));
        for (const char* path : paths) {
            Write(Root(path), path);
            ASSERT_NE(Loader().GetFile(S(Root(path))), nullptr) << path;
        }
        BigFile::Close();
        // Without the release, Loaded would find the buffers left from recording and prove nothing
        // about the bigfile.
        for (const char* path : paths)
            Loader().ReleaseFile(S(Root(path)));
        UseBigFile(0);
    }
    // Whether the streamed file's buffer is loaded, without reading the disk.
    bool Loaded(const char* path) { return Loader().FindKey(Loader().KeyOf(S(Root(path)))) != nullptr; }
};

TEST_F(BigFileTest, ModesFollowTheSwitchesTheOptionAndTheLevelName)
{
    // Recording and loading are judged apart: -r with an option of 1 turns on both. The option
    // records for -1 as for 2, the switches are case-sensitive, and docks.bigger fails because
    // .big must end the word.
    struct Case {
        std::vector<const char*> words;
        int32_t useBigFile;
        bool recording;
        bool loading;
    } const cases[] = {
        {{}, 0, false, false},
        {{}, 1, false, true},
        {{}, 2, true, false},
        {{}, -1, true, false},
        {{"-r"}, 0, true, false},
        {{"-r"}, 1, true, true},
        {{"-p"}, 0, false, true},
        {{"docks.big"}, 0, false, true},
        {{"docks.bigger"}, 0, false, false},
        {{"-R", "-P"}, 0, false, false},
    };
    for (const Case& test : cases) {
        options.words.clear();
        for (const char* word : test.words)
            options.words.push_back(S(word));
        UseBigFile(test.useBigFile);
        // The verdict on the level name outlives a change of words. Kept from the docks.big row,
        // it would make the docks.bigger row report loading.
        BigFile::ForgetLevelName();
        const std::string what = (test.words.empty() ? "" : test.words[0]) + std::string(" usebigfile ")
                                 + std::to_string(test.useBigFile);
        EXPECT_EQ(BigFile::RecordingEnabled(), test.recording) << what;
        EXPECT_EQ(BigFile::LoadingEnabled(), test.loading) << what;
    }
}

TEST_F(BigFileTest, TheLevelNameIsJudgedOnceARun)
{
    options.words = {S("docks.big")};
    EXPECT_TRUE(BigFile::LoadingEnabled());
    options.words.clear();
    EXPECT_TRUE(BigFile::LoadingEnabled());
}

TEST_F(BigFileTest, PathsEndingInTheExcludedTextsAreExcluded)
{
    // The match is on the end of the path and is case-sensitive: game.erg is excluded and game.ERG
    // is not, and docks.big.bak stays in because .big is not last.
    const std::pair<const char*, bool> cases[] = {
        {"c:/game/data/game.erg", true},
        {"c:/game/data/game.ERG", false},
        {"c:/game/data/log.txt", true},
        {"c:/game/data/text/dialog.txt", true},
        {"c:/game/data/assets/etypes/list.txt", true},
        {"c:/game/data/notes.txt", false},
        {"c:/game/data/assets/etypes/malrek/malrek.react", true},
        {"c:/game/data/assets/etypes/malrek/player.react", false},
        {"c:/game/data/Code.big", true},
        {"c:/game/data/levels/docks.big.bak", false},
        {"a.xvu", true},
        {"a.dir", true},
        {"a.dem", true},
        {"a.san", true},
        {"a.str", true},
        {"a.rkv", true},
        {"a.pss", true},
        {"a.icn", true},
        {"fonts/fontdbg.dds", true},
        {"fonts/other.dds", false},
        {"a.raw", true},
        {"fonts/debug.fnt", true},
        {"fonts/main.fnt", false},
        {"big", false},
        {"", false},
    };
    for (const auto& [path, excluded] : cases) {
        EXPECT_EQ(BigFile::IsExcluded(S(path)), excluded) << path;
        // The loading filter passes just the excluded paths, which are still read from disk in
        // that mode. The recording filter passes both kinds, as recording needs the disk for its
        // files.
        EXPECT_EQ(BigFile::LoadingFilter(S(path)), excluded) << path;
        EXPECT_TRUE(BigFile::RecordingFilter(S(path))) << path;
    }
}

TEST_F(BigFileTest, ARegionsBigfileIsItsRegionPathWithTheFirstRegionExtensionReplaced)
{
    EXPECT_EQ(Std(BigFile::RegionPath(S("docks/pier"))), "c:/game/data/resources/levels/docks/pier.big");
    // The path is first built as levels/a.rgn/pier.rgn. Only the first .rgn becomes .big, so here
    // the directory changes and the file keeps its extension.
    EXPECT_EQ(Std(BigFile::RegionPath(S("a.rgn/pier"))), "c:/game/data/resources/levels/a.big/pier.rgn");
}

TEST_F(BigFileTest, OpeningInNormalModeChangesNothing)
{
    // The text is no bigfile, so an attempt to read it would show up in the log, which must stay
    // empty.
    Write(Root("Code.big"), "not read");
    BigFile::OpenForLoading(S("Code"));
    EXPECT_FALSE(BigFile::IsOpen());
    EXPECT_EQ(files.Get()->GetOpenFilter(), nullptr);
    BigFile::Close();
    EXPECT_EQ(log.All(), "");
}

TEST_F(BigFileTest, RecordingWritesTheSharedBigfileWhenItCloses)
{
    UseBigFile(2);
    BigFile::OpenForLoading(S("PreCode"));
    EXPECT_TRUE(BigFile::IsOpen());
    EXPECT_TRUE(BigFile::IsRecording());
    EXPECT_EQ(files.Get()->GetOpenFilter(), &BigFile::RecordingFilter);
    Write(Root("assets/a.txt"), "a");
    ASSERT_NE(Loader().GetFile(S(Root("assets/a.txt"))), nullptr);
    EXPECT_FALSE(Exists(Root("PreCode.big")));
    BigFile::Close();
    EXPECT_FALSE(BigFile::IsOpen());
    EXPECT_FALSE(BigFile::IsRecording());
    EXPECT_TRUE(Exists(Root("PreCode.big")));
}

TEST_F(BigFileTest, LoadingKeepsTheResourcesUntilCloseAndClosesTheDiskToAllButExcludedFiles)
{
    Record("Code", {"assets/a.txt"});
    // Neither this file nor list.txt is in the bigfile, but list.txt is an excluded path, so it
    // stays visible once the disk is closed and the texture does not.
    Write(Root("assets/textures/wall.tga"), "wall");
    Write(Root("assets/etypes/list.txt"), "");
    int progress = 0;
    static int* s_progress = &progress;
    BigFile::SetProgressHook([] { ++*s_progress; });

    UseBigFile(1);
    BigFile::OpenForLoading(S("Code"));
    EXPECT_TRUE(BigFile::IsOpen());
    // Record released the file and nothing has asked for it since, so OpenForLoading itself must
    // have put it in the loader.
    EXPECT_TRUE(Loaded("assets/a.txt"));
    EXPECT_GT(progress, 0);
    vyk::FileSystem* disk = files.Get();
    EXPECT_FALSE(disk->FileExists(S(Root("assets/textures/wall.tga"))));
    EXPECT_TRUE(disk->FileExists(S(Root("assets/etypes/list.txt"))));

    BigFile::Close();
    EXPECT_FALSE(BigFile::IsOpen());
    EXPECT_FALSE(Loaded("assets/a.txt"));
    // The disk stays closed for the rest of the run.
    EXPECT_FALSE(disk->FileExists(S(Root("assets/textures/wall.tga"))));
    EXPECT_EQ(log.All(), "");
}

TEST_F(BigFileTest, AnEarlierSetStaysLoadedUntilShutdown)
{
    Record("Code", {"assets/code.txt"});
    Record("Level", {"assets/level.txt"});
    UseBigFile(1);
    BigFile::OpenForLoading(S("Code"));
    // Opened without closing Code first. The Close below then drops just the latest set, Level,
    // and Code's stays until Shutdown.
    BigFile::OpenForLoading(S("Level"));
    EXPECT_TRUE(Loaded("assets/code.txt"));
    EXPECT_TRUE(Loaded("assets/level.txt"));

    BigFile::Close();
    EXPECT_TRUE(Loaded("assets/code.txt"));
    EXPECT_FALSE(Loaded("assets/level.txt"));
    BigFile::Shutdown();
    EXPECT_FALSE(Loaded("assets/code.txt"));
}

TEST_F(BigFileTest, AMissingBigfileLeavesTheDiskOpen)
{
    Write(Root("assets/textures/wall.tga"), "wall");
    UseBigFile(1);
    BigFile::OpenForLoading(S("Code"));
    EXPECT_EQ(log.All(), "Running in load from bigfile mode, but can't find bigfile.  Continuing in normal mode\n");
    // Open is true even with no bigfile behind it, so it tells the mode and not whether a file was
    // found.
    EXPECT_TRUE(BigFile::IsOpen());
    EXPECT_TRUE(files.Get()->FileExists(S(Root("assets/textures/wall.tga"))));
}

TEST_F(BigFileTest, ABigfileThatCannotBeReadIsReported)
{
    Write(Root("Code.big"), std::string(64, 'x'));
    // Swapped for a handler that does nothing, so that the failed read is left to OpenForLoading
    // to report. The previous handler goes back afterwards because the setting is not the
    // fixture's own.
    const StreamRequest::FailureHandler previous =
        StreamRequest::SetFailureHandler([](const char*) {});
    UseBigFile(1);
    BigFile::OpenForLoading(S("Code"));
    StreamRequest::SetFailureHandler(previous);
    EXPECT_TRUE(BigFile::IsOpen());
    EXPECT_EQ(log.Count("BigFile::OpenForLoading: the bigfile 'c:/game/data/Code.big' could not be read"), 1);
}

TEST_F(BigFileTest, TheOptionShowLoadedEtpsSetsItsFlag)
{
    vyk::ShowLoadedEtpsOption();
    EXPECT_FALSE(vyk::ShowLoadedEtps());
    options.SetInt("ShowLoadedETPs", 1);
    vyk::ShowLoadedEtpsOption();
    EXPECT_TRUE(vyk::ShowLoadedEtps());
    // The flag outlives the fixture and changes when the option is read again, so it is put back
    // to false for later tests.
    options.SetInt("ShowLoadedETPs", 0);
    vyk::ShowLoadedEtpsOption();
}

} // namespace bigfiletest
