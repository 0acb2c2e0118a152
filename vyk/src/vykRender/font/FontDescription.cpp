/*
 * Turns the text of a font description into metrics and glyph rectangles, and writes those as a
 * texfont chunk. Parse splits the text into lines and words in place, without copying, and passes
 * the words to the helpers for numbers, glyph codes and keys. It reports no errors: a line it
 * cannot use leaves the fields as they were. A caller therefore asks IsValid after Parse and
 * before Write, which checks nothing itself.
 */
#include "vykRender/font/FontDescription.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykSys/text/Symbol.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

namespace vyk {

namespace {

// One more than the six words of a "char" line. Words past the seventh are counted but not stored.
constexpr int32_t kMaxWords = 7;

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The decimal number at the start of the word: optional sign, digits, optional fraction, optional
// exponent. A word that does not start so reads 0; so do "inf" and "nan", which are no decimal numbers.
float ReadNumber(std::string_view word)
{
    size_t end = 0;
    // Moves end past a run of digits and tells whether there was at least one.
    auto digits = [&] {
        const size_t start = end;
        while (end < word.size() && std::isdigit(static_cast<unsigned char>(word[end])))
            ++end;
        return end > start;
    };
    if (end < word.size() && (word[end] == '+' || word[end] == '-'))
        ++end;
    bool any = digits();
    if (end < word.size() && word[end] == '.') {
        ++end;
        // Digits on either side of the point are enough, so "5." and ".5" are numbers while "."
        // alone reads 0.
        any = digits() || any;
    }
    if (!any)
        return 0.0f;
    if (end < word.size() && (word[end] == 'e' || word[end] == 'E')) {
        const size_t mantissaEnd = end;
        ++end;
        if (end < word.size() && (word[end] == '+' || word[end] == '-'))
            ++end;
        // An "e" without digits after it is not an exponent: "12em" falls back to the end of "12"
        // and reads 12.
        if (!digits())
            end = mantissaEnd;
    }
    // The word is a view into the file's text with no zero byte after it, so strtof gets a
    // terminated copy, cut to 63 characters.
    char number[64];
    const size_t length = end < sizeof number ? end : sizeof number - 1;
    std::memcpy(number, word.data(), length);
    number[length] = '\0';
    return std::strtof(number, nullptr);
}

// The glyph code a character word stands for, or -1 for a word of another form.
int32_t GlyphCode(std::string_view word)
{
    if (word.size() == 1)
        return static_cast<unsigned char>(word[0]);
    if (word.size() != 2 || word[0] != '\\')
        return -1;
    for (size_t group = 0; group < std::size(FontDescription::kSpecialGlyphs); ++group) {
        // strchr also finds a string's terminating zero, so a zero byte would match the first
        // group without the test before it. For "\b" the match is group 1, which gives code 201.
        if (word[1] != '\0' && std::strchr(FontDescription::kSpecialGlyphs[group], word[1]))
            return FontDescription::kFirstSpecialGlyph + int32_t(group);
    }
    return -1;
}

// Only the word is lowered, so the key has to be passed in lower case.
bool IsKey(std::string_view word, const char* key)
{
    if (word.size() != std::strlen(key))
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(word[i])) != key[i])
            return false;
    }
    return true;
}

} // namespace

void FontDescription::Parse(const char* text, size_t length)
{
    // An empty file has no bytes to point at.
    const size_t end = text ? strnlen(text, length) : 0;
    size_t position = 0;
    while (position < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(text + position, '\n', end - position));
        const size_t lineLength = lineEnd ? size_t(lineEnd - (text + position)) : end - position;
        const std::string_view line(text + position, lineLength);
        // Steps over the line feed too. After a last line without one, position ends up at end +
        // 1, which still stops the loop.
        position += lineLength + 1;

        // The words of the line, and whether there were more than kMaxWords.
        std::string_view words[kMaxWords];
        int32_t count = 0;
        for (size_t at = 0; at < line.size();) {
            if (IsSeparator(line[at])) {
                ++at;
                continue;
            }
            size_t wordEnd = at;
            while (wordEnd < line.size() && !IsSeparator(line[wordEnd]))
                ++wordEnd;
            if (count < kMaxWords)
                words[count] = line.substr(at, wordEnd - at);
            ++count;
            at = wordEnd;
        }
        if (count == 0)
            continue;

        const std::string_view key = words[0];
        if (IsKey(key, "char")) {
            // Exactly the key, the character and four numbers; a line with a word too many is
            // skipped as a whole.
            if (count != 6)
                continue;
            const int32_t code = GlyphCode(words[1]);
            const GlyphRect rect{ReadNumber(words[2]), ReadNumber(words[3]), ReadNumber(words[4]),
                                 ReadNumber(words[5])};
            // The comparisons are negated so that a NaN size would be refused as well. Whether the
            // rectangle fits the texture is not known here; the font manager tests that on
            // loading.
            if (code < 0 || !(rect.width > 0.0f) || !(rect.height > 0.0f))
                continue;
            // Codes above 127 wrap to negative keys: 201 is stored as -55, and Write's cast to
            // uint8_t turns it back into 201. A later line for the same character replaces the
            // earlier one.
            glyphs[int8_t(code)] = rect;
        } else if (IsKey(key, "upper_case_only")) {
            // This setting takes no value, so it has to be tested before the lines of fewer than
            // two words are dropped.
            upperCaseOnly = true;
        } else if (count < 2) {
            // A setting without its value changes nothing.
            continue;
        } else if (IsKey(key, "texture")) {
            texture = String::FromTextLen(words[1].data(), uint32_t(words[1].size()));
        } else if (IsKey(key, "base_height")) {
            baseHeight = ReadNumber(words[1]);
        } else if (IsKey(key, "kerning")) {
            kerning = ReadNumber(words[1]);
        } else if (IsKey(key, "leading")) {
            leading = ReadNumber(words[1]);
        } else if (IsKey(key, "space_width")) {
            spaceWidth = ReadNumber(words[1]);
        }
    }
}

bool FontDescription::HasValidMetrics() const
{
    // The finite tests matter for parsed text too: a number too large for a float, such as "1e99",
    // comes out of strtof as infinity.
    return std::isfinite(baseHeight) && baseHeight > 0.0f && std::isfinite(kerning) && kerning >= 0.0f
        && std::isfinite(leading) && leading >= 0.0f && std::isfinite(spaceWidth) && spaceWidth > 0.0f;
}

bool FontDescription::IsValid() const
{
    return !texture.IsEmpty() && HasValidMetrics() && glyphs.Count() > 0;
}

// The order and types here must match what PixmapFontManager::Load and ReadFontBody read; a change
// to the layout needs both sides changed and a new chunk version.
void FontDescription::Write(ChunkOutput& output) const
{
    output.BeginChunk(kChunkId, kChunkVersion);
    output.WriteSymbol(Symbol::FromString(texture));
    output.Align();
    for (float metric : {baseHeight, kerning, leading, spaceWidth})
        output.WriteFloat(metric);
    output.WriteUInt8(upperCaseOnly ? 1 : 0);
    output.Align2();
    // The keys are signed bytes, so there are at most 256 glyphs and the count fits 16 bits.
    output.WriteUInt16(uint16_t(glyphs.Count()));
    for (const auto& [character, rect] : glyphs) {
        output.WriteUInt8(uint8_t(character));
        output.Align();
        for (float value : {rect.x, rect.y, rect.width, rect.height})
            output.WriteFloat(value);
    }
    output.EndChunk();
}

} // namespace vyk
