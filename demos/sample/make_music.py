#!/usr/bin/python3
"""The sample demo's music: a small synthesiser of ours (numpy), written as a
16-bit stereo WAV. 120 beats per minute, four-bar phrases: a kick on every
beat, a bass line, a plucked arpeggio and a pad, with sections that the demo's
parts follow. Deterministic: the same file every run.

usage: make_music.py OUT.wav [SECONDS]
"""
import sys
import wave

import numpy as np

RATE = 44100
BPM = 120.0
BEAT = 60.0 / BPM
# A minor, F major, C major, G major: one chord per bar.
CHORDS = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62)]


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def envelope(length, attack, decay):
    t = np.arange(length) / RATE
    env = np.minimum(t / max(attack, 1e-4), 1.0) * np.exp(-t / decay)
    return env


def kick(length):
    t = np.arange(length) / RATE
    freq = 45.0 + 120.0 * np.exp(-t * 30.0)
    phase = 2 * np.pi * np.cumsum(freq) / RATE
    return np.sin(phase) * np.exp(-t * 7.0)


def hat(length, rng):
    return rng.uniform(-1, 1, length) * np.exp(-np.arange(length) / RATE * 60.0)


def saw(freq, length, detune=0.0):
    t = np.arange(length) / RATE
    out = np.zeros(length)
    for d in (-detune, 0.0, detune):
        out += 2.0 * ((t * freq * (1 + d)) % 1.0) - 1.0
    return out / 3.0


def lowpass(signal, cutoff):
    # One-pole filter: enough to round the saw's edges.
    a = np.exp(-2 * np.pi * cutoff / RATE)
    out = np.empty_like(signal)
    y = 0.0
    for i, x in enumerate(signal):
        y = (1 - a) * x + a * y
        out[i] = y
    return out


def add(track, start, sound, gain):
    begin = int(start * RATE)
    if begin >= len(track):
        return
    end = min(len(track), begin + len(sound))
    track[begin:end] += gain * sound[: end - begin]


def render(seconds):
    rng = np.random.default_rng(20261213)
    n = int(seconds * RATE)
    left, right = np.zeros(n), np.zeros(n)
    beats = int(seconds / BEAT)
    for b in range(beats):
        start = b * BEAT
        bar = b // 4
        section = (bar // 4) % 4  # four-bar phrases: intro, groove, break, full
        chord = CHORDS[bar % 4]
        if section != 2 or b % 4 == 0:
            k = kick(int(0.4 * RATE))
            add(left, start, k, 0.55)
            add(right, start, k, 0.55)
        if section in (1, 3):
            h = hat(int(0.08 * RATE), rng)
            add(left, start + BEAT / 2, h, 0.10)
            add(right, start + BEAT / 2, h, 0.14)
        # Bass: the chord's root an octave down, eighth notes.
        for half in range(2):
            note = chord[0] - 24 + (7 if (b + half) % 4 == 3 else 0)
            length = int(BEAT / 2 * RATE)
            bass = saw(midi_hz(note), length, 0.004) * envelope(length, 0.005, 0.18)
            add(left, start + half * BEAT / 2, bass, 0.22)
            add(right, start + half * BEAT / 2, bass, 0.22)
        # Arpeggio: sixteenths over the chord, brighter in the later sections.
        if section >= 1:
            for q in range(4):
                note = chord[(b * 4 + q) % 3] + 12 * (1 + (q % 2))
                length = int(BEAT / 4 * RATE)
                tone = np.sin(2 * np.pi * midi_hz(note) * np.arange(length) / RATE)
                pluck = tone * envelope(length, 0.002, 0.07)
                pan = 0.3 + 0.4 * (q % 2)
                add(left, start + q * BEAT / 4, pluck, 0.12 * (1 - pan))
                add(right, start + q * BEAT / 4, pluck, 0.12 * pan)
    # Pad: one chord per bar, slow attack, filtered.
    bars = beats // 4
    for bar in range(bars):
        length = int(4 * BEAT * RATE)
        pad = np.zeros(length)
        for note in CHORDS[bar % 4]:
            pad += saw(midi_hz(note), length, 0.006)
        pad = lowpass(pad * envelope(length, 0.6, 3.0), 1200.0)
        add(left, bar * 4 * BEAT, pad, 0.10)
        add(right, bar * 4 * BEAT, pad, 0.10)
    # Fade in and out, then normalise.
    fade = int(1.5 * RATE)
    ramp = np.linspace(0.0, 1.0, fade)
    for track in (left, right):
        track[:fade] *= ramp
        track[-fade:] *= ramp[::-1]
    peak = max(np.abs(left).max(), np.abs(right).max(), 1e-9)
    return np.stack([left, right], axis=1) / peak * 0.89


def main():
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 64.0
    samples = render(seconds)
    pcm = np.round(samples * 32767).astype("<i2")
    with wave.open(sys.argv[1], "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(pcm.tobytes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
