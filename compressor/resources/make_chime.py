#!/usr/bin/env python3
"""Writes Finished.wav: a short three-note chime (16-bit mono PCM, 22050 Hz).

Only the standard library is used, so the sound can be made again anywhere:
    python3 make_chime.py Finished.wav
"""
import math
import struct
import sys
import wave

RATE = 22050
LENGTH = 0.6  # seconds

# (start in seconds, frequency in Hz, loudness): a rising major arpeggio.
NOTES = [(0.00, 880.00, 0.45), (0.09, 1108.73, 0.38), (0.18, 1318.51, 0.34)]


def sample(t):
    value = 0.0
    for start, freq, loud in NOTES:
        if t < start:
            continue
        age = t - start
        attack = min(1.0, age / 0.004)
        decay = math.exp(-age * 7.0)
        # A quiet octave above gives the tone a bell-like shine.
        tone = math.sin(2 * math.pi * freq * age) + 0.25 * math.sin(4 * math.pi * freq * age)
        value += loud * attack * decay * tone
    # Fade the last 50 ms to silence so the sound ends without a click.
    tail = LENGTH - t
    if tail < 0.05:
        value *= max(0.0, tail / 0.05)
    return value


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "Finished.wav"
    frames = bytearray()
    for i in range(int(RATE * LENGTH)):
        v = max(-1.0, min(1.0, sample(i / RATE) * 0.7))
        frames += struct.pack("<h", int(v * 32767))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
