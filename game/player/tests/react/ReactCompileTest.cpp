/*
 * Takes reaction rule text through scanner, parser and the complete compile, and checks the
 * tokens, the parse context, the finished rule set or the logged messages. Text comes from
 * strings, and includes from a memory file system. Syntax errors, overlong names and includes that
 * cannot be followed leave the set unusable, while semantic errors are logged and replaced by a
 * substitute. A rule set that already holds tests is not compiled again, so a test that needs
 * another fresh compile first replaces the service.
 */
#include "game/player/react/ReactFlexLexer.h"
#include "game/player/react/ReactParseContext.h"
#include "game/player/react/ReactParser.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTables.h"
#include "game/player/react/ReactTokens.h"
#include "game/player/tests/react/ReactTestSupport.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::String;

// A term written out as a test compares it: opcode, combine, operand and, for references, the window.
std::string Describe(const ReactTerm& term)
{
    // Room for the longest form: five 32-bit numbers of up to 11 characters, 5 separators and the
    // terminator come to 61.
    char text[64];
    if (term.opcode == 25)
        snprintf(text, sizeof(text), "%d %d %d %d..%d", term.opcode, term.combine, term.operand, term.windowMin,
                 term.windowMax);
    else
        snprintf(text, sizeof(text), "%d %d %d", term.opcode, term.combine, term.operand);
    return text;
}

// A test is a run of terms closed by one with opcode 0, which is left out of the result. The
// pointer must not be null.
std::vector<std::string> Describe(const ReactTerm* test)
{
    std::vector<std::string> terms;
    for (; test->opcode != 0; ++test)
        terms.push_back(Describe(*test));
    return terms;
}

// Compiles rule text over a memory file system rooted where the includes are looked for.
class ReactCompileTest : public ResourceFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the rule set lives entirely
        // within the base's setup.
        ResourceFixture::SetUp();
        rules = std::make_unique<vyktest::ScopedService<ReactRuleSet>>();
    }
    void TearDown() override
    {
        rules.reset();
        ResourceFixture::TearDown();
    }

    // The path an include of the name reads.
    std::string IncludePath(const std::string& name) const
    {
        // Built from the resource manager's own root and type directory, so files written by the
        // tests lie where the compile looks and its messages can be matched by full path.
        String path = vyk::ResourceManager::Instance()->GetRootPath();
        path += vyk::ResourceManager::Instance()->GetTypeDirectory(vyk::kResourceEntityTemplate);
        return std::string(path.CText()) + name;
    }
    void WriteInclude(const std::string& name, const std::string& text)
    {
        // Goes straight into the map behind the file system; writing the same name again replaces
        // the text.
        files.backEnd->files[IncludePath(name)] = text;
    }

    // The whole compile of the text, as the level start does it on a file.
    const ReactRuleSet& Compile(const std::string& text)
    {
        // The compile is not handed a rule set; it fills the one the service provides, which is
        // why that has to exist first. The returned reference dies with rules.reset(), so a test
        // that replaces the service must take a new one.
        yyBuildReactText(text.data(), text.size(), "main.react");
        return **rules;
    }

    // Parses the text into a context kept for the test, to look at what only the compile sees.
    int32_t Parse(const std::string& text)
    {
        // The scanner gets a pointer into the text, so the text is copied into a member that lives
        // as long as the scanner. A result of 0 means the parser accepted it; semantic errors
        // alone do not change that. The variables can then be read from the context.
        source = text;
        context = std::make_unique<ReactParseContext>(**rules);
        scanner = std::make_unique<reactFlexLexer>(*context, source.data(), source.size(), String::FromText("main.react"));
        context->Prepare();
        return ReactParser::Parse(*context, *scanner);
    }

    std::vector<std::string> Tokens(const std::string& text)
    {
        source = text;
        ReactParseContext scanContext(**rules);
        reactFlexLexer lexer(scanContext, source.data(), source.size(), String::FromText("main.react"));
        std::vector<std::string> tokens;
        // Token 0 is the end of the text. The limit of 100 stops a scanner that makes no progress
        // from looping without end.
        for (int32_t token; (token = lexer.yylex()) != 0 && tokens.size() < 100;) {
            const ReactTokenValue& value = lexer.Value();
            char text[64];
            if (token == REACT_FLOAT)
                snprintf(text, sizeof(text), "FLOAT %.9g", double(value.real));
            else if (token < REACT_INT)
                snprintf(text, sizeof(text), "'%c'", char(token));
            else if (value.name)
                snprintf(text, sizeof(text), "%s %s", kReactTokenNames[token - REACT_INT], value.name);
            else
                snprintf(text, sizeof(text), "%s %d", kReactTokenNames[token - REACT_INT], value.integer);
            tokens.push_back(text);
        }
        return tokens;
    }

    ScopedMemoryFileSystem files;
    std::unique_ptr<vyktest::ScopedService<ReactRuleSet>> rules;
    // Members are destroyed in reverse order: the scanner goes before the context and the text it
    // was built on.
    std::string source;
    std::unique_ptr<ReactParseContext> context;
    std::unique_ptr<reactFlexLexer> scanner;
    // Collects over a whole test, across several compiles, so a loop that needs the messages of
    // one case clears the lines first.
    LogCapture log;
};

TEST_F(ReactCompileTest, TextsScanToTheirTokensAndValues)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // The decimal point decides how d is read: d90.0 is 90 degrees in radians, while d90 is a
    // letter and an integer. f15 gives 15 / 30 = 0.5 and x10 is hexadecimal 16. A minus sign is a
    // token of its own, names come back in lower case, and the longest word wins, as in usegift
    // before use. A carriage return is not skipped as blank space but arrives as a token.
    const Case cases[] = {
        {"d90.0", {"FLOAT 1.57079637"}},
        {"f15", {"FLOAT 0.5"}},
        {"x10 X1f", {"INT 16", "INT 31"}},
        {"d90", {"'d'", "INT 90"}},
        {"left1", {"BVALUE 88", "INT 1"}},
        {"-0.5 .25 2.", {"'-'", "FLOAT 0.5", "FLOAT 0.25", "FLOAT 2"}},
        {"T_Walk R_Run B_Ready A_FaceSnarl $Speed %Count",
         {"TESTLABEL t_walk", "REACTLABEL r_run", "BEHAVIORLABEL b_ready", "ACTIONLABEL a_facesnarl",
          "VARIABLE $speed", "INTVAR %count"}},
        {"ControlPress bitoff analog2maggt flagoff notinbehavior",
         {"CONTROL 1", "BIT 8", "ANALOG 20", "PLAYERFLAG 22", "BEHAVIOR 24"}},
        {"c_grab c_activate inventory_menu usegift use", {"CVALUE 96", "CVALUE 99", "BVALUE 108", "BVALUE 99", "BVALUE 96"}},
        {"falling stealthkillornotstealth assistedblocking", {"PVALUE 0", "PVALUE 35", "PVALUE 49"}},
        {"a /* x\n y */ ; // z\n =", {"'a'", "END 0", "'='"}},
        {"\r?", {"'\r'", "'?'"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(ReactCompileTest, CommentsAndIncludesCountLines)
{
    WriteInclude("inc.react", "\n\n$x = ;");
    Compile("/* one\ntwo */\n// three\n#include inc.react\n$y = ;");
    EXPECT_TRUE(log.Has({"parse error", IncludePath("inc.react").c_str(), "at line 3"})) << log.All();
}

// An include comes through the streamed file loader, as the game runs: a recorded bigfile takes it along and
// a run loading from bigfiles finds it there, with the disk closed to it. Its carriage returns are left out.
TEST_F(ReactCompileTest, AnIncludeTheStreamedFileLoaderHoldsIsReadWithoutTheDisk)
{
    vyk::StreamedFileLoader* loader = vyk::StreamedFileLoader::Create();
    WriteInclude("inc.react", "\r\n\r\n$x = ;");
    // Makes the loader hold the file while it is still on the disk. Once it is erased below, the
    // loader is the one place left to read it from.
    ASSERT_NE(loader->GetFile(String::FromText(IncludePath("inc.react").c_str())), nullptr);
    files.backEnd->files.erase(IncludePath("inc.react"));
    Compile("#include inc.react\n");
    EXPECT_TRUE(log.Has({"parse error", IncludePath("inc.react").c_str(), "at line 3"})) << log.All();
    EXPECT_FALSE(log.Has({"Unable to open include file"})) << log.All();
    vyk::StreamedFileLoader::Destroy();
}

TEST_F(ReactCompileTest, IntegerAssignmentsTakePrecedenceAndWrap)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    // Division truncates toward zero, so -7 / 2 is -3, and ~0 * 2 - 1 is -1 * 2 - 1 = -3. Adding 1
    // to the largest value wraps to the smallest. The smallest divided by -1 has no 32-bit result
    // and would be undefined in C++; here it has to give the smallest again. Division by zero
    // yields 0 and an undefined variable reads as 0, each with a message.
    const Case cases[] = {
        {"%v = 1 + 2 & 3;", 3},         {"%v = x10 | 1;", 17},         {"%v = -7 / 2;", -3},
        {"%v = ~0 * 2 - 1;", -3},       {"%v = (1 + 2) * 3;", 9},      {"%v = x7fffffff + 1;", INT32_MIN},
        {"%v = 0 - x7fffffff - 1; %v = %v / -1;", INT32_MIN},          {"%v = 5 / 0;", 0},
        {"%v = %w + 1;", 1},
    };
    for (const Case& c : cases) {
        // Holds for the undefined variable and the division by zero too: they are reported, but
        // the parse goes on and succeeds.
        ASSERT_EQ(Parse(c.text), 0) << c.text;
        EXPECT_EQ(context->IntVar("%v"), c.value) << c.text;
    }
    EXPECT_TRUE(log.Has({":Variable %w not defined in file main.react at line 1"})) << log.All();
    EXPECT_TRUE(log.Has({"division by zero in file main.react at line 1"})) << log.All();
}

TEST_F(ReactCompileTest, FloatAssignmentsEvaluateAtCompileTime)
{
    struct Case {
        const char* text;
        float value;
    };
    // The unary minus takes the bracket first: -(1 - 3) / 4 is 2 / 4 = 0.5. A variable may be
    // assigned again from its own value, 2 * 2 = 4, and the fallbacks are 0 as for integers.
    const Case cases[] = {
        {"$v = 1. + 2. * 3.;", 7.0f},  {"$v = -(1. - 3.) / 4.;", 0.5f}, {"$v = 2.; $v = $v * $v;", 4.0f},
        {"$v = 1. / 0.;", 0.0f},       {"$v = $nothing;", 0.0f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Parse(c.text), 0) << c.text;
        EXPECT_FLOAT_EQ(context->FloatVar("$v"), c.value) << c.text;
    }
    EXPECT_TRUE(log.Has({"Division by zero in file main.react at line 1"})) << log.All();
    EXPECT_TRUE(log.Has({"Variable $nothing not defined in file main.react at line 1"})) << log.All();
}

TEST_F(ReactCompileTest, TermsApplyInWrittenOrderWithTheOperatorBeforeThem)
{
    const ReactRuleSet& set = Compile("$half = 0.5;\n"
                                      "t_a = analogxgt($half) | controlpress(c_jump) & flagon(ladder);\n"
                                      "t_b = biton(left) & t_a(0.0, 0.3) | t_a & inbehavior(b_run) | analogylte(-1.);\n");
    ASSERT_TRUE(set.Usable());
    // The middle number is 1 after | and 0 after & or at the start. There is no precedence: the
    // flag term applies to the result of both terms before it. The analog limit is scaled by 255
    // and truncated, so 0.5 becomes 127, and -1 becomes -255 in the second test.
    EXPECT_EQ(Describe(set.Test(0)), (std::vector<std::string>{"10 0 127", "1 1 92", "21 0 11"}));
    const std::vector<std::string> b = Describe(set.Test(1));
    // The window is stored in sixtieths, 0.3 * 60 = 18, and a reference written without one gets
    // 0..0.
    EXPECT_EQ(b, (std::vector<std::string>{"7 0 88", "25 0 0 0..18", "25 1 0 0..0", "23 0 0", "11 1 -255"}));
    EXPECT_EQ(set.Test(1)[1].test, set.Test(0));
    // Without this check, two null creators would compare equal on the next line and prove
    // nothing.
    ASSERT_NE(BehaviorCreatorNamed("b_run"), nullptr);
    EXPECT_EQ(set.Test(1)[3].creator, BehaviorCreatorNamed("b_run"));
}

TEST_F(ReactCompileTest, SyntaxErrorsNameWhatCouldFollow)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // An integer is not accepted where a float is expected, so 2 and 1 without a point are errors.
    // A text of nothing but comments is an error as well, reported at the line where it ends.
    const Case cases[] = {
        {"$v = 2;", "Error: parse error, expecting `FLOAT' or `VARIABLE' or `'-'' or `'('' in file main.react at line 1"},
        {"// comments only\n/* */", "Error: parse error in file main.react at line 2"},
        {"t_a = analogxgt(1);", "Error: parse error, expecting `FLOAT' or `VARIABLE' or `'-'' or `'('' in file"},
        {"t_a = controlon(c_jump)\r;", "Error: parse error, expecting `END' or `'&'' or `'|'' in file"},
        {"a_facesnarl = ;", "Error: parse error, expecting `TESTLABEL' in file main.react at line 1"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        EXPECT_NE(Parse(c.text), 0) << c.text;
        EXPECT_TRUE(log.Has({c.message})) << c.text << "\n" << log.All();
    }
}

TEST_F(ReactCompileTest, DeepParenthesesOverflowTheParserStack)
{
    // 300 levels have to parse, so the stack holds at least that much. At 20000 the parser must
    // give up with a message and a result other than 0 instead of running out of memory or
    // crashing.
    EXPECT_EQ(Parse("$v = " + std::string(300, '(') + "1." + std::string(300, ')') + ";"), 0);
    EXPECT_NE(Parse("$v = " + std::string(20000, '(') + "1." + std::string(20000, ')') + ";"), 0);
    EXPECT_TRUE(log.Has({"Error: parser stack overflow in file main.react at line 1"})) << log.All();
}

TEST_F(ReactCompileTest, NamesOfFortyCharactersFailTheCompile)
{
    const std::string name39 = "t_" + std::string(37, 'w');
    EXPECT_TRUE(Compile(name39 + " = flagon(falling); a_facesnarl = " + name39 + ";").Usable());
    // The first compile left tests in the set, so another would do nothing. The reset comes first
    // because a plain assignment would construct the new service while the old one still exists.
    rules.reset();
    rules = std::make_unique<vyktest::ScopedService<ReactRuleSet>>();
    const std::string name40 = "t_" + std::string(38, 'w');
    const ReactRuleSet& set = Compile(name40 + " = flagon(falling);\n");
    EXPECT_FALSE(set.Usable());
    EXPECT_TRUE(log.Has({"of 40 characters or more in file main.react at line 1"})) << log.All();
}

TEST_F(ReactCompileTest, SemanticErrorsPrintTheirMessageAndGoOnWithASubstitute)
{
    // A repeated name is treated differently by kind: the second t_a takes over the name, whereas
    // r_run keeps its first body. Behind the tests, the undefined reaction and the unknown action
    // fall back on index 0.
    const ReactRuleSet& set = Compile("t_first = flagon(falling);\n"
                                      "t_a = flagon(sliding);\n"
                                      "t_a = flagon(ladder) & t_missing;\n"
                                      "r_run = t_a : b_nothing t_a : b_run;\n"
                                      "r_ready = r_later t_first : b_ready;\n"
                                      "r_run = t_first : b_jump;\n"
                                      "a_unknown = t_a;\n");
    ASSERT_TRUE(set.Usable());
    const char* const messages[] = {
        "test t_a already defined: in file main.react at line 3",
        "test t_missing not defined: in file main.react at line 3",
        "behavior b_nothing not defined: in file main.react at line 4",
        "reaction r_later not defined: in file main.react at line 5",
        "reaction r_run already defined: in file main.react at line 6",
        "action a_unknown not defined: in file main.react at line 7",
        "ReactParse Error: reaction r_bloodsuck not defined",
        "ReactParse Error: action a_combatmodehold not defined",
    };
    for (const char* message : messages)
        EXPECT_TRUE(log.Has({message})) << message << "\n" << log.All();
    // The unknown action's substitute is action 0, so t_a lands there and that action no longer
    // counts as undefined.
    EXPECT_FALSE(log.Has({"ReactParse Error: action a_combatmodetoggle"})) << log.All();
    // The later t_a replaced the first; t_missing became test 0.
    EXPECT_EQ(set.Action(0), set.Test(2));
    EXPECT_EQ(set.Test(2)[1].test, set.Test(0));
    EXPECT_EQ(set.Action(1), nullptr);
    // r_run: the undefined behaviour's null creator, then the first body's end; the second body lies
    // behind it.
    const ReactEntry* run = set.Reaction(21);
    // Both null checks on reactions stop the test before the entries are indexed.
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run[0].kind, ReactEntry::kRule);
    EXPECT_EQ(run[0].creator, nullptr);
    EXPECT_EQ(run[2].kind, ReactEntry::kEnd);
    // Two rules and the end take entries 0 to 2, so entry 3 is the start of the second body. It
    // was compiled but cannot be reached by walking from the start to the end mark.
    EXPECT_EQ(run[3].test, set.Test(0));
    // r_ready nests r_later's substitute, reaction 0, which stayed empty and so decides nothing.
    const ReactEntry* ready = set.Reaction(19);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready[0].kind, ReactEntry::kNested);
    EXPECT_EQ(ready[0].nested, nullptr);
    EXPECT_EQ(set.Reaction(0), nullptr);
}

TEST_F(ReactCompileTest, NamesOnlyTheFileDefinesAreAppendedAfterThePredefinedReactions)
{
    const ReactRuleSet& set = Compile("t_a = flagon(falling); r_extra = t_a : b_run; r_back = r_extra;");
    // The predefined reactions take 0 to 32, so r_extra becomes 33. r_back is one of the
    // predefined names and keeps its place at 31.
    ASSERT_EQ(set.ReactionCount(), 34);
    EXPECT_STREQ(set.ReactionName(33).CText(), "r_extra");
    EXPECT_EQ(set.Reaction(31)[0].nested, set.Reaction(33));
}

TEST_F(ReactCompileTest, CyclesAreBrokenAtTheirClosingReferenceAndReportedOnce)
{
    // t_undefined stands for test 0, t_first itself; r_later for reaction 0, r_bloodsuck, which nests r_run.
    const ReactRuleSet& set = Compile("t_first = t_undefined & flagon(falling);\n"
                                      "t_b = t_b(0.0, 0.3) | t_first;\n"
                                      "r_x = r_x;\n"
                                      "r_run = r_later t_first : b_run;\n"
                                      "r_bloodsuck = r_run;\n");
    ASSERT_TRUE(set.Usable());
    // Breaking a cycle sets one reference to null and leaves the other terms alone, as the second
    // term of t_b shows.
    EXPECT_EQ(set.Test(0)[0].test, nullptr);
    EXPECT_EQ(set.Test(1)[0].test, nullptr);
    EXPECT_EQ(set.Test(1)[1].test, set.Test(0));
    EXPECT_EQ(log.Count("refers to itself"), 2) << log.All();
    EXPECT_EQ(log.Count("nests itself"), 2) << log.All();
    EXPECT_EQ(set.Reaction(33)[0].nested, nullptr);
    // The loop runs from reaction 0 to 21 and back. Followed from 0, the reference in 21 is the
    // one that closes it, so that one is cut while 0 still nests 21.
    EXPECT_EQ(set.Reaction(21)[0].nested, nullptr);
    EXPECT_EQ(set.Reaction(0)[0].nested, set.Reaction(21));
}

TEST_F(ReactCompileTest, TwentyThousandReactionsAndSelfReferencesKeepTheirNamesAndPlaces)
{
    constexpr int32_t kCount = 20000;
    std::string text = "t_ok = flagon(falling);\n";
    // t_ok is test 0, so t_i becomes test i + 1. Each refers to itself and has to be reported and
    // broken on its own.
    for (int32_t i = 0; i < kCount; ++i)
        text += "t_" + std::to_string(i) + " = t_" + std::to_string(i) + ";\n";
    for (int32_t i = 0; i < kCount; ++i)
        text += "r_x" + std::to_string(i) + " = t_ok : b_run;\n";
    // Refers to the last reaction added, so the nested pointer checked at the end is right only if
    // it leads to that reaction's final place in the table.
    text += "r_ready = r_x" + std::to_string(kCount - 1) + ";\n";
    const ReactRuleSet& set = Compile(text);
    ASSERT_TRUE(set.Usable()) << log.lines.front();
    EXPECT_EQ(log.Count("refers to itself"), kCount);
    EXPECT_TRUE(log.Has({"test t_0 refers to itself"}));
    EXPECT_TRUE(log.Has({"test t_19999 refers to itself"}));
    for (int32_t i = 1; i <= kCount; ++i)
        EXPECT_EQ(set.Test(i)[0].test, nullptr) << i;
    ASSERT_EQ(set.ReactionCount(), ReactTables::kReactionCount + kCount);
    EXPECT_STREQ(set.ReactionName(ReactTables::kReactionCount).CText(), "r_x0");
    EXPECT_STREQ(set.ReactionName(set.ReactionCount() - 1).CText(), "r_x19999");
    EXPECT_EQ(set.Reaction(19)[0].nested, set.Reaction(set.ReactionCount() - 1));
}

TEST_F(ReactCompileTest, IncludesNestTenDeep)
{
    for (int i = 1; i <= 11; ++i) {
        const std::string next = i < 11 ? "#include level" + std::to_string(i + 1) + ".react\n" : "";
        WriteInclude("level" + std::to_string(i) + ".react",
                     "t_level" + std::to_string(i) + " = flagon(falling);\n" + next);
    }
    WriteInclude("ten.react", "#include level2.react\n");
    // The main file and ten includes below it: level2 to level11.
    const ReactRuleSet& ten = Compile("#include level2.react\nt_main = t_level11;\n");
    EXPECT_TRUE(ten.Usable()) << log.All();
    // Ten levels and t_main. As t_main stands after the #include and uses the innermost test, the
    // scanner must have come back to the main text with the names of the includes still known.
    EXPECT_EQ(ten.TestCount(), 11);
    EXPECT_FALSE(log.Has({"t_level11 not defined"})) << log.All();

    rules.reset();
    rules = std::make_unique<vyktest::ScopedService<ReactRuleSet>>();
    log.lines.clear();
    // Starting from level1 makes level11 the eleventh include, one too many.
    EXPECT_FALSE(Compile("#include level1.react\n").Usable());
    EXPECT_TRUE(log.Has({"Includes nested too deeply"})) << log.All();
}

TEST_F(ReactCompileTest, IncludesThatCannotBeFollowedFailTheCompile)
{
    struct Case {
        const char* text;
        std::string message;
    };
    // A missing file is reported with the full path that was tried. Names that climb upward or
    // start at the root are quoted as written, without the include directory in front. The last
    // name fails on its length alone.
    const Case cases[] = {
        {"#include missing.react\n", "Unable to open include file " + IncludePath("missing.react")},
        {"#include ../x\n", "Unable to open include file ../x"},
        {"#include /etc/passwd\n", "Unable to open include file /etc/passwd"},
        {"#include sub/../../x\n", "Unable to open include file sub/../../x"},
        {"#include x/../../../../../../../../../../../../../../../../../../../../../../../../../../../../x\n",
         "of 80 characters or more in file main.react at line 2"},
    };
    for (const Case& c : cases) {
        rules.reset();
        rules = std::make_unique<vyktest::ScopedService<ReactRuleSet>>();
        log.lines.clear();
        EXPECT_FALSE(Compile(std::string("t_a = flagon(falling);\n") + c.text).Usable()) << c.text;
        EXPECT_TRUE(log.Has({c.message.c_str()})) << c.text << "\n" << log.All();
    }
}

TEST_F(ReactCompileTest, TheRulesCompileOncePerProcess)
{
    // An unopenable file leaves the set empty, and the next call tries again.
    yyBuildReact((std::string(kRoot) + "assets/etypes/malrek.react").c_str());
    // The failed open leaves no tests behind, which is what lets the second call compile once the
    // file exists.
    EXPECT_TRUE(log.Has({"yyBuildReact unable to open"})) << log.All();
    EXPECT_EQ((*rules)->TestCount(), 0);
    files.backEnd->files[std::string(kRoot) + "assets/etypes/malrek.react"] = "t_a = flagon(falling); a_facesnarl = t_a;";
    yyBuildReact((std::string(kRoot) + "assets/etypes/malrek.react").c_str());
    EXPECT_EQ((*rules)->TestCount(), 1);
    EXPECT_NE((*rules)->Action(2), nullptr);
    // A second compile does nothing.
    EXPECT_EQ(Compile("t_b = flagon(falling); t_c = t_b;").TestCount(), 1);
}

TEST_F(ReactCompileTest, AReferenceBeforeAnyTestLeadsNowhereAndARetryStartsAfresh)
{
    // t_x's substitute is test 0, which does not exist: the action stays undefined, and the set, with no
    // test, is compiled again by the next call from nothing.
    const ReactRuleSet& set = Compile("a_facesnarl = t_x; r_run = t_x : b_run;");
    EXPECT_EQ(set.TestCount(), 0);
    EXPECT_EQ(set.Action(2), nullptr);
    // The rule itself is kept, but its reference is null because there was no test 0 to point to.
    EXPECT_EQ(set.Reaction(21)[0].test, nullptr);
    Compile("t_a = flagon(falling);");
    EXPECT_EQ(set.TestCount(), 1);
    // The predefined reactions number 33. A retry on top of leftovers would have added to that
    // count.
    EXPECT_EQ(set.ReactionCount(), 33);
}

TEST_F(ReactCompileTest, AFailedParseLeavesTheSetReadingEmptyForGood)
{
    const ReactRuleSet& set = Compile("t_a = flagon(falling); r_run = t_a : b_run; a_facesnarl = t_a; t_b = ;");
    // The error comes after t_b was begun, so t_a and t_b are both counted. The lookups below
    // return null all the same: an unusable set hides what it holds.
    EXPECT_EQ(set.TestCount(), 2);
    EXPECT_FALSE(set.Usable());
    EXPECT_EQ(set.Reaction(21), nullptr);
    EXPECT_EQ(set.Action(2), nullptr);
    // This text is valid, but the set already has tests and the call changes nothing. A failed
    // parse therefore lasts as long as this rule set does.
    Compile("t_a = flagon(falling); r_run = t_a : b_run;");
    EXPECT_FALSE(set.Usable());
}

} // namespace
