#!/usr/bin/python3
"""Writes small XM modules in the layouts real files use into DIR, as seeds for fuzz_song:
the 1.02 layout, ADPCM-compressed and stereo samples, an instrument with 24 samples, and
copies cut short at several points.   fuzz/song_seeds.py DIR"""
import os
import struct
import sys


def sample_header(length, loop_start, loop_length, sample_type, reserved=0):
    return struct.pack('<IIIBbBBbB22s', length, loop_start, loop_length, 64, 0, sample_type, 128, 0, reserved,
                       b'seed')


def instrument(samples, note_map):
    """samples: list of (header bytes, data bytes). Returns (header with sample headers, data)."""
    head = struct.pack('<I22sBH', 263, b'seed', 0, len(samples))
    if samples:
        volume = struct.pack('<24H', 0, 64, 10, 32, 20, 0, *([0] * 18))
        head += struct.pack('<I', 40) + bytes(note_map) + volume + bytes(48)
        head += bytes([3, 0, 1, 0, 2, 0, 0, 0, 3, 0, 1, 4, 8, 2]) + struct.pack('<HH', 64, 0)
        head += bytes(263 - len(head))
    head += b''.join(h for h, _ in samples)
    return head, b''.join(d for _, d in samples)


def pattern(rows, cells, old):
    if old:
        return struct.pack('<IBBH', 8, 0, rows - 1, len(cells)) + cells
    return struct.pack('<IBHH', 9, 0, rows, len(cells)) + cells


def module(instruments, version=0x0104, channels=2):
    cells = bytes([0x9F, 49, 1, 0x40, 0x0C, 0x30, 0x83, 61, 2]) + bytes([0x80]) * 14
    cells += bytes([0x9F, 97, 0, 0, 0x0E, 0xC3, 0x87, 52, 1, 0x20])
    old = version == 0x0102
    header = b'Extended Module: ' + b'seed'.ljust(20, b'\0') + b'\x1a' + b'song_seeds.py'.ljust(20, b'\0')
    header += struct.pack('<HIHHHHHHHH', version, 276, 2, 0, channels, 2, len(instruments), 1, 6, 125)
    header += bytes([0, 1] + [0] * 254)
    patterns = pattern(16, cells, old) + pattern(8, cells[:9], old)
    built = [instrument(*i) for i in instruments]
    if old:
        return header + b''.join(h for h, _ in built) + patterns + b''.join(d for _, d in built)
    return header + patterns + b''.join(h + d for h, d in built)


def deltas(values, wide=False):
    out, previous = b'', 0
    for v in values:
        out += struct.pack('<h' if wide else '<b', ((v - previous + (1 << 15 if wide else 128)) % (1 << (16 if wide else 8))) - (1 << 15 if wide else 128))
        previous = v
    return out


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    wave = [int(100 * ((i % 32) - 16) / 16) for i in range(64)]
    plain = (sample_header(64, 0, 64, 1), deltas(wave))
    wide = (sample_header(128, 32, 64, 2 | 16), deltas([v * 200 for v in wave], wide=True))
    adpcm_data = bytes((i - 8) & 255 for i in range(16)) + bytes((i * 37) & 255 for i in range(32))
    adpcm = (sample_header(64, 0, 64, 1, 0xAD), adpcm_data)
    stereo = (sample_header(128, 0, 128, 1 | 32), deltas(wave) + deltas([-v for v in wave]))
    stereo16 = (sample_header(256, 0, 256, 2 | 16 | 32), deltas(wave, True) + deltas(wave[::-1], True))
    many = [(sample_header(16, 0, 16, 1), deltas(wave[i:i + 16])) for i in range(24)]
    map_all = [n % 24 for n in range(96)]
    seeds = {
        'v104_plain.xm': module([([plain, wide], [0] * 48 + [1] * 48), ([plain], [0] * 96)]),
        'v102_plain.xm': module([([plain, wide], [0] * 48 + [1] * 48), ([plain], [0] * 96)], version=0x0102),
        'adpcm.xm': module([([adpcm, plain], [0] * 48 + [1] * 48), ([adpcm], [0] * 96)]),
        'stereo.xm': module([([stereo, stereo16], [0] * 48 + [1] * 48), ([plain], [0] * 96)]),
        'many_samples.xm': module([(many, map_all), ([plain], [0] * 96)]),
        'v102_many_adpcm.xm': module([(many[:20] + [adpcm], map_all), ([stereo], [0] * 96)], version=0x0102),
    }
    for name, data in list(seeds.items()):
        for fraction in (3, 2):
            seeds[name.replace('.xm', f'_cut{fraction}.xm')] = data[:len(data) * (fraction - 1) // fraction + 7]
    for name, data in seeds.items():
        with open(os.path.join(target, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
