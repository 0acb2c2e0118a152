// Feeds arbitrary text to the text tools that read values out of data files: the key/value reader, the
// tokenizer, the token clean-up and the leading-number readers. Every key/value pair must be one of the
// text's blank-separated pieces, with a key and a value and no separator in it; the tokens must hold no separator and add up
// to at most the text; and the integer reader must agree with the C library's reading of the same text.

#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"
#include "vykSys/text/StringArray.h"
#include "vykSys/text/TextTools.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace TextToolsFuzz {

namespace {

bool HoldsAny(const vyk::String& text, const char* set)
{
    return text.FindFirstOfCText(set, 0) != vyk::String::kNotFound;
}

// The text's pieces between blanks and line ends, cut once: looking each pair up in the whole text would
// take the check time in the square of the text's length, and libFuzzer would report the check as slow.
std::unordered_set<std::string> BlankSeparatedPieces(const std::string& text)
{
    std::unordered_set<std::string> pieces;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find_first_of(" \t\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        pieces.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

void CheckKeyValuePairs(const vyk::String& text)
{
    vyk::Map<vyk::String, vyk::String> pairs;
    ParseKeyValuePairs(text, pairs);
    if (pairs.IsEmpty())
        return;
    const std::unordered_set<std::string> pieces = BlankSeparatedPieces(std::string(text.CText(), text.Length()));
    for (const auto& [key, value] : pairs) {
        if (key.IsEmpty() || value.IsEmpty() || HoldsAny(key, " \t\r\n=") || HoldsAny(value, " \t\r\n"))
            abort();
        const vyk::String piece = key + "=" + value;
        if (pieces.count(std::string(piece.CText(), piece.Length())) == 0)
            abort();
    }
}

void CheckTokens(const vyk::String& text, const char* separators)
{
    StringArray tokens;
    Tokenize(text, tokens, separators);
    if (tokens.IsEmpty())
        abort();
    uint32_t total = 0;
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const vyk::String& token = tokens[i];
        total += token.Length();
        // Only the last piece may be empty.
        if ((token.IsEmpty() && i + 1 < tokens.Count()) || (*separators && HoldsAny(token, separators)))
            abort();
        vyk::String cleaned = token;
        CleanToken(cleaned, true);
        if (cleaned.Length() + 2 < token.Length() || HoldsAny(cleaned, "_"))
            abort();
    }
    if (total > text.Length())
        abort();
}

// The integer as atoi reads it, held to 32 bits.
int32_t CLibraryInteger(const std::string& text)
{
    errno = 0;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the tokenizer's separators, the rest is the text.
    static const char* const kSeparators[] = {" \t\r\n", ",;", "/\\,;", ""};
    const char* separators = kSeparators[data[0] % 4];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const uint32_t length = uint32_t(size - 1);
    const vyk::String text = vyk::String::FromTextLen(bytes, length);

    CheckKeyValuePairs(text);
    CheckTokens(text, separators);
    vyk::String trimmed = text;
    TrimWhitespace(trimmed);
    if (trimmed.Length() > text.Length())
        abort();

    const std::string copy(bytes, length);
    if (ReadLeadingInteger(bytes, int32_t(length)) != CLibraryInteger(copy))
        abort();
    ReadLeadingFloat(bytes, int32_t(length));
    return 0;
}

} // namespace TextToolsFuzz
