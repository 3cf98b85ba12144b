#!/usr/bin/env python3
"""Writes the pictures of the in-level screens and the touch controls (content/ui/*.png): white
shapes on transparency, so each image's colour tints them, drawn with 4x4 supersampling. The
panels and buttons are made for nine-slicing (Image imageType "Sliced"); the border each one needs
is printed. Also the animator controller of the menu buttons' hover feedback
(content/animators/button.json). Running it again gives the same files.

    tools/content/make_ui.py [CONTENT_DIR]
"""
import json
import math
import pathlib
import struct
import sys
import zlib

SAMPLES = 4  # per axis, per pixel


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) in 0..1 for the pixel centre at x, y (y down)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            rows.extend(int(round(max(0.0, min(1.0, c)) * 255)) for c in (r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def coverage(inside, x, y):
    """The share of the pixel at centre (x, y) that inside(px, py) covers."""
    hits = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            hits += inside(x - 0.5 + (i + 0.5) / SAMPLES, y - 0.5 + (j + 0.5) / SAMPLES)
    return hits / (SAMPLES * SAMPLES)


def rounded_rect(size, radius, inset=0.0):
    def inside(x, y):
        lo, hi = inset + radius, size - inset - radius
        dx = max(lo - x, 0.0, x - hi)
        dy = max(lo - y, 0.0, y - hi)
        return inset <= x <= size - inset and inset <= y <= size - inset and dx * dx + dy * dy <= radius * radius
    return inside


def circle(size, radius):
    c = size / 2
    return lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= radius * radius


def heart(size):
    # The classic implicit heart (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, fitted into the square.
    def inside(x, y):
        u = (x / size - 0.5) * 2.6
        v = (0.5 - y / size) * 2.6 + 0.15
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return inside


def key(size):
    s = size / 96

    def inside(x, y):
        x, y = x / s, y / s
        bow = (x - 28) ** 2 + (y - 48) ** 2
        if 14 ** 2 >= bow >= 6 ** 2:
            return True  # the ring
        if 38 <= x <= 86 and 43 <= y <= 53:
            return True  # the shaft
        return (62 <= x <= 69 or 76 <= x <= 84) and 53 <= y <= 66  # the teeth
    return inside


def padlock(size):
    # A shackle over a body wide enough for a level number on it.
    s = size / 96

    def inside(x, y):
        x, y = x / s, y / s
        if 16 <= x <= 80 and 42 <= y <= 88:  # the body, corners rounded
            dx = max(24 - x, 0.0, x - 72)
            dy = max(50 - y, 0.0, y - 80)
            return dx * dx + dy * dy <= 8 * 8
        r = math.hypot(x - 48, y - 36)
        if y <= 36:
            return 14 <= r <= 23  # the shackle's arch
        return y <= 44 and (25 <= x <= 34 or 62 <= x <= 71)  # its legs into the body
    return inside


def pause_bars(size):
    s = size / 96
    return lambda x, y: 26 * s <= y <= 70 * s and (28 * s <= x <= 42 * s or 54 * s <= x <= 68 * s)


def arrow(size):
    # A heading marker pointing up: a triangle with a notch cut from its base.
    def inside(x, y):
        u, v = x / size, y / size
        if not 0.12 <= v <= 0.9:
            return False
        half = (v - 0.12) / 0.78 * 0.36  # half width grows from the tip down
        notch = v > 0.72 and abs(u - 0.5) < (v - 0.72) / 0.18 * 0.14
        return abs(u - 0.5) <= half and not notch
    return inside


def white(inside, shade=None):
    """White where inside covers, shaded by shade(x, y) -> grey level (a bevel) if given."""
    def pixel(x, y):
        a = coverage(inside, x, y)
        g = shade(x, y) if shade else 1.0
        return (g, g, g, a)
    return pixel


def button_controller():
    """The menu buttons' feedback: "Hover" swells the caption with a small overshoot, "Idle" settles
    it back; both play once and hold their last pose. The buttons rest in "Rest", which moves nothing."""
    def caption(keys):
        return {"loop": False, "length": keys[-1][0],
                "curves": [{"path": "Caption", "property": "scale", "keys": [[t, [v, v, 1.0]] for t, v in keys]}]}
    return {
        "format": "keyway-animator/1",
        "clips": {
            "Hover": caption([(0, 1.0), (0.12, 1.16), (0.22, 1.1)]),
            "Idle": caption([(0, 1.1), (0.18, 1.0)]),
        },
        "states": [{"name": "Rest"}, {"name": "Hover", "motion": "Hover"}, {"name": "Idle", "motion": "Idle"}],
    }


def main():
    content = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "content"
    out = content / "ui"
    out.mkdir(parents=True, exist_ok=True)

    # Panel: 64x64, corner radius 18; slice border 22 on every side.
    write_png(out / "panel.png", 64, 64, white(rounded_rect(64, 18, 1)))
    # Button: 64x64, radius 24, a darker lip along the bottom; slice border 26.
    lip = lambda x, y: 1.0 if y < 52 else 0.78
    write_png(out / "button.png", 64, 64, white(rounded_rect(64, 24, 1), lip))
    # Frame: a rounded outline 6 px thick (the minimap's border); slice border 22.
    outer, inner = rounded_rect(64, 18, 1), rounded_rect(64, 12, 7)
    write_png(out / "frame.png", 64, 64, white(lambda x, y: outer(x, y) and not inner(x, y)))
    # Hovered menu button: a plain face with a darker band just inside its edge; slice border 12.
    band_outer, band_inner = rounded_rect(48, 2, 3), rounded_rect(48, 2, 8)
    write_png(out / "button_hover.png", 48, 48,
              white(lambda x, y: True, lambda x, y: 0.45 if band_outer(x, y) and not band_inner(x, y) else 1.0))

    # Joystick base: a ring with a faint disc inside; knob: a full disc with a soft rim.
    ring_outer, ring_inner, disc = circle(256, 126), circle(256, 114), circle(256, 126)

    def base(x, y):
        ring = coverage(lambda px, py: ring_outer(px, py) and not ring_inner(px, py), x, y)
        fill = coverage(disc, x, y) * 0.22
        return (1, 1, 1, max(ring, fill))
    write_png(out / "ring.png", 256, 256, base)
    write_png(out / "disc.png", 128, 128, white(circle(128, 62), lambda x, y: 1.0 if (x - 64) ** 2 + (y - 64) ** 2 < 50 ** 2 else 0.85))

    write_png(out / "heart.png", 96, 96, white(heart(96)))
    write_png(out / "key.png", 96, 96, white(key(96)))
    write_png(out / "lock.png", 96, 96, white(padlock(96)))
    write_png(out / "pause.png", 96, 96, white(pause_bars(96)))
    write_png(out / "arrow.png", 64, 64, white(arrow(64)))

    # Veil: dark blue, lighter in the middle, darker to the corners (the pause and menu backdrops).
    def veil(x, y):
        d = math.hypot(x / 64 - 0.5, y / 64 - 0.5) / math.hypot(0.5, 0.5)
        return (0.03, 0.05, 0.1, 0.55 + 0.3 * d * d)
    write_png(out / "veil.png", 64, 64, veil)
    print("slice borders: panel 22, button 26, frame 22, button_hover 12")

    animators = content / "animators"
    animators.mkdir(parents=True, exist_ok=True)
    (animators / "button.json").write_text(json.dumps(button_controller(), indent=2) + "\n")


if __name__ == "__main__":
    main()
