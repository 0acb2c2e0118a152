#!/usr/bin/env python3
"""Writes the models and textures of the game's UI into data/: the HUD's and the front end's scene.

Every piece is a flat model in the screen's plane (x right, y up, facing +z), laid out in the UI's logical
pixels (the screen is 640 by 480 of them), drawn unlit: its material's colours are in force from the start,
with no diffuse or ambient part and a white self-light, so that it shows its texture as painted and a tint
(the self-light's colour) dims or hides it. A texture with see-through texels is drawn blended.

  the HUD's bars     the health vial's, the lore bar's, the rage bar's and the enemy's fills, each bound
                     whole to the joint "fill" whose pivot is the bar's bottom, so that the reel
                     "hud_bar_fill" (the joint's height scaled from 0 to 1) fills it from the bottom up;
                     a liquid that shades across, so that it reads the same at any height
  the bars' parts    the lore bar's and the enemy's glass tubes and the bronze feet under them
  the gifts' icons   the HUD's and the selector's (larger), whose texture (key 1) holds a frame a gift: 0
                     none, then charm, super jump, speed, telekinesis, stealth, rupture and fury, each a
                     round badge of its own colour with its sign (a heart, an arrow up, a bolt, a raised
                     hand, a closed eye, a burst, a flame); the selector's metal ring, a little larger
                     than its icon, each icon's setting
  the enemy's icon   one model whose texture (key 1) holds a frame a kind of enemy: a skull, a helmet, a
                     crown, a hood
  the weapons' icons a model a kind of weapon, a blade or a head on a haft seen flat
  the vial's frames  the textures of the health vial's glass, spout, drip and drop (the models, at the
                     markers of the HUD's cell group "ui/hud", are cellgroupgen's): a corked vial with its
                     rim and shine, a brass spout under it, a drop swelling at the spout a frame a step,
                     a falling drop
  the front end      the main menu's scene: a night sky with its moon, the same sky in the still water
                     below it, the crypt's wall on the horizon between them and a fire at its gate; the
                     pieces that move (all but the wall) are bound to one joint that their reels move

The textures are painted here from shapes, each texel the share of its samples a shape covers, so that
every file comes from this script alone.

Run from anywhere: python3 tools/make_ui_models.py; with --check it fails when a committed file differs
from what it writes.
"""

import math
import sys

# The chunk layout's writer is imported from beside this script; nothing of it is cached in the tree.
sys.dont_write_bytecode = True
from make_test_models import (CORNER_UVS, chunk_file, run, texture_file, tga, write, write_attributes,
                              write_color_groups, write_joints, write_materials, write_prim_group, write_uv_groups,
                              write_vertex)

# A material layer whose colours are in force from the start; its colours: no diffuse or ambient light
# (kinds 1 and 2), a white self-light (kind 8).
COLOUR_IN_FORCE = 0x4000000
UNLIT = [(3, (0, 0, 0, 255), 0.0), (8, (255, 255, 255, 255), 0.0)]


# --- Painting ---

class Canvas:
    """Texels of straight-alpha colour (0 to 1), rows from the top. Shapes are given in the canvas's own
    space: x from -1 at its left edge to 1 at its right, y from -1 at its bottom to 1 at its top."""

    SAMPLES = 3

    def __init__(self, width, height, ground=(0.0, 0.0, 0.0, 0.0)):
        self.width, self.height = width, height
        self.texels = [list(ground) for _ in range(width * height)]

    def paint(self, inside, colour, box=(-1.0, -1.0, 1.0, 1.0)):
        """Lays the colour (a tuple, or a function of x and y) over the texels the shape covers, each in the
        share of its samples that inside(x, y) takes; box bounds the shape, to spare the samples outside."""
        n = self.SAMPLES
        left = max(0, int((box[0] + 1.0) / 2.0 * self.width) - 1)
        right = min(self.width, int((box[2] + 1.0) / 2.0 * self.width) + 2)
        top = max(0, int((1.0 - box[3]) / 2.0 * self.height) - 1)
        bottom = min(self.height, int((1.0 - box[1]) / 2.0 * self.height) + 2)
        for row in range(top, bottom):
            for column in range(left, right):
                covered = 0
                for sy in range(n):
                    y = 1.0 - 2.0 * (row + (sy + 0.5) / n) / self.height
                    for sx in range(n):
                        x = 2.0 * (column + (sx + 0.5) / n) / self.width - 1.0
                        covered += inside(x, y)
                if covered:
                    x = 2.0 * (column + 0.5) / self.width - 1.0
                    y = 1.0 - 2.0 * (row + 0.5) / self.height
                    self.over(row * self.width + column, colour(x, y) if callable(colour) else colour,
                              covered / (n * n))

    def dot(self, x, y, colour):
        """Lays the colour over the one texel at (x, y)."""
        column = min(self.width - 1, max(0, int((x + 1.0) / 2.0 * self.width)))
        row = min(self.height - 1, max(0, int((1.0 - y) / 2.0 * self.height)))
        self.over(row * self.width + column, colour, 1.0)

    def shade(self, colour):
        """Every texel becomes the colour, a function of x and y."""
        for row in range(self.height):
            for column in range(self.width):
                x = 2.0 * (column + 0.5) / self.width - 1.0
                y = 1.0 - 2.0 * (row + 0.5) / self.height
                self.texels[row * self.width + column] = list(colour(x, y))

    def over(self, index, colour, coverage):
        r, g, b, a = colour
        a *= coverage
        under = self.texels[index]
        out = a + under[3] * (1.0 - a)
        if out <= 0.0:
            return
        keep = under[3] * (1.0 - a)
        self.texels[index] = [(r * a + under[0] * keep) / out, (g * a + under[1] * keep) / out,
                              (b * a + under[2] * keep) / out, out]

    def tga(self, alpha=True):
        def byte(v):
            return max(0, min(255, int(round(v * 255.0))))

        rows = [[tuple(byte(v) for v in self.texels[row * self.width + column])
                 for column in range(self.width)] for row in range(self.height)]
        return tga(self.width, self.height, rows, alpha, bottom_first=True)


def rgba(r, g, b, a=255):
    return (r / 255.0, g / 255.0, b / 255.0, a / 255.0)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(4))


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def ring(cx, cy, inner, outer):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(points):
    """The even-odd inside of the polygon."""

    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            (xi, yi), (xj, yj) = points[i], points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    return inside


def stroke(ax, ay, bx, by, width):
    """A segment with round ends, of the width across."""
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    r2 = (width / 2.0) ** 2

    def inside(x, y):
        t = 0.0 if length == 0.0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= r2

    return inside


def nothing(x, y):
    return False


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def star(cx, cy, outer, inner, points, turn=0.0):
    corners = []
    for k in range(2 * points):
        r = outer if k % 2 == 0 else inner
        a = turn + math.pi / 2.0 + k * math.pi / points
        corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(corners)


class Random:
    """A small seeded generator (the C library's constants), so that the painted noise is the same on
    every machine."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return ((self.state >> 16) & 0x7FFF) / 32767.0


# --- Models ---

def ui_model(w, syms, pieces, skinned=False, alpha=False):
    """Quads in the screen's plane: each piece (texture frames, corners (left, bottom, right, top), joint)
    shows its frames through a material of its own, the first piece's with id 1 (so texture key 1 selects
    it). Skinned, each quad is bound whole to its joint: 0 the root, 1 the joint "fill" under it (its pivot
    the origin), which a reel moves; the pieces are given root's first. Alpha draws the model blended."""
    w.begin("model", 5)
    w.i32(5 if skinned else 4)
    w.begin("default", 0)
    w.begin("rendmodl", 1 if skinned else 0)

    def section(name):
        if skinned:
            w.begin(name, 0)

    def end():
        if skinned:
            w.end()

    section("matlarr")
    write_materials(w, syms, [(k + 1, 0, [(COLOUR_IN_FORCE, 0.0, frames, 0, 0, UNLIT)])
                              for k, (frames, _, _) in enumerate(pieces)])
    end()
    section("vertarr")
    w.i32(4 * len(pieces))
    for k, (_, (left, bottom, right, top), joint) in enumerate(pieces):
        for i, pos in enumerate([(left, bottom, 0.0), (right, bottom, 0.0), (right, top, 0.0), (left, top, 0.0)]):
            write_vertex(w, pos, (0.0, 0.0, 1.0), 0.0, i, joint if skinned else 0)
    end()
    section("uvcoords")
    write_uv_groups(w, [CORNER_UVS])
    end()
    section("vcolarr")
    # No vertex colours: the model is lit through its materials, whose self-light the tint sets.
    write_color_groups(w, [])
    end()
    section("primarr")
    w.i32(len(pieces))
    for k in range(len(pieces)):
        write_prim_group(w, k, [4 * k + c for c in (0, 1, 2, 0, 2, 3)])
    end()
    w.end()  # rendmodl
    if skinned:
        on_root = 4 * sum(1 for piece in pieces if piece[2] == 0)
        w.begin("modlskel", 0)
        write_joints(w, syms, [("root", 0, -1, 0, on_root, (0.0, 0.0, 0.0)),
                               ("fill", 1, 0, on_root, 4 * len(pieces) - on_root, (0.0, 0.0, 0.0))])
        w.end()
    w.begin("mdlattr", 0)
    write_attributes(w, syms, ["VertexAlpha"] if alpha else [])
    w.end()
    w.end()  # default
    w.end()  # model


def model(frames, corners, joint=False, alpha=False):
    """A model of one quad; with joint, bound to the joint a reel moves."""
    return chunk_file(lambda w, syms: ui_model(w, syms, [(frames, corners, 1 if joint else 0)], joint, alpha))


# --- The HUD's bars ---

# A bar's fill stands on its origin, as wide and as tall as these; its glass about it, a little wider and
# taller; a foot hangs under its own origin, which the HUD's region puts at the glass's bottom (the bar's
# layout moves it with that bottom as the glass stretches), and under the glass when the bar carries it.
BAR_HALF_WIDTH = 6.0
BAR_HEIGHT = 60.0
GLASS = (-9.0, -3.0, 9.0, BAR_HEIGHT + 4.0)
FOOT = (-11.0, -5.0, 11.0, 0.0)
FOOT_UNDER_BAR = (-11.0, -8.0, 11.0, -3.0)


def liquid(deep, bright):
    """A fill's liquid, 16 texels square: dark at its sides, bright in a shine left of its middle."""
    canvas = Canvas(16, 16)

    def colour(x, y):
        shine = math.exp(-((x + 0.35) / 0.18) ** 2)
        return mix(mix(deep, bright, 0.55 - 0.45 * abs(x) ** 1.5), rgba(255, 255, 255), 0.45 * shine)

    canvas.shade(colour)
    return canvas.tga(False)


# Glass is pale blue, never white: white on the HUD is the captions' and the hints' text.
GLASS_RIM = rgba(150, 185, 215, 220)
GLASS_SHINE = rgba(190, 215, 240, 120)


def capsule(width, height, inset, rounded_top):
    """A tube's shape on a canvas width by height texels: as wide as the canvas less the inset (a share of
    its half width), its bottom (and with rounded_top its top) round in texels."""
    rx = 1.0 - inset
    ry = rx * width / height
    bottom = -1.0 + width / height
    top = 1.0 - width / height

    def inside(x, y):
        if abs(x) > rx:
            return False
        if y < bottom:
            return (x / rx) ** 2 + ((y - bottom) / ry) ** 2 <= 1.0
        if rounded_top and y > top:
            return (x / rx) ** 2 + ((y - top) / ry) ** 2 <= 1.0
        return y <= 1.0

    return inside


def tube():
    """A glass tube about a bar, 32 by 128 texels: clear glass, a pale rim round it, a shine down its left."""
    canvas = Canvas(32, 128)
    inside = capsule(32, 128, 0.28, True)
    canvas.paint(minus(capsule(32, 128, 0.0, True), inside), GLASS_RIM)
    canvas.paint(inside, rgba(30, 40, 60, 50))
    canvas.paint(rect(-0.62, -0.75, -0.42, 0.85), GLASS_SHINE)
    return canvas.tga()


def foot():
    """The bronze foot under a tube, 32 by 8 texels: a bevelled bar, bright along its top."""
    canvas = Canvas(32, 8)
    canvas.paint(polygon([(-1.0, -1.0), (1.0, -1.0), (0.85, 1.0), (-0.85, 1.0)]),
                 lambda x, y: mix(rgba(90, 60, 25), rgba(215, 170, 90), (y + 1.0) / 2.0))
    return canvas.tga()


# --- The health vial's glass, spout, drip and drop ---

def vial_glass():
    """The vial, 32 by 128 texels about a quad a little wider and taller than the fill: a round-bottomed
    flask with a pale rim and a shine down its left, stopped at its top by a cork."""
    canvas = Canvas(32, 128)
    cork = rect(-1.0, 0.86, 1.0, 1.0)
    inside = minus(capsule(32, 128, 0.25, False), cork)
    canvas.paint(minus(capsule(32, 128, 0.0, False), union(inside, cork)), GLASS_RIM)
    canvas.paint(inside, rgba(25, 20, 30, 50))
    canvas.paint(rect(-0.62, -0.8, -0.4, 0.8), GLASS_SHINE)
    canvas.paint(polygon([(-0.62, 0.84), (0.62, 0.84), (0.75, 1.0), (-0.75, 1.0)]),
                 lambda x, y: mix(rgba(110, 72, 36), rgba(195, 145, 85), 0.5 + 0.5 * math.sin(10.0 * x)))
    return canvas.tga()


def spout():
    """The brass spout under the vial, 16 texels square: a short tap narrowing to its mouth."""
    canvas = Canvas(16, 16)
    canvas.paint(polygon([(-1.0, 1.0), (1.0, 1.0), (0.45, -0.3), (0.3, -1.0), (-0.3, -1.0), (-0.45, -0.3)]),
                 lambda x, y: mix(rgba(120, 80, 25), rgba(235, 190, 95), 0.5 - 0.5 * x))
    return canvas.tga()


def drip(frame):
    """Frame k of the drip at the vial's spout, 16 texels square: a drop hanging from the texture's top,
    growing a step a frame to frame 4, the one that falls; frame 5 is the film left on the spout."""
    canvas = Canvas(16, 16)
    radius = 0.15 + 0.17 * frame if frame < 5 else 0.12
    centre = 1.0 - radius
    shape = union(circle(0.0, centre, radius), polygon([(-0.18, 1.0), (0.18, 1.0), (0.0, centre - radius * 0.2)]))
    canvas.paint(shape, lambda x, y: mix(rgba(120, 5, 10), rgba(215, 30, 30), (y - centre + radius) / (2 * radius)))
    canvas.paint(circle(-radius * 0.35, centre + radius * 0.3, radius * 0.25), rgba(255, 200, 200, 200))
    return canvas.tga()


def falling_drop():
    """The falling drop, 16 texels square: a tear pointed at its top, with a shine."""
    canvas = Canvas(16, 16)
    shape = union(circle(0.0, -0.35, 0.55), polygon([(-0.48, -0.1), (0.48, -0.1), (0.0, 1.0)]))
    canvas.paint(shape, lambda x, y: mix(rgba(110, 5, 10), rgba(220, 35, 35), (y + 0.9) / 1.9))
    canvas.paint(circle(-0.2, -0.2, 0.14), rgba(255, 210, 210, 210))
    return canvas.tga()


# --- Icons ---

# The HUD's icons, in the UI's pixels about their origin; the selector's icons and their rings are larger,
# for the selector draws them at half their size and the highlighted one at three quarters.
ICON_HALF = 14.0
SELECTOR_ICON_HALF = 24.0
RING_HALF = 32.0
ICON_SIDE = 64


def badge(colour, sign, sign_colour=rgba(255, 250, 235)):
    """A round badge: the colour deepening to its rim, a dark edge, the sign over it."""
    canvas = Canvas(ICON_SIDE, ICON_SIDE)
    deep = mix(colour, rgba(0, 0, 0), 0.7)
    canvas.paint(circle(0.0, 0.0, 0.98), rgba(15, 12, 18))
    canvas.paint(circle(0.0, 0.0, 0.88), lambda x, y: mix(colour, deep, math.hypot(x + 0.2, y - 0.25)))
    canvas.paint(sign, sign_colour)
    return canvas.tga()


def heart():
    return union(circle(-0.27, 0.12, 0.3), circle(0.27, 0.12, 0.3),
                 polygon([(-0.55, 0.02), (0.55, 0.02), (0.0, -0.6)]))


def arrow_up():
    shaft = rect(-0.12, -0.6, 0.12, 0.1)
    head = polygon([(-0.45, 0.05), (0.45, 0.05), (0.0, 0.62)])
    base = rect(-0.4, -0.72, 0.4, -0.58)
    return union(shaft, head, base)


def bolt():
    return polygon([(0.15, 0.7), (-0.4, -0.05), (-0.02, -0.05), (-0.2, -0.72), (0.42, 0.12), (0.03, 0.12),
                    (0.3, 0.7)])


def hand():
    palm = union(rect(-0.34, -0.55, 0.3, 0.05), circle(-0.02, -0.5, 0.32))
    fingers = [stroke(x, 0.0, x, top, 0.15) for x, top in [(-0.27, 0.42), (-0.09, 0.55), (0.09, 0.52), (0.25, 0.38)]]
    thumb = stroke(-0.34, -0.2, -0.58, 0.12, 0.15)
    return union(palm, thumb, *fingers)


def closed_eye():
    """An eye shut: its lid a curve hanging low in the middle, lashes below it."""
    def lid(x):
        return 0.12 - 0.3 * (1.0 - (x / 0.62) ** 2)

    lashes = [stroke(x, lid(x), x * 1.2, lid(x) - 0.25, 0.09) for x in (-0.42, -0.14, 0.14, 0.42)]
    return union(lambda x, y: abs(x) <= 0.62 and abs(y - lid(x)) <= 0.075, *lashes)


def burst():
    return minus(star(0.0, 0.0, 0.68, 0.3, 8, 0.2), circle(0.0, 0.0, 0.16))


def tongue(cx=0.0, cy=0.0, scale=1.0, lean=0.0):
    """A tongue of flame: a round foot drawn up into a point that leans by lean at its tip."""
    def inside(x, y):
        x, y = (x - cx) / scale, (y - cy) / scale
        if y < -0.55 or y > 0.75:
            return False
        if y < -0.1:
            return x * x + (y + 0.1) ** 2 <= 0.45 ** 2
        rise = (y + 0.1) / 0.85
        half = 0.45 * (1.0 - rise) ** 1.3
        return abs(x - lean * rise ** 2 - 0.08 * math.sin(6.0 * y) * rise) <= half

    return inside


def flame(cx=0.0, cy=0.0, scale=1.0):
    """A flame: a tall tongue with two smaller ones leaning out at its sides."""
    return union(tongue(cx, cy + 0.05 * scale, scale), tongue(cx - 0.3 * scale, cy - 0.2 * scale, 0.6 * scale, -0.25),
                 tongue(cx + 0.3 * scale, cy - 0.2 * scale, 0.62 * scale, 0.25))


def nothing_sign():
    return union(stroke(-0.35, -0.35, 0.35, 0.35, 0.14), stroke(-0.35, 0.35, 0.35, -0.35, 0.14))


# The frames of the gifts' icon texture: 0 no gift, then charm, super jump, speed, telekinesis, stealth,
# rupture and fury, as the HUD's frame of each gift names them.
GIFT_FRAMES = [
    (rgba(90, 90, 95), nothing_sign()),
    (rgba(200, 60, 170), heart()),
    (rgba(40, 170, 210), arrow_up()),
    (rgba(230, 190, 40), bolt()),
    (rgba(120, 90, 225), hand()),
    (rgba(55, 65, 110), closed_eye()),
    (rgba(205, 35, 35), burst()),
    (rgba(235, 110, 20), flame()),
]


def metal_ring():
    """The selector's ring about an icon, 64 texels square: a band of worn iron, bright at its top left,
    clear inside for the icon."""
    canvas = Canvas(ICON_SIDE, ICON_SIDE)
    inner = SELECTOR_ICON_HALF / RING_HALF * 0.92
    canvas.paint(ring(0.0, 0.0, inner, 0.98),
                 lambda x, y: mix(rgba(70, 68, 75), rgba(225, 220, 210), 0.5 + 0.5 * (y - x) / 1.4))
    canvas.paint(ring(0.0, 0.0, inner, inner + 0.05), rgba(20, 18, 22))
    for k in range(8):
        a = k * math.pi / 4.0
        canvas.paint(circle(0.88 * math.cos(a), 0.88 * math.sin(a), 0.05), rgba(40, 36, 40))
    return canvas.tga()


def skull():
    head = union(circle(0.0, 0.12, 0.48), rect(-0.28, -0.45, 0.28, 0.0))
    holes = union(circle(-0.2, 0.1, 0.13), circle(0.2, 0.1, 0.13), polygon([(-0.06, -0.12), (0.06, -0.12), (0.0, 0.0)]),
                  rect(-0.1, -0.45, -0.04, -0.25), rect(0.04, -0.45, 0.1, -0.25))
    return minus(head, holes)


def helmet():
    dome = union(lambda x, y: y >= -0.1 and x * x + (y + 0.1) ** 2 <= 0.5 ** 2, rect(-0.5, -0.55, 0.5, -0.1))
    slit = union(rect(-0.38, -0.2, 0.38, -0.08), rect(-0.05, -0.55, 0.05, -0.08))
    return minus(dome, slit)


def crown():
    return union(polygon([(-0.55, -0.4), (0.55, -0.4), (0.55, 0.35), (0.3, 0.0), (0.0, 0.5), (-0.3, 0.0),
                          (-0.55, 0.35)]), circle(0.0, 0.55, 0.08), circle(-0.55, 0.4, 0.07), circle(0.55, 0.4, 0.07))


def hood():
    cowl = polygon([(-0.55, -0.6), (0.55, -0.6), (0.45, 0.1), (0.0, 0.65), (-0.45, 0.1)])
    face = lambda x, y: (x / 0.25) ** 2 + ((y + 0.12) / 0.33) ** 2 <= 1.0
    return minus(cowl, face)


# The frames of the enemy icon's texture, one a kind of enemy.
ENEMY_FRAMES = [
    (rgba(120, 120, 120), skull()),
    (rgba(120, 85, 45), helmet()),
    (rgba(150, 40, 40), crown()),
    (rgba(60, 110, 60), hood()),
]


def blade(length, width, guard, grip, point=0.25):
    """A blade pointing up at the top right, seen flat: its point, the cross guard and the grip, with the
    pommel, along the diagonal."""
    def along(t, s):
        # t along the weapon from the pommel (-1) to the point (1), s across it.
        d = math.sqrt(0.5)
        return (t * d - s * d, t * d + s * d)

    tip = 0.85
    base = tip - 2.0 * length
    edge = polygon([along(base, -width), along(tip - point, -width), along(tip, 0.0), along(tip - point, width),
                    along(base, width)])
    cross = stroke(*along(base, -guard), *along(base, guard), 0.12)
    handle = stroke(*along(base, 0.0), *along(base - grip, 0.0), 0.1)
    pommel = circle(*along(base - grip - 0.05, 0.0), 0.09)
    return edge, union(cross, handle, pommel)


def hafted(head, end):
    """A head on a haft that runs up the diagonal from the bottom left to (end, end)."""
    return head, stroke(-0.62, -0.62, end, end, 0.12)


def axe_head(cx, cy, size, mirrored=False):
    """An axe's head whose edge faces the top right of the haft's diagonal; mirrored, the bottom right."""
    points = [(-0.1, -0.05), (0.35, 0.4), (0.55, -0.05), (0.4, -0.5)]
    if mirrored:
        points = [(y, x) for x, y in points]
    return polygon([(cx + size * x, cy + size * y) for x, y in points])


STEEL = rgba(215, 220, 230)
WOOD = rgba(135, 90, 45)
GOLD = rgba(225, 180, 70)


def weapon_icon(metal_shape, wood_shape, metal=STEEL, wood=WOOD):
    """A weapon on a dark round plate, 64 texels square."""
    canvas = Canvas(ICON_SIDE, ICON_SIDE)
    canvas.paint(circle(0.0, 0.0, 0.98), rgba(15, 12, 18, 200))
    canvas.paint(ring(0.0, 0.0, 0.9, 0.98), rgba(120, 110, 100))
    canvas.paint(wood_shape, wood)
    canvas.paint(metal_shape, metal)
    return canvas.tga()


def weapon_icons():
    """The weapons' icons by the name of their model: each kind's shape and metal."""
    dagger = blade(0.35, 0.09, 0.22, 0.35)
    sword = blade(0.62, 0.08, 0.25, 0.3)
    dusk = blade(0.62, 0.13, 0.3, 0.3, 0.45)
    d = math.sqrt(0.5)
    hand_axe = hafted(axe_head(0.2, 0.2, 1.0), 0.55)
    great_axe = hafted(union(axe_head(0.25, 0.25, 1.2), axe_head(0.25, 0.25, 1.2, True)), 0.7)
    club = (nothing, union(stroke(-0.6 * d, -0.6 * d, 0.45 * d, 0.45 * d, 0.16),
                           stroke(0.2 * d, 0.2 * d, 0.62 * d, 0.62 * d, 0.3)))
    mace = hafted(union(circle(0.42, 0.42, 0.22), star(0.42, 0.42, 0.34, 0.2, 8)), 0.3)
    scepter = hafted(union(circle(0.45, 0.45, 0.15), star(0.45, 0.45, 0.27, 0.12, 5)), 0.35)
    pole = (union(polygon([(0.5, 0.75), (0.82, 0.82), (0.75, 0.5)]), axe_head(0.4, 0.35, 0.8)),
            stroke(-0.8, -0.8, 0.72, 0.72, 0.1))
    return {
        "dagger": weapon_icon(*dagger),
        "sword": weapon_icon(*sword),
        "duskwarden": weapon_icon(*dusk, metal=rgba(150, 170, 230)),
        "handaxe": weapon_icon(*hand_axe),
        "greataxe": weapon_icon(*great_axe),
        "club": weapon_icon(*club),
        "mace": weapon_icon(*mace),
        "scepter": weapon_icon(*scepter, metal=GOLD),
        "polearm": weapon_icon(*pole),
    }


# --- The front end's scene ---

SKY_TOP = rgba(6, 8, 22)
SKY_HORIZON = rgba(70, 35, 60)
# The sky's quad, in the UI's pixels: half the screen and a margin, over or under the horizon.
SKY_HALF_WIDTH = 330.0
SKY_HEIGHT = 245.0
MOON = (0.55, 0.5)
MOON_RADIUS = 26.0


def night_sky(reflected):
    """The sky, 256 by 128 texels over half the screen: night blue over a dusky horizon, stars, the moon
    high to the right in its glow. Reflected, it is the same sky upside down in dark still water, the
    moon's light a broken path across the ripples."""
    canvas = Canvas(256, 128)
    flip = -1.0 if reflected else 1.0
    sky = lambda x, y: mix(SKY_HORIZON, SKY_TOP, (flip * y + 1.0) / 2.0)
    canvas.shade(sky if not reflected else lambda x, y: mix(sky(x, y), rgba(0, 8, 16), 0.55))
    # Round on the screen: a pixel across is a smaller share of the quad than a pixel up.
    rx, ry = 1.0 / SKY_HALF_WIDTH, 2.0 / SKY_HEIGHT
    moon_x, moon_y = MOON[0], MOON[1] * flip
    glow = 3.0 * MOON_RADIUS
    canvas.paint(ellipse(moon_x, moon_y, glow * rx, glow * ry),
                 lambda x, y: (0.9, 0.85, 0.75, (0.18 if not reflected else 0.1) *
                               max(0.0, 1.0 - math.hypot((x - moon_x) / rx, (y - moon_y) / ry) / glow)))
    random = Random(17)
    for _ in range(80):
        x, y = random.next() * 2.0 - 1.0, (random.next() * 1.9 - 0.9) * flip
        bright = 0.35 + 0.65 * random.next() ** 2
        canvas.dot(x, y, (1.0, 0.97, 0.88, bright * (0.5 if reflected else 1.0)))
    if not reflected:
        canvas.paint(ellipse(moon_x, moon_y, MOON_RADIUS * rx, MOON_RADIUS * ry),
                     lambda x, y: mix(rgba(250, 245, 225), rgba(200, 195, 180), 0.5 + (x - moon_x) / (MOON_RADIUS * rx)))
        return canvas.tga(False)
    for k in range(12):
        y = moon_y - (k - 6) * 0.06
        half = MOON_RADIUS * rx * (1.4 - 0.08 * abs(k - 6)) * (0.6 + 0.4 * random.next())
        canvas.paint(rect(moon_x - half, y - 0.012, moon_x + half, y + 0.012), rgba(235, 230, 210, 150))
    for k in range(16):
        y = -1.0 + 2.0 * (k + 0.5) / 16.0
        canvas.paint(rect(-1.0, y - 0.01, 1.0, y + 0.01), rgba(0, 0, 0, 80))
    return canvas.tga(False)


# The wall's quad, in the UI's pixels: across the screen, from a little under the horizon up.
WALL_HALF_WIDTH = 320.0
WALL_BOTTOM = -8.0
WALL_TOP = 72.0
# Where the gate's arch stands across the wall, in the wall's texture (x from -1 to 1): the fire stands in
# it, at the same share of the screen.
GATE = (0.3, 0.46)


def crypt_wall():
    """The crypt's wall on the horizon, 256 by 64 texels, black stone against the sky: a long wall with
    merlons between two towers, the crypt's house over its gate at the middle right, with a pointed roof,
    tall cypresses at the left and a lit window or two."""
    canvas = Canvas(256, 64)
    # The horizon, in the texture: the quad's bottom is 8 of its 80 pixels under it.
    ground = -1.0 + 2.0 * (-WALL_BOTTOM) / (WALL_TOP - WALL_BOTTOM)
    up = lambda pixels: ground + 2.0 * pixels / (WALL_TOP - WALL_BOTTOM)
    across = lambda pixels: pixels / WALL_HALF_WIDTH
    stone = lambda x, y: mix(rgba(8, 6, 12), rgba(36, 26, 36), (y + 1.0) / 2.0 * 0.7)
    wall = rect(-1.0, -1.0, 1.0, up(22))
    merlons = [rect(-1.0 + k * 0.06, up(22), -1.0 + k * 0.06 + across(10), up(28)) for k in range(34)]
    towers = []
    for centre, height in ((-0.55, 46), (0.86, 50)):
        half = across(16)
        towers += [rect(centre - half, -1.0, centre + half, up(height)),
                   polygon([(centre - half * 1.3, up(height)), (centre + half * 1.3, up(height)),
                            (centre, up(height + 22))])]
    left, right = GATE
    middle = (left + right) / 2.0
    house = union(rect(left - 0.08, -1.0, right + 0.08, up(40)),
                  polygon([(left - 0.11, up(40)), (right + 0.11, up(40)), (middle, up(62))]))
    arch = union(rect(left, -1.0, right, up(16)), ellipse(middle, up(16), (right - left) / 2.0, up(10) - ground))
    cypresses = [ellipse(x, up(h / 2.0), across(7), up(h / 2.0) - ground) for x, h in ((-0.9, 44), (-0.83, 56),
                                                                                       (-0.2, 40))]
    # The texture's bottom row stays clear: the quad's top samples it too, between the texels.
    clear = rect(-1.0, -1.0, 1.0, -1.0 + 2.0 / canvas.height)
    canvas.paint(minus(union(wall, house, *merlons, *towers, *cypresses), union(arch, clear)), stone)
    canvas.paint(minus(arch, clear), lambda x, y: mix(rgba(150, 70, 20), rgba(50, 20, 10), (y - ground) / (up(26) - ground)))
    for x, y in ((-0.55, 36), (0.86, 40), (middle, 47)):
        canvas.paint(rect(x - across(2), up(y - 4), x + across(2), up(y + 4)), rgba(235, 165, 60))
    return canvas.tga()


def fire():
    """The fire at the gate, 32 by 64 texels: an orange flame round a yellow heart over a red rim, drawn
    blended; its reel makes it flicker."""
    canvas = Canvas(32, 64)
    canvas.paint(flame(0.0, -0.25, 1.25), rgba(190, 40, 10, 210))
    canvas.paint(flame(0.0, -0.3, 1.0), rgba(245, 130, 25, 235))
    canvas.paint(flame(0.0, -0.4, 0.62), rgba(255, 225, 110))
    return canvas.tga()


# --- Writing ---

def files():
    """Every file this script writes, by its path under data/."""
    out = {}
    for name, deep, bright in [("health", rgba(90, 0, 8), rgba(225, 30, 35)),
                               ("lore", rgba(15, 35, 110), rgba(110, 175, 255)),
                               ("rage", rgba(150, 150, 150), rgba(255, 255, 255)),
                               ("enemy", rgba(70, 0, 40), rgba(200, 40, 110))]:
        fill = ([f"hud_{name}_fill"], (-BAR_HALF_WIDTH, 0.0, BAR_HALF_WIDTH, BAR_HEIGHT), 1)
        # The rage bar has no glass of its own in the HUD's region: it carries its tube and foot, which do
        # not fill, so that it shows empty.
        pieces = [(["hud_bar_glass"], GLASS, 0), (["hud_bar_foot"], FOOT_UNDER_BAR, 0), fill] if name == "rage" else [fill]
        out[f"resources/models/hud/{name}_bar.chn"] = chunk_file(
            lambda w, syms, pieces=pieces: ui_model(w, syms, pieces, skinned=True, alpha=True))
        out[texture_file(f"hud_{name}_fill")] = liquid(deep, bright)
    # The tube stands on its origin about a bar, the foot under it.
    out["resources/models/hud/bar_glass.chn"] = model(["hud_bar_glass"], GLASS, alpha=True)
    out[texture_file("hud_bar_glass")] = tube()
    out["resources/models/hud/bar_foot.chn"] = model(["hud_bar_foot"], FOOT, alpha=True)
    out[texture_file("hud_bar_foot")] = foot()

    out[texture_file("hud_vial_glass")] = vial_glass()
    out[texture_file("hud_vial_spout")] = spout()
    for frame in range(6):
        out[texture_file(f"hud_drip_{frame}")] = drip(frame)
    out[texture_file("hud_drop")] = falling_drop()

    gifts = [f"hud_dg_icon_{i}" for i in range(len(GIFT_FRAMES))]
    half = (-ICON_HALF, -ICON_HALF, ICON_HALF, ICON_HALF)
    out["resources/models/hud/darkgift_icon.chn"] = model(gifts, half, alpha=True)
    out["resources/models/hud/darkgift_selector_icon.chn"] = model(
        gifts, (-SELECTOR_ICON_HALF, -SELECTOR_ICON_HALF, SELECTOR_ICON_HALF, SELECTOR_ICON_HALF), alpha=True)
    for name, (colour, sign) in zip(gifts, GIFT_FRAMES):
        out[texture_file(name)] = badge(colour, sign)
    out["resources/models/hud/dg_ring.chn"] = model(["hud_dg_ring"], (-RING_HALF, -RING_HALF, RING_HALF, RING_HALF),
                                                    alpha=True)
    out[texture_file("hud_dg_ring")] = metal_ring()
    enemies = [f"hud_enemy_icon_{i}" for i in range(len(ENEMY_FRAMES))]
    out["resources/models/hud/enemy_icon.chn"] = model(enemies, half, alpha=True)
    for name, (colour, sign) in zip(enemies, ENEMY_FRAMES):
        out[texture_file(name)] = badge(colour, sign)
    for name, texture in weapon_icons().items():
        out[f"resources/models/hud/weapon_{name}.chn"] = model([f"hud_weapon_{name}"], (-14.0, -14.0, 14.0, 14.0),
                                                              alpha=True)
        out[texture_file(f"hud_weapon_{name}")] = texture

    # The front end's scene: the sky over the top half of the screen, its reflection over the bottom half,
    # the wall standing on the horizon, the fire at its gate.
    out["resources/models/frontend/sky.chn"] = model(["frontend_sky"],
                                                     (-SKY_HALF_WIDTH, 0.0, SKY_HALF_WIDTH, SKY_HEIGHT), joint=True)
    out[texture_file("frontend_sky")] = night_sky(False)
    out["resources/models/frontend/reflected_sky.chn"] = model(
        ["frontend_reflected_sky"], (-SKY_HALF_WIDTH, -SKY_HEIGHT, SKY_HALF_WIDTH, 0.0), joint=True)
    out[texture_file("frontend_reflected_sky")] = night_sky(True)
    out["resources/models/frontend/wall.chn"] = model(
        ["frontend_wall"], (-WALL_HALF_WIDTH, WALL_BOTTOM, WALL_HALF_WIDTH, WALL_TOP), alpha=True)
    out[texture_file("frontend_wall")] = crypt_wall()
    out["resources/models/frontend/fire.chn"] = model(["frontend_fire"], (-7.0, 0.0, 7.0, 28.0), joint=True,
                                                      alpha=True)
    out[texture_file("frontend_fire")] = fire()
    return out


def main():
    for relative, data in files().items():
        write(relative, data)


if __name__ == "__main__":
    sys.exit(run(main, "tools/make_ui_models.py"))
