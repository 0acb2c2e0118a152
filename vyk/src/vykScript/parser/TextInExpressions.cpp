// The text reader's expression parser: operator precedence over two stacks, the operators waiting for
// their right side and the finished operands.

#include "vykScript/parser/TextIn.h"

#include "vykScript/core/ScriptToken.h"
#include "vykScript/source/Expression.h"

#include <array>

namespace vyk {

namespace {

// Expression trees deeper than this are refused: the compiler, the writers and the tree's own
// destruction walk them recursively. Left-leaning chains such as a long sum grow one level per term.
constexpr int32_t kMaxExpressionDepth = 1000;

// Precedence levels: an incoming operator first reduces the waiting operators of its level and the
// tighter ones. The open brackets (grouping and call parentheses, index brackets) have level 0 and
// stop every reduction. "and" and "or" share one level, and prefixes bind looser than ".", so that
// "-a.b" negates the member, while "." does not reduce a waiting prefix.
enum Level : int8_t {
    kLevelOpen = 0,
    kLevelMember = 1,
    kLevelPrefix = 2,
    kLevelProduct = 3,
    kLevelSum = 4,
    kLevelComparison = 5,
    kLevelLogic = 6,
    kLevelComma = 7,
};

// What the parser knows of an operator token: its level, the binary operation it builds (-1 for
// none) and the message for an operator found where an operand should be.
struct OperatorInfo {
    int8_t level = kLevelOpen;
    int8_t binaryOp = -1;
    const char* misplaced = nullptr;
};

constexpr int32_t kOperatorCodes = kTokenCall + 1;

constexpr std::array<OperatorInfo, kOperatorCodes> MakeOperatorTable()
{
    std::array<OperatorInfo, kOperatorCodes> table{};
    const char* arithmetic = "Invalid arithmetic operator placement.";
    const char* comparison = "Invalid comparison operator placement.";
    table['.'] = {kLevelMember, kBinaryMember, "Invalid '.' placement."};
    table[kTokenUnaryMinus] = {kLevelPrefix, -1, nullptr};
    table[kTokenNot] = {kLevelPrefix, -1, nullptr};
    table['*'] = {kLevelProduct, kBinaryMultiply, arithmetic};
    table['/'] = {kLevelProduct, kBinaryDivide, arithmetic};
    table['%'] = {kLevelProduct, kBinaryModulo, arithmetic};
    table['+'] = {kLevelSum, kBinaryAdd, arithmetic};
    table['-'] = {kLevelSum, kBinarySubtract, arithmetic};
    table['<'] = {kLevelComparison, kBinaryLess, comparison};
    table[kTokenLessEqual] = {kLevelComparison, kBinaryLessEqual, comparison};
    table['>'] = {kLevelComparison, kBinaryGreater, comparison};
    table[kTokenGreaterEqual] = {kLevelComparison, kBinaryGreaterEqual, comparison};
    table[kTokenEqual] = {kLevelComparison, kBinaryEqual, comparison};
    table[kTokenAnd] = {kLevelLogic, kBinaryAnd, "Invalid 'and'/'or' placement."};
    table[kTokenOr] = {kLevelLogic, kBinaryOr, "Invalid 'and'/'or' placement."};
    table[','] = {kLevelComma, -1, "Invalid ',' placement."};
    table['['] = {kLevelOpen, kBinaryIndex, "Invalid '[' placement."};
    table[kTokenCall] = {kLevelOpen, kBinaryCall, nullptr};
    return table;
}

constexpr std::array<OperatorInfo, kOperatorCodes> kOperatorTable = MakeOperatorTable();

const OperatorInfo& InfoOf(int32_t code)
{
    static const OperatorInfo kNone;
    return code >= 0 && code < kOperatorCodes ? kOperatorTable[code] : kNone;
}

// Whether the closing bracket ends the operator on the stack: ')' a grouping or a call, ']' an index.
bool Closes(int32_t close, int32_t open)
{
    return close == ']' ? open == '[' : open == '(' || open == kTokenCall;
}

} // namespace

RefCountPtr<Expression> TextIn::ParseExpression()
{
    m_operators.Clear();
    m_operands.Clear();
    bool operandExpected = true;
    for (;;) {
        const Token token = Next();
        switch (token.code) {
        case kTokenBoolConst:
        case kTokenIntConst:
        case kTokenFloatConst:
        case kTokenStringConst:
        case kTokenIdent:
        case kTokenDefault:
        case kTokenSuper:
        case kTokenStart:
            if (!operandExpected)
                return FailExpression("Operator expected.");
            if (!PushLeaf(token))
                return FailExpression(nullptr);
            operandExpected = false;
            continue;
        case kTokenUnknownOpen:
            if (!operandExpected)
                return FailExpression("Operator expected.");
            if (!PushUnknown())
                return FailExpression(nullptr);
            operandExpected = false;
            continue;
        case kTokenNot:
            if (!operandExpected)
                return FailExpression("Binary operator expected before 'not'");
            m_operators.Add(kTokenNot);
            continue;
        case '-':
            if (operandExpected) {
                m_operators.Add(kTokenUnaryMinus);
                continue;
            }
            break;
        case '(':
            if (operandExpected) {
                m_operators.Add('(');
                continue;
            }
            // A parenthesis after an operand calls it: a member access before it is finished first,
            // so that "a.b(c)" calls the member.
            if (!ReduceTo(kLevelMember))
                return FailExpression(nullptr);
            m_operators.Add(kTokenCall);
            operandExpected = true;
            continue;
        case '[':
            if (operandExpected)
                return FailExpression("Invalid '[' placement.");
            m_operators.Add('[');
            operandExpected = true;
            continue;
        case ')':
        case ']': {
            const bool parenthesis = token.code == ')';
            if (operandExpected) {
                if (!parenthesis || m_operators.IsEmpty() || m_operators.Last() != kTokenCall)
                    return FailExpression(parenthesis ? "Invalid ')' placement." : "Invalid ']' placement.");
                // "f()": the null operand is the empty argument list.
                m_operands.Add(Operand());
            }
            while (!m_operators.IsEmpty() && !Closes(token.code, m_operators.Last())) {
                if (!ReduceOperator())
                    return FailExpression(nullptr);
            }
            // A bracket that closes nothing of this expression ends it, as in "while (x)".
            if (m_operators.IsEmpty()) {
                PushBack(token);
                return FinishExpression();
            }
            // A call or an index becomes its node; a grouping parenthesis just goes.
            if (m_operators.Last() == '(') {
                m_operators.RemoveLast();
            } else if (!ReduceOperator()) {
                return FailExpression(nullptr);
            }
            operandExpected = false;
            continue;
        }
        default:
            break;
        }
        // The binary operators; any other token ends the expression and is left for the caller.
        const OperatorInfo& info = InfoOf(token.code);
        if (!info.misplaced) {
            PushBack(token);
            return FinishExpression();
        }
        if (operandExpected)
            return FailExpression(info.misplaced);
        if (!ReduceTo(info.level))
            return FailExpression(nullptr);
        m_operators.Add(token.code);
        operandExpected = true;
    }
}

bool TextIn::PushLeaf(const Token& token)
{
    Expression* node;
    const uint32_t value = static_cast<uint32_t>(token.value);
    switch (token.code) {
    case kTokenBoolConst: node = new ExConstant(ScriptTypeDesc::Plain(kTypeBool), value); break;
    case kTokenIntConst: node = new ExConstant(ScriptTypeDesc::Plain(kTypeInt), value); break;
    case kTokenFloatConst: node = new ExConstant(ScriptTypeDesc::Plain(kTypeFloat), value); break;
    case kTokenStringConst: node = new ExConstant(ScriptTypeDesc::Plain(kTypeString), value & 0xFFFF); break;
    default: node = new ExIdent(ScriptName::FromWord(value)); break;
    }
    return PushOperand(node, 1);
}

bool TextIn::PushUnknown()
{
    ScriptTypeDesc type;
    if (!ParseType(type))
        return false;
    Token token = Next();
    uint16_t nameId = 0;
    if (token.code == ',') {
        const Token name = Next();
        if (name.code != kTokenStringConst)
            return Error("String constant expected.");
        nameId = static_cast<uint16_t>(name.value & 0xFFFF);
        token = Next();
    }
    if (token.code != kTokenUnknownClose)
        return Error("'>?' expected.");
    return PushOperand(new ExUnknown(type, nameId), 1);
}

bool TextIn::PushOperand(Expression* node, int32_t depth)
{
    RefCountPtr<Expression> held(node);
    if (depth > kMaxExpressionDepth)
        return Error("Expression nested too deeply.");
    StampNode(node);
    m_operands.Add({std::move(held), depth});
    return true;
}

bool TextIn::ReduceTo(int32_t level)
{
    while (!m_operators.IsEmpty()) {
        const int32_t top = InfoOf(m_operators.Last()).level;
        if (top == kLevelOpen || top > level)
            return true;
        if (!ReduceOperator())
            return false;
    }
    return true;
}

bool TextIn::ReduceOperator()
{
    const int32_t op = m_operators.Last();
    if (op == '(')
        return Error("Invalid operator.");
    const bool prefix = op == kTokenUnaryMinus || op == kTokenNot;
    if (m_operands.Count() < (prefix ? 1 : 2))
        return Error(prefix ? "Missing expression for unary operator." : "Missing expression for binary operator.");
    m_operators.RemoveLast();
    Operand right = std::move(m_operands.Last());
    m_operands.RemoveLast();
    if (prefix) {
        Expression* operand = right.node.Get();
        // A minus before a number is folded into the constant.
        if (op == kTokenUnaryMinus && operand->Kind() == kExConstant) {
            ExConstant* constant = static_cast<ExConstant*>(operand);
            const int32_t kind = constant->GetType().Kind();
            if (kind == kTypeInt || kind == kTypeFloat) {
                const uint32_t value = constant->Value();
                constant->SetValue(kind == kTypeInt ? 0u - value : value ^ 0x80000000u);
                return PushOperand(constant, right.depth);
            }
        }
        return PushOperand(new ExUnary(op == kTokenNot ? kUnaryNot : kUnaryNegate, operand), right.depth + 1);
    }
    Operand left = std::move(m_operands.Last());
    m_operands.RemoveLast();
    if (op == ',') {
        // A list on the left is extended, so that "(a, b), c" is one list of three.
        if (left.node && left.node->Kind() == kExCommaList) {
            ExCommaList* list = static_cast<ExCommaList*>(left.node.Get());
            list->Append(right.node.Get());
            return PushOperand(list, left.depth > right.depth ? left.depth : right.depth + 1);
        }
        ExCommaList* list = new ExCommaList;
        // Most lists are the arguments of a call: a few places are taken at once.
        list->Reserve(4);
        list->Append(left.node.Get());
        list->Append(right.node.Get());
        return PushOperand(list, (left.depth > right.depth ? left.depth : right.depth) + 1);
    }
    const int32_t depth = (left.depth > right.depth ? left.depth : right.depth) + 1;
    return PushOperand(new ExBinary(InfoOf(op).binaryOp, left.node.Get(), right.node.Get()), depth);
}

RefCountPtr<Expression> TextIn::FinishExpression()
{
    while (!m_operators.IsEmpty()) {
        if (!ReduceOperator())
            return FailExpression(nullptr);
    }
    if (m_operands.Count() != 1 || !m_operands[0].node)
        return FailExpression("Invalid expression.");
    RefCountPtr<Expression> result = std::move(m_operands[0].node);
    m_operands.Clear();
    return result;
}

RefCountPtr<Expression> TextIn::FailExpression(const char* text)
{
    if (text)
        Error(text);
    m_operators.Clear();
    m_operands.Clear();
    return nullptr;
}

} // namespace vyk
