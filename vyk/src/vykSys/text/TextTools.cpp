#include "vykSys/text/TextTools.h"

#include "vykSys/text/StringArray.h"

namespace {
constexpr const char* kWhitespace = " \t\n\v\f\r";
constexpr const char* kPairSeparators = " \t\r\n";

void RemoveFirst(vyk::String& text, char c)
{
    uint32_t at = text.FindText(&c, 1, 0);
    if (at != vyk::String::kNotFound)
        text.Replace(at, 1, "", 0);
}
} // namespace

void LowerCaseAscii(char* text)
{
    if (!text)
        return;
    for (; *text; ++text) {
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
    }
}

void MakeLowerCase(vyk::String& text)
{
    text.ToLower();
}

int HexDigit(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

void TrimWhitespace(vyk::String& text)
{
    text.TrimLeft(kWhitespace);
    text.TrimRight(kWhitespace);
}

void CleanToken(vyk::String& text, bool underscoresToSpaces)
{
    RemoveFirst(text, ',');
    RemoveFirst(text, ';');
    if (underscoresToSpaces)
        text.ReplaceChar('_', ' ');
}

void ParseKeyValuePairs(const vyk::String& text, vyk::Map<vyk::String, vyk::String>& pairs)
{
    StringArray pieces;
    Tokenize(text, pieces, kPairSeparators);
    for (const vyk::String& piece : pieces) {
        uint32_t equals = piece.FindCText("=", 0);
        if (equals == vyk::String::kNotFound || equals == 0 || equals + 1 == piece.Length())
            continue;
        pairs[vyk::String::Substring(piece, 0, equals)] = vyk::String::Substring(piece, equals + 1, piece.Length());
    }
}
