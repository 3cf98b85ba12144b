"""Small sound synthesis kit for the game's generated sounds: oscillators, noise, envelopes,
filters, a plucked string, mixing into a buffer (wrapping for seamless loops) and 16-bit WAV
output. Pure Python, deterministic: every random draw comes from a seeded generator."""
import math
import random
import struct
import wave

RATE = 22050
TAU = 2.0 * math.pi


def count(seconds):
    """Samples in a span of seconds."""
    return max(1, int(round(seconds * RATE)))


def note_hz(midi):
    """Frequency of a MIDI note number (69 = A4 = 440 Hz)."""
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


def _freq_at(freq, i, n):
    """A frequency that may be a number or a function of the position 0..1 in the sound."""
    return freq(i / n) if callable(freq) else freq


def osc(freq, seconds, shape="sine", phase=0.0):
    """An oscillator; freq is Hz or a function of the position 0..1. Shapes: sine, triangle,
    saw, square, and pulseNN (duty cycle NN percent)."""
    n = count(seconds)
    duty = int(shape[5:]) / 100.0 if shape.startswith("pulse") else 0.5
    out = [0.0] * n
    p = phase
    for i in range(n):
        f = _freq_at(freq, i, n)
        if shape == "sine":
            v = math.sin(TAU * p)
        elif shape == "triangle":
            v = 4.0 * abs(p - math.floor(p + 0.5)) - 1.0
        elif shape == "saw":
            v = 2.0 * (p - math.floor(p + 0.5))
        else:
            v = (1.0 if (p % 1.0) < duty else -1.0) - (2.0 * duty - 1.0)  # zero mean
        out[i] = v
        p += f / RATE
    return out


def partials(freq, seconds, amps, decays=None, ratios=None):
    """A sum of sine partials at freq times ratios (default 1, 2, 3...) with the given amplitudes,
    each decaying exponentially at its own rate (per second) when decays is given."""
    n = count(seconds)
    ratios = ratios or [k + 1 for k in range(len(amps))]
    out = [0.0] * n
    for a, r, d in zip(amps, ratios, decays or [0.0] * len(amps)):
        w = TAU * freq * r / RATE
        k = math.exp(-d / RATE)
        g = a
        for i in range(n):
            out[i] += g * math.sin(w * i)
            g *= k
    return out


def noise(seconds, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(count(seconds))]


def envelope(points, seconds):
    """Piecewise-linear envelope through (time, value) points; held at the ends."""
    n = count(seconds)
    out = [0.0] * n
    j = 0
    for i in range(n):
        t = i / RATE
        while j + 1 < len(points) and points[j + 1][0] <= t:
            j += 1
        if j + 1 >= len(points):
            out[i] = points[-1][1]
            continue
        (t0, v0), (t1, v1) = points[j], points[j + 1]
        out[i] = v0 if t < t0 else v0 + (v1 - v0) * (t - t0) / (t1 - t0)
    return out


def decay(seconds, rate, attack=0.002):
    """A short linear attack, then exponential decay at rate per second."""
    n = count(seconds)
    a = max(1, count(attack))
    return [(i / a) if i < a else math.exp(-rate * (i - a) / RATE) for i in range(n)]


def times(x, *others):
    """Sample-wise product; shorter signals count as zero beyond their end."""
    n = len(x)
    out = list(x)
    for o in others:
        for i in range(n):
            out[i] *= o[i] if i < len(o) else 0.0
    return out


def gain(x, g):
    return [v * g for v in x]


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff in Hz or a function of the position 0..1."""
    out = [0.0] * len(x)
    y = 0.0
    n = len(x)
    for i, v in enumerate(x):
        c = _freq_at(cutoff, i, n)
        a = 1.0 - math.exp(-TAU * c / RATE)
        y += a * (v - y)
        out[i] = y
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [v - l for v, l in zip(x, low)]


def bandpass(x, centre, q):
    """Band-pass biquad (constant peak gain); centre in Hz or a function of the position 0..1."""
    out = [0.0] * len(x)
    x1 = x2 = y1 = y2 = 0.0
    n = len(x)
    fixed = not callable(centre)
    coeffs = None
    for i, v in enumerate(x):
        if coeffs is None or not fixed:
            f = min(_freq_at(centre, i, n), RATE * 0.45)
            w = TAU * f / RATE
            alpha = math.sin(w) / (2.0 * q)
            a0 = 1.0 + alpha
            coeffs = (alpha / a0, -alpha / a0, -2.0 * math.cos(w) / a0, (1.0 - alpha) / a0)
        b0, b2, a1, a2 = coeffs
        y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, y
        out[i] = y
    return out


def pluck(freq, seconds, rng, damping=0.996, brightness=0.5):
    """A plucked string (Karplus-Strong): a noise burst circulating in a delay line of one period,
    averaged a little on each pass."""
    period = max(2, int(round(RATE / freq)))
    line = [rng.uniform(-1.0, 1.0) for _ in range(period)]
    line = lowpass(line, 1000 + 8000 * brightness)
    n = count(seconds)
    out = [0.0] * n
    for i in range(n):
        j = i % period
        k = (i + 1) % period
        v = line[j]
        out[i] = v
        line[j] = damping * (0.5 * (v + line[k]))
    return out


class Track:
    """A buffer of fixed length that sounds are placed into. With loop set, whatever runs past the
    end wraps to the start, so the buffer repeats without a seam."""

    def __init__(self, seconds, loop=False):
        self.data = [0.0] * count(seconds)
        self.loop = loop

    def place(self, at_seconds, x, level=1.0):
        n = len(self.data)
        start = int(round(at_seconds * RATE))
        for i, v in enumerate(x):
            j = start + i
            if j >= n or j < 0:
                if not self.loop:
                    if j < 0:
                        continue
                    break
                j %= n
            self.data[j] += v * level


def layers(seconds, *parts):
    """A sound of the given length made of (start seconds, sound, level) parts."""
    t = Track(seconds)
    for at, x, level in parts:
        t.place(at, x, level)
    return t.data


def fade(x, seconds_in=0.003, seconds_out=0.01):
    """Short ramps at both ends so a one-shot sound starts and stops without a click."""
    out = list(x)
    a, b = count(seconds_in), count(seconds_out)
    for i in range(min(a, len(out))):
        out[i] *= i / a
    for i in range(min(b, len(out))):
        out[-1 - i] *= i / b
    return out


def crossfade_loop(x, seconds):
    """Makes a loop out of a sound that is seconds longer than the loop: its tail is faded into
    its head, so the end runs on into the start."""
    m = count(seconds)
    body = list(x[:-m])
    tail = x[-m:]
    for i in range(m):
        w = i / m
        body[i] = body[i] * w + tail[i] * (1.0 - w)
    return body


def normalise(x, peak=0.89):
    """Scales so the loudest sample reaches peak (about -1 dB of full scale)."""
    top = max(abs(v) for v in x)
    return [v * peak / top for v in x] if top > 0 else list(x)


def write_wav(path, x):
    """16-bit mono WAV at RATE."""
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in x)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def rng_for(name):
    """A generator seeded from a sound's name, so each sound is the same on every run."""
    return random.Random(sum((i + 1) * ord(c) for i, c in enumerate(name)))
