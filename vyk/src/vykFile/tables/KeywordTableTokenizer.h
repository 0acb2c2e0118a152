#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

// Splits the text form of a keyword table into statements and tokens, over 8-bit text or UTF-16 units.
// Tokens are bare words (lower-cased), double-quoted strings with backslash escapes and single-quoted
// strings ('' stands for one quote, adjacent pieces join); tab, line ends, spaces, "," and "=" separate
// them, ";" ends a statement and "}" the table. The text ends at its length or at its first 0 unit,
// whichever comes first; nothing past that is ever read.
// Each token is kept as 8-bit text (units beyond 8 bits narrowed through the code page) and, for
// double-quoted strings, also as UTF-16 units.
class KeywordTableTokenizer {
public:
    // sourceName (may be null) names the text in messages. The text must outlive the tokenizer.
    KeywordTableTokenizer(const char* text, int32_t length, const char* sourceName);
    KeywordTableTokenizer(const char16_t* units, int32_t length, const char* sourceName);

    // Skips the text up to and including the first "{" and reads the first token of the first statement.
    void Start();
    // The next token of the statement; false at its end (";"), at the table's end ("}") or at the text's.
    bool NextToken();
    // Skips the rest of the statement and any empty ones, then reads the first token of the next.
    void NextStatement();

    bool EndOfStatement() const { return m_endOfStatement; }
    bool EndOfTable() const { return m_endOfTable; }

    // The current token, NUL-terminated (it may hold NUL bytes of its own from "\0" escapes).
    const char* Token() const { return m_token.begin(); }
    int32_t TokenLength() const { return m_token.Count() - 1; }
    // The UTF-16 form of the current token: only double-quoted strings fill it.
    const char16_t* WideToken() const { return m_wideToken.begin(); }
    int32_t WideTokenLength() const { return m_wideToken.Count(); }

private:
    uint32_t Unit(int32_t position) const;
    bool AtEnd() const { return m_position >= m_length; }
    void ClearTokens();
    void AppendNarrow(uint32_t unit);
    void AppendUnit(uint32_t unit);
    bool IsWordUnit(uint32_t unit) const;
    bool EndOfText();
    bool ReadBareWord();
    bool ReadDoubleQuoted();
    bool ReadSingleQuoted();
    uint32_t ReadHexEscape(int32_t digits);
    // The 1-based line of a position; counts forward from the last position asked about when it can.
    int32_t LineAt(int32_t position);

    const char* m_bytes = nullptr;
    const char16_t* m_units = nullptr;
    int32_t m_length = 0;
    int32_t m_position = 0;
    const char* m_sourceName;
    bool m_endOfStatement = true;
    bool m_endOfTable = true;
    Array<char> m_token;
    Array<char16_t> m_wideToken;
    int32_t m_lineCountedTo = 0;
    int32_t m_lineAtCounted = 1;
};

} // namespace vyk
