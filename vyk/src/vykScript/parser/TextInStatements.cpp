// The text reader's statement parser: one statement of a method body, blocks holding their comments.

#include "vykScript/parser/TextIn.h"

#include "vykScript/core/ScriptToken.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/Statement.h"

namespace vyk {

namespace {

// Statements nested deeper than this are refused, so that the parser's recursion (and the recursion of
// whoever walks the tree) stays bounded.
constexpr int32_t kMaxStatementDepth = 200;

// Counts one level of statement nesting while it lives.
class DepthScope {
public:
    explicit DepthScope(int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }

    // A copy would count down a second time for a level counted up once, so copying is ruled out.
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    // Refers to the reader's own counter, so a scope must not outlive its reader.
    int32_t& m_depth;
};

} // namespace

// Reads one statement and returns null on failure, which callers pass straight up. With
// commentFirst a leading comment is delivered as a token and becomes a statement; without it
// comments are skipped.
RefCountPtr<Statement> TextIn::ParseStatement(bool commentFirst)
{
    const DepthScope scope(m_statementDepth);
    // The scope has already counted this call, so level 200 passes and level 201 is refused. An
    // "else if" chain counts too, as each else reads its if one level deeper.
    if (m_statementDepth > kMaxStatementDepth) {
        Error("Statements nested too deeply.");
        return nullptr;
    }
    const Token token = Next(!commentFirst);
    switch (token.code) {
    case '{':
        return ParseBlock(kBlockPlain);
    case kTokenParallel:
    case kTokenSerial:
        // ParseBlock starts after the opening brace, so it is consumed here.
        if (!Expect('{', "'{' expected."))
            return nullptr;
        return ParseBlock(token.code == kTokenParallel ? kBlockParallel : kBlockSerial);
    case kTokenIf:
        return ParseIf();
    case kTokenWhile:
        return ParseWhile();
    case kTokenSwitch:
        Error("Switch statements are not currently supported.");
        return nullptr;
    case kTokenSet:
        return ParseExpressionStatement(true);
    case kTokenReturn:
        return ParseReturn();
    case kTokenBranch:
        return ParseBranch();
    case kTokenSleep: {
        if (!Expect(';', "';' expected."))
            return nullptr;
        RefCountPtr<Statement> node(new StSleep);
        StampNode(node.Get());
        return node;
    }
    case kTokenComment: {
        RefCountPtr<Statement> node(new StComment(ScriptName::FromWord(static_cast<uint32_t>(token.value))));
        StampNode(node.Get());
        return node;
    }
    default:
        // The token may begin an expression, so it goes back for ParseExpression to read.
        PushBack(token);
        return ParseExpressionStatement(false);
    }
}

// Reads children up to and including "}"; the caller has consumed "{".
RefCountPtr<Statement> TextIn::ParseBlock(int32_t blockKind)
{
    RefCountPtr<StBlock> block(new StBlock(blockKind));
    StampNode(block.Get());
    // Nested blocks share m_blockChildren as a stack, and each owns only the entries from its own
    // first up. With three outer children waiting, an inner block starts at 3, moves its entries
    // into its node and shrinks the stack to 3 again; the outer loop then adds that node at index
    // 3.
    const int32_t first = m_blockChildren.Count();
    for (;;) {
        // Comments must come through here: one standing just before "}" would otherwise be lost.
        const Token token = Next(false);
        if (token.code == '}')
            break;
        PushBack(token);
        RefCountPtr<Statement> child = ParseStatement(true);
        if (!child) {
            while (m_blockChildren.Count() > first)
                m_blockChildren.RemoveLast();
            return nullptr;
        }
        m_blockChildren.Add(std::move(child));
    }
    block->ReserveChildren(m_blockChildren.Count() - first);
    // The stack's references keep the children alive during insertion, so the entries are removed
    // only afterwards.
    for (int32_t i = first; i < m_blockChildren.Count(); ++i)
        block->InsertChild(m_blockChildren[i].Get(), i - first);
    while (m_blockChildren.Count() > first)
        m_blockChildren.RemoveLast();
    return block;
}

RefCountPtr<Expression> TextIn::ParseCondition()
{
    if (!Expect('(', "'(' expected."))
        return nullptr;
    RefCountPtr<Expression> condition = ParseExpression();
    if (!condition || !Expect(')', "')' expected."))
        return nullptr;
    return condition;
}

RefCountPtr<Statement> TextIn::ParseIf()
{
    RefCountPtr<Expression> condition = ParseCondition();
    if (!condition)
        return nullptr;
    // Comments are skipped here, since a comment token would itself be taken as the whole
    // then-statement. An else goes to the nearest if: in "if (a) if (b) x; else y;" this inner
    // call has consumed the else before the outer if looks for one.
    RefCountPtr<Statement> thenStatement = ParseStatement(false);
    if (!thenStatement)
        return nullptr;
    // One token of look-ahead for "else"; anything else is read again later, with any comment before
    // it, which then stays in the enclosing block.
    const Mark mark = Save();
    RefCountPtr<Statement> elseStatement;
    if (Next().code == kTokenElse) {
        elseStatement = ParseStatement(false);
        if (!elseStatement)
            return nullptr;
    } else {
        // PushBack would return only the token, without the comments passed over before it.
        Restore(mark);
    }
    RefCountPtr<Statement> node(new StIf(condition.Get(), thenStatement.Get(), elseStatement.Get()));
    StampNode(node.Get());
    return node;
}

RefCountPtr<Statement> TextIn::ParseWhile()
{
    RefCountPtr<Expression> condition = ParseCondition();
    if (!condition)
        return nullptr;
    RefCountPtr<Statement> body = ParseStatement(false);
    if (!body)
        return nullptr;
    RefCountPtr<Statement> node(new StWhile(condition.Get(), body.Get()));
    StampNode(node.Get());
    return node;
}

// After "set" an assignment is required; without it a bare expression ended by ";" is also a
// statement, and the expression node itself is returned.
RefCountPtr<Statement> TextIn::ParseExpressionStatement(bool withSet)
{
    RefCountPtr<Expression> target = ParseExpression();
    if (!target)
        return nullptr;
    const Token token = Next();
    if (!withSet && token.code == ';')
        return target;
    if (token.code != '=') {
        Error(withSet ? "'=' expected." : "';' or '=' expected.");
        return nullptr;
    }
    RefCountPtr<Expression> value = ParseExpression();
    if (!value || !Expect(';', "';' expected."))
        return nullptr;
    RefCountPtr<Statement> node(new StAssignment(target.Get(), value.Get()));
    StampNode(node.Get());
    return node;
}

RefCountPtr<Statement> TextIn::ParseReturn()
{
    const Token token = Next();
    // Stays null for a plain "return;", which is how the node tells the two forms apart.
    RefCountPtr<Expression> value;
    if (token.code != ';') {
        PushBack(token);
        value = ParseExpression();
        if (!value || !Expect(';', "';' expected."))
            return nullptr;
    }
    RefCountPtr<Statement> node(new StReturn(value.Get()));
    StampNode(node.Get());
    return node;
}

RefCountPtr<Statement> TextIn::ParseBranch()
{
    RefCountPtr<Expression> target = ParseExpression();
    if (!target || !Expect(';', "';' expected."))
        return nullptr;
    RefCountPtr<Statement> node(new StBranch(target.Get()));
    StampNode(node.Get());
    return node;
}

} // namespace vyk
