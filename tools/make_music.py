#!/usr/bin/env python3
"""Builds music banks (.mus and .sam) from their readable text form.

A bank's text lists its samples, which this tool synthesises, its instruments and its sequences:

    # a comment
    sample NAME wave=sine|organ|pluck|noise freq=HZ seconds=S [root=KEY] [loop=yes] [decay=PER_SECOND]
    instrument PROGRAM
    region sample=NAME [keys=LOW-HIGH] [vels=LOW-HIGH] [attack=S] [hold=S] [decay=S] [sustain=LEVEL]
           [release=S] [pan=0..1] [attenuation=UNITS] [vibrato=DEPTH,HZ,DELAY] [reverb=0..100] [priority=P]
    sequence ID [tempo=MICROSECONDS] [division=TICKS]
    track
    TICK note CHANNEL KEY VELOCITY LENGTH
    TICK program CHANNEL PROGRAM
    TICK cc CHANNEL NUMBER VALUE
    TICK loopstart COUNT          (0 repeats until the music is stopped)
    TICK loopend
    TICK cmd CODE [ARGUMENT...]   (a script command; numbers may be hex, 0x..)
    TICK end

Regions belong to the instrument above them, tracks to the sequence above them; a region line may be
continued on the next line. Ticks are absolute within a track; events of one tick keep their order,
except that note ends come first. Sample data is 16-bit mono at 22050 Hz; levels are 0..100 (dB plus
100). The output is the same on every run.

    tools/make_music.py SOURCE.txt OUT_STEM     # writes OUT_STEM.mus and OUT_STEM.sam
    tools/make_music.py                         # builds the game's banks below data/
    tools/make_music.py --seeds                 # writes the music fuzz targets' seeds below fuzz/corpus/
"""

import math
import os
import random
import struct
import sys

RATE = 22050
VERSION = 270
HEADER = 48
SAMPLE_RECORD = 52
LOOP_START_CONTROLLER = 20
LOOP_END_CONTROLLER = 21
END_TRACK = 0x44

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME_BANKS = [("tools/music/theme.txt", "data/resources/sounds/music/pc/theme")]


def synthesise(wave, freq, seconds, decay, loop):
    """16-bit values of one sample; a looping sample holds a whole number of cycles."""
    count = int(RATE * seconds)
    if loop:
        cycles = max(1, round(freq * count / RATE))
        freq = cycles * RATE / count
    generator = random.Random(11)
    values = []
    for i in range(count):
        t = i / RATE
        phase = 2 * math.pi * freq * t
        if wave == "sine":
            value = math.sin(phase)
        elif wave == "organ":
            value = 0.6 * math.sin(phase) + 0.25 * math.sin(2 * phase) + 0.15 * math.sin(3 * phase)
        elif wave == "pluck":
            value = sum(math.sin(k * phase) * math.exp(-t * decay * k) / k for k in range(1, 6)) * 0.7
        elif wave == "noise":
            value = generator.uniform(-1.0, 1.0)
        else:
            raise ValueError("unknown wave " + wave)
        if wave != "pluck" and decay:
            value *= math.exp(-t * decay)
        attack = min(1.0, i / 32)
        values.append(int(max(-1.0, min(1.0, value * attack)) * 26000))
    return values


def pairs(word):
    low, high = word.split("-")
    return int(low), int(high)


def options(words):
    result = {}
    for word in words:
        key, value = word.split("=", 1)
        result[key] = value
    return result


def number(word):
    return int(word, 0)


def delta(ticks):
    groups = [ticks & 0x7F]
    ticks >>= 7
    while ticks:
        groups.append((ticks & 0x7F) | 0x80)
        ticks >>= 7
    return bytes(reversed(groups))


def region_record(fields, sample_index):
    keys = pairs(fields.get("keys", "0-127"))
    vels = pairs(fields.get("vels", "1-127"))
    depth, vib_hz, vib_delay = (float(x) for x in fields.get("vibrato", "0,0,0").split(","))
    values = [
        ("i", 0), ("i", int(fields.get("reverb", 0))), ("f", float(fields.get("pan", 0.5))), ("i", 0), ("i", 0),
        ("f", 0.0), ("f", float(fields.get("attack", 0.005))), ("f", float(fields.get("hold", 0.0))),
        ("f", float(fields.get("decay", 0.0))), ("f", float(fields.get("sustain", 100.0))),
        ("f", float(fields.get("release", 0.3))), ("f", float(fields.get("attenuation", 0.0))),
        ("f", vib_delay), ("f", vib_hz), ("f", depth), ("i", -1),
    ]
    record = b"".join(struct.pack("<" + kind, value) for kind, value in values)
    record += struct.pack("<bbbb", keys[0], keys[1], vels[0], vels[1])
    record += struct.pack("<if", sample_index, float(fields.get("priority", 1.0)))
    record += struct.pack("<7f", 0.0, 0.0, 0.0, 0.0, 100.0, 0.0, 0.0)
    assert len(record) == 104
    return record


def track_bytes(events):
    """Events (tick, order, bytes) into a stream of deltas, ending with the end-track command."""
    out = bytearray()
    now = 0
    ended = False
    for tick, _, body in sorted(events, key=lambda e: (e[0], e[1])):
        out += delta(tick - now) + body
        now = tick
        ended = body == bytes([0xFF, END_TRACK, 0])
    if not ended:
        out += delta(0) + bytes([0xFF, END_TRACK, 0])
    return bytes(out)


def parse(text):
    samples, instruments, sequences = [], [], []
    lines = []
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if lines and not line.split()[0][0].isdigit() and line.split()[0] not in (
                "sample", "instrument", "region", "sequence", "track") and "=" in line.split()[0]:
            lines[-1] += " " + line
        else:
            lines.append(line)
    order = 0
    for line in lines:
        words = line.split()
        head = words[0]
        if head == "sample":
            fields = options(words[2:])
            values = synthesise(fields.get("wave", "sine"), float(fields.get("freq", 261.63)),
                                float(fields.get("seconds", 1.0)), float(fields.get("decay", 0.0)),
                                fields.get("loop", "no") == "yes")
            samples.append({"name": words[1], "values": values, "loop": fields.get("loop", "no") == "yes",
                            "root": int(fields.get("root", 60))})
        elif head == "instrument":
            instruments.append({"program": int(words[1]), "regions": []})
        elif head == "region":
            fields = options(words[1:])
            index = [s["name"] for s in samples].index(fields["sample"])
            instruments[-1]["regions"].append(region_record(fields, index))
        elif head == "sequence":
            fields = options(words[2:])
            sequences.append({"id": int(words[1]), "tempo": int(fields.get("tempo", 500000)),
                              "division": int(fields.get("division", 96)), "tracks": []})
        elif head == "track":
            sequences[-1]["tracks"].append([])
        else:
            tick, kind, args = int(head), words[1], words[2:]
            events = sequences[-1]["tracks"][-1]
            order += 1
            if kind == "note":
                channel, key, velocity, length = (int(a) for a in args)
                events.append((tick, order, bytes([0x90 | channel, key, velocity])))
                # A note's end sorts before the notes that start on its tick.
                events.append((tick + length, order - 1000000, bytes([0x80 | channel, key, 0])))
            elif kind == "program":
                events.append((tick, order, bytes([0xC0 | int(args[0]), int(args[1])])))
            elif kind == "cc":
                events.append((tick, order, bytes([0xB0 | int(args[0]), int(args[1]), int(args[2])])))
            elif kind == "loopstart":
                events.append((tick, order, bytes([0xB0, LOOP_START_CONTROLLER, int(args[0])])))
            elif kind == "loopend":
                events.append((tick, order, bytes([0xB0, LOOP_END_CONTROLLER, 0])))
            elif kind == "cmd":
                values = [number(a) for a in args]
                events.append((tick, order, bytes([0xFF, values[0], len(values) - 1] + values[1:])))
            elif kind == "end":
                events.append((tick, order + 10000000, bytes([0xFF, END_TRACK, 0])))
            else:
                raise ValueError("unknown event " + kind)
    return samples, instruments, sequences


def build(samples, instruments, sequences):
    """The .mus and .sam images."""
    sam = bytearray()
    sample_table = bytearray()
    for sample in samples:
        length = len(sample["values"])
        loop_end = length if sample["loop"] else 0
        name = sample["name"].encode()[:19]
        sample_table += name + bytes(20 - len(name))
        sample_table += struct.pack("<7i", len(sam), 0, length, loop_end, RATE, sample["root"] * 256, 0)
        sample_table += struct.pack("<i", 0)
        sam += struct.pack("<%dh" % length, *sample["values"])
    layers = [b"".join(instrument["regions"]) for instrument in instruments]
    tables_end = HEADER + 8 * len(sequences) + 4 * len(layers) + 4 * len(instruments) + len(sample_table)
    body = bytearray()
    labels_at = tables_end
    body += struct.pack("<i", 0)
    layer_offsets, instrument_offsets, sequence_offsets = [], [], []
    for instrument, layer in zip(instruments, layers):
        layer_offsets.append(tables_end + len(body))
        body += bytes(20) + struct.pack("<i", len(instrument["regions"])) + layer
    for index, instrument in enumerate(instruments):
        instrument_offsets.append(tables_end + len(body))
        body += bytes(20) + struct.pack("<iii", 0, instrument["program"], 1)
        body += bytes(4) + struct.pack("<bbbbi", 0, 127, 0, 127, index)
    for sequence in sequences:
        sequence_offsets.append(tables_end + len(body))
        streams = [track_bytes(events) for events in sequence["tracks"]]
        body += b"QSMa" + struct.pack("<IHHHH", sequence["tempo"], sequence["division"], 0, len(streams), 0)
        offset = 16 + 4 * len(streams)
        for stream in streams:
            body += struct.pack("<I", offset)
            offset += len(stream)
        for stream in streams:
            body += stream
    header = bytes(8) + struct.pack("<iiiiiiiiii", VERSION, -1, -1, 0, len(sequences), 0, labels_at,
                                    len(samples), len(layers), len(instruments))
    mus = bytearray(header)
    for sequence, offset in zip(sequences, sequence_offsets):
        mus += struct.pack("<ii", sequence["id"], offset)
    for offset in layer_offsets + instrument_offsets:
        mus += struct.pack("<i", offset)
    mus += sample_table + body
    return bytes(mus), bytes(sam)


def make(source, stem):
    with open(source) as text:
        mus, sam = build(*parse(text.read()))
    os.makedirs(os.path.dirname(stem) or ".", exist_ok=True)
    for extension, data in ((".mus", mus), (".sam", sam)):
        with open(stem + extension, "wb") as out:
            out.write(data)
    print("%s: %d + %d bytes" % (stem, len(mus), len(sam)))


SEED_BANK = """
sample tone wave=sine freq=440 seconds=0.01 root=69 loop=yes
sample hit wave=noise seconds=0.01 decay=40
instrument 0
region sample=tone keys=0-71 attack=0.01 decay=0.1 sustain=80 release=0.05 vibrato=20,6,0
region sample=hit keys=60-127 vels=64-127 reverb=60 pan=0.2
sequence 0 tempo=250000 division=24
track
0 loopstart 2
0 note 0 60 100 12
12 note 0 72 50 12
24 loopend
24 cmd 0x01 1
24 cmd 0x02 1
24 cmd 0x08
48 end
sequence 1 tempo=300000 division=48
track
0 cc 0 101 0
0 cc 0 100 0
0 cc 0 6 12
0 cmd 0x33 5 9
0 cmd 0x41
0 cmd 0x35 9 10
0 note 0 64 90 30
30 cmd 0x32 0
"""


def write_seeds():
    mus, sam = build(*parse(SEED_BANK))
    folder = os.path.join(ROOT, "fuzz/corpus/MusicBankFuzz")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "small_bank"), "wb") as out:
        out.write(struct.pack("<I", len(mus)) + mus + struct.pack("<I", len(sam)) + sam)
    _, _, sequences = parse(SEED_BANK)
    folder = os.path.join(ROOT, "fuzz/corpus/MusicSequenceFuzz")
    os.makedirs(folder, exist_ok=True)
    for sequence in sequences:
        streams = [track_bytes(events) for events in sequence["tracks"]]
        with open(os.path.join(folder, "sequence_%d" % sequence["id"]), "wb") as out:
            out.write(bytes([len(streams)]) + b"".join(streams))


def main():
    if sys.argv[1:] == ["--seeds"]:
        write_seeds()
        return
    if len(sys.argv) == 3:
        make(sys.argv[1], sys.argv[2])
        return
    for source, stem in GAME_BANKS:
        make(os.path.join(ROOT, source), os.path.join(ROOT, stem))


if __name__ == "__main__":
    main()
