#!/usr/bin/env python3
"""Writes the game's small test models and their textures into data/.

The box creature: a body box and a head box, a skeleton of three joints (root, body, head) whose vertex
ranges group the vertices, the head's bottom vertices also weighted to the body joint, two materials with
one texture each (a 24-bit opaque TGA for the body, a 32-bit TGA with alpha for the head) and one model
attribute. The crate: one box, no skeleton, one vertex colour set, its mesh stored inline, and collision data
of the same box (its 8 corners and 12 triangles); the pressure plate, a flat crate whose model
attributes name it a plate. The menu cursor: one quad facing +z, coloured by its
vertices over a plain white texture.

The bytes come from the model source layout alone (chunk headers, alignment and padding written here), so
that the engine's readers are checked against a producer that shares no code with its writers.

Run from anywhere: python3 tools/make_test_models.py
"""

import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
PAD = 0xFF


class ChunkWriter:
    """Little-endian values aligned to their width from the start of the file, padded with 0xFF; nested
    chunks whose 16-byte headers {id[8], size, version} are patched when they close."""

    def __init__(self):
        self.data = bytearray()
        self.open = []

    def align(self, n):
        while len(self.data) % n:
            self.data.append(PAD)

    def i16(self, v):
        self.align(2)
        self.data += struct.pack("<h", v)

    def u16(self, v):
        self.align(2)
        self.data += struct.pack("<H", v)

    def i32(self, v):
        self.align(4)
        self.data += struct.pack("<i", v)

    def u32(self, v):
        self.align(4)
        self.data += struct.pack("<I", v)

    def f32(self, *values):
        for v in values:
            self.align(4)
            self.data += struct.pack("<f", v)

    def u8(self, *values):
        self.data += bytes(values)

    def raw(self, b):
        self.data += b

    def begin(self, chunk_id, version):
        self.align(4)
        self.open.append(len(self.data))
        self.data += chunk_id.encode().ljust(8, b"\0") + struct.pack("<II", 0, version)

    def end(self):
        self.align(4)
        start = self.open.pop()
        struct.pack_into("<I", self.data, start + 8, len(self.data) - start)


class Symbols:
    """The file's name list, in first-use order."""

    def __init__(self):
        self.names = []

    def index(self, name):
        if name not in self.names:
            self.names.append(name)
        return self.names.index(name)

    def write(self, w):
        w.begin("symlist", 0)
        w.i16(len(self.names))
        w.i16(0)
        for name in self.names:
            w.raw(name.encode() + b"\0")
        w.end()


# A box: 24 vertices, four per face with the face's normal, and 12 triangles, counter-clockwise seen from
# outside. Each face's corners in the order (0,0) (1,0) (1,1) (0,1) of its texture.
FACES = [
    ((0, 0, 1), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)),
    ((0, 0, -1), (1, -1, -1), (-1, -1, -1), (-1, 1, -1), (1, 1, -1)),
    ((1, 0, 0), (1, -1, 1), (1, -1, -1), (1, 1, -1), (1, 1, 1)),
    ((-1, 0, 0), (-1, -1, -1), (-1, -1, 1), (-1, 1, 1), (-1, 1, -1)),
    ((0, 1, 0), (-1, 1, 1), (1, 1, 1), (1, 1, -1), (-1, 1, -1)),
    ((0, -1, 0), (-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1)),
]
CORNER_UVS = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]


def box(center, half, first_vertex):
    """(vertices, uvs, indices): each vertex (pos, normal, face, corner)."""
    vertices, uvs, indices = [], [], []
    for face, (normal, *corners) in enumerate(FACES):
        base = first_vertex + len(vertices)
        for corner, c in enumerate(corners):
            pos = tuple(center[k] + half[k] * c[k] for k in range(3))
            vertices.append((pos, normal, face, corner))
            uvs.append(CORNER_UVS[corner])
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return vertices, uvs, indices


def write_vertex(w, pos, normal, weight, uv_index, joint):
    w.f32(*pos)
    w.f32(*normal)
    w.f32(weight)
    w.u16(uv_index)
    w.u16(joint)


def write_prim_group(w, material, indices):
    """Source layout: material, triangle count, strip count 0, then the indices and padding."""
    w.u32(material)
    w.u16(len(indices) // 3)
    w.u16(0)
    w.i32(len(indices))
    for i in indices:
        w.u16(i)
    if indices:
        w.align(4)


def write_materials(w, syms, materials):
    """One platform material; materials: (id, flags, [(flags, value, [texture], p1, p2, [colour])])."""
    w.i32(1)
    w.i32(0)
    w.i32(len(materials))
    for material_id, flags, layers in materials:
        w.u32(material_id)
        w.u32(flags)
        w.i32(len(layers))
        for layer_flags, value, textures, p1, p2, colors in layers:
            w.u32(layer_flags)
            w.f32(value)
            w.i32(len(textures))
            for t in textures:
                w.i32(syms.index(t))
            w.i16(p1)
            w.i16(p2)
            w.i32(len(colors))
            for kind_mask, rgba, extra in colors:
                w.u32(kind_mask)
                w.u8(*rgba)
                w.f32(extra)


def write_uv_groups(w, groups):
    w.i32(len(groups))
    for group in groups:
        w.i32(len(group))
        for u, v in group:
            w.f32(u, v)


def write_color_groups(w, groups):
    w.i32(len(groups))
    for group in groups:
        w.i32(len(group))
        for rgba in group:
            w.u8(*rgba)


def write_attributes(w, syms, bool_names):
    """A keyword table of int8 fields set to 1: chunk "default" version 1, record format 2, then per field
    uint8 type 3, uint8 flags 0, int16 name, the byte, padding to 4."""
    w.begin("default", 1)
    w.i32(2)
    for name in bool_names:
        w.u8(3, 0)
        w.i16(syms.index(name))
        w.u8(1)
        w.align(4)
    w.end()


def write_joints(w, syms, joints):
    """Each joint: name, index, parent, first vertex, vertex count, pivot and, optionally, the first of its
    collision primitives and their count."""
    w.i32(len(joints))
    for name, index, parent, first, count, pivot, *collide in joints:
        first_prim, prim_count = collide[0] if collide else (0, 0)
        w.i32(syms.index(name))
        w.u32(0)  # stateMask
        w.u32(0)  # stateVal
        w.i32(index)  # boneIdx
        w.i32(index)  # currentMatrixIndex
        w.i32(parent)  # parentMatrixIndex
        w.i32(first_prim)  # firstCollidePrimIndex
        w.i32(prim_count)  # numCollidePrim
        w.i32(first)  # firstVertIndex
        w.i32(count)  # numVerts
        w.u16(0)  # chanMask
        w.u16(0)  # rotOrder
        w.f32(*pivot)  # Pivot_Vec
        w.f32(0, 0, 0)  # RO_Vec
        w.f32(0, 0, 0)  # JO_Vec
        w.f32(0, 0, 0)  # Rot_Vec
        w.f32(1, 1, 1)  # Scl_Vec


def write_collision(w, syms, vertices, triangles):
    """A "collmodl" body of version 2: the vertices, one triangle primitive (type 3, no attribute: index
    0xFFFF, flags 0) per triangle, an empty model attribute table and no primitive attribute tables."""
    w.i32(len(vertices))
    for v in vertices:
        w.f32(*v)
    w.i32(len(triangles))
    for a, b, c in triangles:
        w.i16(3)
        w.u16(a)
        w.u16(b)
        w.u16(c)
        w.u16(0xFFFF)
        w.u32(0)
    write_attributes(w, syms, [])
    w.i32(0)


def box_collision(center, half):
    """A box's 8 corners and its 12 triangles, wound as the faces of FACES."""
    corners, triangles = [], []
    for normal, *face in FACES:
        indices = []
        for c in face:
            pos = tuple(center[k] + half[k] * c[k] for k in range(3))
            if pos not in corners:
                corners.append(pos)
            indices.append(corners.index(pos))
        triangles += [(indices[0], indices[1], indices[2]), (indices[0], indices[2], indices[3])]
    return corners, triangles


def chunk_file(build):
    """A chunk file: "vykfile" with the symbol list and the resource chunks build writes."""
    syms = Symbols()
    body = ChunkWriter()
    build(body, syms)
    w = ChunkWriter()
    w.begin("vykfile", 0)
    syms.write(w)
    # The body was laid out from offset 0 and every chunk in it starts on a multiple of 4, as it does here.
    w.raw(bytes(body.data))
    w.end()
    return bytes(w.data)


# The box creature is laid out two and a bit design units tall and written this many times larger, at the
# size of the game's units (about an inch): it stands about 70 units tall, as the player does.
BOX_CREATURE_SCALE = 32.0


def scaled(point):
    return tuple(BOX_CREATURE_SCALE * x for x in point)


# The collision kinds of a sphere: a detector meets what signals, and a signal is met by detectors only.
DETECTOR_KIND = 2
SIGNAL_KIND = 4


def write_sphere(w, syms, center, radius, kind):
    """A "collmodl" body of version 2 holding one sphere primitive (type 1) of a kind that stops nothing: a
    detector (2) meets what signals, such as a floor that kills, and a signal (4) is met by detectors, such
    as the player's body; no attribute tables."""
    w.i32(0)
    w.i32(1)
    w.i16(1)
    w.f32(*center)
    w.f32(radius)
    w.u32(kind)
    write_attributes(w, syms, [])
    w.i32(0)


def box_creature(w, syms, sphere=None):
    # Standing on the model's origin with z up and facing +x: the body 1.2 design units tall, the head on
    # top of it. A sphere (its kind and its radius in design units) round the body's middle, when there is
    # one: the player's body is a detector that meets the floors that kill, a checkpoint a signal it meets.
    body_vertices, body_uvs, body_indices = box(scaled((0.0, 0.0, 1.0)), scaled((0.3, 0.5, 0.6)), 0)
    head_vertices, head_uvs, head_indices = box(scaled((0.0, 0.0, 1.9)), scaled((0.3, 0.3, 0.3)), 24)
    w.begin("model", 5)
    w.i32(5)
    w.begin("default", 0)
    w.begin("rendmodl", 1)
    w.begin("matlarr", 0)
    white = (3, (255, 255, 255, 255), 0.0)
    write_materials(w, syms, [
        (1, 0, [(0, 0.0, ["boxcreature_body"], 0, 0, [white])]),
        (2, 0, [(0, 0.0, ["boxcreature_head"], 0, 0, [white])]),
    ])
    w.end()
    w.begin("vertarr", 0)
    w.i32(48)
    for i, (pos, normal, face, corner) in enumerate(body_vertices):
        write_vertex(w, pos, normal, 0.0, i, 1)
    for i, (pos, normal, face, corner) in enumerate(head_vertices):
        # The bottom face of the head (its -z face) bends with the body.
        bottom = face == 1
        write_vertex(w, pos, normal, 0.5 if bottom else 0.0, 24 + i, 1 if bottom else 2)
    w.end()
    w.begin("uvcoords", 0)
    write_uv_groups(w, [body_uvs + head_uvs])
    w.end()
    w.begin("vcolarr", 0)
    write_color_groups(w, [])
    w.end()
    w.begin("primarr", 0)
    w.i32(2)
    write_prim_group(w, 0, body_indices)
    write_prim_group(w, 1, head_indices)
    w.end()
    w.end()  # rendmodl
    w.begin("modlskel", 0)
    # The pivots are points of the model's own space, as the vertices are (not offsets from the parent
    # joint): the body turns about its middle, the head about its neck on the body's top.
    write_joints(w, syms, [
        # The sphere, when there is one, moves with the root.
        ("root", 0, -1, 0, 0, (0.0, 0.0, 0.0), (0, 1 if sphere else 0)),
        ("body", 1, 0, 0, 24, scaled((0.0, 0.0, 1.0))),
        ("head", 2, 1, 24, 24, scaled((0.0, 0.0, 1.6))),
    ])
    w.end()
    if sphere:
        kind, radius = sphere
        w.begin("collmodl", 2)
        write_sphere(w, syms, scaled((0.0, 0.0, 1.0)), scaled((radius, 0.0, 0.0))[0], kind)
        w.end()
    w.begin("mdlattr", 0)
    write_attributes(w, syms, ["SmoothLighting"])
    w.end()
    w.end()  # default
    w.end()  # model


def crate(w, syms, side=1.0, height=1.0, keywords=()):
    vertices, uvs, indices = box((0.0, 0.0, height / 2), (side / 2, side / 2, height / 2), 0)
    w.begin("model", 5)
    w.i32(4)
    w.begin("default", 0)
    # Mesh version 0: the five lists inline.
    w.begin("rendmodl", 0)
    write_materials(w, syms, [(1, 0, [(0, 0.0, ["crate"], 0, 0, [(3, (255, 255, 255, 255), 0.0)])])])
    w.i32(len(vertices))
    for i, (pos, normal, face, corner) in enumerate(vertices):
        write_vertex(w, pos, normal, 0.0, i, 0)
    write_uv_groups(w, [uvs])
    shade = [(200 - 20 * face, 180 - 20 * face, 140 - 15 * face, 255) for pos, normal, face, corner in vertices]
    write_color_groups(w, [shade])
    w.i32(1)
    write_prim_group(w, 0, indices)
    w.end()
    w.begin("collmodl", 2)
    write_collision(w, syms, *box_collision((0.0, 0.0, height / 2), (side / 2, side / 2, height / 2)))
    w.end()
    # The model's attributes are its collision's too.
    w.begin("mdlattr", 0)
    write_attributes(w, syms, ["VertexLighting"] + list(keywords))
    w.end()
    w.end()
    w.end()


def pyramid():
    """(vertices, uvs, indices) of a small pyramid pointing along +x, the way a camera looks: a square base
    of side 8 at x = 0 and the apex 12 ahead, each face with its own vertices and normal."""
    apex, base = (12.0, 0.0, 0.0), [(0.0, -4.0, -4.0), (0.0, 4.0, -4.0), (0.0, 4.0, 4.0), (0.0, -4.0, 4.0)]
    vertices, uvs, indices = [], [], []

    def normal_of(a, b, c):
        u = [b[k] - a[k] for k in range(3)]
        v = [c[k] - a[k] for k in range(3)]
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        length = math.sqrt(sum(x * x for x in n))
        return tuple(x / length for x in n)

    for i in range(4):
        a, b = base[i], base[(i + 1) % 4]
        n = normal_of(a, b, apex)
        first = len(vertices)
        for corner, pos in enumerate((a, b, apex)):
            vertices.append((pos, n, i, corner))
            uvs.append(CORNER_UVS[corner])
        indices += [first, first + 1, first + 2]
    first = len(vertices)
    for corner, pos in enumerate(reversed(base)):
        vertices.append((pos, (-1.0, 0.0, 0.0), 4, corner))
        uvs.append(CORNER_UVS[corner])
    indices += [first, first + 1, first + 2, first, first + 2, first + 3]
    return vertices, uvs, indices


def camera_instance(w, syms):
    """The helper model of camera creatures: the pyramid, untextured grey-blue, without collision."""
    vertices, uvs, indices = pyramid()
    w.begin("model", 5)
    w.i32(4)
    w.begin("default", 0)
    w.begin("rendmodl", 0)
    write_materials(w, syms, [(1, 0, [(0, 0.0, ["crate"], 0, 0, [(3, (255, 255, 255, 255), 0.0)])])])
    w.i32(len(vertices))
    for i, (pos, normal, face, corner) in enumerate(vertices):
        write_vertex(w, pos, normal, 0.0, i, 0)
    write_uv_groups(w, [uvs])
    write_color_groups(w, [[(110, 130, 200 - 20 * face, 255) for pos, normal, face, corner in vertices]])
    w.i32(1)
    write_prim_group(w, 0, indices)
    w.end()
    w.begin("mdlattr", 0)
    write_attributes(w, syms, ["VertexLighting"])
    w.end()
    w.end()
    w.end()


def curser(w, syms):
    """The cursor the menus draw beside the selected row: a quad in the screen's plane (x right, y up, facing
    +z), 0.025 on a side about its origin (a little less than a row of the menu font), pale gold, without
    collision. Its colour is in its vertices; it still names a plain white texture, for the device draws no
    model without one."""
    half = 0.0125
    corners = [(-half, -half, 0.0), (half, -half, 0.0), (half, half, 0.0), (-half, half, 0.0)]
    w.begin("model", 5)
    w.i32(4)
    w.begin("default", 0)
    w.begin("rendmodl", 0)
    write_materials(w, syms, [(1, 0, [(0, 0.0, ["curser"], 0, 0, [(3, (255, 255, 255, 255), 0.0)])])])
    w.i32(len(corners))
    for i, pos in enumerate(corners):
        write_vertex(w, pos, (0.0, 0.0, 1.0), 0.0, i, 0)
    write_uv_groups(w, [CORNER_UVS])
    write_color_groups(w, [[(240, 200, 90, 255)] * len(corners)])
    w.i32(1)
    write_prim_group(w, 0, [0, 1, 2, 0, 2, 3])
    w.end()
    w.begin("mdlattr", 0)
    write_attributes(w, syms, ["VertexLighting"])
    w.end()
    w.end()
    w.end()


# The HUD's bars: a quad in the screen's plane (x right, y up, facing +z) standing on its origin, as wide
# and as tall as these in the UI's logical pixels (the screen is 640 by 480 of them), and a flat colour each.
HUD_BAR_HALF_WIDTH = 6.0
HUD_BAR_HEIGHT = 60.0
HUD_BAR_COLOURS = {"health": (200, 30, 30, 255), "lore": (70, 120, 235, 255), "rage": (235, 140, 30, 255)}


# A bar's fill is bound to a joint, so its vertices are lit as a skinned model's are and their colours
# are not drawn: its colour is a texture of its own, and its material's colours are in force from the start
# with no diffuse or ambient part and a white self-light, so that the fill shows its texture unlit and the
# bar's tint (the self-light's colour) dims it.
HUD_BAR_LAYER_FLAGS = 0x4000000


def hud_bar(name, colour):
    """A bar's fill: its quad bound whole to the joint "fill", whose pivot is the bar's bottom, so that the
    reel "hud_bar_fill" (the joint's height scaled from 0 to 1) fills it from the bottom up. Its colour is
    the flat texture "hud_<name>_fill", and the same colour is in its vertices."""

    def build(w, syms):
        x, h = HUD_BAR_HALF_WIDTH, HUD_BAR_HEIGHT
        corners = [(-x, 0.0, 0.0), (x, 0.0, 0.0), (x, h, 0.0), (-x, h, 0.0)]
        w.begin("model", 5)
        w.i32(5)
        w.begin("default", 0)
        w.begin("rendmodl", 1)
        w.begin("matlarr", 0)
        unlit = [(3, (0, 0, 0, 255), 0.0), (8, (255, 255, 255, 255), 0.0)]
        write_materials(w, syms, [(1, 0, [(HUD_BAR_LAYER_FLAGS, 0.0, [f"hud_{name}_fill"], 0, 0, unlit)])])
        w.end()
        w.begin("vertarr", 0)
        w.i32(len(corners))
        for i, pos in enumerate(corners):
            write_vertex(w, pos, (0.0, 0.0, 1.0), 0.0, i, 1)
        w.end()
        w.begin("uvcoords", 0)
        write_uv_groups(w, [CORNER_UVS])
        w.end()
        w.begin("vcolarr", 0)
        write_color_groups(w, [[colour] * len(corners)])
        w.end()
        w.begin("primarr", 0)
        w.i32(1)
        write_prim_group(w, 0, [0, 1, 2, 0, 2, 3])
        w.end()
        w.end()  # rendmodl
        w.begin("modlskel", 0)
        write_joints(w, syms, [("root", 0, -1, 0, 0, (0.0, 0.0, 0.0)), ("fill", 1, 0, 0, 4, (0.0, 0.0, 0.0))])
        w.end()
        w.begin("mdlattr", 0)
        write_attributes(w, syms, ["VertexLighting"])
        w.end()
        w.end()  # default
        w.end()  # model

    return build


# The dark-gift icons and the enemy's icon: a quad about its origin in the screen's plane, as wide as this
# in the UI's logical pixels, whose material (id 1, so texture key 1 selects it) shows one flat-coloured
# frame of its texture at a time, unlit as the bars' fills are, so that a tint dims or hides it.
HUD_ICON_HALF = 12.0
# The bars' flags; the icons are drawn blended (the attribute "VertexAlpha"), so that a tint's alpha hides
# one.
HUD_ICON_LAYER_FLAGS = HUD_BAR_LAYER_FLAGS
# The selector's frames: 0 no gift, then charm, super jump, speed, telekinesis, stealth, rupture and fury.
HUD_DARK_GIFT_COLOURS = [(90, 90, 90, 255), (200, 60, 200, 255), (60, 200, 220, 255), (240, 220, 60, 255),
                         (120, 90, 230, 255), (40, 40, 60, 255), (200, 30, 30, 255), (240, 120, 20, 255)]
HUD_ENEMY_COLOURS = [(150, 150, 150, 255), (120, 85, 45, 255), (160, 40, 40, 255), (60, 120, 60, 255)]


def hud_icon(frames, half=HUD_ICON_HALF, hole=0.0):
    """An icon's quad; with a hole, a square frame round an icon of the hole's size, a ring's."""

    def build(w, syms):
        corners = [(-half, -half, 0.0), (half, -half, 0.0), (half, half, 0.0), (-half, half, 0.0)]
        triangles = [0, 1, 2, 0, 2, 3]
        if hole > 0.0:
            corners += [(-hole, -hole, 0.0), (hole, -hole, 0.0), (hole, hole, 0.0), (-hole, hole, 0.0)]
            triangles = []
            for side in range(4):
                a, b = side, (side + 1) % 4
                triangles += [a, b, 4 + b, a, 4 + b, 4 + a]
        unlit = [(3, (0, 0, 0, 255), 0.0), (8, (255, 255, 255, 255), 0.0)]
        w.begin("model", 5)
        w.i32(4)
        w.begin("default", 0)
        w.begin("rendmodl", 0)
        write_materials(w, syms, [(1, 0, [(HUD_ICON_LAYER_FLAGS, 0.0, frames, 0, 0, unlit)])])
        w.i32(len(corners))
        for i, pos in enumerate(corners):
            write_vertex(w, pos, (0.0, 0.0, 1.0), 0.0, i % 4, 0)
        write_uv_groups(w, [CORNER_UVS])
        # No vertex colours: the model is lit through its material, whose self-light the tint sets.
        write_color_groups(w, [])
        w.i32(1)
        write_prim_group(w, 0, triangles)
        w.end()
        w.begin("mdlattr", 0)
        write_attributes(w, syms, ["VertexAlpha"])
        w.end()
        w.end()
        w.end()

    return build


def tga(width, height, pixels, alpha):
    """An uncompressed true-colour TGA, top row first; pixels are (r, g, b, a) rows."""
    depth = 32 if alpha else 24
    descriptor = 0x20 | (8 if alpha else 0)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, depth, descriptor)
    body = bytearray()
    for row in pixels:
        for r, g, b, a in row:
            body += bytes((b, g, r, a) if alpha else (b, g, r))
    return header + bytes(body)


def dds_rgb(width, height, pixels):
    """An uncompressed 24-bit RGB DDS of one level, top row first; pixels are (r, g, b, a) rows whose alpha is
    dropped. The game draws a DDS of plain RGB pixels with depth writes, which world geometry needs (its
    creatures' shadows fall on what the depth buffer holds); a TGA never writes depth."""
    caps, height_flag, width_flag, pixel_format = 0x1, 0x2, 0x4, 0x1000
    header = struct.pack("<4s7I", b"DDS ", 124, caps | height_flag | width_flag | pixel_format, height, width,
                         width * 3, 0, 1)
    header += bytes(44)
    header += struct.pack("<8I", 32, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0)
    header += struct.pack("<5I", 0x1000, 0, 0, 0, 0)
    body = bytearray()
    for row in pixels:
        for r, g, b, _ in row:
            body += bytes((b, g, r))
    return header + bytes(body)


def texture_file(name):
    """Where the game reads the PC texture of the name: a "pc" folder in the name's own folder, and the
    extension ".dds" whatever the content (the texture loader tells the formats apart by their bytes)."""
    return f"assets/textures/{name}/pc/{name}.dds"


def write(relative, data):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    write("resources/models/boxcreature/boxcreature.chn", chunk_file(box_creature))
    # The crypt's monk: the box creature as a model of its own, whose render data its class keeps for its
    # shadow volume (classes that share a model release its render data once loaded).
    write("resources/models/cryptmonk/cryptmonk.chn", chunk_file(box_creature))
    write("resources/models/malrekbody/malrekbody.chn",
          chunk_file(lambda w, syms: box_creature(w, syms, (DETECTOR_KIND, 0.6))))
    # A checkpoint: the box creature (never drawn) with a signal sphere about twice the player's body
    # that the player's detector meets on the way through.
    write("resources/models/checkpoint/checkpoint.chn",
          chunk_file(lambda w, syms: box_creature(w, syms, (SIGNAL_KIND, 1.5))))
    write("resources/models/crate/crate.chn", chunk_file(crate))
    # The crypt's pressure plate: a flat crate 48 units a side and 4 high, in the game's units, whose
    # attributes say it is a plate.
    write("resources/models/cryptplate/cryptplate.chn",
          chunk_file(lambda w, syms: crate(w, syms, 48.0, 4.0, ["PressurePlate"])))
    write("resources/models/camera/exportedcamerainstance.chn", chunk_file(camera_instance))
    write("resources/models/hud/curser.chn", chunk_file(curser))
    for name, colour in HUD_BAR_COLOURS.items():
        write(f"resources/models/hud/{name}_bar.chn", chunk_file(hud_bar(name, colour)))
        write(texture_file(f"hud_{name}_fill"), tga(4, 4, [[colour] * 4] * 4, False))
    icons = [f"hud_dg_icon_{i}" for i in range(len(HUD_DARK_GIFT_COLOURS))]
    write("resources/models/hud/darkgift_icon.chn", chunk_file(hud_icon(icons)))
    write("resources/models/hud/dg_ring.chn", chunk_file(hud_icon(["hud_dg_ring"], 16.0, HUD_ICON_HALF)))
    enemies = [f"hud_enemy_icon_{i}" for i in range(len(HUD_ENEMY_COLOURS))]
    write("resources/models/hud/enemy_icon.chn", chunk_file(hud_icon(enemies)))
    for name, colour in zip(icons + enemies, HUD_DARK_GIFT_COLOURS + HUD_ENEMY_COLOURS):
        write(texture_file(name), tga(4, 4, [[colour] * 4] * 4, False))
    write(texture_file("hud_dg_ring"), tga(4, 4, [[(110, 110, 120, 255)] * 4] * 4, False))
    dark, light = (90, 60, 40, 255), (140, 100, 60, 255)
    write(texture_file("boxcreature_body"),
          tga(4, 4, [[dark if (x + y) % 2 else light for x in range(4)] for y in range(4)], False))
    # A pale face whose outer ring is half see-through.
    head = [[(230, 200, 180, 255 if 0 < x < 3 and 0 < y < 3 else 128) for x in range(4)] for y in range(4)]
    write(texture_file("boxcreature_head"), tga(4, 4, head, True))
    plank = [[(150, 110, 60, 255) if y % 2 else (120, 85, 45, 255) for x in range(4)] for y in range(4)]
    write(texture_file("crate"), dds_rgb(4, 4, plank))
    write(texture_file("curser"), tga(4, 4, [[(255, 255, 255, 255)] * 4] * 4, False))
    # The HUD's blood drip swelling at the vial's spout, one frame a step: a red drop growing from the
    # texture's top on a clear ground. The drip shows frame 1 a tenth of a second after the player is hurt
    # and lets the drop fall as it shows frame 4; frame 5 is what clings to the spout after it.
    for frame in range(6):
        radius = 1.5 + 1.5 * frame if frame < 5 else 1.5
        drip = [[(180, 20, 20, 255) if math.hypot(x - 7.5, y - radius) <= radius else (0, 0, 0, 0)
                 for x in range(16)] for y in range(16)]
        write(texture_file(f"hud_drip_{frame}"), tga(16, 16, drip, True))
    # The demo effects' spark: white, opaque in the middle and fading to transparent at the rim.
    spark = []
    for y in range(32):
        row = []
        for x in range(32):
            r = math.hypot(x - 15.5, y - 15.5) / 16.0
            row.append((255, 255, 255, max(0, min(255, round(255 * (1.0 - r))))))
        spark.append(row)
    write(texture_file("spark"), tga(32, 32, spark, True))


if __name__ == "__main__":
    main()
