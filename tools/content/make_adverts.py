#!/usr/bin/env python3
"""Writes the pictures of the game's own adverts (content/ui/adverts/*.png): screenshots of three
courses in play, taken from the keyway program in a 1280x720 window on a virtual X display (Xvfb,
software GL) and scaled to 960x540. In each run a finger on the joystick walks the character up
the course from 4.2 s with the camera raised toward the horizon, and the shot is taken at 6 s.
A run whose picture is still dimmed by the HUD's opening fade (a busy machine draws few frames)
is refused. The pictures follow the real frame times of the runs, so they differ a little from
run to run.

    tools/content/make_adverts.py KEYWAY [CONTENT_DIR]

KEYWAY is the keyway program to run (for example build/default/keyway).
"""
import json
import os
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import zlib

WINDOW = (1280, 720)
PICTURE = (960, 540)
SHOT_AT = 6.0

# name -> (stored "SelectedLevel", build index of its scene)
COURSES = {
    "meadow": (0, 2),  # Meadow Path, the first course
    "raft": (2, 2),    # River Raft
    "temple": (18, 3),  # Temple Steps, the first of the second set
}

# The finger goes down on the joystick's side of the screen and moves up (walk forward).
TIMELINE = {"events": [
    {"at": 4.2, "touch": 0, "phase": "began", "pos": [267, 233]},
    {"at": 4.2, "set": "ThirdPersonController._gimbalTargetPitch", "value": 12},
    {"at": 4.4, "touch": 0, "phase": "moved", "pos": [267, 300]},
    {"at": SHOT_AT + 0.5, "touch": 0, "phase": "ended", "pos": [267, 300]},
]}
FADER = "/HUD/Fader:Image.color"


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG without interlacing."""
    data = pathlib.Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA PNGs without interlacing are read")
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        rows.append(bytes(line) if step == 3 else bytes(b for i, b in enumerate(line) if i % 4 != 3))
    return width, height, rows


def weights(source, target):
    """For each target pixel, the (source index, weight) pairs of the source pixels it covers."""
    scale = source / target
    out = []
    for t in range(target):
        lo, hi = t * scale, (t + 1) * scale
        pairs, s = [], int(lo)
        while s < hi and s < source:
            w = min(hi, s + 1) - max(lo, s)
            if w > 0:
                pairs.append((s, w / scale))
            s += 1
        out.append(pairs)
    return out


def scale_rgb(width, height, rows, size):
    """The picture averaged down to size (area filter), as rows of RGB bytes."""
    tw, th = size
    across, down = weights(width, tw), weights(height, th)
    narrow = []
    for row in rows:
        line = []
        for pairs in across:
            for c in range(3):
                line.append(sum(row[s * 3 + c] * w for s, w in pairs))
        narrow.append(line)
    out = []
    for pairs in down:
        line = bytearray()
        for i in range(tw * 3):
            line.append(min(255, int(round(sum(narrow[s][i] * w for s, w in pairs)))))
        out.append(bytes(line))
    return out


def write_png(path, width, rows):
    """An RGB PNG, each row filtered by its left neighbour."""
    raw = bytearray()
    for row in rows:
        raw.append(1)
        raw.extend(row[:3])
        raw.extend((row[i] - row[i - 3]) & 255 for i in range(3, len(row)))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def shoot(keyway, content, work, name, level, scene):
    """Takes the course's screenshot; returns the path of the 1280x720 PNG."""
    settings, timeline, shot = work / f"{name}.json", work / f"{name}.timeline.json", work / f"{name}.png"
    settings.write_text(json.dumps({"SelectedLevel": level}))
    timeline.write_text(json.dumps(TIMELINE))
    env = dict(os.environ, ALSOFT_DRIVERS="null", SDL_VIDEODRIVER="x11")
    command = ["xvfb-run", "-a", "-s", f"-screen 0 {WINDOW[0]}x{WINDOW[1]}x24", str(keyway), "--content", str(content),
               "--settings", str(settings), "--scene-index", str(scene), "--input", str(timeline),
               "--screenshot", str(shot), "--at", str(SHOT_AT), "--seconds", str(SHOT_AT + 0.2), "--trace", FADER]
    run = subprocess.run(command, env=env, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"make_adverts: the {name} run failed:\n{run.stderr}")
    last = json.loads(run.stdout.strip().splitlines()[-1])
    fade = last["values"].get(FADER)
    if not isinstance(fade, list) or fade[3] > 0.05:
        sys.exit(f"make_adverts: the {name} picture is dimmed by the opening fade ({fade}); run again on a quieter machine")
    return shot


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    keyway = pathlib.Path(sys.argv[1]).resolve()
    content = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else pathlib.Path(__file__).resolve().parents[2] / "content"
    out = content / "ui" / "adverts"
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        work = pathlib.Path(folder)
        for name, (level, scene) in COURSES.items():
            width, height, rows = read_png(shoot(keyway, content.resolve(), work, name, level, scene))
            if (width, height) != WINDOW:
                sys.exit(f"make_adverts: the {name} screenshot is {width}x{height}, not {WINDOW[0]}x{WINDOW[1]}")
            write_png(out / f"{name}.png", PICTURE[0], scale_rgb(width, height, rows, PICTURE))
            print(f"{out / name}.png from level {level} in scene {scene}")


if __name__ == "__main__":
    main()
