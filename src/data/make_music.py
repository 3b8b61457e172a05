#!/usr/bin/env python3
"""Writes music.xm, the show's stand-in module: a short 4-channel loop in the XM format.

Four instruments made here from formulas (bass, lead, kick, hat), four patterns of 64 rows,
speed 5 at 126 BPM with linear frequencies. Run: python3 src/data/make_music.py src/data/music.xm
"""
import math
import random
import struct
import sys

ROWS = 64
CHANNELS = 4


def deltas(values):
    out, previous = bytearray(), 0
    for v in values:
        out.append((v - previous) & 0xFF)
        previous = v
    return bytes(out)


def clamp8(x):
    return max(-127, min(127, int(round(x))))


def bass():  # one period of a soft saw, looped
    n = 64
    return [clamp8(100 * (2 * i / n - 1) * 0.8 + 20 * math.sin(2 * math.pi * i / n)) for i in range(n)]


def lead():  # square with a little pulse-width colour, looped
    n = 32
    return [clamp8(90 if i < 13 else -90) for i in range(n)]


def kick():  # a falling sine, one shot
    out, phase = [], 0.0
    for i in range(3000):
        freq = 180 * math.exp(-i / 600) + 45
        phase += 2 * math.pi * freq / 8363
        out.append(clamp8(120 * math.sin(phase) * math.exp(-i / 1500)))
    return out


def hat():  # decaying noise, one shot
    rng = random.Random(7)
    return [clamp8(rng.uniform(-100, 100) * math.exp(-i / 250)) for i in range(1200)]


def instrument(name, pcm, loop, volume, envelope=None, fadeout=0, relative=0, panning=128):
    header_size = 263
    data = deltas(pcm)
    head = struct.pack('<I', header_size) + name.encode().ljust(22, b'\0') + b'\0' + struct.pack('<H', 1)
    head += struct.pack('<I', 40) + bytes(96)
    points = envelope or []
    env = b''.join(struct.pack('<HH', x, y) for x, y in points).ljust(48, b'\0')
    head += env + bytes(48)
    vtype = 1 if len(points) >= 2 else 0
    head += bytes([len(points), 0, 0, 0, 0, 0, 0, 0, vtype, 0, 0, 0, 0, 0]) + struct.pack('<HH', fadeout, 0)
    head = head.ljust(header_size, b'\0')
    loop_start, loop_length, kind = (0, len(pcm), 1) if loop else (0, 0, 0)
    sample = struct.pack('<IIIBbBBbB', len(pcm), loop_start, loop_length, volume, 0, kind, panning,
                         relative, 0) + name.encode().ljust(22, b'\0')
    return head + sample + data


NOTE_NAMES = {'C': 0, 'C#': 1, 'D': 2, 'D#': 3, 'E': 4, 'F': 5, 'F#': 6, 'G': 7, 'G#': 8, 'A': 9, 'A#': 10, 'B': 11}


def note(text):
    return NOTE_NAMES[text[:-1]] + 12 * int(text[-1]) + 1


def pattern(rows):
    """rows: list of 64 rows of CHANNELS cells (note, instrument, volume, effect, param) or None."""
    packed = bytearray()
    for row in rows:
        for cell in row:
            if not cell or not any(cell):
                packed.append(0x80)
                continue
            mask, fields = 0x80, b''
            for bit, value in enumerate(cell):
                if value:
                    mask |= 1 << bit
                    fields += bytes([value])
            packed += bytes([mask]) + fields
    return struct.pack('<IBHH', 9, 0, ROWS, len(packed)) + bytes(packed)


def empty_rows():
    return [[None] * CHANNELS for _ in range(ROWS)]


BASS, LEAD, KICK, HAT = 1, 2, 3, 4
PROGRESSION = ['A2', 'F2', 'C3', 'G2']
MELODY = [['E5', None, 'C5', None, 'A4', None, 'C5', 'E5'], ['F5', None, 'E5', None, 'C5', None, 'A4', None],
          ['G5', None, 'E5', None, 'C5', None, 'E5', 'G5'], ['D5', None, 'B4', None, 'G4', None, 'B4', 'D5']]


def make_pattern(index, with_lead):
    rows = empty_rows()
    for r in range(ROWS):
        bar = (r // 16) % 4
        root = PROGRESSION[(index + bar) % 4]
        if r % 4 == 0:
            rows[r][0] = (note(root), BASS, 0x50, 0, 0)
        elif r % 4 == 2:
            rows[r][0] = (note(root[:-1] + str(int(root[-1]) + 1)), BASS, 0x40, 0, 0)
        if r % 8 == 0:
            rows[r][2] = (note('C4'), KICK, 0, 0, 0)
        if r % 2 == 1:
            rows[r][3] = (note('C6'), HAT, 0x30 if r % 4 == 1 else 0x20, 0, 0)
        if with_lead and r % 2 == 0:
            tone = MELODY[(index + bar) % 4][(r // 2) % 8]
            if tone:
                rows[r][1] = (note(tone), LEAD, 0, 4, 0x24)  # a light vibrato
    return pattern(rows)


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else 'music.xm'
    orders = [0, 1, 2, 3, 2, 3]
    patterns = [make_pattern(0, False), make_pattern(1, False), make_pattern(0, True), make_pattern(1, True)]
    instruments = [
        instrument('bass', bass(), True, 48, relative=12),
        instrument('lead', lead(), True, 28, envelope=[(0, 64), (6, 40), (30, 24), (60, 0)], fadeout=512,
                   relative=12, panning=96),
        instrument('kick', kick(), False, 64),
        instrument('hat', hat(), False, 40, panning=170),
    ]
    header = b'Extended Module: ' + b'vANTORIS stand-in'.ljust(20, b'\0') + b'\x1a' + b'make_music.py'.ljust(20, b'\0')
    header += struct.pack('<H', 0x0104)
    header += struct.pack('<IHHHHHHHH', 276, len(orders), 2, CHANNELS, len(patterns), len(instruments), 1, 5, 126)
    header += bytes(orders).ljust(256, b'\0')
    with open(out_path, 'wb') as f:
        f.write(header + b''.join(patterns) + b''.join(instruments))


if __name__ == '__main__':
    main()
