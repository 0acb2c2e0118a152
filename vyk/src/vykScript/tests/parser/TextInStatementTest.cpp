/*
 * Feeds short texts to TextIn::ParseStatement and compares the result as text: the tree TreeDump
 * prints, or the messages left behind when no node comes back. Most tests run a table of cases
 * through the fixture's Parse. The line and block tests build their own reader, because they look
 * at the nodes themselves. Together they pin down the shape of each statement, where comments
 * survive, what an error says, and how deep statements may nest.
 */
#include "vykScript/parser/TextIn.h"

#include "vykScript/source/Statement.h"
#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/tests/TreeDump.h"

#include <string>

using vyk::TextIn;

namespace {

class TextInStatementTest : public ScriptTest {
protected:
    // The tree of one statement read with comments returned as its first token, or "error: " and the
    // queued messages.
    std::string Parse(const std::string& text)
    {
        TextIn reader(text.c_str(), -1, 1);
        vyk::RefCountPtr<vyk::Statement> node = reader.ParseStatement(true);
        if (!node)
            return "error: " + TakeMessages();
        // A node alone is not success: a parse that recovers but leaves a message behind fails
        // here.
        EXPECT_EQ(TakeMessages(), "");
        return TreeDump::Of(node.Get());
    }
};

TEST_F(TextInStatementTest, EachStatementBuildsItsNode)
{
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"x = 1;", "set(x,1)"},
        {"set x = 1;", "set(x,1)"},
        {"set a[i].b = f(2);", "set(.([](a,i),b),call(f,2))"},
        {"x;", "x"},
        {"guard.Attack(target, 2.5);", "call(.(guard,Attack),list(target,2.5f))"},
        {"return;", "return()"},
        {"return a + 1;", "return(+(a,1))"},
        {"sleep;", "sleep"},
        {"branch Alert;", "branch(Alert)"},
        {"while (n < 3) sleep;", "while(<(n,3),sleep)"},
        {"if (a) x = 1;", "if(a,set(x,1))"},
        {"if (a) x = 1; else y = 2;", "if(a,set(x,1),set(y,2))"},
        // An else belongs to the nearest if.
        {"if (a) if (b) x; else y;", "if(a,if(b,x,y))"},
        {"{ a; b; }", "block(a,b)"},
        {"{}", "block()"},
        {"serial { a; sleep; }", "serial(a,sleep)"},
        {"parallel { { a; } b(); }", "parallel(block(a),call(b))"},
        {"// a note", "//a note"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(TextInStatementTest, CommentsStayInBlocksOnly)
{
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"{ /* first */ a; // second\n}", "block(//first ,a,//second)"},
        // The look-ahead for "else" is undone, so the comment after an if without else is kept.
        {"{ if (a) x; // note\n y; }", "block(if(a,x),//note,y)"},
        {"{ while (a) b; /* c */ }", "block(while(a,b),//c )"},
        // Comments inside a statement are skipped.
        {"{ if (a) // skipped\n x; }", "block(if(a,x))"},
        {"{ x = /* skipped */ 1; }", "block(set(x,1))"},
        {"{ if (a) x; // lost to the else\n else y; }", "block(if(a,x,y))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(TextInStatementTest, ErrorsNameWhatWasWrong)
{
    // Each case expects exactly one message, so a failure inside a nested statement must not be
    // reported again by the statements around it. Where the text ends too early, as in "while (a)"
    // or "{ a;", the end is read as the start of a statement and gives "Invalid expression."
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"/** doc */ x;", "Invalid expression."},
        {"sleep 1;", "';' expected."},
        {"break;", "Invalid expression."},
        {"else x;", "Invalid expression."},
        {"data int x;", "Invalid expression."},
        {"switch (a) { }", "Switch statements are not currently supported."},
        {"if a", "'(' expected."},
        {"if (a;", "')' expected."},
        {"while (a)", "Invalid expression."},
        {"set x;", "'=' expected."},
        {"set x = 1", "';' expected."},
        {"x = 1", "';' expected."},
        {"x )", "';' or '=' expected."},
        {"parallel a;", "'{' expected."},
        {"return x", "';' expected."},
        {"branch;", "Invalid expression."},
        {"{ a;", "Invalid expression."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), std::string("error: 1: ") + c.message + "\n") << c.text;
}

TEST_F(TextInStatementTest, OneErrorDiscardsTheWholeBlockAndNamesItsLine)
{
    // Only "d e;" on the fourth line is wrong. The good statements before it are not returned, and
    // those after it add no message.
    EXPECT_EQ(Parse("{\n  a;\n  if (b) { c; }\n  d e;\n  f;\n}"), "error: 4: Operator expected.\n");
}

TEST_F(TextInStatementTest, NodesCarryTheLineOfTheirLastToken)
{
    const std::string text = "{\n  x =\n    1;\n  if (a)\n    y;\n  z;\n}";
    TextIn reader(text.c_str(), 2, 1);
    vyk::RefCountPtr<vyk::Statement> node = reader.ParseStatement(false);
    ASSERT_TRUE(node);
    auto* block = static_cast<vyk::StBlock*>(node.Get());
    // Must stop the test on a mismatch, since the children are fetched by index below.
    ASSERT_EQ(block->ChildCount(), 3);
    EXPECT_EQ(block->SrcFile(), 2);
    EXPECT_EQ(block->SrcLine(), 1);
    EXPECT_EQ(block->Child(0)->SrcLine(), 3);
    // An if is stamped after its look-ahead has been undone.
    EXPECT_EQ(block->Child(1)->SrcLine(), 5);
    EXPECT_EQ(block->Child(2)->SrcLine(), 6);
}

TEST_F(TextInStatementTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    EXPECT_EQ(Parse(std::string(5000, '{')), "error: 1: Statements nested too deeply.\n");
    std::string ifs;
    // Nesting without braces has to count towards the limit too.
    for (int i = 0; i < 5000; ++i)
        ifs += "if (a) ";
    EXPECT_EQ(Parse(ifs + "x;"), "error: 1: Statements nested too deeply.\n");
    // A hundred levels still parse, so the limit lies above that and below 5000.
    EXPECT_EQ(Parse(std::string(100, '{') + std::string(100, '}')).substr(0, 12), "block(block(");
}

} // namespace
