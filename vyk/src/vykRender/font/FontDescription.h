#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

class ChunkOutput;

// Where a character's picture lies in a font's pixmap, in pixels.
struct GlyphRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// A font description file (".fnt") as read: the pixmap that holds the glyphs, the spacing and the glyph
// rectangles (y as the file gives it, from the top of the pixmap). Lines end at a line feed; blanks, tabs
// and carriage returns separate words; the first word, in any case, says what the line sets, and lines
// of other first words are skipped. Numbers are read as far as they go; a word that is no number reads 0.
struct FontDescription {
    // The texfont chunk that a description cooks into.
    static constexpr char kChunkId[] = "texfont";
    static constexpr uint32_t kChunkVersion = 0;
    // Characters written as a backslash and one of these stand for the glyph codes 200 and up: the code
    // is 200 plus the position of the group that holds the character.
    static constexpr const char* kSpecialGlyphs[] = {"qy", "bg", "ac", "x", "1", "2", "3", "4",
                                                     "u",  "d",  "h",  "l", "[", "]", "*", "#"};
    static constexpr uint8_t kFirstSpecialGlyph = 200;

    // Reads the text up to its length or its first zero byte, whichever comes first, over what is set.
    void Parse(const char* text, size_t length);
    // Finite base height and space width above 0, finite kerning and leading of at least 0.
    bool HasValidMetrics() const;
    // Names a texture, has valid metrics and at least one glyph.
    bool IsValid() const;
    // The texfont chunk, glyphs in ascending order of their character taken as a signed byte.
    void Write(ChunkOutput& output) const;

    String texture;
    float baseHeight = 0.0f;
    float kerning = 0.0f;
    float leading = 0.0f;
    float spaceWidth = 0.0f;
    bool upperCaseOnly = false;
    Map<int8_t, GlyphRect> glyphs;
};

} // namespace vyk
