#!/usr/bin/env python3
"""Writes the game's own bitmap font and the stand-in texture into data/.

The font is DejaVu Sans Mono (fonts-dejavu-core), drawn by ImageMagick's convert at 13 pixels into cells
of 8 by 16 pixels, 25 cells to a row, white with the glyph's coverage as alpha. The game's text is Latin-1,
one byte a letter, as the fonts look glyphs up by byte: the font has printable ASCII and the Latin-1 letters
and signs, so that "fran\xe7ais" shows as the word it is. The codes 200 to 215 are the font format's special
glyphs, not letters (text uses them for pictures), and the soft hyphen draws nothing; the description file
is written in Latin-1 too. A clear texel separates each
cell from the next, and whatever a glyph draws outside its cell is cleared: text drawn larger than the
sheet samples between texels, and a descender or an underscore touching its cell's edge would otherwise
show as a dash over the glyph beside it.

  data/assets/textures/fonts/pc/debug.dds  the glyphs, 256 by 128, 32-bit TGA with its origin at the bottom
  data/assets/fonts/debug/debug.fnt        the description the debug text asks for ("debug")
  data/assets/fonts/main/main.fnt          the same font as the game's default ("main")
  data/pc/default.dds                      "$default", the texture that stands in for missing ones (a name
                                           starting with '$' lives at the data root): an 8 by 8 checker

The game reads PC textures from a "pc" folder beside where the name puts them, with the extension ".dds"
whatever their content (the texture loader tells DDS, TGA and raw images apart by their bytes), so the
TGA images are written under those names as they are.

Run by hand from the repository's folder after changing it: tools/make_font.py
"""

import os
import struct
import subprocess
import sys

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
CELL_WIDTH = 8
CELL_HEIGHT = 16
# Each cell sits in a pitch one texel wider on every side.
GUTTER = 1
PITCH_X = CELL_WIDTH + 2 * GUTTER
PITCH_Y = CELL_HEIGHT + 2 * GUTTER
PER_ROW = 25
WIDTH = 256
HEIGHT = 128
POINT_SIZE = 13
# The codes the font format keeps for its special glyphs.
SPECIAL_GLYPHS = range(200, 216)
SOFT_HYPHEN = 0xAD
# Printable ASCII, then the printable Latin-1 codes; the space (and the no-break space) is the font's space
# width, not a glyph.
CHARACTERS = [chr(code) for code in range(33, 127)] + [
    chr(code) for code in range(0xA1, 0x100) if code not in SPECIAL_GLYPHS and code != SOFT_HYPHEN]


def write_tga(path, width, height, rgba_rows_from_top):
    """A true-colour 32-bit TGA, rows stored from the bottom as the format's default origin, with footer."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    pixels = bytearray()
    for row in reversed(rgba_rows_from_top):
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
    footer = struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0"
    with open(path, "wb") as out:
        out.write(header + pixels + footer)


def cell_corner(index):
    """The top left texel of the character's cell."""
    return (index % PER_ROW) * PITCH_X + GUTTER, (index // PER_ROW) * PITCH_Y + GUTTER


def draw_glyphs():
    """The glyph sheet as RGBA rows from the top, drawn by convert, clear outside the cells."""
    rows = (len(CHARACTERS) + PER_ROW - 1) // PER_ROW
    if PER_ROW * PITCH_X > WIDTH or rows * PITCH_Y > HEIGHT:
        sys.exit(f"{len(CHARACTERS)} glyphs do not fit a sheet of {WIDTH} by {HEIGHT}")
    arguments = ["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:black", "-font", FONT_FILE,
                 "-pointsize", str(POINT_SIZE), "-fill", "white", "-gravity", "NorthWest"]
    inside = bytearray(WIDTH * HEIGHT)
    for index, character in enumerate(CHARACTERS):
        x, y = cell_corner(index)
        # convert reads '%' and '\' in an annotation as escapes.
        text = character.replace("\\", "\\\\").replace("%", "%%")
        arguments += ["-annotate", f"+{x}+{y}", text]
        for row in range(y, y + CELL_HEIGHT):
            inside[row * WIDTH + x:row * WIDTH + x + CELL_WIDTH] = b"\x01" * CELL_WIDTH
    arguments += ["-colorspace", "Gray", "-depth", "8", "gray:-"]
    coverage = subprocess.run(arguments, check=True, capture_output=True).stdout
    if len(coverage) != WIDTH * HEIGHT:
        sys.exit(f"convert gave {len(coverage)} bytes, not {WIDTH * HEIGHT}")
    return [b"".join(bytes((255, 255, 255, coverage[y * WIDTH + x] * inside[y * WIDTH + x])) for x in range(WIDTH))
            for y in range(HEIGHT)]


def description():
    lines = ["texture fonts/debug", f"base_height {CELL_HEIGHT}", "kerning 0", "leading 2",
             f"space_width {CELL_WIDTH}"]
    for index, character in enumerate(CHARACTERS):
        x, y = cell_corner(index)
        lines.append(f"char {character} {x} {y} {CELL_WIDTH} {CELL_HEIGHT}")
    return "\n".join(lines) + "\n"


def main():
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    root = os.path.join(data, "assets")
    os.makedirs(os.path.join(root, "textures", "fonts", "pc"), exist_ok=True)
    write_tga(os.path.join(root, "textures", "fonts", "pc", "debug.dds"), WIDTH, HEIGHT, draw_glyphs())
    for name in ("debug", "main"):
        # A name without a folder lives in a folder of its own name.
        os.makedirs(os.path.join(root, "fonts", name), exist_ok=True)
        with open(os.path.join(root, "fonts", name, name + ".fnt"), "w", encoding="latin-1") as out:
            out.write(description())
    checker = [b"".join(bytes((255, 0, 255, 255)) if (x // 4 + y // 4) % 2 == 0 else bytes((0, 0, 0, 255))
                        for x in range(8)) for y in range(8)]
    os.makedirs(os.path.join(data, "pc"), exist_ok=True)
    write_tga(os.path.join(data, "pc", "default.dds"), 8, 8, checker)


if __name__ == "__main__":
    main()
