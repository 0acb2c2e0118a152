/*
 * Lowers, trims and cleans text, splits key=value lists and reads numbers. The number readers work
 * on a pointer and a length, so they need no closing zero byte, and they skip leading blanks and
 * ignore what follows the number. ScanInteger and ScanFloat first test that a number starts the
 * text, then leave its value to ReadLeadingInteger and ReadLeadingFloat, which give 0 when there
 * is none.
 */
#include "vykSys/text/TextTools.h"

#include "vykSys/chars/CharClass.h"
#include "vykSys/text/StringArray.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

namespace {
constexpr const char* kWhitespace = " \t\n\v\f\r";
constexpr const char* kPairSeparators = " \t\r\n";

void RemoveFirst(vyk::String& text, char c)
{
    uint32_t at = text.FindText(&c, 1, 0);
    if (at != vyk::String::kNotFound)
        text.Replace(at, 1, "", 0);
}

// Where a number starts, as atoi and atof see it: blanks skipped, and a '+' sign, which from_chars does
// not take.
const char* CNumberStart(const char* text, const char* end)
{
    while (text < end && (*text == ' ' || (*text >= '\t' && *text <= '\r')))
        ++text;
    // A '+' before another sign stays, so that «+-5» fails in from_chars and reads as 0; skipping
    // it would give -5.
    if (end - text >= 2 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        ++text;
    return text;
}

// The text after the sign of the number that starts it.
const char* AfterSign(const char* text, const char* end)
{
    const char* start = CNumberStart(text, end);
    return start < end && *start == '-' ? start + 1 : start;
}

// The word must be in lower case, since only the text's letters are lowered.
bool StartsNoCase(const char* text, const char* end, const char* word)
{
    for (; *word; ++word, ++text) {
        if (text == end || vyk::LowerAscii(*text) != *word)
            return false;
    }
    return true;
}
} // namespace

void LowerCaseAscii(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        *text = vyk::LowerAscii(*text);
}

void MakeLowerCase(vyk::String& text)
{
    text.ToLower();
}

vyk::String LowerCased(const vyk::String& text)
{
    vyk::String lowered = text;
    lowered.ToLower();
    return lowered;
}

void TrimWhitespace(vyk::String& text)
{
    text.TrimLeft(kWhitespace);
    text.TrimRight(kWhitespace);
}

void CleanToken(vyk::String& text, bool underscoresToSpaces)
{
    // Only the first of each goes: «a,b,c;» becomes «ab,c».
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
        // Pieces with no '=', no key or no value are skipped, so «a = b» gives nothing, while
        // «a=b=c» gives key «a» and value «b=c».
        if (equals == vyk::String::kNotFound || equals == 0 || equals + 1 == piece.Length())
            continue;
        pairs[vyk::String::Substring(piece, 0, equals)] = vyk::String::Substring(piece, equals + 1, piece.Length());
    }
}

int32_t ReadLeadingInteger(const char* text, int32_t length)
{
    const char* end = text + length;
    const char* start = CNumberStart(text, end);
    int64_t value = 0;
    // Without digits from_chars leaves value at 0. Parsing in 64 bits lets «3000000000» arrive
    // whole and be held to INT32_MAX below; numbers beyond 64 bits report out of range, where the
    // sign picks the limit.
    auto [stop, error] = std::from_chars(start, end, value);
    if (error == std::errc::result_out_of_range)
        return start < end && *start == '-' ? INT32_MIN : INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

float ReadLeadingFloat(const char* text, int32_t length)
{
    const char* end = text + length;
    const char* start = CNumberStart(text, end);
    bool negative = start < end && *start == '-';
    const char* digits = start + (negative ? 1 : 0);
    bool hex = end - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // from_chars would also take a sign, "inf" or "nan" after the "0x"; atof stops at the "x" then.
    if (hex && !(end - digits > 2 && (vyk::HexDigit(static_cast<unsigned char>(digits[2])) >= 0 || digits[2] == '.')))
        return negative ? -0.0f : 0.0f;
    double value = 0.0;
    // Hex from_chars takes no «0x», so it starts past the sign and the prefix, and the sign is put
    // back below.
    auto [stop, error] = hex ? std::from_chars(digits + 2, end, value, std::chars_format::hex)
                             : std::from_chars(start, end, value);
    if (hex && error == std::errc::invalid_argument)
        return negative ? -0.0f : 0.0f;
    if (hex && negative)
        value = -value;
    if (error == std::errc::result_out_of_range) {
        // from_chars reports too large and too small alike and leaves value unset, so the text
        // decides: «1e-400» is 0 and «1e400» infinite. Without an exponent, a first nonzero digit
        // after the point means tiny. In hex 'e' is a digit, so 'p' marks the exponent.
        std::string_view number(start, static_cast<size_t>(stop - start));
        size_t exponent = number.find_first_of(hex ? "pP" : "eE");
        size_t firstDigit = number.find_first_of(hex ? "123456789abcdefABCDEF" : "123456789",
                                              hex ? static_cast<size_t>(digits - start) + 2 : 0);
        bool tiny = exponent != std::string_view::npos
            ? exponent + 1 < number.size() && number[exponent + 1] == '-'
            : firstDigit > number.find('.');
        float magnitude = tiny ? 0.0f : std::numeric_limits<float>::infinity();
        return negative ? -magnitude : magnitude;
    }
    // A double such as 1e39 fits no float, and converting it would be undefined; NaN fails both
    // tests and passes through.
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool ScanInteger(const char* text, int32_t length, int32_t& value)
{
    const char* end = text + length;
    const char* digits = AfterSign(text, end);
    if (digits == end || !vyk::IsAsciiDigit(*digits))
        return false;
    value = ReadLeadingInteger(text, length);
    return true;
}

bool ScanFloat(const char* text, int32_t length, float& value)
{
    const char* end = text + length;
    const char* digits = AfterSign(text, end);
    // A lone '.' is refused but «.5» is taken; on false, value is left as it was.
    bool number = digits < end &&
        (vyk::IsAsciiDigit(*digits) || (*digits == '.' && digits + 1 < end && vyk::IsAsciiDigit(digits[1])) ||
         StartsNoCase(digits, end, "inf") || StartsNoCase(digits, end, "nan"));
    if (!number)
        return false;
    value = ReadLeadingFloat(text, length);
    return true;
}
