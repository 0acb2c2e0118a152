/*
 * Checks how the level's name, its bigfile flag and the data path are worked out from options and
 * command line words. The fixture installs its own option store in Args; tests fill it through
 * Args or through the store's one word and then call the functions, which read from there. Both
 * the store and the resource name function are global settings, so TearDown resets them.
 */
#include "vykApp/system/GameOptions.h"

#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

namespace {

// Options with a command line of the test's words.
class WordsStore : public vyk::MemoryOptionStore {
public:
    int32_t WordCount() const override { return words ? 1 : 0; }
    const vyk::String& Word(int32_t) const override { return word; }

    // Switches between a command line of one word and none, whatever word holds.
    bool words = false;
    vyk::String word;
};

class GameOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { Args::SetStore(&store); }
    void TearDown() override
    {
        // Args would otherwise keep a pointer to a store that dies with the fixture.
        Args::SetStore(nullptr);
        vyk::SetResourceNameOfPath(nullptr);
    }

    WordsStore store;
};

TEST_F(GameOptionsTest, LevelComesFromTheOptionOrTheFirstPlainWord)
{
    struct Case {
        const char* option;
        const char* word; // null: no command line
        const char* name;
        bool fromCommandLine;
        bool bigfile;
    };
    // Names come out in lower case, with forward slashes and without their ending. The flag needs
    // a lower-case ".big" at the very end: "docks.BIG" loses its ending but leaves the flag false.
    // Text before a drive is dropped if ":/" lies past index 3: in "abc C:/levels/x.rgn" it is at
    // 5, in "a C:/x.rgn" at 3, so there the "a " stays.
    const Case cases[] = {
        {"default", nullptr, "default", false, false},
        {"Levels\\Docks.RGN", nullptr, "levels/docks", false, false},
        {"levels/docks.big", nullptr, "levels/docks", false, true},
        {"levels/docks.BIG", nullptr, "levels/docks", false, false},
        {"levels.big/docks", nullptr, "levels.big/docks", false, false},
        {"docks C:\\levels\\docks.big", nullptr, "c:/levels/docks", false, true},
        {"abc C:/levels/x.rgn", nullptr, "c:/levels/x", false, false},
        {"a C:/x.rgn", nullptr, "a c:/x", false, false}, // ":/" not past index 3
        {"default", "Crypt", "crypt", true, false},
        {"default", "-noregion", "default", false, false},
    };
    for (const Case& c : cases) {
        Args::SetString("Level", vyk::String::FromText(c.option));
        store.words = c.word != nullptr;
        store.word = vyk::String::FromText(c.word ? c.word : "");
        vyk::String name;
        // Both flags start as true, so a case expecting false fails if LevelCommandLine leaves
        // them unwritten.
        bool fromCommandLine = true;
        bool bigfile = true;
        LevelCommandLine(&name, &fromCommandLine, &bigfile);
        SCOPED_TRACE(c.option);
        EXPECT_STREQ(name.CText(), c.name);
        EXPECT_EQ(fromCommandLine, c.fromCommandLine);
        EXPECT_EQ(bigfile, c.bigfile);
        // The single getters have to agree with what LevelCommandLine gave for the same options.
        EXPECT_STREQ(LevelName().CText(), c.name);
        EXPECT_EQ(LevelIsBigfile(), c.bigfile);
        EXPECT_EQ(LevelFromCommandLine(), c.fromCommandLine);
    }
}

TEST_F(GameOptionsTest, LevelNameGoesThroughTheResourceNameOfItsPath)
{
    // Keeps what follows the last '/'. The option is written with backslashes, so they must be
    // turned into slashes before this function is called.
    vyk::SetResourceNameOfPath([](const vyk::String& path) {
        return vyk::String::Substring(path, path.ReverseFindChar('/', path.Length()) + 1, path.Length());
    });
    Args::SetString("Level", vyk::String::FromText("c:\\data\\assets\\regions\\Docks.Rgn"));
    EXPECT_EQ(LevelName(), "docks");
}

TEST_F(GameOptionsTest, DataPathIsVolumeThenBasePathInLowerCase)
{
    EXPECT_TRUE(OptionDataPath().IsEmpty());
    // The two parts are joined as they are, with no separator added: "C:" and "/Tessivar/ZR2/"
    // give "c:/tessivar/zr2/".
    Args::SetString("Volume", vyk::String::FromText("C:"));
    Args::SetString("basePath", vyk::String::FromText("/Tessivar/ZR2/"));
    EXPECT_EQ(OptionDataPath(), "c:/tessivar/zr2/");
}

} // namespace
