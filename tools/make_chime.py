#!/usr/bin/env python3
"""Writes the completion sound: a soft two-note chime (E5, then A5) as a plain
16-bit PCM mono WAV without metadata chunks, which wxSound can load."""
import math
import struct
import sys
import wave

RATE = 22050


def note(freq, start, length, total):
    out = [0.0] * total
    for i in range(int(length * RATE)):
        t = i / RATE
        env = min(1.0, t / 0.01) * math.exp(-4.0 * t)  # quick attack, bell-like decay
        val = env * (math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t))
        j = int(start * RATE) + i
        if j < total:
            out[j] += val
    return out


def main(path):
    total = int(0.9 * RATE)
    a = note(659.25, 0.0, 0.6, total)
    b = note(880.0, 0.18, 0.7, total)
    frames = bytearray()
    for x, y in zip(a, b):
        frames += struct.pack("<h", int(max(-1.0, min(1.0, 0.35 * (x + y))) * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main(sys.argv[1])
