/*
 * Runs the script scanner over short texts and compares the tokens, line numbers and errors that
 * come out. Next reads a token, Value gives what belongs to it, and 0 ends the scan. The scanner
 * works on the fixture's compiler, which holds the external name, the current function table, the
 * include flag and the failure state, so what is set there for one scan also holds for later scans
 * on the same compiler. Included files come from a file system in memory.
 */
#include "tests/support/EngineScope.h"
#include "vykAnim/compiler/AnimScriptCompiler.h"
#include "vykAnim/compiler/AnimScriptScanner.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykSys/text/SymbolManager.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vyk::AnimScriptCompiler;
using vyk::AnimScriptScanner;
using vyk::String;

// A token as a test reads it: its code and its value written out.
std::string Describe(int32_t token, const vyk::AnimScriptTokenValue& value)
{
    if (token == vyk::INT)
        return "INT " + std::to_string(value.integer);
    if (token == vyk::FLOAT) {
        char text[32];
        // Nine significant digits tell any two floats apart, so comparing the text compares the
        // exact value.
        snprintf(text, sizeof(text), "FLOAT %.9g", double(value.real));
        return text;
    }
    // Keywords and single characters come without text and are written as their bare code, so null
    // has to be ruled out before the text is appended.
    if (value.text)
        return std::to_string(token) + " " + value.text;
    return std::to_string(token);
}

class AnimScriptScannerTest : public ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        // The compiler is given the address of reels, which is declared before it and so is
        // destroyed after it.
        compiler = std::make_unique<AnimScriptCompiler>(&reels, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The compiler goes before the base fixture takes down what it set up, the reverse of the
        // order in SetUp.
        compiler.reset();
        ResourceFixture::TearDown();
    }

    // The file's text where an include of the name finds it.
    void WriteInclude(const char* name, const std::string& text)
    {
        // The key has to be the full path under which an include looks for the file: the root, the
        // folder of the entity templates, then the name as the script writes it.
        String path = vyk::ResourceManager::Instance()->GetRootPath();
        path += vyk::ResourceManager::Instance()->GetTypeDirectory(vyk::kResourceEntityTemplate);
        path.AppendCText(name);
        files.backEnd->files[path.CText()] = text;
    }

    std::vector<std::string> Tokens(const std::string& text)
    {
        AnimScriptScanner scanner(*compiler, text.data(), text.size(), String::FromText("main.aniscr"));
        std::vector<std::string> tokens;
        // Value belongs to the token just read, so it is described before Next is called again.
        // The limit of 1000 keeps a scan that does not end from hanging the test.
        for (int32_t token; (token = scanner.Next()) != 0 && tokens.size() < 1000;)
            tokens.push_back(Describe(token, scanner.Value()));
        return tokens;
    }
    // The lines at which each token was read.
    std::vector<int32_t> Lines(const std::string& text)
    {
        AnimScriptScanner scanner(*compiler, text.data(), text.size(), String::FromText("main.aniscr"));
        std::vector<int32_t> lines;
        // The compiler holds the current line, so it has to be asked between two calls of Next.
        while (scanner.Next() != 0 && lines.size() < 1000)
            lines.push_back(compiler->Line());
        return lines;
    }
    // Writes the same form as Describe does for a token with text, so the two have to change
    // together.
    static std::string T(int32_t token, const char* text) { return std::to_string(token) + " " + text; }
    static std::string T(int32_t token) { return std::to_string(token); }

    ScopedMemoryFileSystem files;
    vyk::Array<vyk::RefCountPtr<vyk::AnimReel>> reels;
    std::unique_ptr<AnimScriptCompiler> compiler;
};

TEST_F(AnimScriptScannerTest, NumbersTakeTheirUnitsAndLongestMatch)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A leading d turns degrees into radians and needs the point: d90. is half of pi, while d5 is
    // a name. A leading f divides by 30 frames a second, so f15 is 0.5, and it takes whole
    // numbers: f1.5 splits into f1, which is 1/30, and .5. The longest match wins, so 12abc is one
    // name and not a number and a name. Integers wrap at 32 bits: 4294967297 is 2 to the 32nd plus
    // 1 and gives 1.
    const Case cases[] = {
        {"d90.", {"FLOAT 1.57079637"}},
        {"f15", {"FLOAT 0.5"}},
        {"x1F", {"INT 31"}},
        {".5", {"FLOAT 0.5"}},
        {"2.", {"FLOAT 2"}},
        {"42", {"INT 42"}},
        {"0a", {T(vyk::STRING, "0a")}},
        {"d5", {T(vyk::STRING, "d5")}},
        {"12abc", {T(vyk::STRING, "12abc")}},
        {"f1.5", {"FLOAT 0.0333333351", "FLOAT 0.5"}},
        {"4294967297", {"INT 1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(AnimScriptScannerTest, KeywordsPrefixesAndIdentifiers)
{
    // The text is a std::string because one case holds a zero byte, which would end a C string.
    // The scanner has to report that byte as an unknown token and read on.
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"In=", {T(vyk::IN)}},
        {"IN =", {T(vyk::IN)}},
        {"in\t=", {T(vyk::IN)}},
        {"in", {T(vyk::STRING, "in")}},
        {"OUT  =", {T(vyk::OUT)}},
        {"atx at", {T(vyk::STRING, "atx"), T(vyk::AT)}},
        {"clips sequences statedefs animationfile ;", {T(vyk::END)}},
        {"groups priorities", {T(vyk::GROUPS), T(vyk::PRIORITIES)}},
        {"St_End ST_Walk", {T(vyk::STATELABEL, "st_end"), T(vyk::STATELABEL, "st_walk")}},
        {"an_ an_X", {T(vyk::STRING, "an_"), T(vyk::ANILABEL, "an_x")}},
        {"$Speed %n ?s `t", {T(vyk::VARIABLE, "$speed"), T(vyk::INTVAR, "%n"), T(vyk::STRUCTVAR, "?s"),
                             T(vyk::STRINGVAR, "`t")}},
        {"?includex", {T(vyk::STRUCTVAR, "?includex")}},
        {"tl_Hit tp_Pos gr_a", {T(vyk::TIMELABEL, "tl_hit"), T(vyk::STRUCTLABEL, "tp_pos"), T(vyk::GROUPLABEL, "gr_a")}},
        {"\"Walk Fast/x\"", {T(vyk::STRING, "walk fast/x")}},
        {"\"a.b\"", {T('"'), T(vyk::STRING, "a"), T('.'), T(vyk::STRING, "b"), T('"')}},
        {"# ! ^", {T('#'), T('!'), T('^')}},
        {std::string("a\0b", 3), {T(vyk::STRING, "a"), T(vyk::UNKNOWNTOKEN), T(vyk::STRING, "b")}},
        {"a // x */\nb", {T(vyk::STRING, "a"), T(vyk::STRING, "b")}},
        {"/*\n// */ still\n*/ c", {T(vyk::STRING, "c")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(AnimScriptScannerTest, ExternNameSuffixesLabelsButNotEndOrTimeLabels)
{
    // The suffix goes to state and animation labels and to names in single quotes. The label
    // st_end, time labels and names in double quotes come through without it.
    compiler->PushExternName("rider");
    EXPECT_EQ(Tokens("an_walk st_end st_run tl_x 'Name' \"name\""),
              (std::vector<std::string>{T(vyk::ANILABEL, "an_walk::rider"), T(vyk::STATELABEL, "st_end"),
                                        T(vyk::STATELABEL, "st_run::rider"), T(vyk::TIMELABEL, "tl_x"),
                                        T(vyk::STRING, "name::rider"), T(vyk::STRING, "name")}));
}

TEST_F(AnimScriptScannerTest, IdentifiersAreFunctionsOfTheCurrentTableOnly)
{
    // A declaration belongs to the table selected when it is made, so the event table has to be
    // chosen first. The same word is then a plain STRING while the state table is current.
    compiler->SelectTable(AnimScriptCompiler::kEventFncs);
    compiler->BeginDeclaration("play");
    ASSERT_TRUE(compiler->EndDeclaration());
    // The table keywords switch tables while scanning.
    EXPECT_EQ(Tokens("play statefncs play eventfncs PLAY"),
              (std::vector<std::string>{T(vyk::FNCLABEL, "play"), T(vyk::STRING, "play"), T(vyk::FNCLABEL, "play")}));
}

TEST_F(AnimScriptScannerTest, OverlongTokenIsCutAndFailsTheCompile)
{
    LogCapture log;
    // Longer than the scanner's buffer, which must grow to hold it.
    const std::string name(40000, 'k');
    const std::vector<std::string> tokens = Tokens(name);
    ASSERT_EQ(tokens.size(), 1u);
    // The first 99 characters are kept. The rest are dropped and do not turn into a second token.
    EXPECT_EQ(tokens[0], T(vyk::STRING, std::string(99, 'k').c_str()));
    EXPECT_TRUE(compiler->Failed());
    EXPECT_TRUE(log.Has({"longer than 99", "main.aniscr", "line 1"}));
}

TEST_F(AnimScriptScannerTest, LinesCountAcrossCommentsAndIncludes)
{
    WriteInclude("defs/inc.txt", "x\n\ny");
    EXPECT_EQ(Lines("a\n/* 1\n2 */ b // c\n#include defs/inc.txt d\ne"), (std::vector<int32_t>{1, 3, 1, 3, 4, 5}));
    EXPECT_FALSE(compiler->Failed());
}

TEST_F(AnimScriptScannerTest, IncludeFormsFollowTheirFlags)
{
    WriteInclude("inc", "inc");
    struct Case {
        const char* text;
        bool apInclude;
        std::vector<std::string> tokens;
    };
    // The directive takes the file name, so a token inc comes from the file's text. A leading ?
    // lets a missing file pass without an error. The apinclude forms are followed if the flag is
    // set and otherwise skipped together with their name. The last case shows an include being
    // followed from within an open block comment, with its name on the next line.
    const Case cases[] = {
        {"#include inc end", false, {T(vyk::STRING, "inc"), T(vyk::STRING, "end")}},
        {"?include inc", false, {T(vyk::STRING, "inc")}},
        {"?include missing end", false, {T(vyk::STRING, "end")}},
        {"#apinclude inc end", false, {T(vyk::STRING, "end")}},
        {"#apinclude inc", true, {T(vyk::STRING, "inc")}},
        {"?apinclude missing", true, {}},
        {"/*\n#include\n inc", false, {T(vyk::STRING, "inc")}},
    };
    for (const Case& c : cases) {
        compiler->SetApIncludeFlag(c.apInclude);
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
        EXPECT_FALSE(compiler->Failed()) << c.text;
    }
}

TEST_F(AnimScriptScannerTest, IncludesThatCannotBeFollowedAreCompileErrors)
{
    // The file includes itself, so following it reaches the nesting limit whatever that limit is.
    WriteInclude("self", "#include self\n");
    struct Case {
        const char* text;
        const char* message;
        const char* where;
    };
    const Case cases[] = {
        {"\n#include missing after", "Unable to open include file", "main.aniscr at line 2"},
        {"\n#include \"quoted\" after", "Unable to open include file", "main.aniscr at line 2"},
        {"\n#include ../up after", "not below the entity-template folder", "main.aniscr at line 2"},
        {"\n#include /etc/passwd after", "not below the entity-template folder", "main.aniscr at line 2"},
        {"\n#include c:x after", "not below the entity-template folder", "main.aniscr at line 2"},
        // The eleventh nested include is refused where it is named.
        {"\n#include self", "Includes nested too deeply", "etypes/self at line 1"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // A new compiler for each case, so that Failed speaks of this case and not of an earlier
        // one.
        compiler = std::make_unique<AnimScriptCompiler>(&reels, nullptr, nullptr);
        Tokens(c.text);
        EXPECT_TRUE(compiler->Failed()) << c.text;
        EXPECT_TRUE(log.Has({c.message, c.where})) << c.text << "\n" << log.All();
    }
    LogCapture log;
    compiler = std::make_unique<AnimScriptCompiler>(&reels, nullptr, nullptr);
    // A name of 80 characters is one more than an include may have.
    Tokens("#include " + std::string(80, 'n'));
    EXPECT_TRUE(log.Has({"longer than 79"}));
}

// A failed include ends the scan: a file that includes itself k times is read once per nesting level, not
// k to the power of the nesting depth times. Each file read gives one token.
TEST_F(AnimScriptScannerTest, AFailedIncludeEndsTheScan)
{
    const auto filesRead = [&](int32_t includes) {
        std::string text = "x\n";
        for (int32_t i = 0; i < includes; ++i)
            text += "#include self\n";
        WriteInclude("self", text);
        LogCapture log;
        compiler = std::make_unique<AnimScriptCompiler>(&reels, nullptr, nullptr);
        // The main text is the same as that of self, so the main file counts as one file read and
        // gives one token too.
        AnimScriptScanner scanner(*compiler, text.data(), text.size(), String::FromText("main.aniscr"));
        int32_t tokens = 0;
        // The limit matters if the scan went on after the refused include: with ten levels below
        // the main file, two includes each would give 2047 tokens, but four would give 1398101.
        while (scanner.Next() != 0 && tokens < 100000)
            ++tokens;
        EXPECT_TRUE(compiler->Failed());
        EXPECT_TRUE(log.Has({"Includes nested too deeply"}));
        // Once ended, the scan stays ended.
        EXPECT_EQ(scanner.Next(), 0);
        return tokens;
    };
    // One token from the main file and one from each level down to the limit. The number of
    // includes in a file makes no difference, because the first refused one ends everything.
    EXPECT_EQ(filesRead(2), AnimScriptScanner::kMaxIncludeDepth + 1);
    EXPECT_EQ(filesRead(4), filesRead(2));
}

// One token far longer than the scanner's buffer is scanned again only as often as the buffer doubles:
// twice the length carries at most about twice the bytes back to the buffer's start.
TEST_F(AnimScriptScannerTest, ALongTokenIsScannedInLinearWork)
{
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        std::string (*text)(size_t length);
    };
    const Case cases[] = {
        {"comment", [](size_t length) { return "/*" + std::string(length, 'x') + "*/ a"; }},
        {"line comment", [](size_t length) { return "//" + std::string(length, 'x') + "\na"; }},
        {"blanks", [](size_t length) { return Cat("a", std::string(length, ' '), "a"); }},
        {"name", [](size_t length) { return std::string(length, 'n') + " a"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto carried = [&](size_t length) {
            LogCapture log;
            compiler = std::make_unique<AnimScriptCompiler>(&reels, nullptr, nullptr);
            const std::string text = c.text(length);
            AnimScriptScanner scanner(*compiler, text.data(), text.size(), String::FromText("main.aniscr"));
            // The tokens do not matter here, but the scan has to run to its end before the carried
            // bytes are read.
            while (scanner.Next() != 0) {
            }
            return scanner.CarriedBytes();
        };
        constexpr size_t kLength = 300000;
        const int64_t once = carried(kLength);
        const int64_t twice = carried(2 * kLength);
        // With a doubling buffer the carried bytes form a sum like 1 + 2 + 4, which stays below
        // twice its last term. Carrying the whole token again for each block of fixed size would
        // make the second figure about four times the first, well over 2.1.
        EXPECT_LE(once, int64_t(2 * kLength));
        EXPECT_LE(double(twice), 2.1 * double(once));
    }
}

TEST_F(AnimScriptScannerTest, MissingMainFileGivesNoTokensAndFails)
{
    LogCapture log;
    // This constructor takes a file name instead of a text. A file that cannot be opened looks
    // like an empty one to Next, so a caller has to ask Failed to tell the two apart.
    AnimScriptScanner scanner(*compiler, String::FromText("c:/game/data/none.aniscr"));
    EXPECT_EQ(scanner.Next(), 0);
    EXPECT_TRUE(compiler->Failed());
    EXPECT_TRUE(log.Has({"none.aniscr"}));
}

} // namespace
