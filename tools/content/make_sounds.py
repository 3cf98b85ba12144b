#!/usr/bin/env python3
"""Writes the game's sound effects (content/sounds/*.wav) and level-set music loops
(content/music/*.wav): mono, 22050 Hz, 16-bit. Every sound is synthesised here from tones,
noise and envelopes, deterministically, so running it again gives the same files.

    tools/content/make_sounds.py [--only NAME ...] [CONTENT_DIR]
"""
import argparse
import math
import pathlib
import sys

sys.dont_write_bytecode = True  # no cache folders beside the scripts
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from synth import (RATE, Track, bandpass, layers, count, crossfade_loop, decay, envelope, fade, highpass,  # noqa: E402
                   lowpass, noise, normalise, note_hz, osc, partials, pluck, rng_for, times, write_wav)


# ---------------------------------------------------------------- shared level clips

def door(rng):
    """A heavy door: a creaking hinge (stick-slip of a low buzz) and a thud as it stops."""
    length = 1.5
    creak_len = 1.05
    wobble = lambda p: 95 + 35 * math.sin(6.0 * p) + 25 * p
    buzz = osc(wobble, creak_len, "saw")
    grain = [0.0] * len(buzz)
    i = 0
    while i < len(grain):
        burst = int(RATE * rng.uniform(0.012, 0.03))
        level = rng.uniform(0.4, 1.0)
        for k in range(burst):
            if i + k < len(grain):
                grain[i + k] = level * math.sin(math.pi * k / burst)
        i += burst + int(RATE * rng.uniform(0.0, 0.01))
    creak = bandpass(times(buzz, grain), 900, 3.0)
    creak = times(creak, envelope([(0, 0), (0.08, 1), (0.85, 0.8), (creak_len, 0)], creak_len))
    thud = lowpass(times(noise(0.45, rng), decay(0.45, 12)), 300)
    boom = times(osc(lambda p: 70 - 25 * p, 0.45), decay(0.45, 9))
    return layers(length, (0, creak, 1.0), (1.0, thud, 2.0), (1.0, boom, 0.9))


def trap(rng):
    """A spike shooting up: a rising hiss and a metallic ring."""
    hiss = bandpass(noise(0.12, rng), lambda p: 2000 + 5000 * p, 1.5)
    hiss = times(hiss, envelope([(0, 0), (0.09, 1), (0.12, 0)], 0.12))
    ring = partials(520, 0.7, [1.0, 0.6, 0.45, 0.3], [9, 12, 16, 22], [1.0, 2.65, 4.25, 5.96])
    ring = times(ring, decay(0.7, 2.0, 0.004))
    clank = times(bandpass(noise(0.05, rng), 3000, 1.0), decay(0.05, 80))
    return layers(0.8, (0, hiss, 1.2), (0.1, clank, 1.5), (0.1, ring, 0.5))


def flame(rng):
    """A flame jet: a whoosh of low noise that opens up, a rumble and crackles."""
    length = 1.6
    body = lowpass(noise(length, rng), lambda p: 250 + 1800 * math.sin(math.pi * min(1.0, p * 1.4)) ** 2)
    body = lowpass(body, 2500)
    body = times(body, envelope([(0, 0), (0.12, 1), (1.0, 0.75), (length, 0)], length))
    rumble = times(osc(lambda p: 48 + 10 * math.sin(20 * p), length, "triangle"),
                   envelope([(0, 0), (0.15, 1), (1.1, 0.6), (length, 0)], length))
    t = Track(length)
    t.place(0, body, 3.0)
    t.place(0, rumble, 0.25)
    for _ in range(28):
        at = rng.uniform(0.1, 1.35)
        pop = times(bandpass(noise(0.02, rng), rng.uniform(1500, 4000), 2.0), decay(0.02, 250))
        t.place(at, pop, rng.uniform(0.4, 1.0))
    return t.data


def woodslide(rng):
    """Wood sliding on wood: scraping noise in an irregular grain over a hollow body tone."""
    length = 1.2
    grain = []
    while len(grain) < count(length):
        g = count(rng.uniform(0.04, 0.09))
        level = rng.uniform(0.5, 1.0)
        grain += [level * (0.35 + 0.65 * math.sin(math.pi * k / g) ** 2) for k in range(g)]
    scrape = bandpass(noise(length, rng), lambda p: 700 + 250 * math.sin(9 * p), 2.2)
    hollow = bandpass(noise(length, rng), 190, 6.0)
    env = envelope([(0, 0), (0.08, 1), (1.0, 0.9), (length, 0)], length)
    return layers(length, (0, times(scrape, grain, env), 1.0), (0, times(hollow, grain, env), 1.6))


def ballspawn(rng):
    """A ball launched from a tube: a click, a dropping 'bloop' and a puff of air."""
    bloop = times(osc(lambda p: 260 * (1 - p) ** 2 + 70, 0.35), decay(0.35, 8, 0.003))
    puff = times(lowpass(noise(0.25, rng), 900), decay(0.25, 14))
    click = times(highpass(noise(0.01, rng), 3000), decay(0.01, 400))
    return layers(0.5, (0, click, 0.8), (0.005, bloop, 1.0), (0.01, puff, 1.3))


def wind(rng):
    """A whirling wind, looping: noise through a slowly moving band, with a low roar below."""
    loop, overlap = 4.0, 0.5
    total = loop + overlap
    swirl = lambda p: 520 + 260 * math.sin(2 * math.pi * 2 * p * total / loop) + 120 * math.sin(
        2 * math.pi * 3 * p * total / loop + 1.0)
    band = bandpass(noise(total, rng), swirl, 4.0)
    roar = lowpass(lowpass(noise(total, rng), 180), 180)
    mix = [b * 1.0 + r * 2.5 for b, r in zip(band, roar)]
    return crossfade_loop(mix, overlap)


def kup(rng):
    """A wooden block knocked down: a solid 'tok' and a softer bounce."""
    def knock(level):
        body = partials(210, 0.25, [1.0, 0.5, 0.3], [30, 45, 60], [1.0, 2.24, 4.1])
        tap = times(bandpass(noise(0.03, rng), 1200, 1.5), decay(0.03, 150))
        return layers(0.25, (0, body, level), (0, tap, level * 0.8))
    return layers(0.45, (0, knock(1.0), 1.0), (0.13, knock(0.45), 1.0))


# ---------------------------------------------------------------- character sounds

def footsteps(rng):
    """Four footsteps on grass and earth, looping; one step every half second (walking pace)."""
    t = Track(2.0, loop=True)
    for k in range(4):
        thump = times(lowpass(noise(0.12, rng), 500), decay(0.12, 35, 0.004))
        crunch = times(highpass(noise(0.09, rng), 2500), decay(0.09, 45, 0.006))
        low = times(osc(85 + 10 * (k % 2), 0.08), decay(0.08, 50))
        t.place(k * 0.5 + rng.uniform(-0.01, 0.01), thump, 2.2)
        t.place(k * 0.5 + 0.01, crunch, 0.35)
        t.place(k * 0.5, low, 0.5)
    return t.data


def brass(midi, seconds):
    """A bright horn-like note: a few harmonics with a slight vibrato, soft attack."""
    f = note_hz(midi)
    tone = osc(lambda p: f * (1 + 0.006 * math.sin(2 * math.pi * 5.5 * p * seconds)), seconds, "saw")
    tone = lowpass(lowpass(tone, 2600), 3200)
    return times(tone, envelope([(0, 0), (0.03, 1), (seconds * 0.6, 0.8), (seconds, 0)], seconds))


def levelcomplete(rng):
    """A short fanfare: a rising arpeggio to a held major chord."""
    t = Track(2.3)
    for k, m in enumerate([72, 76, 79]):
        t.place(k * 0.13, brass(m, 0.16), 0.6)
    for m in [72, 76, 79, 84]:
        t.place(0.42, brass(m, 1.8), 0.35)
    for k in range(6):
        sparkle = times(osc(note_hz(96 + [0, 4, 7, 12, 7, 4][k]), 0.25), decay(0.25, 14))
        t.place(0.45 + k * 0.08, sparkle, 0.12)
    return t.data


def bell(midi, seconds):
    f = note_hz(midi)
    return times(partials(f, seconds, [1.0, 0.5, 0.25, 0.12], [4, 7, 11, 16], [1.0, 2.76, 5.4, 8.93]),
                 decay(seconds, 1.5, 0.002))


def toll(rng):
    """The temple bell struck: a deep bell note and its octave, ringing on for seconds."""
    return layers(3.2, (0, bell(57, 3.2), 1.0), (0, bell(69, 2.2), 0.35))


def key(rng):
    """Picking up a key: two bright bell notes, a fourth apart, with a shimmer."""
    shimmer = times(bandpass(noise(0.5, rng), 7000, 3.0), envelope([(0, 0), (0.1, 1), (0.5, 0)], 0.5))
    return layers(0.9, (0, bell(83, 0.6), 0.8), (0.09, bell(88, 0.8), 1.0), (0.05, shimmer, 0.4))


def die(rng):
    """Falling through a hidden floor: a sad muted horn that steps down and wavers."""
    t = Track(1.5)
    steps = [(67, 0.0, 0.22), (66, 0.24, 0.22), (65, 0.48, 0.22), (64, 0.72, 0.75)]
    for m, at, length in steps:
        f = note_hz(m - 12)
        wah = lambda p, L=length: 1 + (0.004 if L < 0.5 else 0.02) * math.sin(2 * math.pi * 6 * p * L)
        tone = osc(lambda p, f=f, w=wah: f * w(p), length, "pulse30")
        tone = lowpass(tone, lambda p: 300 + 1400 * math.sin(math.pi * min(1.0, p * 1.2)))
        tone = times(tone, envelope([(0, 0), (0.02, 1), (length * 0.7, 0.8), (length, 0)], length))
        t.place(at, tone, 1.0)
    return t.data


def voice(f0, f1, formants_from, formants_to, seconds, rng):
    """A voiced 'yay': a buzz gliding from f0 to f1 Hz through two formants that move."""
    jitter = [rng.uniform(-1, 1) for _ in range(16)]
    pitch = lambda p: (f0 + (f1 - f0) * min(1.0, p * 2.0)) * (1 + 0.01 * jitter[int(p * 15.99)])
    src = osc(pitch, seconds, "saw")
    (a1, a2), (b1, b2) = formants_from, formants_to
    s = lambda p: min(1.0, p * 2.5)
    v = [x + y * 0.6 for x, y in zip(bandpass(src, lambda p: a1 + (b1 - a1) * s(p), 5.0),
                                     bandpass(src, lambda p: a2 + (b2 - a2) * s(p), 7.0))]
    return times(v, envelope([(0, 0), (0.05, 1), (seconds * 0.7, 0.8), (seconds, 0)], seconds))


def cheer(rng):
    """A cheer: a few voices shouting 'yay' together, with claps."""
    t = Track(1.5)
    for k, (f0, f1) in enumerate([(210, 320), (250, 370), (180, 280)]):
        t.place(k * 0.04, voice(f0, f1, (300, 2200), (650, 1800), 0.9 + 0.1 * k, rng), 1.0)
    breath = times(bandpass(noise(0.9, rng), 1800, 1.0), envelope([(0, 0), (0.1, 1), (0.9, 0)], 0.9))
    t.place(0, breath, 0.15)
    for _ in range(10):
        clap = times(bandpass(noise(0.03, rng), 1300, 1.2), decay(0.03, 120))
        t.place(rng.uniform(0.25, 1.35), clap, rng.uniform(0.4, 0.8))
    return t.data


def select(rng):
    """Choosing a level in the menu: a quick upward swish landing on a bright chord."""
    swish = times(bandpass(noise(0.3, rng), lambda p: 500 + 4000 * p, 2.0), envelope([(0, 0), (0.25, 1), (0.3, 0)], 0.3))
    t = Track(1.1)
    t.place(0, swish, 0.6)
    for m in [79, 83, 86]:
        t.place(0.26, bell(m, 0.8), 0.5)
    return t.data


# ---------------------------------------------------------------- interface and camera

def click(rng):
    """A UI button click: a short tick."""
    tick = times(osc(1800, 0.05), decay(0.05, 120, 0.001))
    snap = times(highpass(noise(0.01, rng), 4000), decay(0.01, 500))
    return layers(0.06, (0, tick, 0.8), (0, snap, 0.6))


def whoosh(rng):
    """The gameplay camera swinging in: air rushing past, rising then falling."""
    length = 0.9
    sweep = lambda p: 400 + 2400 * math.sin(math.pi * p) ** 2
    air = bandpass(noise(length, rng), sweep, 1.8)
    return times(air, envelope([(0, 0), (0.45, 1), (length, 0)], length))


# ---------------------------------------------------------------- music

def kick(rng):
    return times(osc(lambda p: 120 * (1 - p) ** 3 + 45, 0.25), decay(0.25, 14, 0.002))


def snare(rng):
    rattle = times(bandpass(noise(0.18, rng), 2500, 0.8), decay(0.18, 22))
    body = times(osc(190, 0.1, "triangle"), decay(0.1, 35))
    return [a + b * 0.5 for a, b in zip(rattle, body + [0.0] * (len(rattle) - len(body)))]


def hat(rng, length=0.05):
    return times(highpass(noise(length, rng), 6000), decay(length, 90))


def tom(rng, high, low):
    return times(osc(lambda p: low + (high - low) * (1 - p) ** 2, 0.35), decay(0.35, 9, 0.002))


def marimba(midi, seconds=0.6):
    f = note_hz(midi)
    return times(partials(f, seconds, [1.0, 0.25, 0.08], [6, 20, 40], [1.0, 3.99, 9.1]), decay(seconds, 2, 0.002))


def flute(midi, seconds, rng):
    f = note_hz(midi)
    tone = osc(lambda p: f * (1 + 0.008 * math.sin(2 * math.pi * 5 * p * seconds)), seconds, "triangle")
    breath = bandpass(noise(seconds, rng), f * 2, 4.0)
    env = envelope([(0, 0), (0.08, 1), (seconds * 0.7, 0.85), (seconds, 0)], seconds)
    return times([a + b * 0.15 for a, b in zip(tone, breath)], env)


def set1(rng):
    """First level set, a bright outdoor loop: 8 bars at 120 bpm in C major (C G Am F), plucked
    chords, a bouncy bass, a whistled lead and a light beat."""
    beat = 0.5
    bars = 8
    t = Track(bars * 4 * beat, loop=True)
    chords = [[60, 64, 67], [59, 62, 67], [57, 60, 64], [57, 60, 65]]
    roots = [36, 43, 45, 41]
    melody = [  # (bar, beat, midi, beats)
        (0, 0, 76, 1), (0, 1, 79, 0.5), (0, 1.5, 81, 0.5), (0, 2, 79, 1), (0, 3, 76, 1),
        (1, 0, 74, 1.5), (1, 1.5, 76, 0.5), (1, 2, 79, 2),
        (2, 0, 81, 1), (2, 1, 79, 0.5), (2, 1.5, 76, 0.5), (2, 2, 72, 1), (2, 3, 74, 1),
        (3, 0, 72, 1.5), (3, 1.5, 69, 0.5), (3, 2, 72, 2),
        (4, 0, 76, 0.5), (4, 0.5, 77, 0.5), (4, 1, 79, 1), (4, 2, 84, 1), (4, 3, 83, 1),
        (5, 0, 81, 1), (5, 1, 79, 1), (5, 2, 74, 2),
        (6, 0, 72, 1), (6, 1, 76, 1), (6, 2, 81, 1), (6, 3, 79, 1),
        (7, 0, 77, 1), (7, 1, 76, 1), (7, 2, 74, 1), (7, 3, 67, 1),
    ]
    for bar in range(bars):
        c = bar % 4
        at = bar * 4 * beat
        for b in range(4):
            for k, m in enumerate(chords[c]):
                strum = pluck(note_hz(m), 0.9, rng, 0.995, 0.4)
                t.place(at + b * beat + 0.012 * k + (0.25 if b % 2 else 0), strum, 0.10)
        for b, step in [(0, 0), (1.5, 7), (2, 12), (3, 7)]:
            bass = lowpass(times(osc(note_hz(roots[c] + step), 0.45, "triangle"), decay(0.45, 5, 0.005)), 900)
            t.place(at + b * beat, bass, 0.45)
        for b in range(4):
            t.place(at + b * beat, kick(rng) if b % 2 == 0 else snare(rng), 0.5 if b % 2 == 0 else 0.25)
        for e in range(8):
            t.place(at + e * beat / 2, hat(rng), 0.12 if e % 2 else 0.07)
    for bar, b, m, n in melody:
        length = n * beat
        f = note_hz(m)
        lead = osc(lambda p, f=f, L=length: f * (1 + 0.01 * math.sin(2 * math.pi * 5.5 * p * L)), length, "pulse25")
        lead = lowpass(lead, 2400)
        env = envelope([(0, 0), (0.015, 1), (length * 0.6, 0.7), (length, 0)], length)
        t.place(bar * 4 * beat + b * beat, times(lead, env), 0.13)
    return t.data


def set2(rng):
    """Second level set, a jungle temple loop: 8 bars at 96 bpm in A minor with a Phrygian second,
    a low drone, marimba figures, tribal toms, a shaker and a wooden flute in the second half."""
    beat = 60.0 / 96
    bars = 8
    length = bars * 4 * beat
    t = Track(length, loop=True)
    # The drone is renewed every two bars, each note overlapping the next by a second of
    # cross-fade; the last one wraps over the loop point into the first.
    drone_len = 8 * beat + 1.0
    for start in range(0, bars, 2):
        for m, lvl in [(45, 0.22), (52, 0.14), (57, 0.06)]:
            f = note_hz(m)
            tone = osc(lambda p, f=f: f * (1 + 0.003 * math.sin(2 * math.pi * 2 * p)), drone_len, "saw")
            tone = lowpass(lowpass(tone, 500), 700)
            env = envelope([(0, 0), (1.0, 1), (drone_len - 1.0, 1), (drone_len, 0)], drone_len)
            t.place(start * 4 * beat - 0.5, times(tone, env), lvl)
    scale = [57, 58, 60, 62, 64, 65, 67, 69, 70, 72]
    figure = [0, 2, 4, 2, 7, 4, 3, 1]
    for bar in range(bars):
        at = bar * 4 * beat
        shift = [0, 0, 1, -1, 0, 0, 2, 1][bar]
        for k, step in enumerate(figure):
            m = scale[max(0, min(len(scale) - 1, step + shift))]
            t.place(at + k * beat / 2, marimba(m), 0.28 if k % 2 == 0 else 0.18)
        for b, hi, lo, lvl in [(0, 160, 80, 0.6), (1.5, 220, 120, 0.35), (2, 160, 80, 0.45),
                               (2.75, 260, 150, 0.3), (3, 220, 120, 0.35), (3.5, 260, 150, 0.3)]:
            t.place(at + b * beat, tom(rng, hi, lo), lvl)
        for s in range(16):
            t.place(at + s * beat / 4, hat(rng, 0.07), 0.09 if s % 4 == 2 else 0.04)
    tune = [(4, 0, 69, 2), (4, 2, 72, 1), (4, 3, 70, 1), (5, 0, 69, 3), (5, 3, 65, 1),
            (6, 0, 64, 1.5), (6, 1.5, 65, 0.5), (6, 2, 67, 2), (7, 0, 69, 3), (7, 3, 64, 1)]
    for bar, b, m, n in tune:
        t.place(bar * 4 * beat + b * beat, flute(m + 12, n * beat, rng), 0.2)
    return t.data


def pad(midi, seconds):
    """A soft sustained chord tone: two slightly detuned triangles, slow in and out."""
    f = note_hz(midi)
    tone = [a + b for a, b in zip(osc(f * 0.998, seconds, "triangle"), osc(f * 1.002, seconds, "triangle", 0.3))]
    return times(lowpass(tone, 1200), envelope([(0, 0), (0.6, 1), (seconds - 0.8, 0.85), (seconds, 0)], seconds))


def menu(rng):
    """The main menu, a calm loop: 4 bars at 75 bpm in G major (G Em C D), a soft pad under a
    music-box tune."""
    beat = 0.8
    t = Track(16 * beat, loop=True)
    chords = [[55, 59, 62], [52, 55, 59], [48, 52, 55], [50, 54, 57]]
    for bar, chord in enumerate(chords):
        for m in chord:
            t.place(bar * 4 * beat - 0.3, pad(m, 4 * beat + 0.6), 0.12)
        t.place(bar * 4 * beat, lowpass(times(osc(note_hz(chord[0] - 12), 2.0, "triangle"), decay(2.0, 1.5)), 600), 0.3)
    tune = [79, 83, 86, 83, 81, 79, 76, 79, 76, 72, 76, 79, 78, 81, 74, 78]
    for k, m in enumerate(tune):
        t.place(k * beat, bell(m, 1.2), 0.22 if k % 4 == 0 else 0.15)
        if k % 2 == 1:
            t.place(k * beat + beat / 2, bell(m + 12, 0.6), 0.06)
    return t.data


# ---------------------------------------------------------------- output

# name -> (folder, designer, fade the ends: one-shots yes, loops no)
SOUNDS = {
    "door": ("sounds", door, True),
    "trap": ("sounds", trap, True),
    "flame": ("sounds", flame, True),
    "woodslide": ("sounds", woodslide, True),
    "ballspawn": ("sounds", ballspawn, True),
    "wind": ("sounds", wind, False),
    "kup": ("sounds", kup, True),
    "footsteps": ("sounds", footsteps, False),
    "levelcomplete": ("sounds", levelcomplete, True),
    "key": ("sounds", key, True),
    "toll": ("sounds", toll, True),
    "die": ("sounds", die, True),
    "cheer": ("sounds", cheer, True),
    "select": ("sounds", select, True),
    "click": ("sounds", click, True),
    "whoosh": ("sounds", whoosh, True),
    "set1": ("music", set1, False),
    "set2": ("music", set2, False),
    "menu": ("music", menu, False),
}


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("content", nargs="?", default=str(here.parent.parent / "content"))
    parser.add_argument("--only", nargs="*", default=None, help="names of the sounds to write")
    args = parser.parse_args()
    for name, (folder, design, one_shot) in SOUNDS.items():
        if args.only and name not in args.only:
            continue
        samples = design(rng_for(name))
        # No DC offset or sub-audible rumble. A loop is filtered as if it had already played once,
        # so the filter carries no start-up step into the seam.
        if one_shot:
            samples = fade(highpass(samples, 25))
        else:
            samples = highpass(samples + samples, 25)[len(samples):]
        path = pathlib.Path(args.content) / folder / (name + ".wav")
        path.parent.mkdir(parents=True, exist_ok=True)
        write_wav(path, normalise(samples, 0.7 if folder == "music" else 0.89))
        print(f"{path}: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
