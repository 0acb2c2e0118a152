// The text reader's parse steps for what describes values: types, data declarations, their limits and
// initializers, and enums.

#include "vykScript/parser/TextIn.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/core/ScriptTypeDesc.h"
#include "vykScript/source/MemberSrc.h"
#include "vykSys/chars/CharClass.h"

#include <cstring>

namespace vyk {

namespace {

// Arrays and maps inside each other, counted with the innermost type; deeper types are refused so that
// copying and freeing them never recurses far.
constexpr int32_t kMaxTypeDepth = 32;

// The modifiers a data declaration may carry: native is not among them.
constexpr int32_t kDataModifiers = kModConst | kModFinal | kModPrivate | kModGroup | kModComment | kModProtected;

// The keywords that name a plain type.
struct PlainTypeWord {
    // The token code that ParseNestedType compares with the word it has read.
    int32_t token;
    int32_t kind;
};

// These types are complete after one word; arrays, maps and named types need more and are handled
// apart in ParseNestedType.
constexpr PlainTypeWord kPlainTypeWords[] = {
    {kTokenVoid, kTypeVoid},     {kTokenBool, kTypeBool},     {kTokenInt, kTypeInt},
    {kTokenFloat, kTypeFloat},   {kTokenString, kTypeString}, {kTokenState, kTypeState},
};

bool IsNumber(int32_t code) { return code == kTokenIntConst || code == kTokenFloatConst; }

// The negated value of a number token: integers arithmetically (wrapping, never overflowing), floats
// by their sign bit.
int32_t Negated(int32_t code, int32_t value)
{
    // Flipping the bit negates zero as well: 1.0, stored as 0x3F800000, becomes 0xBF800000.
    if (code == kTokenFloatConst)
        return static_cast<int32_t>(static_cast<uint32_t>(value) ^ 0x80000000u);
    // Unsigned subtraction is defined for every value: 5 gives 0xFFFFFFFB, which is -5, and
    // 0x80000000 gives itself, where a signed negation would overflow.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

// Counts the type itself and each element below it: int is 1, an array of int is 2.
int32_t TypeDepth(const ScriptTypeDesc& type)
{
    int32_t depth = 1;
    for (const ScriptTypeDesc* element = type.Element(); element; element = element->Element())
        ++depth;
    return depth;
}

// A hexadecimal digit's value; any other character counts as 0.
uint8_t HexValue(char c)
{
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    const int digit = HexDigit(static_cast<unsigned char>(c));
    return static_cast<uint8_t>(digit < 0 ? 0 : digit);
}

} // namespace

bool TextIn::ParseType(ScriptTypeDesc& type) { return ParseNestedType(type, 1); }

// The result is written only after the whole type has been read, so a failure leaves the caller's
// type as it was.
bool TextIn::ParseNestedType(ScriptTypeDesc& type, int32_t depth)
{
    // The outermost type has depth 1, so 31 arrays or maps around a plain type still pass.
    if (depth > kMaxTypeDepth)
        return Error("Type nested too deeply.");
    const Token token = Next();
    for (const PlainTypeWord& word : kPlainTypeWords) {
        if (token.code == word.token) {
            type.Copy(ScriptTypeDesc::Plain(word.kind));
            return true;
        }
    }
    if (token.code == kTokenArray) {
        if (!Expect('[', "'[' expected."))
            return false;
        const Token size = Next();
        // A minus is a token of its own, so "array[-1]" is refused here.
        if (size.code != kTokenIntConst)
            return Error("Integer expected for array size.");
        if (!Expect(']', "']' expected.") || !Expect('<', "'<' expected."))
            return false;
        ScriptTypeDesc element;
        if (!ParseNestedType(element, depth + 1) || !Expect('>', "'>' expected."))
            return false;
        type.SetArray(size.value, element);
        return true;
    }
    if (token.code == kTokenMap) {
        if (!Expect('<', "'<' expected."))
            return false;
        ScriptTypeDesc element;
        if (!ParseNestedType(element, depth + 1) || !Expect('>', "'>' expected."))
            return false;
        type.SetMap(element);
        return true;
    }
    if (token.code == kTokenIdent) {
        const ScriptName name = ScriptName::FromWord(static_cast<uint32_t>(token.value));
        // Any name is accepted: one that is not found as a native type is taken as a script name,
        // an enum's included. Native types must therefore be known before the text is read.
        if (ScriptManager::Instance()->FindNativeType(name.canonical))
            type.SetNativeType(name);
        else
            type.SetScriptName(name);
        return true;
    }
    return Error("Invalid type.");
}

bool TextIn::ParseData(const MemberSrc& header, Array<RefCountPtr<DataSrc>>& list)
{
    DataSrc* data = new DataSrc;
    // The list holds the reference that keeps the item alive through the raw pointer. The item is
    // added before anything is checked, so after a failure the list ends with a partly filled one.
    list.Add(data);
    data->AssignBase(header);
    if (header.Modifiers() & ~kDataModifiers)
        return Error("Invalid flags for data.");
    if (!ParseType(data->Type()))
        return false;
    const Token name = Next();
    if (name.code != kTokenIdent)
        return Error("Identifier expected for data name.");
    data->SetName(ScriptName::FromWord(static_cast<uint32_t>(name.value)));
    Token next;
    if (!ParseDeclarator(*data, next))
        return false;
    // Error yields false, so this both reports the wrong token and fails.
    return next.code == ';' || Error("';' expected.");
}

// Reads what may follow a data name, in this fixed order: array sizes, limits, initializer. The
// first token after them is handed back in next, already consumed, for the caller to judge.
bool TextIn::ParseDeclarator(DataSrc& data, Token& next)
{
    next = Next();
    // Each bracket wraps the type so far: with two, the second size is the outer one.
    while (next.code == '[') {
        const Token size = Next();
        if (size.code != kTokenIntConst)
            return Error("Integer expected for array size.");
        if (!Expect(']', "']' expected."))
            return false;
        // Checked before wrapping, so that brackets cannot take a type past the depth that
        // ParseNestedType allows.
        if (TypeDepth(data.Type()) >= kMaxTypeDepth)
            return Error("Type nested too deeply.");
        // The element has to be a copy, as the type it comes from is the one being overwritten.
        // For "int a[2][3]" the type becomes array[2] of int, then array[3] of that.
        const ScriptTypeDesc element(data.Type());
        data.Type().SetArray(size.value, element);
        next = Next();
    }
    if (next.code == '(') {
        if (!ParseLimits(data.LimitWords()))
            return false;
        next = Next();
    }
    if (next.code == '=') {
        // The initializer is checked against the type's kind, so the brackets must have been
        // applied by now: "int a[2] = 1" is refused as an array.
        if (!ParseInitializer(data))
            return false;
        next = Next();
    }
    return true;
}

// Takes the first token already read, since ParseLimits has to look at it to choose a form. One
// minus is allowed, so "--5" fails.
bool TextIn::ReadSignedNumber(Token first, Token& number)
{
    const bool negative = first.code == '-';
    number = negative ? Next() : first;
    if (!IsNumber(number.code))
        return Error("Numeric constant expected.");
    if (negative)
        number.value = Negated(number.code, number.value);
    return true;
}

// Reads a list whose "(" is already consumed and appends it to words as flat groups: a code and
// value for a single constant or name, an operator before such a pair for a bound, and a range
// code before two pairs. "(1..5, >=0)" gives eight words. An empty list and a comma before ")" are
// errors, and words added before an error stay.
bool TextIn::ParseLimits(Array<int32_t>& words)
{
    for (;;) {
        const Token token = Next();
        if (IsNumber(token.code) || token.code == '-') {
            Token low;
            if (!ReadSignedNumber(token, low))
                return false;
            const Token after = Next();
            if (after.code == kTokenRange) {
                Token high;
                if (!ReadSignedNumber(Next(), high))
                    return false;
                // The range code goes first, although it stands between the numbers in the text,
                // so whoever walks the words knows that two numbers follow.
                for (int32_t word : {int32_t(kTokenRange), low.code, low.value, high.code, high.value})
                    words.Add(word);
            } else {
                // The token belongs to the separator check at the end of the loop.
                PushBack(after);
                words.Add(low.code);
                words.Add(low.value);
            }
        } else if (token.code == '<' || token.code == '>' || token.code == kTokenLessEqual ||
                   token.code == kTokenGreaterEqual) {
            Token bound;
            if (!ReadSignedNumber(Next(), bound))
                return false;
            words.Add(token.code);
            words.Add(bound.code);
            words.Add(bound.value);
        } else if (token.code == kTokenBoolConst || token.code == kTokenStringConst || token.code == kTokenIdent) {
            words.Add(token.code);
            words.Add(token.value);
        } else {
            return Error("Illegal limits specification.");
        }
        const Token separator = Next();
        if (separator.code == ')')
            return true;
        if (separator.code != ',')
            return Error("')' expected.");
    }
}

// Stores the constant as its token code and value, then checks it against the type. The words are
// stored before the check, so they remain after a type error.
bool TextIn::ParseInitializer(DataSrc& data)
{
    Token token = Next();
    if (token.code == '-') {
        token = Next();
        if (!IsNumber(token.code))
            return Error("Invalid constant in initializer.");
        token.value = Negated(token.code, token.value);
    }
    Array<int32_t>& words = data.InitWords();
    words.Clear();
    words.Add(token.code);
    words.Add(token.value);
    switch (data.Type().Kind()) {
    case kTypeBool:
        return token.code == kTokenBoolConst || Error("Boolean expected for initializer.");
    case kTypeInt:
    case kTypeFloat:
        // Either kind of number fits either type and is not converted: an int given 1.5 keeps the
        // float code and the float's bits. Readers of the words must go by the stored code, not by
        // the data's type.
        return IsNumber(token.code) || Error("Number expected for initializer.");
    case kTypeString:
        return token.code == kTokenStringConst || Error("String expected for initializer.");
    case kTypeState:
    case kTypeScriptName:
    case kTypeEnum:
        return token.code == kTokenIdent || Error("Identifier expected for initializer.");
    case kTypeNative:
        if (token.code != kTokenStringConst)
            return Error("String expected for initializer.");
        // Replaces the two words just stored; the text's id is in the low 16 bits.
        StoreNativeBytes(data, token.value & 0xFFFF);
        return true;
    default:
        return Error("Initializer is not supported for this data type.");
    }
}

void TextIn::StoreNativeBytes(DataSrc& data, int32_t textId)
{
    // A native value is stored as raw bytes: "$" and a text stands for the text's characters and a
    // zero byte, anything else is hexadecimal, two digits a byte (an odd last digit is the high half).
    const String& text = ScriptManager::Instance()->GetName(textId);
    data.InitWords().Clear();
    // This single word marks the value as native and sends readers to InitBytes for its content.
    data.InitWords().Add(kTokenNative);
    Array<uint8_t>& bytes = data.InitBytes();
    bytes.Clear();
    const char* p = text.CText();
    const uint32_t length = text.Length();
    // "$ab" gives 61 62 00 in hexadecimal, and "$" alone gives just the zero byte.
    if (length > 0 && p[0] == '$') {
        for (uint32_t i = 1; i < length; ++i)
            bytes.Add(static_cast<uint8_t>(p[i]));
        bytes.Add(0);
        return;
    }
    // "1F3" gives the bytes 1F and 30; an empty text gives none.
    for (uint32_t i = 0; i < length; i += 2) {
        const uint8_t low = i + 1 < length ? HexValue(p[i + 1]) : 0;
        bytes.Add(static_cast<uint8_t>((HexValue(p[i]) << 4) | low));
    }
}

// Reads everything left in this reader's text as one limits list, with or without its parentheses.
// The reader ends up at the end of its text whether or not the list is valid.
bool TextIn::ParseLimitsText(Array<int32_t>& words)
{
    Token skipped;
    SkipSpaceAndComments(skipped.code, skipped.value, true);
    // The list is taken from the raw position, so a token still waiting must not be delivered
    // after it.
    m_hasPushBack = false;
    const char* rest = m_position;
    m_position += strlen(m_position);
    if (*rest == '\0')
        return true;
    // The list is read by a reader of its own over the rest, closed with ")" when it was not opened.
    const bool opened = *rest == '(';
    // Declared before the reader that works on it, so that it lives longer. "(0..5)" loses its
    // opening parenthesis and "0..5" gains a closing one, and both reach ParseLimits as "0..5)".
    String text = String::FromText(opened ? rest + 1 : rest);
    if (!opened)
        text.AppendCText(")");
    // Starts at the current line and hands its line back afterwards, so that line numbers run on
    // across the two readers.
    TextIn reader(text.CText(), m_sourceFile, m_line);
    const bool read = reader.ParseLimits(words);
    m_line = reader.Line();
    return read;
}

bool TextIn::ParseEnum(const MemberSrc& header, Array<RefCountPtr<EnumSrc>>& list)
{
    EnumSrc* item = new EnumSrc;
    // As in ParseData, the list owns the item from here on, and a failure leaves it there
    // unfinished.
    list.Add(item);
    item->AssignBase(header);
    if (header.Modifiers() & ~kModFinal)
        return Error("Invalid flags for enum.");
    const Token name = Next();
    if (name.code != kTokenIdent)
        return Error("Identifier expected for enum name.");
    const ScriptName enumName = ScriptName::FromWord(static_cast<uint32_t>(name.value));
    item->SetName(enumName);
    ScriptTypeDesc type;
    type.SetEnumName(enumName);
    item->SetType(type);
    if (!Expect('{', "'{' expected."))
        return false;
    // Entries until "}": an empty enum and a comma after the last entry are both accepted.
    for (;;) {
        Token token = Next();
        if (token.code == '}')
            return true;
        if (token.code != kTokenIdent)
            return Error("Identifier expected for enum.");
        EnumEntry entry;
        entry.name = ScriptName::FromWord(static_cast<uint32_t>(token.value));
        // Marks an entry without a written number. No value is worked out for it here: "{ A, B =
        // -2 }" leaves A implicit and stores -2 for B.
        entry.implicit = 1;
        token = Next();
        if (token.code == '=') {
            Token number = Next();
            const bool negative = number.code == '-';
            if (negative)
                number = Next();
            if (number.code != kTokenIntConst)
                return Error("Integer constant expected for enum initializer.");
            entry.value = negative ? Negated(number.code, number.value) : number.value;
            entry.implicit = 0;
            token = Next();
        }
        item->Entries().Add(entry);
        // Ends the list after an entry without a comma; the check at the top of the loop covers
        // the empty list and the trailing comma.
        if (token.code == '}')
            return true;
        if (token.code != ',')
            return Error("'}' expected.");
    }
}

} // namespace vyk
