#!/usr/bin/env python3
"""Synthesises the game's sample files (.spl) into the data tree.

A sample file is a 12-byte little-endian header {rate in Hz, loop start, loop end} (loop points in
samples, both 0 for a sound that plays once), then 16-bit signed mono data. The samples live below
data/resources/sounds/ in the "pc" folder beside their name, where the resource manager looks for
them. Their definitions are hand-written keyword tables in data/assets/sounds/. The output is the same
on every run, so the files are committed and rebuilt only when this script changes.

    tools/make_sounds.py            # writes the files below data/
"""

import math
import os
import random
import struct
import sys

RATE = 22050


def chime(notes, note_seconds, decay):
    """Notes one after another, each a sine with its octave, fading out from its start."""
    data = []
    for frequency in notes:
        count = int(RATE * note_seconds)
        for i in range(count):
            t = i / RATE
            level = math.exp(-t * decay) * min(1.0, i / 64)
            value = 0.7 * math.sin(2 * math.pi * frequency * t) + 0.2 * math.sin(4 * math.pi * frequency * t)
            data.append(value * level)
    return data


def wind(seconds):
    """Noise through a slowly swaying low-pass filter, faded at both ends of the loop so that it joins."""
    generator = random.Random(7)
    count = int(RATE * seconds)
    data = []
    low = 0.0
    for i in range(count):
        cutoff = 0.02 + 0.015 * math.sin(2 * math.pi * i / count)
        low += cutoff * (generator.uniform(-1.0, 1.0) - low)
        data.append(low * 3.0)
    fade = RATE // 20
    for i in range(fade):
        data[i] *= i / fade
        data[count - 1 - i] *= i / fade
    return data


def drip(seconds):
    """A drop falling into liquid: a sine whose pitch rises quickly as it dies away."""
    data = []
    phase = 0.0
    for i in range(int(RATE * seconds)):
        t = i / RATE
        frequency = 600.0 + 1400.0 * t / seconds
        phase += 2 * math.pi * frequency / RATE
        data.append(0.8 * math.sin(phase) * math.exp(-t * 30.0) * min(1.0, i / 32))
    return data


def spl(data, loop=False):
    frames = [max(-32767, min(32767, int(round(v * 32767)))) for v in data]
    loop_end = len(frames) if loop else 0
    header = struct.pack("<III", RATE, 0, loop_end)
    return header + struct.pack("<%dh" % len(frames), *frames)


SOUNDS = {
    "menu/start": lambda: spl(chime([523.25, 659.25, 783.99], 0.16, 9.0)),
    "menu/select": lambda: spl(chime([880.0], 0.07, 40.0)),
    "amb/wind": lambda: spl(wind(1.5), loop=True),
    # The menus' choose and highlight sounds.
    "sfx/scriptedsnd/general/mnu_select": lambda: spl(chime([659.25, 987.77], 0.06, 35.0)),
    "sfx/scriptedsnd/general/mnu_hilite": lambda: spl(chime([1318.51], 0.04, 60.0)),
    # Blocked blows: steel on steel, and a blow on a bare hand or arm.
    "sfx/combat/block_steel": lambda: spl(chime([1760.0, 2637.0], 0.05, 45.0)),
    "sfx/combat/block_hand": lambda: spl(chime([110.0], 0.08, 50.0)),
    # The dark-gift selector opening, closing and moving its highlight.
    "sfx/scriptedsnd/general/mnu_darkgiftopen": lambda: spl(chime([392.0, 523.25], 0.08, 20.0)),
    "sfx/scriptedsnd/general/mnu_darkgiftclose": lambda: spl(chime([523.25, 392.0], 0.08, 20.0)),
    "sfx/scriptedsnd/general/mnu_darkgifthilite": lambda: spl(chime([1046.5], 0.04, 60.0)),
    # The HUD's hint popup fading in and out.
    "sfx/scriptedsnd/general/mnu_hint_fadein": lambda: spl(chime([587.33, 880.0], 0.07, 25.0)),
    "sfx/scriptedsnd/general/mnu_hint_fadeout": lambda: spl(chime([880.0, 587.33], 0.07, 25.0)),
    # The HUD's blood drop leaving the vial.
    "sfx/scriptedsnd/general/gn_drip": lambda: spl(drip(0.12)),
    # The crypt's watchman's voice (a guard's, voice number 1): seeing someone, and pain.
    "vo/SCRSND/FSW01_sees": lambda: spl(chime([220.0, 293.66], 0.12, 12.0)),
    "vo/SCRSND/FSW01_pain": lambda: spl(chime([329.63, 196.0], 0.1, 15.0)),
    # The crypt's lord's voice ("LRD"): pain, lower than the watchman's.
    "vo/SCRSND/LRD_pain": lambda: spl(chime([164.81, 98.0], 0.12, 15.0)),
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "resources", "sounds")
    for name, make in SOUNDS.items():
        folder, file = os.path.split(name)
        path = os.path.normpath(os.path.join(root, folder, "pc", file + ".spl"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(make())
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
