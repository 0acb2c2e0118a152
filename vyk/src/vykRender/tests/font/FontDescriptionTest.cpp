/*
 * Checks how a font description is read from text, when it counts as valid and which bytes it is
 * cooked to. Most tests send a short text through Parsed and look at the fields that result, with
 * glyphs turned into text by GlyphText so that tables can hold them as plain strings. The cooking
 * test goes on from there: it writes the description through a resource output into memory and
 * compares the chunk byte for byte, with the texture's name kept apart in a symbol table.
 */
#include "vykRender/font/FontDescription.h"

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vyk::FontDescription;
using vyk::GlyphRect;

// The length goes along with the pointer, so a text with a zero byte inside reaches Parse whole,
// and where reading stops is Parse's own decision.
FontDescription Parsed(const std::string& text)
{
    FontDescription description;
    description.Parse(text.data(), text.size());
    return description;
}

// The glyph of the code as "x y w h", or "none".
std::string GlyphText(const FontDescription& description, int32_t code)
{
    // Glyphs are keyed by a signed byte. Codes from 128 up therefore turn negative before the
    // lookup: 200 becomes -56 and 0xE9 becomes -23, while 'A' stays 65.
    auto found = description.glyphs.Find(int8_t(code));
    if (found == description.glyphs.end())
        return "none";
    const GlyphRect& r = found->second;
    char text[64];
    // %g drops trailing zeros, so 25.0 reads "25" and .5 reads "0.5". A float takes at most 12
    // characters this way; four of them with three spaces and the end mark need 52 of the 64
    // bytes.
    snprintf(text, sizeof text, "%g %g %g %g", r.x, r.y, r.width, r.height);
    return text;
}

TEST(FontDescriptionTest, CharLinesDefineGlyphsOnlyInTheirExactForm)
{
    // The keyword may be in either case and tabs separate as well as spaces, but exactly four
    // numbers must follow, with width and height above zero. Escapes do heed case: \q is 200, \Q
    // is nothing, and a lone backslash stands for itself. A number is read as far as it makes
    // sense, so 0x10 gives 0 and 8junk gives 8, though a fifth word spoils the line.
    const struct {
        const char* line;
        int32_t code;
        const char* glyph;
    } cases[] = {
        {"char A 1 2 8 16", 'A', "1 2 8 16"},
        {"CHAR A 1 2 8 16", 'A', "1 2 8 16"},
        {"\tchar  A\t1 2 8 16\r", 'A', "1 2 8 16"},
        {"char A 1 2 8 16 extra", 'A', "none"},
        {"char A 1 2 8", 'A', "none"},
        {"char A 1 2 0 16", 'A', "none"},
        {"char A 1 2 8 -1", 'A', "none"},
        {"char abc 1 2 8 16", 'a', "none"},
        {"char \\q 1 2 3 4", 200, "1 2 3 4"},
        {"char \\y 1 2 3 4", 200, "1 2 3 4"},
        {"char \\Q 1 2 3 4", 200, "none"},
        {"char \\g 1 2 3 4", 201, "1 2 3 4"},
        {"char \\c 1 2 3 4", 202, "1 2 3 4"},
        {"char \\l 1 2 3 4", 211, "1 2 3 4"},
        {"char \\[ 1 2 3 4", 212, "1 2 3 4"},
        {"char \\# 1 2 3 4", 215, "1 2 3 4"},
        {"char \\z 1 2 3 4", 'z', "none"},
        {"char \\ 1 2 3 4", '\\', "1 2 3 4"},
        {"char \xE9 1 2 3 4", 0xE9, "1 2 3 4"},
        {"char A 0x10 2.5e1 8junk .5", 'A', "0 25 8 0.5"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(GlyphText(Parsed(test.line), test.code), test.glyph);
    }
}

TEST(FontDescriptionTest, SettingLinesReadTheirValueAndLaterLinesWin)
{
    // Unknown and empty lines are passed over, and the last line counts even without a line end.
    const FontDescription description = Parsed("texture fonts/a ignored\n"
                                               "unknown 5\n"
                                               "\n"
                                               "Texture fonts/b\r\n"
                                               "base_height 12.5e1xyz\n"
                                               "kerning x\n"
                                               "leading -.5\n"
                                               "space_width 3\n"
                                               "space_width\n"
                                               "upper_case_only\n"
                                               "char A 0 0 1 1\n"
                                               "char A 0 0 2 2");
    // Neither the carriage return before the line end nor the earlier texture line leaves a trace
    // in the name.
    EXPECT_STREQ(description.texture.CText(), "fonts/b");
    // 12.5e1 is 125; the letters behind it are dropped.
    EXPECT_FLOAT_EQ(description.baseHeight, 125.0f);
    EXPECT_FLOAT_EQ(description.kerning, 0.0f);
    EXPECT_FLOAT_EQ(description.leading, -0.5f);
    // The later space_width line has no value and so leaves the 3 alone instead of setting 0.
    EXPECT_FLOAT_EQ(description.spaceWidth, 3.0f);
    EXPECT_TRUE(description.upperCaseOnly);
    EXPECT_EQ(GlyphText(description, 'A'), "0 0 2 2");
    // The text ends at its first zero byte.
    const std::string withZero("texture a\0\nbase_height 1", 24);
    // The string was built with its length, 9 + 1 + 1 + 13 = 24 bytes; without it the constructor
    // would stop at the zero byte and the base_height line would never reach Parse.
    EXPECT_FLOAT_EQ(Parsed(withZero).baseHeight, 0.0f);
}

TEST(FontDescriptionTest, AnEmptyFileWithoutBytesDescribesNothing)
{
    FontDescription description;
    description.Parse(nullptr, 0);
    EXPECT_FALSE(description.IsValid());
    EXPECT_TRUE(description.glyphs.IsEmpty());
}

TEST(FontDescriptionTest, ValidityNeedsTextureMetricsAndAGlyph)
{
    const std::string glyph = "char A 0 0 8 8\n";
    // Kerning and leading may be missing or 0 but not negative, while texture, base height and
    // space width must be given. The glyph of width 0 is dropped while parsing, which leaves a
    // description with no glyph. 1e39 lies beyond the largest float, about 3.4e38, and is refused
    // as well.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"texture t\nbase_height 8\nspace_width 4\n" + glyph, true},
        {"texture t\nbase_height 8\nspace_width 4\nkerning 0\nleading 0\n" + glyph, true},
        {"base_height 8\nspace_width 4\n" + glyph, false},
        {"texture t\nspace_width 4\n" + glyph, false},
        {"texture t\nbase_height 8\n" + glyph, false},
        {"texture t\nbase_height 8\nspace_width 4\nkerning -1\n" + glyph, false},
        {"texture t\nbase_height 8\nspace_width 4\nleading -1\n" + glyph, false},
        {"texture t\nbase_height 8\nspace_width 4\nchar A 0 0 0 8\n", false},
        {"texture t\nbase_height 1e39\nspace_width 4\n" + glyph, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(Parsed(test.text).IsValid(), test.valid);
    }
}

TEST(FontDescriptionTest, CooksTheTexfontChunkByteForByte)
{
    // The inner block ends the lives of the symbol table and the outputs before Shutdown is
    // called, which is expected to succeed.
    vyk::SymbolManager::Create();
    {
        const FontDescription description = Parsed("texture fonts/small\nbase_height 16\nkerning 1\nleading 2\n"
                                                   "space_width 4\nupper_case_only\n"
                                                   "char A 0 0 8 16\nchar \\q 8 0 8 16\n");
        vyk::SymbolTable symbols;
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Debug);
        vyk::ResourceOutput output(&memory, &symbols);
        description.Write(output);
        const vyk::DataBuffer written = memory.Written();
        const std::vector<uint8_t> bytes(written.Data(), written.Data() + written.Size());

        // The size field counts the header too: 16 for the header, 4 for the texture, 16 for the
        // metrics, 4 for flag and count and 2 times 20 for the glyphs make 80. Floats lie low byte
        // first, so 16.0, which is 0x41800000, reads 0, 0, 0x80, 0x41. Code 200 precedes 'A'
        // because as signed bytes -56 sorts before 65.
        const std::vector<uint8_t> expected = {
            't', 'e', 'x', 'f', 'o', 'n', 't', 0, 80, 0, 0, 0, 0, 0, 0, 0, // header: id, size, version 0
            0, 0, 0xFF, 0xFF,                                               // texture symbol 0, padding
            0, 0, 0x80, 0x41, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x80, 0x40, // 16, 1, 2, 4
            1, 0xFF, 2, 0,                                                  // upper case only, padding, 2 glyphs
            200, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x41, 0, 0, 0, 0, 0, 0, 0, 0x41, 0, 0, 0x80, 0x41, // code 200 first
            'A', 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0, 0, 0x80, 0x41,
        };
        EXPECT_EQ(bytes, expected);
        // The chunk itself holds just the number 0; the name has to be looked up in the table that
        // was filled while writing.
        EXPECT_STREQ(symbols.SymbolAt(0).CText(), "fonts/small");
    }
    EXPECT_TRUE(vyk::SymbolManager::Shutdown());
}

} // namespace
