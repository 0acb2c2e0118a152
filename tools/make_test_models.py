#!/usr/bin/env python3
"""Writes the game's small test models and their textures into data/.

The box creature: a body box and a head box, a skeleton of three joints (root, body, head) whose vertex
ranges group the vertices, the head's bottom vertices also weighted to the body joint, two materials with
one texture each (an opaque 24-bit DDS for the body, a 32-bit DDS with alpha for the head) and one model
attribute. The crate: one box, no skeleton, one vertex colour set, its mesh stored inline, and collision data
of the same box (its 8 corners and 12 triangles); the pressure plate, a flat crate whose model
attributes name it a plate, and the stealth shadow, a flat crate the size of the crypt's floor. The menu
cursor: one quad facing +z, coloured by its vertices over a plain white texture. The UI's other models are
tools/make_ui_models.py's, which writes them with the chunk layout written here.

The bytes come from the model source layout alone (chunk headers, alignment and padding written here), so
that the engine's readers are checked against a producer that shares no code with its writers.

Run from anywhere: python3 tools/make_test_models.py; with "--check" it writes nothing and fails, naming
them, when the committed files differ from what it would write.
"""

import math
import os
import struct
import sys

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


def write_joints(w, syms, joints, ids=None):
    """Each joint: name, index, parent index, first vertex, vertex count, pivot and, optionally, the first of
    its collision primitives and their count. Its id, which reels and the game's code name it by, is its
    entry in ids, or its index without them."""
    w.i32(len(joints))
    for name, index, parent, first, count, pivot, *collide in joints:
        first_prim, prim_count = collide[0] if collide else (0, 0)
        w.i32(syms.index(name))
        w.u32(0)  # stateMask
        w.u32(0)  # stateVal
        w.i32(index)  # boneIdx
        w.i32(ids[index] if ids else index)  # currentMatrixIndex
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


# The collision kinds of a sphere, bits that combine: a solid one is stopped by solid geometry, a detector
# meets what signals, and a signal is met by detectors only.
SOLID_KIND = 1
DETECTOR_KIND = 2
SIGNAL_KIND = 4


def write_sphere(w, syms, center, radius, kind):
    """A "collmodl" body of version 2 holding one sphere primitive (type 1) of its kind: a solid sphere (1)
    is stopped by walls and floors, a detector (2) meets what signals, such as a floor that kills, and a
    signal (4) is met by detectors, such as the player's body; no attribute tables."""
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
    # one: a checkpoint's is a signal that the player's body meets.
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


def write_plain_mesh(w, syms, vertices, uvs, indices, colours):
    """The render mesh of a model in the crate's plain material, coloured by its vertices: mesh version 0,
    the five lists inline, one primitive group."""
    w.begin("rendmodl", 0)
    write_materials(w, syms, [(1, 0, [(0, 0.0, ["crate"], 0, 0, [(3, (255, 255, 255, 255), 0.0)])])])
    w.i32(len(vertices))
    for i, (pos, normal, face, corner) in enumerate(vertices):
        write_vertex(w, pos, normal, 0.0, i, 0)
    write_uv_groups(w, [uvs])
    write_color_groups(w, [colours])
    w.i32(1)
    write_prim_group(w, 0, indices)
    w.end()


def crate(w, syms, side=1.0, height=1.0, keywords=()):
    block(w, syms, (0.0, 0.0, height / 2), (side / 2, side / 2, height / 2), keywords)


def block(w, syms, centre, half, keywords=()):
    """A model of one box of the crate's planks, its collision the same box: centre and half sizes (x, y, z)
    in the model's own units."""
    vertices, uvs, indices = box(centre, half, 0)
    w.begin("model", 5)
    w.i32(4)
    w.begin("default", 0)
    shade = [(200 - 20 * face, 180 - 20 * face, 140 - 15 * face, 255) for pos, normal, face, corner in vertices]
    write_plain_mesh(w, syms, vertices, uvs, indices, shade)
    w.begin("collmodl", 2)
    write_collision(w, syms, *box_collision(centre, half))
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


def pyramid_model(face_colour, pointing_down=False):
    """A writer of the pyramid as a model without collision, each face in the colour face_colour gives its
    index (the base is face 4); pointing down, its apex is at the origin and its base 12 above."""
    def write_pyramid(w, syms):
        vertices, uvs, indices = pyramid()
        if pointing_down:
            vertices = [((p[1], p[2], 12.0 - p[0]), (n[1], n[2], -n[0]), face, corner)
                        for p, n, face, corner in vertices]
        w.begin("model", 5)
        w.i32(4)
        w.begin("default", 0)
        write_plain_mesh(w, syms, vertices, uvs, indices,
                         [face_colour(face) + (255,) for pos, normal, face, corner in vertices])
        w.begin("mdlattr", 0)
        write_attributes(w, syms, ["VertexLighting"])
        w.end()
        w.end()
        w.end()
    return write_pyramid


# The helper model of camera creatures: the pyramid, untextured grey-blue.
camera_instance = pyramid_model(lambda face: (110, 130, 200 - 20 * face))


def marker(colour, pointing_down=True, side_shade=20):
    """A super-jump marker or preview flyer: the pyramid in one colour, each face a shade darker, so that
    neither the aim's probes nor the flight's sweeps meet it. A marker points down at the landing point; the
    flyer points along +x as the camera does."""
    return pyramid_model(lambda face: tuple(max(0, c - side_shade * face) for c in colour), pointing_down)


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


def tga(width, height, pixels, alpha, bottom_first=False):
    """An uncompressed true-colour TGA; pixels are (r, g, b, a) rows from the top. The rows are stored top
    row first, or, with bottom_first, bottom row first as the format's default origin has them. The game
    reads the rows in the order stored and maps the first to a texture's bottom (v = 0), whatever the
    header's origin says: only the rows stored bottom first show the image upright on a model."""
    depth = 32 if alpha else 24
    descriptor = (0 if bottom_first else 0x20) | (8 if alpha else 0)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, depth, descriptor)
    body = bytearray()
    for row in reversed(pixels) if bottom_first else pixels:
        for r, g, b, a in row:
            body += bytes((b, g, r, a) if alpha else (b, g, r))
    return header + bytes(body)


def dds_rgba(width, height, pixels):
    """An uncompressed 32-bit RGBA DDS of one level, top row first; pixels are (r, g, b, a) rows. Surfaces
    with see-through texels take this form: a material over it is blended and drawn depth-sorted after the
    frame's opaque batches, which therefore never cover it."""
    header = bytearray(128)
    struct.pack_into("<4sIIII", header, 0, b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000, height, width)
    struct.pack_into("<I", header, 20, width * 4)
    # The pixel format: RGB with alpha pixels, 32 bits, the red, green, blue and alpha masks.
    struct.pack_into("<IIIIIIII", header, 76, 32, 0x40 | 0x1, 0, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000)
    struct.pack_into("<I", header, 108, 0x1000)
    body = bytearray()
    for row in pixels:
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    return bytes(header) + bytes(body)


def dds_rgb(width, height, pixels):
    """An uncompressed 24-bit RGB DDS of one level, top row first; pixels are (r, g, b, a) rows, the alpha
    dropped. Opaque surfaces take this form: a material over a DDS texture writes depth as it draws, one
    over a TGA does not, and the world's walls and floors would hide nothing behind them."""
    header = bytearray(128)
    struct.pack_into("<4sIIII", header, 0, b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000, height, width)
    struct.pack_into("<I", header, 20, width * 3)
    # The pixel format: 32 bytes, RGB, 24 bits, the red, green and blue masks; then the texture caps.
    struct.pack_into("<IIIIIII", header, 76, 32, 0x40, 0, 24, 0xFF0000, 0x00FF00, 0x0000FF)
    struct.pack_into("<I", header, 108, 0x1000)
    body = bytearray()
    for row in pixels:
        for r, g, b, _ in row:
            body += bytes((b, g, r))
    return bytes(header) + bytes(body)


def texture_file(name):
    """Where the game reads the PC texture of the name: a "pc" folder in the name's own folder, and the
    extension ".dds" whatever the content (the texture loader tells the formats apart by their bytes)."""
    return f"assets/textures/{name}/pc/{name}.dds"


# Set by "--check": write compares instead, and keeps the files that differ from what it would write.
CHECKING = False
differing = []


def write(relative, data):
    path = os.path.join(ROOT, relative)
    if CHECKING:
        try:
            with open(path, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            differing.append(relative)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def run(build, tool):
    """Runs build, a tool's main, with the command line's "--check" or without it; the exit status."""
    global CHECKING
    if sys.argv[1:] not in ([], ["--check"]):
        print(f"usage: {tool} [--check]", file=sys.stderr)
        return 2
    CHECKING = sys.argv[1:] == ["--check"]
    build()
    for relative in differing:
        print(f"{tool}: data/{relative} is not what it writes; run {tool}", file=sys.stderr)
    return 1 if differing else 0


def main():
    write("resources/models/boxcreature/boxcreature.chn", chunk_file(box_creature))
    # A checkpoint: the box creature (never drawn) with a signal sphere about twice the player's body
    # that the player's detector meets on the way through.
    write("resources/models/checkpoint/checkpoint.chn",
          chunk_file(lambda w, syms: box_creature(w, syms, (SIGNAL_KIND, 1.5))))
    write("resources/models/crate/crate.chn", chunk_file(crate))
    # The crypt's pressure plate: a flat crate 48 units a side and 4 high, in the game's units, whose
    # attributes say it is a plate.
    write("resources/models/cryptplate/cryptplate.chn",
          chunk_file(lambda w, syms: crate(w, syms, 48.0, 4.0, ["PressurePlate"])))
    # The yard gate's leaf: a plank door hinged at its origin, lying along +y (the door's hinge side) across
    # the gate's doorway, 88 units wide and 128 high as the doorway is, and 8 thick.
    write("resources/models/cryptgate/cryptgate.chn",
          chunk_file(lambda w, syms: block(w, syms, (0.0, 44.0, 64.0), (4.0, 44.0, 64.0))))
    # The crypt's stealth shadow: a flat crate over the whole crypt floor below the stair, 384 units a side
    # and 4 high, never drawn; its behaviour makes it stealth ground.
    write("resources/models/stealthshadow/stealthshadow.chn",
          chunk_file(lambda w, syms: crate(w, syms, 384.0, 4.0, ["StealthShadow"])))
    write("resources/models/camera/exportedcamerainstance.chn", chunk_file(camera_instance))
    write("resources/models/hud/curser.chn", chunk_file(curser))
    # The super jump's markers: where it lands (green), that it cannot (red), and the creature it lands on
    # (gold); and the pale flyer that shows the arc.
    write("resources/models/superjump/markera.chn", chunk_file(marker((80, 200, 90))))
    write("resources/models/superjump/markerb.chn", chunk_file(marker((215, 60, 50))))
    write("resources/models/superjump/markerc.chn", chunk_file(marker((235, 190, 60))))
    write("resources/models/superjump/previewflyer.chn", chunk_file(marker((170, 200, 255), False, 10)))
    dark, light = (90, 60, 40, 255), (140, 100, 60, 255)
    # Opaque, so a DDS: the body writes depth as it draws, and world geometry queued before it in the frame
    # is not drawn over it.
    write(texture_file("boxcreature_body"),
          dds_rgb(4, 4, [[dark if (x + y) % 2 else light for x in range(4)] for y in range(4)]))
    # A pale face whose outer ring is half see-through.
    head = [[(230, 200, 180, 255 if 0 < x < 3 and 0 < y < 3 else 128) for x in range(4)] for y in range(4)]
    write(texture_file("boxcreature_head"), dds_rgba(4, 4, head))
    plank = [[(150, 110, 60, 255) if y % 2 else (120, 85, 45, 255) for x in range(4)] for y in range(4)]
    write(texture_file("crate"), dds_rgb(4, 4, plank))
    write(texture_file("curser"), tga(4, 4, [[(255, 255, 255, 255)] * 4] * 4, False))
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
    sys.exit(run(main, "tools/make_test_models.py"))
