#include "platform/store/SettingsStore.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SettingsStoreTest, EveryKindOfValueSurvivesASaveAndALoad)
{
    ScratchFolder folder;
    const vyk::String path = S(folder / "config/Ashgrave 2/settings.reg");
    const uint8_t guid[16] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xAB};
    const std::string awkward("a \"quoted\" \\ path\n\twith\0nul\x01", 29);
    {
        vyk::SettingsStore store(path);
        store.SetDword("SOFTWARE\\Wexmoor\\Ashgrave 2\\1.00.000", "RenderDeviceID", 0xFFFFFFFF);
        store.SetBinary("SOFTWARE\\Wexmoor\\Ashgrave 2\\1.00.000", "GraphicsDevice", guid, 16);
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", S(awkward));
        store.SetText("Software\\Wexmoor\\Ashgrave 2\\Config", "Debug Engine\\Show FPS", vyk::String());
        store.SetDword("software\\wexmoor\\ashgrave 2\\1.00.000", "renderdeviceid", 7); // same value
        ASSERT_TRUE(store.Save());
    }
    vyk::SettingsStore store(path);
    ASSERT_TRUE(store.Load());
    uint32_t number = 0;
    EXPECT_TRUE(store.QueryDword("SOFTWARE\\Wexmoor\\Ashgrave 2\\1.00.000", "RenderDeviceID", &number));
    EXPECT_EQ(number, 7u);
    uint8_t read[16] = {};
    EXPECT_TRUE(store.QueryBinary("SOFTWARE\\Wexmoor\\Ashgrave 2\\1.00.000", "GraphicsDevice", read, 16));
    EXPECT_EQ(memcmp(read, guid, 16), 0);
    vyk::String text;
    EXPECT_TRUE(store.QueryText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", &text));
    EXPECT_EQ(Std(text), awkward);
    EXPECT_TRUE(store.QueryText("Software\\Wexmoor\\Ashgrave 2\\Config", "Debug Engine\\Show FPS", &text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(store.Values("SOFTWARE\\Wexmoor\\Ashgrave 2\\1.00.000")->Count(), 2);
}

TEST(SettingsStoreTest, QueriesRefuseMissingValuesAndOtherKindsOrSizes)
{
    vyk::SettingsStore store;
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    store.SetBinary("Key", "Five", bytes, 5);
    store.SetText("Key", "Text", vyk::String::FromText("12"));
    uint32_t number = 99;
    uint8_t four[4] = {};
    vyk::String text = vyk::String::FromText("kept");
    EXPECT_FALSE(store.QueryDword("Key", "Five", &number));
    EXPECT_FALSE(store.QueryDword("Key", "Text", &number));
    EXPECT_FALSE(store.QueryDword("Key", "Missing", &number));
    EXPECT_FALSE(store.QueryDword("Other", "Five", &number));
    EXPECT_FALSE(store.QueryBinary("Key", "Five", four, 4));
    EXPECT_FALSE(store.QueryText("Key", "Five", &text));
    EXPECT_EQ(number, 99u);
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(store.HasKey("Other"));
    EXPECT_EQ(store.Values("Other"), nullptr);
}

TEST(SettingsStoreTest, LinesThatAreNotSettingsAreReportedAndSkipped)
{
    ScratchFolder folder;
    const std::string path = folder.Write("settings.reg",
                                          "; comment\n"
                                          "\"Orphan\"=dword:1\n"
                                          "[Key]\r\n"
                                          "\"A\"=dword:0000002a\n"
                                          "\"B\"=dword:123456789\n"
                                          "\"C\"=hex:01,2\n"
                                          "\"D\"=\"open\n"
                                          "E=dword:1\n"
                                          "[Broken\n"
                                          "\"F\"=hex:\n"
                                          "\"G\"=\"\\x41\\n\"\n");
    LogCapture log;
    vyk::SettingsStore store(S(path));
    ASSERT_TRUE(store.Load());
    for (int line : {2, 5, 6, 7, 8, 9})
        EXPECT_TRUE(log.Has({"SettingsStore::Load: line ", Cat(" ", line, " of").c_str(), path.c_str()}))
            << line;
    EXPECT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(store.Values("Key")->Count(), 3);
    uint32_t number = 0;
    EXPECT_TRUE(store.QueryDword("key", "a", &number));
    EXPECT_EQ(number, 42u);
    EXPECT_TRUE(store.QueryBinary("Key", "F", &number, 0));
    vyk::String text;
    EXPECT_TRUE(store.QueryText("Key", "G", &text));
    EXPECT_EQ(text, "A\n");
}

TEST(SettingsStoreTest, LinesWithANulByteAreRefusedAndTheValuesOfACutKeyGoNowhereElse)
{
    // Names are asked for as C texts: such a name could never be found again, and its value would land
    // under the part before the nul, in another key or over another value. In numbers a nul is no digit.
    // A text holds a nul only written as \x00. The values after a key line cut by a nul are not moved
    // into the key before it.
    const char kText[] = "[Key]\n"
                         "\"A\"=dword:1\n"
                         "\"A\\x00B\"=dword:2\n"
                         "\"A\0B\"=dword:3\n"
                         "\"D\"=dword:1\0F\n"
                         "\"E\"=hex:01\0,02\n"
                         "[Key\0Other]\n"
                         "\"Moved\"=dword:4\n"
                         "[Ke\0y]\n"
                         "\"T\"=\"a\0b\"\n"
                         "[Key]\n"
                         "\"T\"=\"a\\x00b\"\n";
    LogCapture log;
    vyk::SettingsStore store(vyk::String::FromText("fuzz.reg"));
    store.LoadText(vyk::String::FromTextLen(kText, sizeof kText - 1));
    struct Case {
        int line;
        const char* why;
    };
    const Case cases[] = {{3, "is not a setting"}, {4, "holds a NUL byte"}, {5, "holds a NUL byte"},
                          {6, "holds a NUL byte"}, {7, "holds a NUL byte"}, {8, "is not a setting"},
                          {9, "holds a NUL byte"}, {10, "holds a NUL byte"}};
    for (const Case& c : cases)
        EXPECT_TRUE(log.Has({("SettingsStore::Load: line " + std::to_string(c.line) + " of 'fuzz.reg' ").c_str(), c.why}))
            << c.line;
    EXPECT_EQ(log.lines.size(), std::size(cases));
    EXPECT_EQ(store.SaveText(), "; Settings of the game, rewritten whenever it saves them.\n\n[Key]\n"
                                "\"A\"=dword:00000001\n\"T\"=\"a\\x00b\"\n");
}

TEST(SettingsStoreTest, MissingFileLoadsNothingQuietly)
{
    ScratchFolder folder;
    LogCapture log;
    vyk::SettingsStore store(S(folder / "none.reg"));
    store.SetDword("Key", "A", 1);
    EXPECT_FALSE(store.Load());
    EXPECT_FALSE(store.HasKey("Key"));
    EXPECT_TRUE(log.lines.empty());
}

// A file of tens of megabytes is read in one pass (growing the text piece by piece, copying it each
// time, would take many seconds here).
TEST(SettingsStoreTest, LargeFileIsReadWhole)
{
    ScratchFolder folder;
    const std::string value(24u << 20, 'y');
    folder.Write("big.reg", "[Key]\n\"Long\"=\"" + value + "\"\n\"After\"=dword:00000002\n");
    vyk::SettingsStore store(S(folder / "big.reg"));
    ASSERT_TRUE(store.Load());
    vyk::String text;
    uint32_t number = 0;
    ASSERT_TRUE(store.QueryText("Key", "Long", &text));
    EXPECT_EQ(text.Length(), value.size());
    EXPECT_TRUE(store.QueryDword("Key", "After", &number));
    EXPECT_EQ(number, 2u);
}

// Every lookup walked every key and value before it: doubling the settings of a file at most doubles
// the names compared in reading it.
TEST(SettingsStoreTest, ReadingAFileComparesNamesInWorkCloseToLinearInItsSize)
{
    uint64_t work[2];
    for (int size = 0; size < 2; ++size) {
        const int keys = 512 << size;
        std::string text;
        for (int i = 0; i < keys; ++i)
            text += "[Key " + std::to_string(i) + "]\n\"Value\"=dword:00000001\n";
        vyk::SettingsStore store;
        const uint64_t before = vyk::SettingsStore::NamesCompared();
        store.LoadText(S(text));
        work[size] = vyk::SettingsStore::NamesCompared() - before;
        uint32_t value = 0;
        EXPECT_TRUE(store.QueryDword(("KEY " + std::to_string(keys - 1)).c_str(), "value", &value));
    }
    RecordProperty("namesCompared", std::to_string(work[0]) + " then " + std::to_string(work[1]));
    EXPECT_LE(work[1], 2 * work[0]) << work[0] << " then " << work[1];
}

TEST(SettingsStoreTest, AStoreHoldsAtMostItsLimitOfKeysAndValuesAndSaysSo)
{
    LogCapture log;
    std::string text;
    for (int i = 0; i < vyk::SettingsStore::kMaxEntries; ++i)
        text += "[K" + std::to_string(i) + "]\n\"V\"=dword:00000001\n";
    vyk::SettingsStore store(S("limit.reg"));
    store.LoadText(S(text));
    const int32_t keys = vyk::SettingsStore::kMaxEntries / 2;
    EXPECT_TRUE(store.HasKey(Cat("K", keys - 1).c_str()));
    EXPECT_FALSE(store.HasKey(Cat("K", keys).c_str()));
    EXPECT_TRUE(log.Has({"no room for the key 'K2048' in 'limit.reg'", "at most 4096"})) << log.All();
    EXPECT_EQ(log.Count("SettingsStore"), 1) << "said once, not for every line after it";

    // Values already there may still change; new ones are refused.
    uint32_t value = 0;
    store.SetDword("K0", "V", 7);
    EXPECT_TRUE(store.QueryDword("K0", "V", &value));
    EXPECT_EQ(value, 7u);
    store.SetDword("K0", "New", 1);
    EXPECT_FALSE(store.QueryDword("K0", "New", &value));

    // What the store kept reads back the same.
    vyk::SettingsStore again;
    again.LoadText(store.SaveText());
    EXPECT_EQ(again.SaveText(), store.SaveText());
}

TEST(SettingsStoreTest, FailedSaveIsReportedAndLeavesTheFileAsItWas)
{
    ScratchFolder folder;
    LogCapture log;
    folder.Write("config", "a file where the folder should be");
    vyk::SettingsStore blocked(S(folder / "config/Ashgrave 2/settings.reg"));
    blocked.SetDword("Key", "A", 1);
    EXPECT_FALSE(blocked.Save());
    EXPECT_TRUE(log.Has({"SettingsStore::Save: cannot write '", (folder / "config/Ashgrave 2/settings.reg").c_str()}));

    // A folder in the place of the file: the rename fails and no temporary file is left behind.
    const std::string folderAsFile = folder / "taken";
    folder.Write("taken/inside", "x");
    vyk::SettingsStore renamed(S(folderAsFile));
    EXPECT_FALSE(renamed.Save());
    EXPECT_EQ(ScratchFolder::Read(folder / "taken/inside"), "x");
    EXPECT_TRUE(log.Has({"SettingsStore::Save: cannot write '", folderAsFile.c_str()}));

    vyk::SettingsStore nowhere;
    EXPECT_FALSE(nowhere.Save());
}

// A file replaced by a save is a new file (the save writes a temporary one and renames it over the old):
// one that keeps its inode was not written.
TEST(SettingsStoreTest, ASaveThatChangesNothingLeavesTheFileAlone)
{
    ScratchFolder folder;
    const std::string path = folder / "settings.reg";
    const auto inode = [&] {
        struct stat info = {};
        EXPECT_EQ(stat(path.c_str(), &info), 0);
        return info.st_ino;
    };
    vyk::SettingsStore store(S(path));
    store.SetDword("Key", "A", 1);
    ASSERT_TRUE(store.Save());
    const ino_t written = inode();
    vyk::SettingsStore again(S(path));
    ASSERT_TRUE(again.Load());
    EXPECT_TRUE(again.Save());
    EXPECT_EQ(inode(), written);

    again.SetDword("Key", "A", 2);
    EXPECT_TRUE(again.Save());
    EXPECT_NE(inode(), written);
    EXPECT_EQ(ScratchFolder::Read(path), Std(again.SaveText()));

    // A file edited since to something else is written again, though the store did not change.
    folder.Write("settings.reg", "; edited\n");
    EXPECT_TRUE(again.Save());
    EXPECT_EQ(ScratchFolder::Read(path), Std(again.SaveText()));
}

TEST(SettingsStoreTest, AFileThatCouldNotBeReadIsNotWrittenOver)
{
    ScratchFolder folder;
    LogCapture log;
    // A link to itself cannot be opened, whoever runs the test (permissions do not stop the root user).
    const std::string path = folder / "settings.reg";
    ASSERT_EQ(symlink("settings.reg", path.c_str()), 0);
    vyk::SettingsStore store(S(path));
    EXPECT_FALSE(store.Load());
    EXPECT_TRUE(log.Has({"SettingsStore::Load: cannot read '", path.c_str()}));
    store.SetDword("Key", "A", 1);
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(store.Save()) << "the program saves several times a run; it is said once";
    int said = 0;
    for (const std::string& line : log.lines)
        said += line.find("' could not be read, so it is not written over") != std::string::npos;
    EXPECT_EQ(said, 1) << log.All();
    char target[64] = {};
    EXPECT_EQ(readlink(path.c_str(), target, sizeof target - 1), ssize_t(strlen("settings.reg")));

    // Once the file reads again, saving works again.
    ASSERT_EQ(unlink(path.c_str()), 0);
    folder.Write("settings.reg", "");
    EXPECT_TRUE(store.Load());
    store.SetDword("Key", "A", 1);
    EXPECT_TRUE(store.Save());
}

TEST(SettingsStoreTest, DefaultPathIsInTheUsersConfigFolder)
{
    ScratchFolder folder;
    folder.SetEnv("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(vyk::SettingsStore::DefaultPath("Ashgrave 2"), "/cfg/Ashgrave 2/settings.reg");
    folder.SetEnv("XDG_CONFIG_HOME", nullptr);
    folder.SetEnv("HOME", nullptr);
    EXPECT_TRUE(vyk::SettingsStore::DefaultPath("Ashgrave 2").IsEmpty());
}

} // namespace
