#!/usr/bin/env python3
"""Draws the map of the demo level, the test crypt, seen from above: its rooms, the pit, the gallery with its
ladder, the stair and the wall between yard and nave with its two doorways, as tools/cellgroupgen lays
them, and the actors of the region text data/src/regions/testcrypt.txt that a player meets, each a numbered
dot with a tick for the way it faces, named in a legend below, and the stealth ground, tinted. North (+y, from the yard towards the crypt)
is to the right, east (+x) down.

The actors come from the region text; the rooms are copied from tools/cellgroupgen, so a change to the
crypt's ground is made here too. Needs ImageMagick's convert (scripts/setup installs it).

    tools/make_crypt_map.py [<picture>]    writes the map, docs/crypt-map.png by default
"""

import math
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
REGION = ROOT / 'data/src/regions/testcrypt.txt'

# In game units, x west to east and y south to north: (name, x0, y0, x1, y1).
ROOMS = [
    ('yard', -256, -320, 256, 0),
    ('nave', -192, 0, 192, 640),
    ('stair', -64, 640, 64, 832),
    ('crypt', -192, 832, 192, 1216),
]
PIT = (96, -288, 224, -160)
GALLERY = (-192, 416, -128, 608)
# The ladder on the gallery's east face: x, and y from and to.
LADDER = (-128, 560, 592)
# The wall between yard and nave, at y 0, and its doorways (x from and to): the yard door and the gate's.
DOORWAYS = [(-64, 64), (100, 188)]
# The idol in the crypt, a box creature's model.
IDOL = (0, 1152)

# The actors shown, in the legend's order, by their names in the region text.
ACTORS = [
    ('malrek', "Malrek's start, the level's first checkpoint"),
    ('vial', 'blood vial'),
    ('nave_sword', 'sword'),
    ('crate', 'crate'),
    ('lever', 'lever'),
    ('crossbow', 'crossbow'),
    ('crypt_cp1', 'checkpoint "crypt_cp1"'),
    ('guard', 'guard'),
    ('warden', 'warden'),
    ('monk', 'monk'),
    ('watchman', 'watchman'),
    ('lord', 'lord, with a bow'),
    ('box_a', 'box creature'),
    ('box_b', 'box creature'),
    ('box_c', 'box creature'),
    ('yard_gate', 'yard gate'),
    ('crypt_eye', 'eye (undrawn)'),
    ('crypt_plate', 'pressure plate'),
    ('crypt_guard', 'second guard, at its post'),
]
# The stealth ground: the stealth shadow's square (its centre's actor, half its side), drawn tinted.
STEALTH = ('crypt_shadow', 192)

SCALE = 0.6
MARGIN = 24
FONT = 'DejaVu-Sans'


def read_actors():
    """Each actor's name: (x, y, the angle it faces, about z)."""
    actors = {}
    name = None
    for line in REGION.read_text().splitlines():
        words = line.split()
        if words[:1] == ['actor']:
            name = words[2]
            actors[name] = [0.0, 0.0, 0.0]
        elif words[:1] == ['position'] and name:
            actors[name][0:2] = float(words[1]), float(words[2])
        elif words[:1] == ['rotation'] and name:
            actors[name][2] = float(words[3])
    return actors


def to_map(x, y):
    """A point of the level on the map: north to the right, east down."""
    return MARGIN + (y + 320) * SCALE, MARGIN + (x + 256) * SCALE


def rectangle(x0, y0, x1, y1, fill, stroke='#404040'):
    left, top = to_map(x0, y0)
    right, bottom = to_map(x1, y1)
    return [f'fill {fill}', f'stroke {stroke}', f'rectangle {left:.0f},{top:.0f} {right:.0f},{bottom:.0f}']


def label(x, y, text, colour='#404040', size=11):
    """Text centred on a point of the level."""
    cx, cy = to_map(x, y)
    return ['stroke none', f'fill {colour}', f'font-size {size}', 'text-anchor middle',
            f"text {cx:.0f},{cy + size / 3:.0f} '{text}'", 'text-anchor start', 'font-size 11']


def line(x0, y0, x1, y1, colour, width):
    (a, b), (c, d) = to_map(x0, y0), to_map(x1, y1)
    return [f'stroke {colour}', f'stroke-width {width}', f'line {a:.0f},{b:.0f} {c:.0f},{d:.0f}', 'stroke-width 1']


def draw_commands(actors):
    floor = '#e8e4da'
    draw = []
    for name, x0, y0, x1, y1 in ROOMS:
        draw += rectangle(x0, y0, x1, y1, floor)
    shadow, half = STEALTH
    sx, sy, _ = actors[shadow]
    draw += rectangle(sx - half, sy - half, sx + half, sy + half, '#c8d0e0')
    draw += label(sx + half - 16, sy, 'stealth ground', '#6070a0', 12)
    # The stair's steps, each 8 deep.
    for y in range(648, 832, 8):
        draw += line(-64, y, 64, y, '#c8c0b0', 1)
    # Each room's name by its west wall, the narrow stair's beyond it.
    for name, x0, y0, x1, y1 in ROOMS:
        draw += label(x0 + (16 if x1 - x0 > 128 else -14), (y0 + y1) / 2, name, '#909090', 14)
    draw += rectangle(*PIT, '#303030')
    draw += label((PIT[0] + PIT[2]) / 2, (PIT[1] + PIT[3]) / 2, 'pit', 'white')
    draw += rectangle(*GALLERY, '#b8b0a0')
    draw += label((GALLERY[0] + GALLERY[2]) / 2, (GALLERY[1] + GALLERY[3]) / 2 - 24, 'gallery')
    x, y0, y1 = LADDER
    draw += line(x, y0, x, y1, '#8a4b00', 4) + label(x - 14, (y0 + y1) / 2, 'ladder', '#8a4b00')
    draw += label(*IDOL, 'idol')
    # The doorways in the wall between yard and nave: the yard door open, the gate's closed by its leaf.
    (door_west, door_east), (gate_west, gate_east) = DOORWAYS
    draw += line(door_west, 0, door_east, 0, floor, 3) + line(gate_west, 0, gate_east, 0, '#8a4b00', 3)
    for number, (name, _) in enumerate(ACTORS, 1):
        x, y, angle = actors[name]
        cx, cy = to_map(x, y)
        draw += line(x, y, x + 20 * math.cos(angle), y + 20 * math.sin(angle), '#a00000', 2)
        draw += ['fill #a00000', 'stroke none', f'circle {cx:.0f},{cy:.0f} {cx + 8:.0f},{cy:.0f}']
        draw += label(x, y, str(number), 'white')
    # Which way is which.
    draw += label(-236, 1024, 'north \u2192', '#909090') + label(-212, 1024, 'east \u2193', '#909090')
    return draw


def legend_commands(top):
    draw = ['fill black', 'stroke none']
    columns = 3
    rows = math.ceil(len(ACTORS) / columns)
    for index, (_, text) in enumerate(ACTORS):
        column, row = divmod(index, rows)
        text = text.replace("'", "\\'")
        draw.append(f"text {MARGIN + column * 300},{top + 16 * row} '{index + 1}  {text}'")
    return draw, rows * 16


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / 'docs/crypt-map.png'
    actors = read_actors()
    missing = [name for name, _ in ACTORS + [STEALTH] if name not in actors]
    if missing:
        sys.exit(f'make_crypt_map.py: {REGION} has no actor {", ".join(missing)}')
    width = int(2 * MARGIN + 1536 * SCALE)
    map_height = int(2 * MARGIN + 512 * SCALE)
    draw = draw_commands(actors)
    legend, legend_height = legend_commands(map_height + 8)
    height = map_height + legend_height + MARGIN
    subprocess.run(['convert', '-size', f'{width}x{height}', 'xc:white', '-font', FONT, '-pointsize', '11',
                    '-draw', '\n'.join(draw + legend), '-strip', f'PNG:{out}'], check=True)


if __name__ == '__main__':
    main()
