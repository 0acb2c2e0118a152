/*
 * Walks through the text once, unit by unit, and hands out one token at a time. Start finds the
 * opening brace and enters the first statement; after that NextToken moves within a statement and
 * NextStatement moves between them. Both steer by two flags, end of statement and end of table,
 * which start out set, so NextToken returns false until Start has run. NextToken looks at the
 * first unit of a token and passes control to the reader for bare words, double quotes or single
 * quotes. These fill the shared token buffers, which the next read clears.
 */
#include "vykFile/tables/KeywordTableTokenizer.h"

#include "vykSys/chars/CharClass.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/WString.h"

namespace vyk {

namespace {

int32_t TextEnd(const char* text, int32_t length)
{
    int32_t end = 0;
    while (end < length && text[end] != '\0')
        ++end;
    return end;
}

int32_t TextEnd(const char16_t* units, int32_t length)
{
    int32_t end = 0;
    while (end < length && units[end] != 0)
        ++end;
    return end;
}

// The white space that may lie between the pieces of a single-quoted string.
bool IsSpace(uint32_t unit)
{
    return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\v' || unit == '\f' || unit == '\r';
}

} // namespace

KeywordTableTokenizer::KeywordTableTokenizer(const char* text, int32_t length, const char* sourceName)
    : m_bytes(text), m_length(text ? TextEnd(text, length) : 0), m_sourceName(sourceName),
      m_token(AllocKind::Keyword), m_wideToken(AllocKind::Keyword)
{
    ClearTokens();
}

KeywordTableTokenizer::KeywordTableTokenizer(const char16_t* units, int32_t length, const char* sourceName)
    : m_units(units), m_length(units ? TextEnd(units, length) : 0), m_sourceName(sourceName),
      m_token(AllocKind::Keyword), m_wideToken(AllocKind::Keyword)
{
    ClearTokens();
}

uint32_t KeywordTableTokenizer::Unit(int32_t position) const
{
    // Bytes are read as unsigned, so that those from 128 up compare as 128 to 255. With null text
    // m_length is 0, and the readers stop before they get here.
    return m_units ? m_units[position] : static_cast<unsigned char>(m_bytes[position]);
}

void KeywordTableTokenizer::ClearTokens()
{
    // The lone terminator makes TokenLength 0 for an empty token, since it subtracts one from the
    // count.
    m_token.Clear();
    m_token.Add('\0');
    m_wideToken.Clear();
}

// Overwrites the old terminator and adds a new one, so the token is terminated after every unit:
// "ab" and its NUL become "abc" and a NUL.
void KeywordTableTokenizer::AppendNarrow(uint32_t unit)
{
    // Units beyond 8 bits take their code-page byte, as the UTF-16 writer widened them.
    m_token.Last() = unit < 256 ? static_cast<char>(unit) : NarrowFromWide(static_cast<char16_t>(unit));
    m_token.Add('\0');
}

void KeywordTableTokenizer::AppendUnit(uint32_t unit)
{
    m_wideToken.Add(static_cast<char16_t>(unit));
    AppendNarrow(unit);
}

bool KeywordTableTokenizer::IsWordUnit(uint32_t unit) const
{
    // Printable characters but the space: ASCII, and in UTF-16 text the Latin-1 letters and signs too.
    if (unit > ' ' && unit < 0x7F)
        return true;
    return m_units && unit > 0xA0 && unit < 0x100;
}

bool KeywordTableTokenizer::EndOfText()
{
    // Drops a token that the text broke off in the middle, and sets both flags so that the loops
    // in NextStatement stop.
    ClearTokens();
    m_endOfTable = true;
    m_endOfStatement = true;
    return false;
}

void KeywordTableTokenizer::Start()
{
    m_position = 0;
    while (m_position < m_length && Unit(m_position) != '{')
        ++m_position;
    if (m_position < m_length)
        ++m_position;
    m_endOfTable = false;
    // Marks a statement as finished, so NextStatement has nothing to skip and reads the first
    // token at once. Without a "{" the position is at the end and that read ends the table.
    m_endOfStatement = true;
    NextStatement();
}

bool KeywordTableTokenizer::NextToken()
{
    if (m_endOfStatement)
        return false;
    ClearTokens();
    while (!AtEnd()) {
        uint32_t unit = Unit(m_position++);
        switch (unit) {
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case ',':
        case '=':
            continue;
        case '"':
            return ReadDoubleQuoted();
        case '\'':
            return ReadSingleQuoted();
        case ';':
            m_endOfStatement = true;
            return false;
        case '}':
            m_endOfTable = true;
            m_endOfStatement = true;
            return false;
        default:
            AppendNarrow(LowerAscii(unit));
            return ReadBareWord();
        }
    }
    return EndOfText();
}

void KeywordTableTokenizer::NextStatement()
{
    while (!m_endOfStatement)
        NextToken();
    // An empty statement makes NextToken return false with only the statement flag set, so ";;"
    // just goes round again; "}" or the end of the text stops the loop.
    while (!m_endOfTable) {
        m_endOfStatement = false;
        if (NextToken())
            return;
    }
}

bool KeywordTableTokenizer::ReadBareWord()
{
    // The unit that ends the word is left unread, so NextToken still sees a ";" there. "}" counts
    // as part of a word, so a bare word needs ";" or white space before it.
    while (!AtEnd()) {
        uint32_t unit = Unit(m_position);
        if (unit == '"' || unit == ',' || unit == ';' || unit == '=' || !IsWordUnit(unit))
            return true;
        AppendNarrow(LowerAscii(unit));
        ++m_position;
    }
    return EndOfText();
}

uint32_t KeywordTableTokenizer::ReadHexEscape(int32_t digits)
{
    // Only when something follows the digits (the closing quote at least); the digits are skipped even
    // when one of them is not a hexadecimal digit, which ends the value early.
    if (m_length - m_position <= digits)
        return 0;
    // For the digits 41 the value goes from 4 to 4 * 16 + 1 = 65.
    uint32_t value = 0;
    for (int32_t i = 0; i < digits; ++i) {
        value *= 16;
        int digit = HexDigit(Unit(m_position + i));
        if (digit < 0)
            break;
        value += static_cast<uint32_t>(digit);
    }
    m_position += digits;
    return value;
}

bool KeywordTableTokenizer::ReadDoubleQuoted()
{
    while (!AtEnd()) {
        uint32_t unit = Unit(m_position++);
        if (unit == '"')
            return true;
        if (unit == '\\') {
            if (AtEnd())
                break;
            unit = Unit(m_position++);
            switch (unit) {
            case '0': unit = 0; break;
            case 'n': unit = '\n'; break;
            case 'r': unit = '\r'; break;
            case 't': unit = '\t'; break;
            case 'x': unit = ReadHexEscape(2); break;
            case 'X': unit = ReadHexEscape(4); break;
            default: break;
            }
        }
        AppendUnit(unit);
    }
    return EndOfText();
}

bool KeywordTableTokenizer::ReadSingleQuoted()
{
    while (!AtEnd()) {
        uint32_t unit = Unit(m_position++);
        if (unit != '\'') {
            AppendNarrow(unit);
            continue;
        }
        // This test must precede the search for a further piece, which would also accept a quote
        // with no space before it and lose the quote that '' stands for.
        if (!AtEnd() && Unit(m_position) == '\'') {
            AppendNarrow('\'');
            ++m_position;
            continue;
        }
        // Pieces join across white space: 'ab' 'cd' gives abcd.
        int32_t next = m_position;
        while (next < m_length && IsSpace(Unit(next)))
            ++next;
        if (next < m_length && Unit(next) == '\'') {
            m_position = next + 1;
            continue;
        }
        // Only a message: the token is still returned, and the position stays just after the
        // closing quote.
        if (next < m_length && Unit(next) != ';') {
            int32_t line = LineAt(next);
            if (m_sourceName)
                DebugPrint("KeywordTable: parse error (text string entry possibly is not closed with ';') in '%s' "
                           "at line %d\n",
                           m_sourceName, line);
            else
                DebugPrint("KeywordTable: parse error (text string entry possibly is not closed with ';') at line %d\n",
                           line);
        }
        return true;
    }
    return EndOfText();
}

int32_t KeywordTableTokenizer::LineAt(int32_t position)
{
    if (position < m_lineCountedTo) {
        m_lineCountedTo = 0;
        m_lineAtCounted = 1;
    }
    for (; m_lineCountedTo < position; ++m_lineCountedTo) {
        if (Unit(m_lineCountedTo) == '\n')
            ++m_lineAtCounted;
    }
    return m_lineAtCounted;
}

} // namespace vyk
