/*
 * Checks the text that TextOut writes for scripts, functions, statements, expressions and
 * comments. Most tests parse a source text with TextIn, write the tree into a String and compare
 * the result, so the reader has to work for them to pass. A writer made with the String alone uses
 * the one-line form, while a depth and a newline text give the indented form. Some tests build
 * nodes in code and parse the written text again, to show that nothing was lost on the way.
 */
#include "vykScript/parser/TextOut.h"

#include "tests/support/CountingNativeType.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/source/MemberSrc.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/tests/TreeDump.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

using vyk::String;
using vyk::TextIn;
using vyk::TextOut;

namespace {

class TextOutTest : public ScriptTest {
protected:
    // A failure is recorded without ending the test, since the fatal macros cannot be used in a
    // function that returns a value. Callers use the result at once, so the text given must be a
    // valid script.
    vyk::RefCountPtr<vyk::ScriptSource> ParseScript(const std::string& text)
    {
        TextIn reader(text.c_str(), -1, 1);
        vyk::RefCountPtr<vyk::ScriptSource> script = reader.ParseFile();
        EXPECT_TRUE(script) << TakeMessages();
        return script;
    }

    vyk::RefCountPtr<vyk::Expression> ParseExpression(const std::string& text)
    {
        TextIn reader(text.c_str(), -1, 1);
        vyk::RefCountPtr<vyk::Expression> node = reader.ParseExpression();
        // The streamed part is evaluated just when the check fails, so the messages are taken only
        // then.
        EXPECT_TRUE(node) << text << ": " << TakeMessages();
        return node;
    }

    vyk::RefCountPtr<vyk::Statement> ParseStatement(const std::string& text)
    {
        TextIn reader(text.c_str(), -1, 1);
        vyk::RefCountPtr<vyk::Statement> node = reader.ParseStatement(true);
        EXPECT_TRUE(node) << text << ": " << TakeMessages();
        return node;
    }

    // The expression written back in the one-line form.
    std::string Expression(const std::string& text)
    {
        String out;
        // The pointer returned by ParseExpression is a temporary that lives until the end of this
        // statement, which keeps the tree alive while it is written.
        TextOut(out).WriteExpression(ParseExpression(text).Get());
        return out.CText();
    }

    // The statement written back in the multi-line form at the given depth.
    std::string Statement(const std::string& text, int32_t depth = 0)
    {
        String out;
        TextOut(out, depth, "\n").WriteStatement(ParseStatement(text).Get());
        return out.CText();
    }

    std::string OneLineStatement(const std::string& text)
    {
        String out;
        TextOut(out).WriteStatement(ParseStatement(text).Get());
        return out.CText();
    }
};

TEST_F(TextOutTest, FunctionAtDepthOneWithLocalsAndBody)
{
    // The source has no line breaks at all, so the layout expected below comes entirely from the
    // writer. Locals belong between the signature and the opening brace, one level deeper than
    // both.
    auto script = ParseScript("script S { function int Count(int a, float b) data int n; data string s;"
                              " { n = a; Reset(); } }");
    String out;
    TextOut(out, 1, "\n").WriteFunction(*script->Functions()[0], true);
    EXPECT_STREQ(out.CText(), "\tfunction int Count(int a, float b)\n"
                              "\t\tdata int n;\n"
                              "\t\tdata string s;\n"
                              "\t{\n"
                              "\t\tn = a;\n"
                              "\t\tReset();\n"
                              "\t}\n");
}

TEST_F(TextOutTest, StatementsInTheMultiLineForm)
{
    // A single statement under an if goes one level deeper, while the brace of a block stays at
    // the depth of the if.
    EXPECT_EQ(Statement("if (a) x = 1;"), "if (a)\n\tx = 1;\n");
    // An "else if" is not joined on one line: the inner if is an ordinary statement below the else
    // and moves one level in, and its own branches move in once more.
    EXPECT_EQ(Statement("if (a) { x; } else if (b) y; else return;", 1),
              "\tif (a)\n\t{\n\t\tx;\n\t}\n\telse\n\t\tif (b)\n\t\t\ty;\n\t\telse\n\t\t\treturn;\n");
    EXPECT_EQ(Statement("while (n < 3) { sleep; branch Alert; }"), "while (n < 3)\n{\n\tsleep;\n\tbranch Alert;\n}\n");
    EXPECT_EQ(Statement("serial { parallel { a(); b(); } }"),
              "serial\n{\n\tparallel\n\t{\n\t\ta();\n\t\tb();\n\t}\n}\n");
    // The second line of a block comment gets the indentation of its new place: the blank before
    // "two" is replaced by two tabs. The line comment keeps its own form.
    EXPECT_EQ(Statement("{ /* one\n two */ // three\n }", 1), "\t{\n\t\t/* one\n\t\ttwo */\n\t\t// three\n\t}\n");
    // Every expression that stands as a statement ends with a semicolon, not calls alone.
    EXPECT_EQ(Statement("{ x; 5; a, b; -y; }"), "{\n\tx;\n\t5;\n\ta, b;\n\t-y;\n}\n");
}

TEST_F(TextOutTest, ElseOfAnIfWhoseThenEndsInAnOpenIfStaysWithIt)
{
    // Trees made in code: the else belongs to the outer if, whose then-statement leaves an if without
    // else open (directly, below a while, or as the else of an inner if).
    auto open = [&] { return new vyk::StIf(Ident("b"), Ident("x"), nullptr); };
    // These trees cannot come from source text without braces, because the reader gives an else to
    // the nearest if that can take it. They are therefore put together by hand.
    vyk::RefCountPtr<vyk::Statement> cases[] = {
        new vyk::StIf(Ident("a"), open(), Ident("y")),
        new vyk::StIf(Ident("a"), new vyk::StWhile(Ident("w"), open()), Ident("y")),
        new vyk::StIf(Ident("a"), new vyk::StIf(Ident("c"), Ident("z"), open()), Ident("y")),
    };
    // The expected trees hold a block that the originals lack, for the writer has to add braces.
    // Without them the first case would be written as if (a) if (b) x; else y; and y would move to
    // the inner if.
    const char* const expected[] = {
        "if(a,block(if(b,x)),y)",
        "if(a,block(while(w,if(b,x))),y)",
        "if(a,block(if(c,z,if(b,x))),y)",
    };
    for (int32_t i = 0; i < 3; ++i) {
        String out;
        TextOut(out, 0, "\n").WriteStatement(cases[i].Get());
        // The check is made on the tree read back, not on the text, because what matters is which
        // if the else belongs to.
        EXPECT_EQ(TreeDump::Of(ParseStatement(out.CText()).Get()), expected[i]) << out.CText();
    }
    // An if whose then-statement closes itself keeps the plain form.
    EXPECT_EQ(Statement("if (a) if (b) x; else z; else y;"), "if (a)\n\tif (b)\n\t\tx;\n\telse\n\t\tz;\nelse\n\ty;\n");
}

TEST_F(TextOutTest, OneLineFormWritesOnlyTheHead)
{
    // Whatever governs other statements is cut down to its opening: the body, the else branch and
    // the closing brace are left out. A block gives "{" but a serial block gives just its keyword.
    // Statements without a body are written in full with their semicolon, and no newline follows.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"while (a < 3) sleep;", "while (a < 3)"},
        {"if (x) y; else z;", "if (x)"},
        {"{ a; }", "{"},
        {"serial { a; }", "serial"},
        {"x = f(1, \"two\");", "x = f(1, \"two\");"},
        {"return x;", "return x;"},
        {"f();", "f();"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OneLineStatement(c.text), c.written) << c.text;
}

// A node is written as what it is: an expression standing as a statement loses the statement's semicolon.
TEST_F(TextOutTest, WriteNodeTellsExpressionsFromStatements)
{
    // The assignment keeps its semicolon because it is a statement of its own kind, whereas the
    // call is an expression even when it was parsed as a statement.
    const struct {
        const char* text;
        bool parsedAsExpression;
        const char* written;
    } cases[] = {
        {"f(1) + a", true, "f(1) + a"},
        {"f(1);", false, "f(1)"},
        {"x = 2;", false, "x = 2;"},
        {"while (a < 3) sleep;", false, "while (a < 3)"},
    };
    for (const auto& c : cases) {
        String out;
        // Both parse results convert to one base pointer, so WriteNode gets no hint of which
        // parser made the node. The temporaries hold the tree until the call is over.
        TextOut(out).WriteNode(c.parsedAsExpression ? ParseExpression(c.text).Get() : ParseStatement(c.text).Get());
        EXPECT_EQ(std::string(out.CText()), c.written) << c.text;
    }
}

TEST_F(TextOutTest, OperandsGetParenthesesWhereTheyNeedThem)
{
    // The results also show how the reader groups. "and" and "or" have equal rank and go from left
    // to right, hence (a or b) and c, while "*" binds tighter than "+". "not" takes just the
    // operand next to it: "not a == b" compares the negated a, and needs no parentheses to say so.
    // The number in (1).x keeps them because "1." would be read as the start of a float.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        // Every operation inside another is parenthesised, whatever the precedence.
        {"a + b * c", "a + (b * c)"},
        {"(a + b) * c", "(a + b) * c"},
        {"a or b and c", "(a or b) and c"},
        {"not (a == b)", "not (a == b)"},
        {"not a == b", "not a == b"},
        {"-(a + b)", "-(a + b)"},
        {"a - -1", "a - -1"},
        // Member access, indexing and calls chain without them.
        {"a.b(c)[1].d", "a.b(c)[1].d"},
        {"-a.b", "-a.b"},
        // Where the chain would read differently, they are kept.
        {"(a.b)[1]", "(a.b)[1]"},
        {"a.(b.c)", "a.(b.c)"},
        {"(-a).b", "(-a).b"},
        {"(1).x", "(1).x"},
        {"a.(f(x))", "a.(f(x))"},
        {"(a, b) + c", "(a, b) + c"},
        {"f()", "f()"},
        {"a[i + 1]", "a[i + 1]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expression(c.text), c.written) << c.text;
}

TEST_F(TextOutTest, ConstantsWriteTheirValues)
{
    // A float is written with a point and a digit after it, so that "3." becomes "3.0" and is not
    // read back as an integer; no exponent is used even for 1e20, and negative zero keeps its
    // sign. A number beyond the float range of about 3.4e38 becomes infinity, which is written as
    // a shorter number that is still too large and so reads as infinity again. Quotes,
    // backslashes, newlines and tabs in strings are escaped again.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"true", "true"},
        {"-42", "-42"},
        {"2.5", "2.5"},
        // The shortest text that reads back as the same float, not three decimals.
        {"0.1234", "0.1234"},
        {"3.", "3.0"},
        {"-0.0", "-0.0"},
        {"100000000000000000000.0", "100000000000000000000.0"},
        {"1000000000000000000000000000000000000000000.0", "1000000000000000000000000000000000000000.0"},
        {"\"say \\\"hi\\\"\\n\\\\ \\t\"", "\"say \\\"hi\\\"\\n\\\\ \\t\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expression(c.text), c.written) << c.text;
}

TEST_F(TextOutTest, EveryFloatReadsBackExactly)
{
    // The largest floats and the smallest ones first, then floats at random.
    const uint32_t extremes[] = {0x7F7FFFFF, 0xFF7FFFFF, 0x7F7FFFFE, 0x00000001, 0x80000001, 0x00800000};
    // The fixed seed gives the same floats on every run, so a failure can be repeated.
    std::mt19937 random(11);
    String text;
    TextOut out(text);
    for (int i = 0; i < 20000; ++i) {
        const int extremeCount = static_cast<int>(std::size(extremes));
        // The first six rounds take the listed extremes, and the generator supplies all 32 bits of
        // the value after that. This covers both signs, subnormal numbers and infinity as well as
        // ordinary values.
        uint32_t bits = i < extremeCount ? extremes[i] : random();
        float value;
        memcpy(&value, &bits, sizeof(value));
        // A NaN has no decimal text that could be read back. Infinity is not skipped, since its
        // oversized number reads as infinity.
        if (std::isnan(value))
            continue;
        // The writer is bound to this string for the whole loop and adds to it, so the text of the
        // previous round has to be removed first.
        text = String();
        vyk::RefCountPtr<vyk::ExConstant> constant(
            new vyk::ExConstant(vyk::ScriptTypeDesc::Plain(vyk::kTypeFloat), bits));
        out.WriteExpression(constant.Get());
        vyk::RefCountPtr<vyk::Expression> back = ParseExpression(text.CText());
        // The text must come back as one constant: a negative number read as a minus applied to a
        // constant would fail here, before the cast below.
        ASSERT_TRUE(back && back->Kind() == vyk::kExConstant) << text.CText();
        // Comparing bits is stricter than comparing floats, which would take 0.0 and -0.0 as
        // equal.
        ASSERT_EQ(static_cast<vyk::ExConstant*>(back.Get())->Value(), bits) << text.CText();
    }
}

TEST_F(TextOutTest, CommentsByMode)
{
    // The mode picks the opening, but a body comment with more than one line needs the block form,
    // as "//" ends with its line. At depth 1 the following lines get one tab while the first gets
    // none, so the caller has to indent the start. No blank is added before the closing mark.
    const struct {
        const char* text;
        vyk::CommentMode mode;
        const char* written;
    } cases[] = {
        {"one line", vyk::kCommentInBody, "// one line"},
        {"first\nsecond", vyk::kCommentInBody, "/* first\n\tsecond*/"},
        {"first\nsecond", vyk::kCommentDoc, "/** first\n\tsecond*/"},
        {"one line", vyk::kCommentBlock, "/* one line*/"},
        // A newline at the end of the text gets a line of its own, so that it reads back.
        {"ends\n", vyk::kCommentBlock, "/* ends\n\t*/"},
    };
    for (const auto& c : cases) {
        String out;
        TextOut(out, 1, "\n").WriteComment(String::FromText(c.text), c.mode);
        EXPECT_STREQ(out.CText(), c.written) << c.text;
    }
}

TEST_F(TextOutTest, DeclarationsWithLimitsInitializersAndEnums)
{
    // This must come before the parsing, or Sound would be read as the name of a script type.
    manager->RegisterNativeType(new CountingNativeType("Sound"));
    // Limits come back without the blanks after their commas, and the integer 10 in the limits of
    // a float stays "10". The bytes of "$ab", 61 62 00, are written as text again, while 00 FF
    // comes back as hexadecimal digits.
    auto script = ParseScript("script S {"
                              " enum Mood { Calm, Angry = 5 }"
                              " /** Doc. */ group(Tuning) private data int a(<5, >=0) = -3;"
                              " data float b(1.5..10, 2) = 0.25;"
                              " data string c(\"x\", Name, true) = \"q\";"
                              " data int grid[2][3];"
                              " data Sound s = \"$ab\";"
                              " data Sound raw = \"00FF\";"
                              "}");
    String out;
    {
        TextOut writer(out, 0, "\n");
        // The last entry gets a comma like the others, which the reader accepts before a closing
        // brace.
        writer.WriteEnum(*script->Enums()[0]);
        for (const auto& data : script->Data())
            writer.WriteData(*data);
    }
    EXPECT_STREQ(out.CText(), "enum Mood\n{\n\tCalm,\n\tAngry = 5,\n}\n"
                              "/** Doc. */\ngroup(Tuning) private data int a(<5,>=0) = -3;\n"
                              "data float b(1.5..10,2) = 0.25;\n"
                              "data string c(\"x\",Name,true) = \"q\";\n"
                              "data int grid[2][3];\n"
                              "data Sound s = \"$ab\";\n"
                              "data Sound raw = \"00FF\";\n");
}

TEST_F(TextOutTest, ScriptWithSectionsAndStateLabels)
{
    // The functions before the first label come under the Methods heading, and those of a state
    // follow its label, which stands at the left margin after an empty line. A function without a
    // body ends in a semicolon. "start" is written as "Start", whatever its spelling in the
    // source.
    auto script = ParseScript("final script Guard : Creature {"
                              " enum E { A }"
                              " data int n;"
                              " function int f();"
                              " sequence start() { sleep; }"
                              " Alert: event Hit() { return; }"
                              "}");
    String out;
    TextOut(out, 0, "\n").WriteScript(*script);
    EXPECT_STREQ(out.CText(), "final script Guard : Creature\n{\n"
                              "\t// Enums\n\tenum E\n\t{\n\t\tA,\n\t}\n"
                              "\t// Data\n\tdata int n;\n"
                              "\n\t// Methods\n"
                              "\tfunction int f();\n"
                              "\tsequence Start()\n\t{\n\t\tsleep;\n\t}\n"
                              "\nAlert:\n"
                              "\tevent Hit()\n\t{\n\t\treturn;\n\t}\n"
                              "}\n");
}

// A script's functions are written state by state; twice the states, each with its function, take at
// most about twice the steps, where a walk over every function for each state would take four times.
TEST_F(TextOutTest, WritingTheStatesOfAScriptGrowsWithThem)
{
    const auto steps = [&](int32_t states) {
        // The sequence before the first label counts as one state, so the loop starts at 1:
        // steps(1000) makes 999 labels.
        std::string text = "script S\n{\n sequence start() { branch St1; }\n";
        for (int32_t i = 1; i < states; ++i)
            text += "St" + std::to_string(i) + ":\n sequence start() { branch St" + std::to_string(i) + "; }\n";
        text += "}\n";
        auto script = ParseScript(text);
        String out;
        // Reset after the parsing, so that just the look-ups made by writing are counted.
        manager->LookupStepCount() = 0;
        TextOut(out, 0, "\n").WriteScript(*script);
        const uint64_t written = manager->LookupStepCount();
        // Each state's label and its function, in the order read.
        const std::string last = "St" + std::to_string(states - 1) + ":\n\tsequence Start()\n\t{\n\t\tbranch St" +
                                 std::to_string(states - 1) + ";\n\t}\n}\n";
        const std::string all = out.CText();
        // The smaller of the two sizes is taken off, because an output shorter than the expected
        // ending would otherwise wrap the unsigned subtraction and make substr throw.
        EXPECT_EQ(all.substr(all.size() - std::min(all.size(), last.size())), last);
        return written;
    };
    const uint64_t once = steps(1000);
    const uint64_t twice = steps(2000);
    // With a counter that stood still, the ratio below would hold as 0 <= 0 and prove nothing.
    EXPECT_GT(once, 0u);
    // Work in proportion to the states gives a factor near 2, so 2.1 leaves a little room and
    // still rejects the factor of 4 that a full walk for each state would give.
    EXPECT_LE(double(twice), 2.1 * double(once)) << once << " steps, then " << twice;
}

TEST_F(TextOutTest, UnknownsInTheMessageForm)
{
    // A name given with the unknown replaces its type in the text. Without one the type is shown:
    // float as "num", and an array as its element followed by the size in brackets.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"?<float, \"speed\">?", "speed?"},
        {"?<float>?", "num?"},
        {"?<bool>?", "bool?"},
        {"?<array[3]<Guard>>?", "Guard[3]?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expression(c.text), c.written) << c.text;
}

} // namespace
