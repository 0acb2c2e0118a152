#include "vykScript/parser/TextIn.h"

#include "vykScript/core/ScriptToken.h"
#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/tests/TreeDump.h"
#include "tests/support/TestText.h"

#include <string>

using vyk::TextIn;

namespace {

class TextInExpressionTest : public ScriptTest {
protected:
    // The tree of the expression, then " | " and the code of the token it ended at when that is not the
    // end of the text; or "error: " and the queued messages.
    std::string Parse(const std::string& text)
    {
        TextIn reader(text.c_str(), -1, 1);
        vyk::RefCountPtr<vyk::Expression> node = reader.ParseExpression();
        if (!node)
            return "error: " + TakeMessages();
        std::string out = TreeDump::Of(node.Get());
        int32_t code = 0;
        int32_t value = 0;
        reader.NextToken(code, value, true);
        if (code != vyk::kTokenEnd)
            out += " | " + (code < 128 ? std::string(1, char(code)) : std::to_string(code));
        return out;
    }
};

TEST_F(TextInExpressionTest, OperatorsBindByTheLanguagesPrecedence)
{
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"a + b * c", "+(a,*(b,c))"},
        {"a * b + c", "+(*(a,b),c)"},
        {"a - b - c", "-(-(a,b),c)"},
        {"1 % 2 / 3", "/(%(1,2),3)"},
        {"a < b == c", "==(<(a,b),c)"},
        // "and" and "or" share one level and group from the left.
        {"a or b and c", "and(or(a,b),c)"},
        {"a == b and c < d or e", "or(and(==(a,b),<(c,d)),e)"},
        // A prefix applies to the operand alone, but takes a whole member chain.
        {"not x == y", "==(not(x),y)"},
        {"-x * y", "*(neg(x),y)"},
        {"-a.b", "neg(.(a,b))"},
        {"not not a", "not(not(a))"},
        // A member access followed by a call calls the member; followed by an index, it indexes the
        // member's name.
        {"a.b(c)", "call(.(a,b),c)"},
        {"a.b[1]", ".(a,[](b,1))"},
        {"a[1].b", ".([](a,1),b)"},
        {"a.b.c", ".(.(a,b),c)"},
        {"a.f(x).g(y)", "call(.(call(.(a,f),x),g),y)"},
        {"f(x)(y)", "call(call(f,x),y)"},
        {"f(a)[2]", "[](call(f,a),2)"},
        {"(a + b) * c", "*(+(a,b),c)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(TextInExpressionTest, OperandsCallsListsAndFolding)
{
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"true", "true"},
        {"\"Hello\"", "\"Hello\""},
        {"2.5", "2.5f"},
        {"default.x + super.y + start", "+(+(.(default,x),.(super,y)),start)"},
        {"?<int>?", "?2"},
        {"?<map<float>, \"speed\">?", "?7:speed"},
        // A minus before a number is folded into it; before anything else it stays an operation.
        {"1 - -2", "-(1,-2)"},
        {"-2.5", "-2.5f"},
        {"-(5)", "-5"},
        {"- (x)", "neg(x)"},
        {"f()", "call(f)"},
        {"f(a, b, c)", "call(f,list(a,b,c))"},
        // A list on the left of a comma is extended: the inner list is not kept.
        {"g((a, b), c)", "call(g,list(a,b,c))"},
        {"a, b", "list(a,b)"},
        {"f(g(), h(1, 2))", "call(f,list(call(g),call(h,list(1,2))))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(TextInExpressionTest, EndsAtTheFirstTokenThatCannotContinueIt)
{
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"x + 1;", "+(x,1) | ;"},
        {"x = 2", "x | ="},
        {"a < b { }", "<(a,b) | {"},
        {"a if", "a | 153"},
        {"1..5", "1 | 266"},
        // A parenthesis or bracket that closes nothing of the expression ends it.
        {"x) y", "x | )"},
        {"i] z", "i | ]"},
        // An index bracket or call left open at the end is closed silently.
        {"a[1;", "[](a,1) | ;"},
        {"f(a, b;", "call(f,list(a,b)) | ;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(TextInExpressionTest, ErrorsNameWhatWasWrong)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {";", "Invalid expression."},
        {"a b", "Operator expected."},
        {"a ?<int>?", "Operator expected."},
        {"(a;", "Invalid operator."},
        {"a not b", "Binary operator expected before 'not'"},
        {"* a", "Invalid arithmetic operator placement."},
        {"+ a", "Invalid arithmetic operator placement."},
        {"a + < b", "Invalid comparison operator placement."},
        {"or a", "Invalid 'and'/'or' placement."},
        {", a", "Invalid ',' placement."},
        {". a", "Invalid '.' placement."},
        {"[1]", "Invalid '[' placement."},
        {"a + )", "Invalid ')' placement."},
        {"f(a,)", "Invalid ')' placement."},
        {"a[]", "Invalid ']' placement."},
        {"a +", "Missing expression for binary operator."},
        {"-", "Missing expression for unary operator."},
        {"?<char>?", "Invalid type."},
        {"?<int, 5>?", "String constant expected."},
        {"?<int", "'>?' expected."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), std::string("error: 1: ") + c.message + "\n") << c.text;
}

TEST_F(TextInExpressionTest, NodesAndErrorsCarryTheLineWhereTheyWereMade)
{
    const std::string text = "a +\n  b";
    TextIn reader(text.c_str(), 4, 10);
    vyk::RefCountPtr<vyk::Expression> node = reader.ParseExpression();
    ASSERT_TRUE(node);
    auto* sum = static_cast<vyk::ExBinary*>(node.Get());
    EXPECT_EQ(sum->SrcFile(), 4);
    EXPECT_EQ(sum->Left()->SrcLine(), 10);
    EXPECT_EQ(sum->Right()->SrcLine(), 11);
    EXPECT_EQ(sum->SrcLine(), 11);

    EXPECT_EQ(Parse("a *\n\n;"), "error: 3: Missing expression for binary operator.\n");
}

TEST_F(TextInExpressionTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    std::string longSum = "a";
    for (int i = 0; i < 5000; ++i)
        longSum += " + a";
    EXPECT_EQ(Parse(longSum), "error: 1: Expression nested too deeply.\n");
    EXPECT_EQ(Parse(Cat(std::string(20000, '-'), "x")), "error: 1: Expression nested too deeply.\n");
    // Parentheses make no nodes: only the unclosed ones are an error.
    EXPECT_EQ(Parse(Cat(std::string(20000, '('), "x")), "error: 1: Invalid operator.\n");
    EXPECT_EQ(Parse(Cat(std::string(20000, '('), "x", std::string(20000, ')'))), "x");
    // A long argument list is flat.
    std::string call = "f(0";
    for (int i = 1; i < 5000; ++i)
        call += ", " + std::to_string(i);
    EXPECT_EQ(Parse(call + ")").substr(0, 16), "call(f,list(0,1,");
}

} // namespace
