#include "vykSys/debug/Options.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test reads and writes a store of its own.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { previous = Args::SetStore(&store); }
    void TearDown() override { Args::SetStore(previous); }

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous = nullptr;
};

TEST_F(OptionsTest, MissingOptionsAnswerTheirDefaults)
{
    EXPECT_EQ(Args::GetInt("EnableDebugTiming", 1), 1);
    EXPECT_TRUE(Args::GetString("LogFile", Args::EmptyString).IsEmpty());
    EXPECT_EQ(Args::GetString("Locale", vyk::String::FromText("english")), "english");
    EXPECT_EQ(store.Count(), 0); // reading adds nothing
}

TEST_F(OptionsTest, SetOverwritesTheOptionOfItsKind)
{
    Args::SetInt("usebigfile", 2);
    Args::SetInt("usebigfile", -4);
    EXPECT_EQ(Args::GetInt("usebigfile", 0), -4);
    Args::SetString("Locale", vyk::String::FromText("english"));
    Args::SetString("Locale", vyk::String::FromText("french"));
    EXPECT_EQ(Args::GetString("Locale", Args::EmptyString), "french");
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(Args::GetInt("UseBigFile", 9), 9); // names are exact
}

TEST_F(OptionsTest, IntegerAndTextOptionsOfOneNameNeverMeet)
{
    Args::SetString("HRes", vyk::String::FromText("800"));
    EXPECT_EQ(Args::GetInt("HRes", 640), 640);
    Args::SetInt("Level", 3);
    EXPECT_EQ(Args::GetString("Level", vyk::String::FromText("default")), "default");
    EXPECT_EQ(store.Count(), 2);
}

TEST_F(OptionsTest, SetStoreAnswersThePreviousStore)
{
    vyk::MemoryOptionStore other;
    EXPECT_EQ(Args::SetStore(&other), &store);
    Args::SetInt("NoFPS", 1);
    EXPECT_EQ(Args::SetStore(&store), &other);
    EXPECT_EQ(Args::GetInt("NoFPS", 0), 0);
    EXPECT_EQ(other.Count(), 1);
}

// A store with a fixed command line, for the word queries.
class WordStore : public vyk::MemoryOptionStore {
public:
    int32_t WordCount() const override { return 2; }
    const vyk::String& Word(int32_t index) const override { return words[index]; }

    vyk::String words[2] = {vyk::String::FromText("docks"), vyk::String::FromText("-noregion")};
};

TEST_F(OptionsTest, SwitchesAreWholeWordsOfTheCommandLine)
{
    EXPECT_EQ(Args::WordCount(), 0);
    EXPECT_FALSE(Args::HasSwitch(vyk::String::FromText("-noregion")));

    WordStore words;
    Args::SetStore(&words);
    EXPECT_TRUE(Args::HasSwitch(vyk::String::FromText("-noregion")));
    EXPECT_FALSE(Args::HasSwitch(vyk::String::FromText("-NOREGION")));
    EXPECT_FALSE(Args::HasSwitch(vyk::String::FromText("-no")));
    EXPECT_EQ(Args::Word(0), "docks");
    EXPECT_TRUE(Args::Word(2).IsEmpty());
    EXPECT_TRUE(Args::Word(-1).IsEmpty());
}

// How one option-file line is stored: as an integer, as a text, or not at all.
struct OptionLineCase {
    const char* line;
    const char* name;
    const char* text;  // the text stored, or null for an integer
    int32_t number;    // the integer stored when text is null
};

TEST_F(OptionsTest, OptionFileLinesStoreIntegersAndTexts)
{
    const OptionLineCase cases[] = {
        {"HRes=800", "HRes", nullptr, 800},
        {"HRes= 2 ", "HRes", nullptr, 2},
        {"HRes=\t-12", "HRes", nullptr, -12},
        {"HRes=+7", "HRes", nullptr, 7},
        {"HRes=-2147483648", "HRes", nullptr, INT32_MIN},
        {"HRes=2147483647", "HRes", nullptr, INT32_MAX},
        {"HRes=7=9", "HRes", nullptr, 7},
        {"HRes==7", "HRes", nullptr, 7},
        {"Volume=\"/data/game\"", "Volume", "/data/game", 0},
        {"Volume=  \" a b \"  ", "Volume", " a b ", 0},
        {"Volume=x\"in\"side\"y", "Volume", "inside", 0},
        {"Volume=\"\"", "Volume", "", 0},
        {"\"Level\"=\"docks\"", "Level", "docks", 0},
        {"Level =\"docks\"", "Level ", "docks", 0},
    };
    for (const OptionLineCase& c : cases) {
        store.Clear();
        const std::string line = c.line;
        Args::ParseOptionText(line.data(), static_cast<uint32_t>(line.size()));
        SCOPED_TRACE(c.line);
        ASSERT_EQ(store.Count(), 1);
        if (c.text)
            EXPECT_EQ(Args::GetString(c.name, vyk::String::FromText("none")), c.text);
        else
            EXPECT_EQ(Args::GetInt(c.name, -1), c.number);
    }
}

// A value that does not suit its option (not a number, out of the option's range, or of the other kind
// than the option has) is reported with the option, the source and the line, and the option keeps its
// value: a run meant to end after some frames must not quietly run for ever.
TEST_F(OptionsTest, ValuesThatDoNotSuitTheirOptionAreReportedAndChangeNothing)
{
    struct Case {
        const char* line;
        const char* complaint;
    };
    const Case cases[] = {
        {"FrameLimit=abc", "'abc' is not a whole number"},
        {"FrameLimit=-5", "-5 is out of the option's range 0 to 2147483647"},
        {"FrameLimit=99999999999", "'99999999999' is out of range"},
        {"FrameLimit=\"30\"", "the option is a whole number; the text '30' is ignored"},
        {"HRes=12abc", "'12abc' is not a whole number"},
        {"HRes=0x10", "'0x10' is not a whole number"},
        {"HRes=-", "'-' is not a whole number"},
        {"HRes= \t", "'' is not a whole number"},
        {"HRes=-2147483649", "'-2147483649' is out of range"},
        {"HRes=\"800\"", "the option is a whole number; the text '800' is ignored"},
        {"Volume=d:", "'d:' is not a whole number"},
        {"Volume=5", "the option is a text, written in double quotes; 5 is ignored"},
        {"Unknown=abc", "'abc' is not a whole number"},
        {"FrameLimit=", "there is no value after '='"},
        {"Volume=\"d:", "has no closing double quote; the option keeps its value"},
    };
    for (const Case& c : cases) {
        store.Clear();
        store.SetIntRange("FrameLimit", 0, INT32_MAX);
        Args::SetInt("FrameLimit", 0);
        Args::SetInt("HRes", 640);
        Args::SetString("Volume", vyk::String::FromText("c:"));
        const std::string text = std::string("Bpp=32\r\n\r\n") + c.line + "\n";
        LogCapture log;
        Args::ParseOptionText(text.data(), static_cast<uint32_t>(text.size()), "the file 'x.erg'");
        SCOPED_TRACE(c.line);
        const std::string name(c.line, strchr(c.line, '=') - c.line);
        EXPECT_TRUE(log.Has({("'" + name + "' in line 3 of the file 'x.erg'").c_str(), c.complaint})) << log.All();
        EXPECT_EQ(store.Count(), 4);
        EXPECT_EQ(Args::GetInt("FrameLimit", -1), 0);
        EXPECT_EQ(Args::GetInt("HRes", -1), 640);
        EXPECT_EQ(Args::GetString("Volume", Args::EmptyString), "c:");
        EXPECT_EQ(Args::GetInt("Bpp", 0), 32);
    }
    // Values that suit their options are taken without a word, the ends of a range included.
    LogCapture log;
    const char good[] = "FrameLimit=0\nFrameLimit=2147483647\nHRes=-3\nVolume=\"d:\"\nNew=\"x\"\n";
    Args::ParseOptionText(good, sizeof good - 1);
    EXPECT_TRUE(log.lines.empty()) << log.All();
    EXPECT_EQ(Args::GetInt("FrameLimit", -1), INT32_MAX);
    EXPECT_EQ(Args::GetInt("HRes", 0), -3);
    EXPECT_EQ(Args::GetString("Volume", Args::EmptyString), "d:");
}

// Lines are counted as a text editor counts them: CR LF, CR and LF each end one.
TEST_F(OptionsTest, MessagesNameTheLineOfTheValue)
{
    const char text[] = "A=1\r\n\r\nB=x\rC=y\n\nD=z\n\r\nE=w";
    LogCapture log;
    Args::ParseOptionText(text, sizeof text - 1, "the file 'x.erg'");
    EXPECT_TRUE(log.Has({"'B' in line 3 of"}));
    EXPECT_TRUE(log.Has({"'C' in line 4 of"}));
    EXPECT_TRUE(log.Has({"'D' in line 6 of"}));
    EXPECT_TRUE(log.Has({"'E' in line 8 of"})) << log.All();
}

TEST_F(OptionsTest, AStoreParsesOptionTextIntoItselfWhicheverStoreIsInstalled)
{
    vyk::MemoryOptionStore own;
    const char text[] = "HRes=800\nLevel=\"docks\"\n";
    EXPECT_TRUE(own.ParseOptionText(text, sizeof text - 1));
    EXPECT_EQ(own.Count(), 2);
    EXPECT_EQ(store.Count(), 0);
    int32_t number = 0;
    vyk::String level;
    EXPECT_TRUE(own.FindInt("HRes", &number));
    EXPECT_EQ(number, 800);
    EXPECT_TRUE(own.FindString("Level", &level));
    EXPECT_EQ(level, "docks");
}

// Lines of a few megabytes, full of the characters a line loses, are read in one pass over each piece
// (copying the piece once per character lost would take minutes here).
TEST_F(OptionsTest, LongLinesAreReadWhole)
{
    constexpr size_t kPairs = 1 << 22;
    std::string repeated;
    for (size_t i = 0; i < kPairs; ++i)
        repeated += "x\"";
    struct Case {
        std::string line;
        const char* name;
        std::string text; // empty: the integer option below
        int32_t number;
    };
    const Case cases[] = {
        {"Blanks=" + std::string(kPairs, ' ') + "-7" + std::string(kPairs, '\t'), "Blanks", "", -7},
        {"Quoted=\"" + repeated + "\"", "Quoted", std::string(kPairs, 'x'), 0},
        {"\"" + repeated + "=1", nullptr, "", 1},
    };
    for (const Case& c : cases) {
        store.Clear();
        Args::ParseOptionText(c.line.data(), static_cast<uint32_t>(c.line.size()));
        const std::string name = c.name ? c.name : std::string(kPairs, 'x');
        ASSERT_EQ(store.Count(), 1) << name.substr(0, 10);
        if (c.text.empty())
            EXPECT_EQ(Args::GetInt(name.c_str(), 0), c.number) << name.substr(0, 10);
        else
            EXPECT_EQ(std::string(Args::GetString(name.c_str(), Args::EmptyString).CText()), c.text);
    }
}

TEST_F(OptionsTest, OptionFileLinesWithoutNameOrValueStoreNothing)
{
    for (const char* line : {"=5", "HRes=", "HRes", "==", "", "\r\n\n"}) {
        Args::ParseOptionText(line, static_cast<uint32_t>(strlen(line)));
        EXPECT_EQ(store.Count(), 0) << "'" << line << "'";
    }
}

TEST_F(OptionsTest, OptionFileReadsEveryLineUpToAByteFF)
{
    const char text[] = "HRes=640\r\n\r\nVRes=480\rHRes=800\nLevel=\"a\"\n\xFFVRes=1\nBpp=32\n";
    EXPECT_TRUE(Args::ParseOptionText(text, sizeof text - 1));
    EXPECT_EQ(Args::GetInt("HRes", 0), 800); // a later line overwrites
    EXPECT_EQ(Args::GetInt("VRes", 0), 480);
    EXPECT_EQ(Args::GetString("Level", Args::EmptyString), "a");
    EXPECT_EQ(Args::GetInt("Bpp", 0), 0);

    const char ignored[] = "\xFFHRes=1\n";
    store.Clear();
    Args::ParseOptionText(ignored, sizeof ignored - 1);
    EXPECT_EQ(store.Count(), 0);
}

// A NUL byte used to be dropped with the quotes and blanks, so that "C=1\0 2" set 12 and "A\0B=5" set
// AB: a line holding one is refused whole and reported with its source and its line.
TEST_F(OptionsTest, AnOptionLineHoldingANulByteIsReportedAndSetsNothing)
{
    const char text[] = "A=1\r\nC=1\0 2\n\nA\0B=5\rD=\"x\0y\"\r\n\0\nE=4";
    LogCapture log;
    Args::ParseOptionText(text, sizeof text - 1, "data/game.erg");
    for (int line : {2, 4, 5, 6})
        EXPECT_TRUE(log.Has({"OptionStore::ParseOptionText: line ",
                             (std::to_string(line) + " of data/game.erg holds a NUL byte").c_str()}))
            << line;
    EXPECT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(Args::GetInt("A", 0), 1);
    EXPECT_EQ(Args::GetInt("E", 0), 4);
}

} // namespace
