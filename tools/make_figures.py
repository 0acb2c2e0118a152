#!/usr/bin/env python3
"""Writes the jointed figures of the game's creatures and their weapons into data/.

A figure is a body of boxes, each bound to a joint of the figures' skeleton: feet, shins, thighs, pelvis,
waist, chest, neck, head, upper arms, forearms and hands, with the pieces that dress each build (a collar,
a helmet, a crown and cape, a hood). The corners of a box at the joint it turns about are weighted half to
the joint above it, so that a bent knee, elbow or neck stays closed. A figure stands on its origin, facing
+x with z up, in the game's units (about an inch). Its colours are the texels of one small texture, its
palette ("<model>_palette", one texel a colour along its rows, each box's vertices at the middle of its
colour's texel), under the one white material of the model, as the box creature's: the creature's lights
shade it, a fade of the creature's materials tints the palette's colours through that material's layer
colours, and the whole figure is one batch.

The skeleton has the joints the game's behaviours, tune data and animation scripts name, by id:
   0 root            the creature's place; its channels are the reels' ground motion
   1 base            the whole body, turning about the floor between the feet: it leans into a run's
                     turns, drops into a crouch and topples a falling body to the floor
   2 pelvis          the hips; the path of a thrown body and the wading depth are taken at it
   5, 7, 6           the left thigh (at the hip), shin (at the knee) and foot (at the ankle)
   8, 9, 10          the right thigh, shin and foot; 6 and 10 measure a shadow's length
  23, 24             the waist and the chest: with the neck and head, the bones the head's look turns
  14                 the middle of the chest, where aims, charms and telekinesis point at the creature
   4                 the back, where a put-away weapon hangs
  15, 16, 38         the neck, the head (the eye the looks turn, the camera's focus) and the mouth (feeding)
  30, 31, 32         the left upper arm (at the shoulder), forearm (at the elbow) and hand (at the wrist)
  43, 44, 45         the right upper arm, forearm and hand; 31 and 44 measure a shadow's width, 30 and 31,
                     43 and 44 are the arms a bare-handed block meets a blow with
 201                 the right hand's grip, which holds a weapon (its origin) and which the aims turn, with
                     44 and 45
  52, 53, 56, 57     the torso's balance, held to the player's heading (no box of their own)

The weapons' origin is their grip and their +x the way the blade points or the shot leaves, so that held at
joint 201 of an arm hanging down they point ahead. The sword's joints 2 and 3 are its blade's base and tip,
which a block or a blow meets; the crossbow's joint 9 its muzzle, where its bolts leave; the bow's arrows
leave from its root, and its joint 1 is where a put-away bow hangs.

Run from anywhere: python3 tools/make_figures.py; with "--check" it writes nothing and fails, naming them,
when the committed files differ from what it would write.
"""

import os
import sys

# The model writer is the test models' tool beside this one; importing it leaves no compiled copy in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from make_test_models import (  # noqa: E402  (the model source layout's writers)
    DETECTOR_KIND, FACES, SOLID_KIND, chunk_file, dds_rgb, run, texture_file, write, write_attributes,
    write_color_groups, write_joints, write_materials, write_prim_group, write_sphere, write_uv_groups,
    write_vertex)



# The material flag that leaves the back faces of its triangles undrawn: a box is seen from outside only,
# so that a camera that comes inside a figure sees through it rather than a wall of its colour.
CULLS_BACK_FACES = 0x4000


class Build:
    """A figure's measures, in units: its height, the height of its hips and how broad it is (1 for the
    player's slim build); and its colours by the names its pieces use."""

    def __init__(self, height, hips, breadth, colours):
        h = height
        self.height = h
        self.breadth = breadth
        self.colours = colours
        # Up the body: the joints' heights. Below the hips they follow the legs' length, above them the
        # trunk's.
        legs = hips / (0.5 * h)
        self.ankle = 0.055 * h * legs
        self.knee = 0.28 * h * legs
        self.hip = hips
        trunk = (h - hips) / (0.5 * h)

        def above(fraction):
            return hips + (fraction - 0.5) * h * trunk

        self.waist = above(0.585)
        self.chest = above(0.665)
        self.shoulder = above(0.79)
        self.neck = above(0.815)
        self.head = above(0.86)
        self.elbow = self.shoulder - 0.18 * h
        self.wrist = self.elbow - 0.165 * h
        self.hand_end = self.wrist - 0.07 * h
        # Across and through the body: half widths (y) and half depths (x).
        b = breadth
        self.hip_y = 0.055 * h * b
        self.pelvis_half = (0.06 * h * b, 0.1 * h * b)
        self.waist_half = (0.055 * h * b, 0.09 * h * b)
        self.chest_half = (0.065 * h * b, 0.115 * h * b)
        self.shoulder_y = self.chest_half[1] + 0.032 * h * b
        self.thigh_half = 0.045 * h * b
        self.shin_half = 0.036 * h * b
        self.upperarm_half = 0.034 * h * b
        self.forearm_half = 0.03 * h * b
        self.hand_half = (0.022 * h, 0.03 * h)
        self.neck_half = 0.032 * h * b
        self.head_half = (0.07 * h, 0.063 * h)


def joints_of(b):
    """The skeleton, parents first: (id, name, parent id, pivot)."""
    back_x = -b.chest_half[0] - 1.0
    return [
        (0, "root", -1, (0.0, 0.0, 0.0)),
        (1, "base", 0, (0.0, 0.0, 0.0)),
        (2, "pelvis", 1, (0.0, 0.0, b.hip)),
        (5, "l_thigh", 2, (0.0, b.hip_y, b.hip)),
        (7, "l_shin", 5, (0.0, b.hip_y, b.knee)),
        (6, "l_foot", 7, (0.0, b.hip_y, b.ankle)),
        (8, "r_thigh", 2, (0.0, -b.hip_y, b.hip)),
        (9, "r_shin", 8, (0.0, -b.hip_y, b.knee)),
        (10, "r_foot", 9, (0.0, -b.hip_y, b.ankle)),
        (23, "waist", 2, (0.0, 0.0, b.waist)),
        (24, "chest", 23, (0.0, 0.0, b.chest)),
        (14, "chest_mid", 24, (0.0, 0.0, 0.5 * (b.chest + b.shoulder))),
        (4, "back", 24, (back_x, 0.0, b.shoulder - 0.03 * b.height)),
        (15, "neck", 24, (0.0, 0.0, b.neck)),
        (16, "head", 15, (0.0, 0.0, b.head)),
        (38, "mouth", 16, (b.head_half[0], 0.0, b.head + 0.035 * b.height)),
        (30, "l_upperarm", 24, (0.0, b.shoulder_y, b.shoulder)),
        (31, "l_forearm", 30, (0.0, b.shoulder_y, b.elbow)),
        (32, "l_hand", 31, (0.0, b.shoulder_y, b.wrist)),
        (43, "r_upperarm", 24, (0.0, -b.shoulder_y, b.shoulder)),
        (44, "r_forearm", 43, (0.0, -b.shoulder_y, b.elbow)),
        (45, "r_hand", 44, (0.0, -b.shoulder_y, b.wrist)),
        (201, "r_grip", 45, (0.0, -b.shoulder_y, 0.5 * (b.wrist + b.hand_end))),
        (52, "torso_0", 2, (0.0, 0.0, b.waist)),
        (53, "torso_1", 52, (0.0, 0.0, b.chest)),
        (56, "torso_2", 53, (0.0, 0.0, 0.5 * (b.chest + b.shoulder))),
        (57, "torso_3", 56, (0.0, 0.0, b.shoulder)),
    ]


class Piece:
    """A box bound to a joint: its centre, its half extents, its colour's name and the height of its face
    at the joint it turns about (its hinge, when it has one), whose corners are weighted towards the
    joint's parent."""

    def __init__(self, joint, centre, half, colour, hinge=None):
        self.joint = joint
        self.centre = centre
        self.half = half
        self.colour = colour
        self.hinge = hinge


def body_of(b, dress):
    """The pieces every build has, coloured by dress (a colour name per piece name), then its extras."""
    h = b.height
    pieces = []

    def add(name, joint, centre, half, hinge=None):
        pieces.append(Piece(joint, centre, half, dress[name], hinge))

    for side, (thigh, shin, foot) in ((1.0, (5, 7, 6)), (-1.0, (8, 9, 10))):
        y = side * b.hip_y
        add("foot", foot, (0.035 * h, y, 0.5 * b.ankle + 0.5), (0.075 * h, 0.034 * h * b.breadth, 0.5 * b.ankle + 0.5),
            b.ankle + 1.0)
        add("shin", shin, (0.0, y, 0.5 * (b.ankle + b.knee)), (b.shin_half, b.shin_half, 0.5 * (b.knee - b.ankle)),
            b.knee)
        add("thigh", thigh, (0.0, y, 0.5 * (b.knee + b.hip)), (b.thigh_half, b.thigh_half, 0.5 * (b.hip - b.knee)),
            b.hip)
    top = b.waist + 0.5
    add("pelvis", 2, (0.0, 0.0, 0.5 * (b.hip - 0.04 * h + top)), (b.pelvis_half[0], b.pelvis_half[1],
                                                                     0.5 * (top - b.hip + 0.04 * h)))
    add("waist", 23, (0.0, 0.0, 0.5 * (b.waist + b.chest)), (b.waist_half[0], b.waist_half[1], 0.5 * (b.chest - b.waist)),
        b.waist)
    add("chest", 24, (0.0, 0.0, 0.5 * (b.chest + b.neck)), (b.chest_half[0], b.chest_half[1], 0.5 * (b.neck - b.chest)),
        b.chest)
    add("neck", 15, (0.0, 0.0, 0.5 * (b.neck + b.head) + 0.5), (b.neck_half, b.neck_half, 0.5 * (b.head - b.neck) + 1.0),
        b.neck)
    head_top = b.height
    add("head", 16, (0.0, 0.0, 0.5 * (b.head + head_top)), (b.head_half[0], b.head_half[1], 0.5 * (head_top - b.head)),
        b.head)
    # The eyes, just proud of the face, so that a figure shows which way it looks.
    eye_z = b.head + 0.085 * h
    for side in (1.0, -1.0):
        add("eye", 16, (b.head_half[0] + 0.2, side * 0.028 * h, eye_z), (0.4, 0.011 * h, 0.009 * h))
    for side, (upper, fore, hand) in ((1.0, (30, 31, 32)), (-1.0, (43, 44, 45))):
        y = side * b.shoulder_y
        add("upperarm", upper, (0.0, y, 0.5 * (b.elbow + b.shoulder) + 0.01 * h),
            (b.upperarm_half, b.upperarm_half, 0.5 * (b.shoulder - b.elbow) + 0.01 * h))
        add("forearm", fore, (0.0, y, 0.5 * (b.wrist + b.elbow)), (b.forearm_half, b.forearm_half, 0.5 * (b.elbow - b.wrist)),
            b.elbow)
        add("hand", hand, (0.0, y, 0.5 * (b.hand_end + b.wrist)), (b.hand_half[1], b.hand_half[0], 0.5 * (b.wrist - b.hand_end)),
            b.wrist)
    return pieces


def hinge_weight(joint):
    """How much of a hinge's corners follow the joint above: half, but less at the shoulders, whose boxes
    would otherwise shear the chest's side when an arm is raised."""
    return 0.0 if joint in (30, 43) else 0.5


def belt(b, colour, half_height=0.02):
    """A band round the waist's bottom, just proud of it."""
    return Piece(23, (0.0, 0.0, b.waist + 0.01 * b.height),
                 (b.waist_half[0] + 0.4, b.waist_half[1] + 0.4, half_height * b.height), colour)


def cap(b, colour, below_top, half_height, proud):
    """A box over the head's top, its middle below_top under the crown (a fraction of the height), standing
    proud of the head by proud units all round: hair, a helmet, a hood."""
    hx, hy = b.head_half
    h = b.height
    return Piece(16, (-0.01 * h, 0.0, h - below_top * h), (hx + proud, hy + proud, half_height * h), colour)


def malrek_pieces(b):
    h = b.height
    dress = {"foot": "boots", "shin": "boots", "thigh": "boots", "pelvis": "boots", "waist": "boots", "chest": "coat",
             "neck": "skin", "head": "skin", "eye": "eyes", "upperarm": "coat", "forearm": "coat", "hand": "skin"}
    pieces = body_of(b, dress)
    # Hair over the crown and the back of the head; a high collar behind the neck; a dark belt.
    hx, hy = b.head_half
    pieces.append(cap(b, "hair", 0.035, 0.04, 0.4))
    pieces.append(Piece(16, (-hx + 0.02 * h, 0.0, b.head + 0.05 * h), (0.035 * h, hy + 0.3, 0.05 * h), "hair"))
    pieces.append(Piece(24, (-b.chest_half[0] + 0.02 * h, 0.0, b.neck + 0.03 * h),
                        (0.03 * h, b.chest_half[1] * 0.75, 0.06 * h), "coat"))
    pieces.append(belt(b, "boots"))
    return pieces


def guard_pieces(b):
    h = b.height
    dress = {"foot": "boots", "shin": "hose", "thigh": "hose", "pelvis": "tunic", "waist": "tunic", "chest": "steel",
             "neck": "skin", "head": "skin", "eye": "eyes", "upperarm": "tunic", "forearm": "tunic", "hand": "boots"}
    pieces = body_of(b, dress)
    # A steel helmet over the head's top half, shoulder plates and a belt.
    pieces.append(cap(b, "steel", 0.045, 0.055, 0.8))
    for side, joint in ((1.0, 30), (-1.0, 43)):
        pieces.append(Piece(joint, (0.0, side * b.shoulder_y, b.shoulder - 0.02 * h),
                            (b.upperarm_half + 1.0, b.upperarm_half + 1.0, 0.045 * h), "steel"))
    pieces.append(belt(b, "boots"))
    return pieces


def lord_pieces(b):
    h = b.height
    dress = {"foot": "boots", "shin": "robe", "thigh": "robe", "pelvis": "robe", "waist": "robe", "chest": "robe",
             "neck": "skin", "head": "skin", "eye": "eyes", "upperarm": "robe", "forearm": "robe", "hand": "skin"}
    pieces = body_of(b, dress)
    hx, hy = b.head_half
    # Grey hair, a gold crown, a white beard, a gold belt and a cape down the back to the knees.
    pieces.append(cap(b, "hair", 0.03, 0.035, 0.4))
    pieces.append(cap(b, "gold", -0.02, 0.03, 0.6))
    pieces.append(Piece(16, (hx - 0.01 * h, 0.0, b.head + 0.02 * h), (0.02 * h, hy * 0.8, 0.035 * h), "hair"))
    pieces.append(belt(b, "gold"))
    cape_top = b.neck
    cape_bottom = b.knee
    pieces.append(Piece(24, (-b.chest_half[0] - 0.6, 0.0, 0.5 * (cape_top + cape_bottom)),
                        (0.5, b.chest_half[1] + 0.5, 0.5 * (cape_top - cape_bottom)), "cape"))
    return pieces


def monk_pieces(b):
    h = b.height
    dress = {"foot": "sandals", "shin": "habit", "thigh": "habit", "pelvis": "habit", "waist": "habit",
             "chest": "habit", "neck": "skin", "head": "skin", "eye": "eyes", "upperarm": "habit", "forearm": "habit",
             "hand": "skin"}
    pieces = body_of(b, dress)
    hx, hy = b.head_half
    # A hood over the head's top, back and sides, leaving the face; a rope belt.
    pieces.append(cap(b, "hood", 0.02, 0.035, 1.0))
    pieces.append(Piece(16, (-0.025 * h, 0.0, 0.5 * (b.head + b.height)), (hx - 0.02 * h + 1.0, hy + 1.0,
                                                                          0.5 * (b.height - b.head) + 0.5), "hood"))
    pieces.append(belt(b, "rope", 0.015))
    return pieces


# The builds, their colours (red, green, blue) and their pieces. Malrek's coat is a crimson that nothing of
# the crypt has: the window checks find him by it.
MALREK = (Build(72.0, 36.0, 1.0, {"coat": (150, 16, 28), "boots": (40, 32, 27), "skin": (226, 206, 198),
                                  "hair": (24, 20, 26), "eyes": (190, 20, 20)}), malrek_pieces)
GUARD = (Build(70.0, 35.0, 1.12, {"steel": (150, 158, 172), "tunic": (46, 62, 118), "hose": (88, 82, 76),
                                  "boots": (66, 46, 32), "skin": (204, 160, 128), "eyes": (30, 24, 20)}), guard_pieces)
LORD = (Build(78.0, 38.0, 1.05, {"robe": (92, 34, 112), "cape": (54, 22, 70), "gold": (214, 172, 52),
                                 "boots": (40, 30, 30), "skin": (216, 186, 160), "hair": (196, 196, 190),
                                 "eyes": (30, 24, 20)}), lord_pieces)
MONK = (Build(64.0, 31.0, 1.1, {"habit": (152, 142, 116), "hood": (118, 108, 86), "rope": (206, 194, 150),
                                "sandals": (92, 64, 40), "skin": (206, 164, 134), "eyes": (30, 24, 20)}), monk_pieces)


def box_vertices(piece):
    """The box's 24 vertices (position, normal) and its 12 triangles over them, counter-clockwise seen from
    outside."""
    vertices, triangles = [], []
    for normal, *corners in FACES:
        base = len(vertices)
        for c in corners:
            vertices.append((tuple(piece.centre[k] + piece.half[k] * c[k] for k in range(3)), normal))
        triangles += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return vertices, triangles


def colours_used(pieces):
    """The names of the pieces' colours, in first-use order."""
    used = []
    for piece in pieces:
        if piece.colour not in used:
            used.append(piece.colour)
    return used


# The palette's width: the most colours a model may use. A texture without mipmaps (as the palette's one
# level is) sampled at a texel's middle gives that texel's colour alone, near or far.
PALETTE_WIDTH = 16


def palette_uv(index):
    return ((index + 0.5) / PALETTE_WIDTH, 0.5)


def mesh_model(w, syms, name, joints, pieces, sphere=None):
    """A skinned model: the pieces' boxes grouped by their joint in the skeleton's order, coloured from the
    palette "<name>_palette" by one material, the skeleton and the attributes; a sphere on the root when
    sphere (centre, radius, kind) is given."""
    index_of = {joint_id: i for i, (joint_id, *_rest) in enumerate(joints)}
    parent_of = {joint_id: parent for joint_id, _name, parent, _pivot in joints}
    used = colours_used(pieces)
    assert len(used) <= PALETTE_WIDTH, f"{name} uses more colours than its palette holds"
    vertices, triangles_of_all, ranges = [], [], {}
    for joint_id, *_rest in joints:
        first = len(vertices)
        for piece in (p for p in pieces if p.joint == joint_id):
            box, triangles = box_vertices(piece)
            base = len(vertices)
            for pos, normal in box:
                second, weight = index_of[joint_id], 0.0
                if piece.hinge is not None and abs(pos[2] - piece.hinge) < 1.0:
                    weight = hinge_weight(joint_id)
                    second = index_of[parent_of[joint_id]]
                vertices.append((pos, normal, weight, second, used.index(piece.colour)))
            triangles_of_all += [base + i for triangle in triangles for i in triangle]
        ranges[joint_id] = (first, len(vertices) - first)

    w.begin("model", 5)
    w.i32(5)
    w.begin("default", 0)
    w.begin("rendmodl", 1)
    w.begin("matlarr", 0)
    white = (3, (255, 255, 255, 255), 0.0)
    write_materials(w, syms, [(1, CULLS_BACK_FACES, [(0, 0.0, [f"{name}_palette"], 0, 0, [white])])])
    w.end()
    w.begin("vertarr", 0)
    w.i32(len(vertices))
    for pos, normal, weight, second, colour in vertices:
        write_vertex(w, pos, normal, weight, colour, second)
    w.end()
    w.begin("uvcoords", 0)
    # One texture coordinate a colour: the middle of its texel.
    write_uv_groups(w, [[palette_uv(i) for i in range(len(used))]])
    w.end()
    w.begin("vcolarr", 0)
    write_color_groups(w, [])
    w.end()
    w.begin("primarr", 0)
    w.i32(1)
    write_prim_group(w, 0, triangles_of_all)
    w.end()
    w.end()  # rendmodl
    w.begin("modlskel", 0)
    records = []
    for i, (joint_id, name, parent, pivot) in enumerate(joints):
        first, count = ranges[joint_id]
        record = [name, i, index_of[parent] if parent >= 0 else -1, first, count, pivot]
        if joint_id == 0:
            record.append((0, 1 if sphere else 0))
        records.append(tuple(record))
    write_joints(w, syms, records, [joint_id for joint_id, *_rest in joints])
    w.end()
    if sphere:
        centre, radius, kind = sphere
        w.begin("collmodl", 2)
        write_sphere(w, syms, centre, radius, kind)
        w.end()
    w.begin("mdlattr", 0)
    write_attributes(w, syms, ["SmoothLighting"])
    w.end()
    w.end()  # default
    w.end()  # model


# The weapons: their colours, then their joints and pieces.
WEAPON_COLOURS = {"steel": (196, 200, 210), "leather": (72, 42, 26), "brass": (186, 146, 62),
                  "wood": (118, 76, 40), "string": (224, 214, 184), "iron": (90, 92, 100)}


def sword():
    joints = [(0, "root", -1, (0.0, 0.0, 0.0)), (2, "blade_base", 0, (5.5, 0.0, 0.0)),
              (3, "blade_tip", 0, (42.0, 0.0, 0.0))]
    pieces = [
        Piece(0, (-1.0, 0.0, 0.0), (5.0, 0.8, 0.8), "leather"),
        Piece(0, (-6.5, 0.0, 0.0), (1.0, 1.3, 1.3), "brass"),
        Piece(0, (4.75, 0.0, 0.0), (0.75, 5.0, 1.0), "brass"),
        Piece(0, (22.0, 0.0, 0.0), (16.5, 1.6, 0.35), "steel"),
        Piece(0, (40.5, 0.0, 0.0), (2.0, 0.9, 0.3), "steel"),
    ]
    return joints, pieces


def crossbow():
    joints = [(0, "root", -1, (0.0, 0.0, 0.0)), (9, "muzzle", 0, (22.0, 0.0, 1.5))]
    pieces = [
        Piece(0, (3.0, 0.0, 0.5), (17.0, 1.4, 1.4), "wood"),
        Piece(0, (-2.0, 0.0, -3.0), (1.5, 1.2, 3.0), "wood"),
        Piece(0, (19.0, 0.0, 1.0), (1.0, 12.0, 0.8), "iron"),
        Piece(0, (12.5, 0.0, 2.1), (6.5, 0.35, 0.25), "string"),
    ]
    return joints, pieces


def bow():
    joints = [(0, "root", -1, (0.0, 0.0, 0.0)), (1, "hang", 0, (0.0, 0.0, 0.0))]
    pieces = [
        Piece(0, (1.0, 0.0, 0.0), (1.2, 1.0, 3.0), "leather"),
        Piece(0, (2.0, 0.0, 11.0), (0.8, 0.7, 8.0), "wood"),
        Piece(0, (2.0, 0.0, -11.0), (0.8, 0.7, 8.0), "wood"),
        Piece(0, (0.5, 0.0, 20.5), (1.5, 0.6, 1.5), "wood"),
        Piece(0, (0.5, 0.0, -20.5), (1.5, 0.6, 1.5), "wood"),
        Piece(0, (-1.2, 0.0, 0.0), (0.2, 0.2, 21.5), "string"),
    ]
    return joints, pieces


def write_model(name, joints, pieces, colours, sphere=None):
    """The model resources/models/<name>/<name>.chn and its palette, four rows of its colours' texels. The
    palette is an opaque DDS, so that a figure writes depth as it draws: over a TGA it would not, and world
    geometry queued before it in a frame (a cell seen first, through whose portal the figure stands) would
    be drawn over it."""
    write(f"resources/models/{name}/{name}.chn",
          chunk_file(lambda w, syms: mesh_model(w, syms, name, joints, pieces, sphere)))
    row = [(*colours[colour], 255) for colour in colours_used(pieces)]
    row += [(0, 0, 0, 255)] * (PALETTE_WIDTH - len(row))
    write(texture_file(f"{name}_palette"), dds_rgb(PALETTE_WIDTH, 4, [row] * 4))


def write_figure(name, build, sphere=None):
    b, pieces_of = build
    write_model(name, joints_of(b), pieces_of(b), b.colours, sphere)


def main():
    # The player's body: a sphere round its middle, as wide as the bodies of the crypt's creatures (14
    # units), that is solid, so that walls stop it, and a detector that meets the floors that kill.
    write_figure("malrekbody", MALREK, ((0.0, 0.0, 32.0), 14.0, SOLID_KIND | DETECTOR_KIND))
    write_figure("cryptguard", GUARD)
    write_figure("cryptlord", LORD)
    write_figure("cryptmonk", MONK)
    for name, weapon in (("cryptsword", sword), ("crossbow", crossbow), ("cryptbow", bow)):
        write_model(name, *weapon(), WEAPON_COLOURS)


if __name__ == "__main__":
    sys.exit(run(main, "tools/make_figures.py"))
