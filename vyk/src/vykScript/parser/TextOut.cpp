#include "vykScript/parser/TextOut.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/core/ScriptTypeDesc.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/LookupSteps.h"
#include "vykScript/source/MemberSrc.h"
#include "vykScript/source/ScriptSource.h"
#include "vykSys/containers/Map.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyk {

namespace {

// The text between (or around) the operands of each BinaryOp.
const char* const kBinaryOpText[] = {
    ".", " and ", " or ", " < ", " <= ", " > ", " >= ", " == ", " - ", " + ", " * ", " / ", " % ", "[", "(",
};

// Script flags and member modifiers with the word written for each, in the order they are written.
struct FlagWord {
    int32_t flag;
    const char* word;
};

constexpr FlagWord kScriptFlagWords[] = {
    {kScriptNative, "native "}, {kScriptFinal, "final "}, {kScriptNoEdit, "noedit "}, {kScriptNoDelete, "nodelete "},
};

constexpr FlagWord kModifierTexts[] = {
    {kModConst, "const "},         {kModFinal, "final "}, {kModPrivate, "private "},
    {kModProtected, "protected "}, {kModNative, "native "},
};

// A float too large for the reader's conversion reads back as infinite.
const char kInfiniteText[] = "1000000000000000000000000000000000000000.0";

bool IsPostfix(int32_t op) { return op == kBinaryMember || op == kBinaryIndex || op == kBinaryCall; }

bool IsNumber(const Expression* node)
{
    if (node->Kind() != kExConstant)
        return false;
    const int32_t kind = static_cast<const ExConstant*>(node)->GetType().Kind();
    return kind == kTypeInt || kind == kTypeFloat;
}

// Whether a number is written with a leading minus.
bool IsNegativeNumber(const Expression* node)
{
    return IsNumber(node) && (static_cast<const ExConstant*>(node)->Value() & 0x80000000u) != 0;
}

// Where an operand stands in the text: as the operand of an operator, or on the left of ".", "[" or
// a call's "(".
enum class Place { OfOperator, BeforeMember, BeforeIndex, BeforeCall };

// Whether an operand needs parentheses to read back as the same tree. Operators other than member,
// index and call always get them, whatever their precedence. Beyond that: a comma list anywhere; a
// prefix operation or a number before ".", "[" or a call (the prefix would take the whole chain, and a
// number before "." would take the point); a member access before "[" (the bracket would index its
// right side); and a member access ending in a number before "." (the two would read as one number).
bool NeedsParentheses(const Expression* operand, Place place)
{
    switch (operand->Kind()) {
    case kExCommaList:
        return true;
    case kExUnary:
        return place != Place::OfOperator;
    case kExConstant:
        return place != Place::OfOperator && IsNumber(operand);
    case kExBinary: {
        const ExBinary* binary = static_cast<const ExBinary*>(operand);
        if (!IsPostfix(binary->Op()))
            return true;
        if (binary->Op() != kBinaryMember)
            return false;
        if (place == Place::BeforeIndex)
            return true;
        return place == Place::BeforeMember && binary->Right() && IsNumber(binary->Right());
    }
    default:
        return false;
    }
}

// Whether an expression is written as a name, a literal or a parenthesised operand followed only by
// index brackets: only such a text reads back whole as the right side of ".".
bool IsIndexedPrimary(const Expression* node)
{
    switch (node->Kind()) {
    case kExIdent:
    case kExUnknown:
        return true;
    case kExConstant:
        return !IsNegativeNumber(node);
    case kExBinary: {
        const ExBinary* binary = static_cast<const ExBinary*>(node);
        if (binary->Op() != kBinaryIndex)
            return false;
        const Expression* left = binary->Left();
        return left && (NeedsParentheses(left, Place::BeforeIndex) || IsIndexedPrimary(left));
    }
    default:
        return false;
    }
}

// Whether an else written after the statement would be read as its own: an if without else, or an if
// or a while whose last statement is one.
bool TakesElse(const Statement* node)
{
    if (node->Kind() == kStIf) {
        const StIf* branch = static_cast<const StIf*>(node);
        return !branch->Else() || TakesElse(branch->Else());
    }
    if (node->Kind() == kStWhile)
        return TakesElse(static_cast<const StWhile*>(node)->Body());
    return false;
}

Place PlaceBefore(int32_t op)
{
    switch (op) {
    case kBinaryMember: return Place::BeforeMember;
    case kBinaryIndex: return Place::BeforeIndex;
    case kBinaryCall: return Place::BeforeCall;
    default: return Place::OfOperator;
    }
}

// Characters written without a backslash of their own in a string literal: the printable ones as they
// are, tabs and line ends by their escape letters. The reader ends a string at any other.
bool EscapesPlainly(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n'; }

} // namespace

TextOut::TextOut(String& output)
    : m_output(output), m_lineEnd(String::FromText("\n")), m_multiLine(false), m_depth(0), m_text(AllocKind::VykScript)
{
}

TextOut::TextOut(String& output, int32_t depth, const char* lineEnd)
    : m_output(output),
      m_lineEnd(String::FromText(lineEnd)),
      m_multiLine(true),
      m_depth(depth),
      m_text(AllocKind::VykScript)
{
}

TextOut::~TextOut() { Flush(); }

void TextOut::Flush()
{
    if (m_text.IsEmpty())
        return;
    m_output.AppendText(m_text.begin(), static_cast<uint32_t>(m_text.Count()));
    m_text.Clear();
}

void TextOut::Append(const char* text) { Append(text, static_cast<uint32_t>(strlen(text))); }

void TextOut::Append(const char* text, uint32_t length)
{
    // Reserve takes exactly what it is asked: growing to the exact need would copy the whole text at
    // nearly every append once the storage is full, so the storage at least doubles instead.
    const int32_t needed = m_text.Count() + static_cast<int32_t>(length);
    if (needed > m_text.Capacity())
        m_text.Reserve(needed > 2 * m_text.Capacity() ? needed : 2 * m_text.Capacity());
    for (uint32_t i = 0; i < length; ++i)
        m_text.Add(text[i]);
}

void TextOut::AppendName(int32_t id) { Append(ScriptManager::Instance()->GetName(id)); }

void TextOut::WriteIndent()
{
    for (int32_t i = 0; i < m_depth; ++i)
        m_text.Add('\t');
}

void TextOut::WriteLineEnd() { Append(m_lineEnd); }

void TextOut::EndLine()
{
    if (m_multiLine)
        WriteLineEnd();
}

void TextOut::WriteStatement(Statement* node)
{
    const WriteScope scope(*this);
    m_statementContext = true;
    node->Accept(*this);
}

void TextOut::WriteExpression(Statement* node)
{
    const WriteScope scope(*this);
    m_statementContext = false;
    node->Accept(*this);
}

void TextOut::WriteNode(Statement* node)
{
    const WriteScope scope(*this);
    m_statementContext = !node->IsExpression();
    node->Accept(*this);
}

void TextOut::WriteSubExpression(Expression* node)
{
    m_statementContext = false;
    node->Accept(*this);
    m_statementContext = true;
}

void TextOut::WriteNested(Statement* node)
{
    if (node->Kind() == kStBlock) {
        WriteStatement(node);
        return;
    }
    ++m_depth;
    WriteStatement(node);
    --m_depth;
}

void TextOut::VisitBlock(StBlock* node)
{
    WriteIndent();
    if (node->BlockKind() == kBlockSerial || node->BlockKind() == kBlockParallel) {
        Append(node->BlockKind() == kBlockSerial ? "serial" : "parallel");
        if (!m_multiLine)
            return;
        WriteLineEnd();
        WriteIndent();
    }
    Append("{");
    if (!m_multiLine)
        return;
    WriteLineEnd();
    ++m_depth;
    for (int32_t i = 0; i < node->ChildCount(); ++i)
        WriteStatement(node->Child(i));
    --m_depth;
    WriteIndent();
    Append("}");
    WriteLineEnd();
}

void TextOut::VisitIf(StIf* node)
{
    WriteIndent();
    Append("if (");
    WriteSubExpression(node->Condition());
    Append(")");
    if (!m_multiLine)
        return;
    WriteLineEnd();
    if (node->Else() && TakesElse(node->Then())) {
        // The else belongs to this if only when the then-statement is closed by braces.
        WriteIndent();
        Append("{");
        WriteLineEnd();
        WriteNested(node->Then());
        WriteIndent();
        Append("}");
        WriteLineEnd();
    } else {
        WriteNested(node->Then());
    }
    if (!node->Else())
        return;
    WriteIndent();
    Append("else");
    WriteLineEnd();
    WriteNested(node->Else());
}

void TextOut::VisitWhile(StWhile* node)
{
    WriteIndent();
    Append("while (");
    WriteSubExpression(node->Condition());
    Append(")");
    if (!m_multiLine)
        return;
    WriteLineEnd();
    WriteNested(node->Body());
}

void TextOut::VisitAssignment(StAssignment* node) { WriteAssignment(node, ""); }

void TextOut::WriteAssignment(StAssignment* node, const char* keyword)
{
    WriteIndent();
    Append(keyword);
    WriteSubExpression(node->Target());
    Append(" = ");
    WriteSubExpression(node->Value());
    Append(";");
    EndLine();
}

void TextOut::VisitBranch(StBranch* node)
{
    WriteIndent();
    Append("branch ");
    WriteSubExpression(node->Target());
    Append(";");
    EndLine();
}

void TextOut::VisitReturn(StReturn* node)
{
    WriteIndent();
    Append("return");
    if (node->Value()) {
        Append(" ");
        WriteSubExpression(node->Value());
    }
    Append(";");
    EndLine();
}

void TextOut::VisitSleep(StSleep*)
{
    WriteIndent();
    Append("sleep;");
    EndLine();
}

void TextOut::VisitComment(StComment* node)
{
    WriteIndent();
    WriteComment(ScriptManager::Instance()->GetName(node->Text().canonical), kCommentInBody);
    EndLine();
}

bool TextOut::BeginExpression()
{
    if (!m_statementContext)
        return false;
    m_statementContext = false;
    WriteIndent();
    return true;
}

void TextOut::EndExpression(bool statement, bool semicolon)
{
    if (!statement)
        return;
    m_statementContext = true;
    if (semicolon)
        Append(";");
    EndLine();
}

void TextOut::VisitConstant(ExConstant* node)
{
    const bool statement = BeginExpression();
    const uint32_t value = node->Value();
    switch (node->GetType().Kind()) {
    case kTypeBool:
        Append((value & 0xFF) ? "true" : "false");
        break;
    case kTypeInt: {
        char text[16];
        snprintf(text, sizeof(text), "%d", static_cast<int32_t>(value));
        Append(text);
        break;
    }
    case kTypeFloat:
        WriteFloat(value);
        break;
    case kTypeString:
        WriteString(ScriptManager::Instance()->GetName(static_cast<int32_t>(value & 0xFFFF)));
        break;
    default:
        break;
    }
    EndExpression(statement, true);
}

void TextOut::VisitIdent(ExIdent* node)
{
    const bool statement = BeginExpression();
    AppendName(node->Name().spelled);
    EndExpression(statement, true);
}

void TextOut::VisitCommaList(ExCommaList* node)
{
    const bool statement = BeginExpression();
    for (int32_t i = 0; i < node->Count(); ++i) {
        if (i > 0)
            Append(", ");
        // A list inside a list keeps its parentheses; anything else needs none, "," binding loosest.
        Expression* item = node->Item(i);
        WriteEnclosed(item, item->Kind() == kExCommaList);
    }
    EndExpression(statement, true);
}

void TextOut::VisitUnary(ExUnary* node)
{
    const bool statement = BeginExpression();
    Append(node->Op() == kUnaryNot ? "not " : "-");
    WriteOperand(node->Operand(), -1);
    EndExpression(statement, true);
}

void TextOut::VisitBinary(ExBinary* node)
{
    const bool statement = BeginExpression();
    const int32_t op = node->Op();
    if (op < kBinaryMember || op > kBinaryCall) {
        EndExpression(statement, true);
        return;
    }
    WriteOperand(node->Left(), op);
    Append(kBinaryOpText[op]);
    Expression* right = node->Right();
    if (op == kBinaryIndex || op == kBinaryCall) {
        if (right)
            right->Accept(*this);
        Append(op == kBinaryIndex ? "]" : ")");
    } else if (op == kBinaryMember) {
        WriteMemberName(right);
    } else {
        WriteOperand(right, -1);
    }
    EndExpression(statement, true);
}

void TextOut::WriteOperand(Expression* operand, int32_t parentOp)
{
    if (operand)
        WriteEnclosed(operand, NeedsParentheses(operand, PlaceBefore(parentOp)));
}

void TextOut::WriteMemberName(Expression* operand)
{
    if (operand)
        WriteEnclosed(operand, !IsIndexedPrimary(operand));
}

void TextOut::WriteEnclosed(Expression* operand, bool parenthesised)
{
    if (parenthesised)
        Append("(");
    operand->Accept(*this);
    if (parenthesised)
        Append(")");
}

void TextOut::VisitUnknown(ExUnknown* node)
{
    // The message form: the name, or the kind of value wanted, and a question mark.
    const bool statement = BeginExpression();
    if (node->NameId() != 0) {
        String escaped;
        escaped.AppendEscaped(ScriptManager::Instance()->GetName(node->NameId()));
        Append(escaped);
    } else {
        switch (node->GetType().Kind()) {
        case kTypeBool: Append("bool"); break;
        case kTypeInt:
        case kTypeFloat: Append("num"); break;
        case kTypeString: Append("str"); break;
        case kTypeState: Append("state"); break;
        default: {
            Array<int32_t> sizes(AllocKind::VykScript);
            WriteType(node->GetType(), &sizes);
            WriteDims(sizes);
            break;
        }
        }
    }
    Append("?");
    EndExpression(statement, false);
}

void TextOut::WriteFloat(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    if (std::isinf(value)) {
        if (value < 0)
            Append("-");
        Append(kInfiniteText);
        return;
    }
    // The reader knows no text for "not a number".
    if (std::isnan(value)) {
        Append("0.0");
        return;
    }
    // The shortest digits that read back as the same float, written out in plain decimals (the reader
    // knows no exponents), always with a point so that they read as a float.
    char scientific[32];
    const std::to_chars_result result =
        std::to_chars(scientific, scientific + sizeof(scientific), std::fabs(value), std::chars_format::scientific);
    *result.ptr = '\0';
    char digits[16];
    uint32_t digitCount = 0;
    const char* p = scientific;
    for (; *p != 'e'; ++p) {
        if (*p != '.')
            digits[digitCount++] = *p;
    }
    // The number of digits before the point.
    const int32_t whole = atoi(p + 1) + 1;
    if (std::signbit(value))
        Append("-");
    if (whole <= 0) {
        Append("0.");
        for (int32_t i = whole; i < 0; ++i)
            m_text.Add('0');
        Append(digits, digitCount);
    } else if (static_cast<uint32_t>(whole) >= digitCount) {
        Append(digits, digitCount);
        for (uint32_t i = digitCount; i < static_cast<uint32_t>(whole); ++i)
            m_text.Add('0');
        Append(".0");
    } else {
        Append(digits, static_cast<uint32_t>(whole));
        Append(".");
        Append(digits + whole, digitCount - static_cast<uint32_t>(whole));
    }
}

void TextOut::WriteString(const String& text)
{
    Append("\"");
    WriteEscaped(text.CText(), text.Length());
    Append("\"");
}

void TextOut::WriteEscaped(const char* text, uint32_t length)
{
    // Line ends and tabs get their letters; the reader takes any other character after a backslash as
    // itself, so quotes, backslashes and the characters it would not keep in a string (carriage
    // returns, other control bytes, bytes from 0x7F up) are written after one.
    for (uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n') {
            Append("\\n", 2);
        } else if (c == '\t') {
            Append("\\t", 2);
        } else {
            if (c == '"' || c == '\\' || !EscapesPlainly(static_cast<uint8_t>(c)))
                m_text.Add('\\');
            m_text.Add(c);
        }
    }
}

void TextOut::WriteComment(const String& text, CommentMode mode)
{
    const WriteScope scope(*this);
    const char* p = text.CText();
    const uint32_t length = text.Length();
    const char* newline = static_cast<const char*>(memchr(p, '\n', length));
    // A carriage return (kept only between "*" and "/") would end a "//" comment when read back.
    if (mode == kCommentInBody && !newline && !memchr(p, '\r', length)) {
        Append("// ");
        Append(text);
        return;
    }
    Append(mode == kCommentDoc ? "/** " : "/* ");
    // Lines are separated by a line end and the indentation. A text that ends with a newline gets one
    // more line end before the closing "*/", so that the newline reads back.
    const char* end = p + length;
    for (const char* line = p;;) {
        const char* next = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!next) {
            Append(line, static_cast<uint32_t>(end - line));
            break;
        }
        Append(line, static_cast<uint32_t>(next - line));
        WriteLineEnd();
        WriteIndent();
        line = next + 1;
    }
    Append("*/");
}

void TextOut::WriteMemberModifiers(const MemberSrc& member)
{
    const WriteScope scope(*this);
    const int32_t modifiers = member.Modifiers();
    if (modifiers & kModComment) {
        WriteComment(member.Comment(), kCommentDoc);
        if (m_multiLine) {
            WriteLineEnd();
            WriteIndent();
        }
    }
    if (modifiers & kModGroup) {
        Append("group(");
        AppendName(member.Group().spelled);
        Append(") ");
    }
    for (const FlagWord& word : kModifierTexts) {
        if (modifiers & word.flag)
            Append(word.word);
    }
}

void TextOut::WriteType(const ScriptTypeDesc& type, Array<int32_t>* sizes)
{
    const WriteScope scope(*this);
    const ScriptTypeDesc* inner = &type;
    if (sizes) {
        while (inner->Kind() == kTypeArray && inner->Element()) {
            sizes->Add(inner->Count());
            inner = inner->Element();
        }
    }
    WriteTypeName(*inner);
}

void TextOut::WriteTypeName(const ScriptTypeDesc& type)
{
    const int32_t kind = type.Kind();
    if (kind >= kTypeVoid && kind <= kTypeState) {
        static const char* const kPlainNames[] = {"void", "bool", "int", "float", "string", "state"};
        Append(kPlainNames[kind]);
    } else if (kind == kTypeArray) {
        // An array below a map, or one that no name follows, is written whole.
        char text[32];
        snprintf(text, sizeof(text), "array[%d]<", type.Count());
        Append(text);
        if (type.Element())
            WriteTypeName(*type.Element());
        Append(">");
    } else if (kind == kTypeMap) {
        Append("map<");
        if (type.Element())
            WriteTypeName(*type.Element());
        Append(">");
    } else if (kind >= kTypeScriptName && kind <= kTypeEnum) {
        AppendName(type.Name().spelled);
    }
}

void TextOut::WriteDims(const Array<int32_t>& sizes)
{
    const WriteScope scope(*this);
    // Each bracket after a name wraps the type so far, so the innermost size comes first.
    for (int32_t i = sizes.Count() - 1; i >= 0; --i) {
        char text[16];
        snprintf(text, sizeof(text), "[%d]", sizes[i]);
        Append(text);
    }
}

bool TextOut::WriteValueWord(int32_t code, int32_t value)
{
    char text[16];
    switch (code) {
    case kTokenBoolConst:
        Append(value ? "true" : "false");
        return true;
    case kTokenIntConst:
        snprintf(text, sizeof(text), "%d", value);
        Append(text);
        return true;
    case kTokenFloatConst:
        WriteFloat(static_cast<uint32_t>(value));
        return true;
    case kTokenStringConst:
        WriteString(ScriptManager::Instance()->GetName(value & 0xFFFF));
        return true;
    case kTokenIdent:
        AppendName(ScriptName::FromWord(static_cast<uint32_t>(value)).spelled);
        return true;
    default:
        return false;
    }
}

void TextOut::WriteLimits(const Array<int32_t>& words)
{
    // The state says what the last item left open: 0 nothing, 1 an operator or range waiting for its
    // last number, 2 a range waiting for its first. Items are separated by a comma where nothing is open.
    Append("(");
    int32_t state = 0;
    for (int32_t i = 0; i < words.Count();) {
        const int32_t code = words[i];
        if (code == '<' || code == '>' || code == kTokenLessEqual || code == kTokenGreaterEqual) {
            Append(code == '<' ? "<" : code == '>' ? ">" : code == kTokenLessEqual ? "<=" : ">=");
            state = 1;
            ++i;
        } else if (code == kTokenRange) {
            state = 2;
            ++i;
        } else if (i + 1 < words.Count() && WriteValueWord(code, words[i + 1])) {
            if (code == kTokenIntConst || code == kTokenFloatConst) {
                if (state == 2)
                    Append("..");
                state = state == 2 ? 1 : 0;
            }
            i += 2;
        } else {
            ++i;
        }
        if (i < words.Count() && state == 0)
            Append(",");
    }
    Append(")");
}

void TextOut::WriteInitializer(const DataSrc& data)
{
    const Array<int32_t>& words = data.InitWords();
    if (words[0] != kTokenNative) {
        if (words.Count() > 1)
            WriteValueWord(words[0], words[1]);
        return;
    }
    // A native value's bytes: as "$" and a text when they are a printable text ended by a zero byte,
    // else in hexadecimal.
    const Array<uint8_t>& bytes = data.InitBytes();
    bool text = !bytes.IsEmpty() && bytes.Last() == 0;
    for (int32_t i = 0; text && i + 1 < bytes.Count(); ++i)
        text = EscapesPlainly(bytes[i]);
    Append("\"");
    if (text) {
        Append("$");
        WriteEscaped(reinterpret_cast<const char*>(bytes.begin()), static_cast<uint32_t>(bytes.Count() - 1));
    } else {
        for (uint8_t byte : bytes) {
            char hex[4];
            snprintf(hex, sizeof(hex), "%02X", byte);
            Append(hex, 2);
        }
    }
    Append("\"");
}

void TextOut::WriteDataDecl(const DataSrc& data)
{
    const WriteScope scope(*this);
    Array<int32_t> sizes(AllocKind::VykScript);
    WriteType(*data.GetType(), &sizes);
    Append(" ");
    AppendName(data.GetName().spelled);
    WriteDims(sizes);
    if (!data.LimitWords().IsEmpty())
        WriteLimits(data.LimitWords());
    if (!data.InitWords().IsEmpty()) {
        Append(" = ");
        WriteInitializer(data);
    }
}

void TextOut::WriteData(const DataSrc& data)
{
    const WriteScope scope(*this);
    WriteIndent();
    WriteMemberModifiers(data);
    Append("data ");
    WriteDataDecl(data);
    Append(";");
    WriteLineEnd();
}

void TextOut::WriteEnum(const EnumSrc& item)
{
    const WriteScope scope(*this);
    WriteIndent();
    WriteMemberModifiers(item);
    Append("enum ");
    AppendName(item.GetName().spelled);
    WriteLineEnd();
    WriteIndent();
    Append("{");
    WriteLineEnd();
    ++m_depth;
    for (const EnumEntry& entry : item.Entries()) {
        WriteIndent();
        AppendName(entry.name.spelled);
        if (!entry.implicit) {
            char text[24];
            snprintf(text, sizeof(text), " = %d", entry.value);
            Append(text);
        }
        Append(",");
        WriteLineEnd();
    }
    --m_depth;
    WriteIndent();
    Append("}");
    WriteLineEnd();
}

void TextOut::WriteMethodHead(const PrototypeSrc& prototype)
{
    switch (prototype.Kind()) {
    case kPrototypeFunction:
        Append("function ");
        // A return type is written whole: it has no name after it to carry array sizes.
        WriteType(*prototype.GetType(), nullptr);
        Append(" ");
        break;
    case kPrototypeEvent:
        Append("event ");
        break;
    default:
        Append("sequence ");
        break;
    }
    AppendName(prototype.GetName().spelled);
    Append("(");
    const Array<RefCountPtr<DataSrc>>& parameters = prototype.Parameters();
    for (int32_t i = 0; i < parameters.Count(); ++i) {
        if (i > 0)
            Append(", ");
        WriteDataDecl(*parameters[i]);
    }
    Append(")");
}

void TextOut::WriteFunction(const FunctionSrc& function, bool withModifiers)
{
    const WriteScope scope(*this);
    const PrototypeSrc* prototype = function.Prototype();
    if (!prototype)
        return;
    WriteIndent();
    if (withModifiers) {
        WriteMemberModifiers(*prototype);
        WriteMemberModifiers(function);
    }
    WriteMethodHead(*prototype);
    if (!m_multiLine)
        return;
    if (!function.Body()) {
        Append(";");
        WriteLineEnd();
        return;
    }
    WriteLineEnd();
    ++m_depth;
    for (const RefCountPtr<DataSrc>& local : function.Locals())
        WriteData(*local);
    --m_depth;
    WriteStatement(function.Body());
}

void TextOut::WritePrototypeDeclaration(const PrototypeSrc& prototype)
{
    WriteIndent();
    WriteMemberModifiers(prototype);
    WriteMethodHead(prototype);
    Append(";");
    WriteLineEnd();
}

void TextOut::WriteScript(const ScriptSource& script)
{
    const WriteScope scope(*this);
    WriteIndent();
    for (const FlagWord& word : kScriptFlagWords) {
        if (script.Flags() & word.flag)
            Append(word.word);
    }
    Append((script.Flags() & kScriptType) ? "type " : "script ");
    AppendName(script.Name().spelled);
    if (script.Super().canonical != 0) {
        Append(" : ");
        AppendName(script.Super().spelled);
    }
    WriteLineEnd();
    WriteIndent();
    Append("{");
    WriteLineEnd();
    ++m_depth;
    if (!script.Enums().IsEmpty()) {
        WriteIndent();
        Append("// Enums");
        WriteLineEnd();
        for (const RefCountPtr<EnumSrc>& item : script.Enums())
            WriteEnum(*item);
    }
    if (!script.Data().IsEmpty()) {
        WriteIndent();
        Append("// Data");
        WriteLineEnd();
        for (const RefCountPtr<DataSrc>& data : script.Data())
            WriteData(*data);
    }
    WriteLineEnd();
    WriteIndent();
    Append("// Methods");
    WriteLineEnd();

    WriteMethods(script);
    --m_depth;
    WriteIndent();
    Append("}");
    WriteLineEnd();
}

void TextOut::WriteMethods(const ScriptSource& script)
{
    // The reader orders a script's prototypes by their first appearance in the text, and the order is
    // the method order. So a prototype is declared on its own (its head and ";") wherever its place
    // would otherwise be lost: a method without body once every prototype before it has appeared, and
    // a method whose first function comes only after a function of a later prototype (functions are
    // written state by state) just before that function. A script's Start exists from the beginning;
    // it is declared only when its modifiers were. A type declares nothing: its methods are all native,
    // in one state, and native methods always have a function.
    const bool declares = !(script.Flags() & kScriptType);
    const Array<RefCountPtr<PrototypeSrc>>& prototypes = script.Prototypes();
    const int32_t count = declares ? prototypes.Count() : 0;
    Map<const PrototypeSrc*, int32_t> indices;
    for (int32_t i = 0; i < count; ++i)
        indices.Insert(prototypes[i].Get(), i);
    Array<bool> used(count, false, AllocKind::VykScript);
    Array<bool> appeared(count, false, AllocKind::VykScript);
    for (const RefCountPtr<FunctionSrc>& function : script.Functions()) {
        auto found = indices.Find(function->Prototype());
        if (found != indices.end())
            used[found->second] = true;
    }
    if (count > 0) {
        appeared[0] = true;
        if (!used[0] && prototypes[0] && prototypes[0]->Modifiers() != 0)
            WritePrototypeDeclaration(*prototypes[0]);
    }
    // Every prototype before next has appeared. Declares the ones before end that have not, the
    // prototypes of functions too when asked, else stopping at the first of those.
    int32_t next = 0;
    auto declareBefore = [&](int32_t end, bool withFunctions) {
        for (; next < end; ++next) {
            if (appeared[next])
                continue;
            if (used[next] && !withFunctions)
                return;
            appeared[next] = true;
            if (prototypes[next])
                WritePrototypeDeclaration(*prototypes[next]);
        }
    };
    declareBefore(count, false);

    // The functions of each state in their order, gathered in one pass: a walk over every function for
    // each state would grow with the product of the two.
    const Array<RefCountPtr<StateSrc>>& states = script.States();
    Map<const StateSrc*, int32_t> stateIndices;
    for (int32_t s = 0; s < states.Count(); ++s)
        stateIndices.Insert(states[s].Get(), s);
    Array<Array<const FunctionSrc*>> functionsOf(states.Count(), Array<const FunctionSrc*>(AllocKind::VykScript),
                                                 AllocKind::VykScript);
    for (const RefCountPtr<FunctionSrc>& function : script.Functions()) {
        LookupSteps::Add();
        auto found = stateIndices.Find(function->State());
        if (found != stateIndices.end())
            functionsOf[found->second].Add(function.Get());
    }
    for (int32_t s = 0; s < states.Count(); ++s) {
        if (s > 0) {
            --m_depth;
            WriteIndent();
            WriteLineEnd();
            AppendName(states[s]->Name().spelled);
            Append(":");
            WriteLineEnd();
            ++m_depth;
        }
        for (const FunctionSrc* function : functionsOf[s]) {
            auto found = indices.Find(function->Prototype());
            if (found != indices.end())
                declareBefore(found->second, true);
            WriteFunction(*function, true);
            if (found != indices.end()) {
                appeared[found->second] = true;
                declareBefore(count, false);
            }
        }
    }
    // Declarations still waiting come last (possible only when functions are out of prototype order).
    for (int32_t i = next; i < count; ++i) {
        if (!used[i] && !appeared[i] && prototypes[i])
            WritePrototypeDeclaration(*prototypes[i]);
    }
}

} // namespace vyk
