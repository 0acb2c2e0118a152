// The text form of keyword tables: "KeywordTable {", one statement per field, "}".

#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tables/KeywordTableTokenizer.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/text/TextTools.h"
#include "vykSys/text/WString.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace vyk {

namespace {

// Goes out as the first unit of the UTF-16 form. ParseStringTableSource looks for its two bytes,
// FF FE or FE FF, to tell UTF-16 text from 8-bit text.
constexpr char16_t kByteOrderMark = 0xFEFF;

// ---------------------------------------------------------------------------------------------------------
// Reading statements

template <typename T>
void ReadIntegers(KeywordTable& table, const Symbol& name, KeywordTableTokenizer& tokens,
                  void (KeywordTable::*set)(const Symbol&, const T*, const T*))
{
    // The current token is already the first value when a reader is entered, so the loop stores
    // before it asks for the next token. The cast keeps the low bits of the number: 300 in an
    // int8_t statement becomes 44. The setter gets the whole list in one call, after NextToken has
    // reported the end of the statement.
    Array<T> values(AllocKind::Keyword);
    do {
        values.Add(static_cast<T>(ReadLeadingInteger(tokens.Token(), tokens.TokenLength())));
    } while (tokens.NextToken());
    (table.*set)(name, values.begin(), values.end());
}

void ReadFloats(KeywordTable& table, const Symbol& name, KeywordTableTokenizer& tokens)
{
    Array<float> values(AllocKind::Keyword);
    do {
        values.Add(ReadLeadingFloat(tokens.Token(), tokens.TokenLength()));
    } while (tokens.NextToken());
    table.SetFloats(name, values.begin(), values.end());
}

void ReadSymbols(KeywordTable& table, const Symbol& name, KeywordTableTokenizer& tokens)
{
    Array<Symbol> values(AllocKind::Keyword);
    do {
        // Only the pointer is passed, without TokenLength, so a "\0" escape inside the token ends
        // the symbol's text there.
        values.Add(Symbol::FromText(tokens.Token()));
    } while (tokens.NextToken());
    table.SetSymbols(name, values.begin(), values.end());
}

void ReadWideStrings(KeywordTable& table, const Symbol& name, KeywordTableTokenizer& tokens)
{
    Array<WString> values(AllocKind::Keyword);
    do {
        WString value;
        // Units and length go together, so a "\0" escape stays inside the string. The tokenizer
        // fills the wide token for double-quoted strings alone; a bare word or a single-quoted
        // value arrives here with length 0 and gives an empty string.
        value.Assign(tokens.WideToken(), tokens.WideTokenLength());
        values.Add(std::move(value));
    } while (tokens.NextToken());
    table.SetWStrings(name, values.begin(), values.end());
}

// Reads the values of one statement, from the current token (the first value) to the statement's end.
void ReadValues(KeywordTable& table, const Symbol& name, KeywordType type, KeywordTableTokenizer& tokens)
{
    // Each reader consumes the tokens up to the end of the statement. Empty consumes none, and the
    // NextStatement call in ReadStatements then skips whatever values were written.
    switch (type) {
    case KeywordType::Float: ReadFloats(table, name, tokens); break;
    case KeywordType::Int8: ReadIntegers<int8_t>(table, name, tokens, &KeywordTable::SetInt8s); break;
    case KeywordType::Int16: ReadIntegers<int16_t>(table, name, tokens, &KeywordTable::SetInt16s); break;
    case KeywordType::Int32: ReadIntegers<int32_t>(table, name, tokens, &KeywordTable::SetInt32s); break;
    case KeywordType::Symbol: ReadSymbols(table, name, tokens); break;
    case KeywordType::WString: ReadWideStrings(table, name, tokens); break;
    case KeywordType::Empty: break;
    }
}

// Statements: a type word, a name and at least one value. One with an unknown type word, without a name or
// without a value changes nothing.
void ReadStatements(KeywordTable& table, KeywordTableTokenizer& tokens)
{
    tokens.Start();
    // On each pass the current token is the first of a statement, which Start and NextStatement
    // see to. For a type word followed by a = 1, 2; the tokens are the word, a, 1 and 2, and the
    // reader gets its first look at the token 1.
    while (!tokens.EndOfTable()) {
        // Bare words are lower-cased by the tokenizer, so the type words match in any case.
        const KeywordTypeInfo* type =
            KeywordTypeInfo::OfWord(tokens.Token(), static_cast<size_t>(tokens.TokenLength()));
        if (type && tokens.NextToken()) {
            // The name must be turned into a symbol before the next NextToken call, which
            // overwrites the buffer that Token points into.
            Symbol name = Symbol::FromText(tokens.Token());
            if (tokens.NextToken())
                ReadValues(table, name, type->type, tokens);
        }
        // Does double duty: after a complete statement it moves straight on to the next one, and
        // after a rejected one it first discards the remaining tokens up to ";".
        tokens.NextStatement();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Writing

class TextBuilder {
public:
    TextBuilder() : m_bytes(AllocKind::Keyword) {}

    void Add(char c) { m_bytes.Add(c); }
    void Add(const char* text)
    {
        while (*text)
            m_bytes.Add(*text++);
    }
    template <typename... Args>
    void AddFormat(const char* format, Args... args)
    {
        // snprintf returns the length that the full text would have had, so a longer result is cut
        // to the 63 characters that fit beside the terminator. The longest "%f" of a finite float,
        // that of -FLT_MAX, takes 47.
        char piece[64];
        int length = snprintf(piece, sizeof piece, format, args...);
        if (length > 0)
            AddBytes(piece, length < int(sizeof piece) ? length : int(sizeof piece) - 1);
    }
    void AddBytes(const char* bytes, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            m_bytes.Add(bytes[i]);
    }

    // No terminator is kept, so the bytes are usable only together with Length.
    const char* Bytes() const { return m_bytes.begin(); }
    int32_t Length() const { return m_bytes.Count(); }
    void Clear() { m_bytes.Clear(); }

private:
    Array<char> m_bytes;
};

class WideBuilder {
public:
    WideBuilder() : m_units(AllocKind::Keyword) {}

    void Add(char16_t unit) { m_units.Add(unit); }
    // 8-bit text widened through the code page.
    void AddNarrow(const char* bytes, int32_t count)
    {
        // The step through unsigned char keeps bytes from 128 up positive where char is signed;
        // 0xE9 is looked up as 233, not as -23.
        for (int32_t i = 0; i < count; ++i)
            m_units.Add(WideFromNarrow(static_cast<unsigned char>(bytes[i])));
    }
    void AddNarrow(const char* text) { AddNarrow(text, static_cast<int32_t>(strlen(text))); }

    const char16_t* Units() const { return m_units.begin(); }
    int32_t Length() const { return m_units.Count(); }

private:
    Array<char16_t> m_units;
};

// The escapes with names, the only ones that the UTF-16 form uses.
const char* NamedEscape(uint32_t unit)
{
    // A null result leaves the choice of notation to the caller. Each escape here has its
    // counterpart in ReadDoubleQuoted, where the quote and the backslash come back through the
    // default case; a new name needs a case there as well.
    switch (unit) {
    case 0: return "\\0";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

// 8-bit text quoted for the 8-bit form: other control bytes as "\x" and two digits.
void AddQuotedBytes(TextBuilder& out, const char* text)
{
    out.Add('"');
    // Ends at the first NUL, so the "\0" escape does not arise here. The two digits are fixed
    // because the reader takes exactly two after "\x": byte 1 must be "\x01", or a following
    // character would be taken as a digit.
    for (; *text; ++text) {
        auto byte = static_cast<unsigned char>(*text);
        if (const char* escape = NamedEscape(byte))
            out.Add(escape);
        else if (byte < 32)
            out.AddFormat("\\x%02X", unsigned(byte));
        else
            out.Add(*text);
    }
    out.Add('"');
}

// UTF-16 text quoted for the 8-bit form: units of one byte as that byte, the others as "\X" and four digits.
void AddQuotedUnits(TextBuilder& out, const WString& text)
{
    out.Add('"');
    // Runs by length, so 0 units inside the string survive as "\0". Unit 0x00E9 goes out as the
    // single byte E9, while 0x20AC becomes "\X20AC" and 0x0001 becomes "\X0001".
    for (int32_t i = 0; i < text.Length(); ++i) {
        char16_t unit = text.Units()[i];
        if (const char* escape = NamedEscape(unit))
            out.Add(escape);
        else if (unit >= 32 && unit <= 255)
            out.Add(static_cast<char>(unit));
        else
            out.AddFormat("\\X%04X", unsigned(unit));
    }
    out.Add('"');
}

// The line of a field in the 8-bit form: empty for a field without elements.
void AddFieldLine(TextBuilder& out, const KeywordField& field)
{
    const KeywordTypeInfo* type = KeywordTypeInfo::Of(field.Type());
    int32_t count = field.Count();
    if (!type || count == 0)
        return;
    out.Add(type->word);
    out.Add(' ');
    // The name is quoted because the tokenizer lower-cases bare words and splits them at spaces,
    // commas and "=".
    AddQuotedBytes(out, field.Name().CText());
    out.Add('=');
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            out.Add(',');
        switch (field.Type()) {
        // "%f" gives six digits after the point, so 0.5 is written as 0.500000.
        case KeywordType::Float: out.AddFormat("%f", double(static_cast<const float*>(field.Values())[i])); break;
        case KeywordType::Int8: out.AddFormat("%d", int(static_cast<const int8_t*>(field.Values())[i])); break;
        case KeywordType::Int16: out.AddFormat("%d", int(static_cast<const int16_t*>(field.Values())[i])); break;
        case KeywordType::Int32: out.AddFormat("%" PRId32, static_cast<const int32_t*>(field.Values())[i]); break;
        case KeywordType::Symbol: AddQuotedBytes(out, static_cast<const Symbol*>(field.Values())[i].CText()); break;
        case KeywordType::WString: AddQuotedUnits(out, static_cast<const WString*>(field.Values())[i]); break;
        case KeywordType::Empty: break;
        }
    }
    out.Add(';');
}

// The line of a wide-string field in the UTF-16 form: every unit kept but those with a named escape.
void AddWideFieldLine(WideBuilder& out, const KeywordField& field)
{
    // Serves both the 8-bit name and the UTF-16 values. A negative char turns into a huge number
    // on its way into NamedEscape, matches no escape there and is left to widen, which handles it
    // as an unsigned byte.
    auto addQuoted = [&out](auto units, int32_t count, auto widen) {
        out.Add(u'"');
        for (int32_t i = 0; i < count; ++i) {
            if (const char* escape = NamedEscape(units[i]))
                out.AddNarrow(escape);
            else
                out.Add(widen(units[i]));
        }
        out.Add(u'"');
    };
    auto narrow = [](char byte) { return WideFromNarrow(static_cast<unsigned char>(byte)); };
    auto same = [](char16_t unit) { return unit; };

    out.AddNarrow(KeywordTypeInfo::Of(KeywordType::WString)->word);
    out.Add(u' ');
    const char* name = field.Name().CText();
    addQuoted(name, static_cast<int32_t>(strlen(name)), narrow);
    out.Add(u'=');
    // The cast relies on the caller having checked that the field's type is WString.
    const WString* values = static_cast<const WString*>(field.Values());
    for (int32_t i = 0; i < field.Count(); ++i) {
        if (i > 0)
            out.Add(u',');
        addQuoted(values[i].Units(), values[i].Length(), same);
    }
    out.Add(u';');
}

} // namespace

bool KeywordTable::ParseText(const String& text, const char* sourceName)
{
    // Must come before the first setter call, and Compact after the last one. The result is true
    // whatever the text holds, since ReadStatements skips malformed statements instead of
    // reporting them.
    MakeUnique();
    KeywordTableTokenizer tokens(text.CText(), static_cast<int32_t>(text.Length()), sourceName);
    ReadStatements(*this, tokens);
    m_body->Compact();
    return true;
}

bool KeywordTable::ParseWideText(const WString& text, const char* sourceName)
{
    // Same order as in ParseText; only the tokenizer's constructor differs, and it selects UTF-16
    // reading.
    MakeUnique();
    KeywordTableTokenizer tokens(text.Units(), text.Length(), sourceName);
    ReadStatements(*this, tokens);
    m_body->Compact();
    return true;
}

bool KeywordTable::WriteText(String& out, const char* lineSeparator, const char* indent) const
{
    // The separator and indent should be tabs, line ends or spaces, which the tokenizer skips;
    // other printable characters would be read back as tokens. A field without elements still gets
    // its separator and indent, with nothing after them.
    TextBuilder text;
    text.Add("KeywordTable {");
    for (int32_t i = 0; i < GetFieldCount(); ++i) {
        text.Add(lineSeparator);
        text.Add(indent);
        AddFieldLine(text, *GetField(i));
    }
    text.Add(lineSeparator);
    text.Add('}');
    out.AssignText(text.Bytes(), static_cast<uint32_t>(text.Length()));
    return true;
}

bool KeywordTable::WriteWideText(WString& out) const
{
    WideBuilder text;
    text.Add(kByteOrderMark);
    text.AddNarrow("KeywordTable {\n");
    // One buffer serves all the fields that go through the 8-bit form, which is why it is cleared
    // before each use.
    TextBuilder line;
    for (int32_t i = 0; i < GetFieldCount(); ++i) {
        const KeywordField& field = *GetField(i);
        text.Add(u'\t');
        // Wide strings bypass the 8-bit line, so 0x20AC is stored as itself and not as "\X20AC".
        // The count test sends an empty field to AddFieldLine, which writes nothing, where
        // AddWideFieldLine would write a name and "=" without a value.
        if (field.Type() == KeywordType::WString && field.Count() > 0) {
            AddWideFieldLine(text, field);
        } else {
            line.Clear();
            AddFieldLine(line, field);
            text.AddNarrow(line.Bytes(), line.Length());
        }
        text.Add(u'\n');
    }
    text.Add(u'}');
    out.Assign(text.Units(), text.Length());
    return true;
}

void KeywordTable::Dump() const
{
    String text;
    WriteText(text, "\r\n", "\t");
    // The text is passed as an argument and not as the format, because table texts may contain
    // percent signs.
    DebugTrace("%s", text.CText());
}

} // namespace vyk
