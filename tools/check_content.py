#!/usr/bin/env python3
"""Checks that the committed content is what its generators write.

Runs the generators of tools/content/ from a copy of the scripts into a copy of content/, in the
order they depend on each other (the solutions are timed on the levels), and compares every file
they write with the one in content/. Fails when a written file differs from it or is not there:
a generator changed without its content regenerated, or generated content edited by hand.

  make_ui.py, make_sounds.py, make_characters.py, make_levels.py, make_ragdoll.py   always
  make_solutions.py   with --keyway: it times the solution timelines by headless runs of the game

make_adverts.py is not run: it takes its pictures from windowed runs on a virtual display at real
frame times, so they differ a little from run to run.

Nothing reaches a display or a sound device: the generators run without DISPLAY, and the game
only headless.

Usage: check_content.py [source root] [--keyway PROGRAM]
"""
import argparse
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

GENERATORS = ["make_ui.py", "make_sounds.py", "make_characters.py", "make_levels.py", "make_ragdoll.py"]
SOLUTIONS = "make_solutions.py"
TEXT = (".json", ".md")  # shown as a diff; other files (pictures, sounds) by size and first differing byte


def snapshot(folder):
    """{path below folder: modification time} of every file."""
    return {p.relative_to(folder): p.stat().st_mtime_ns for p in folder.rglob("*") if p.is_file()}


def run(script, args, copy):
    """Runs one generator of the copy; returns the files it wrote, relative to the content folder."""
    content = copy / "content"
    before = snapshot(content)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    started = time.monotonic()
    done = subprocess.run([sys.executable, str(copy / "tools" / "content" / script), *args], cwd=copy, env=env,
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{script} failed (exit status {done.returncode}):\n{done.stdout}{done.stderr}")
    written = sorted(path for path, stamp in snapshot(content).items() if before.get(path) != stamp)
    print(f"{script}: {len(written)} files in {time.monotonic() - started:.1f} s")
    return written


def difference(committed, generated):
    """What differs between the committed file and the generated one, in a few lines."""
    old, new = committed.read_bytes(), generated.read_bytes()
    if committed.suffix in TEXT:
        lines = list(difflib.unified_diff(old.decode(errors="replace").splitlines(),
                                          new.decode(errors="replace").splitlines(), "committed", "generated", n=1,
                                          lineterm=""))
        return "\n".join(lines[:24] + (["..."] if len(lines) > 24 else []))
    at = next((i for i, (a, b) in enumerate(zip(old, new)) if a != b), min(len(old), len(new)))
    return f"committed {len(old)} bytes, generated {len(new)} bytes, first difference at byte {at}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=str(Path(__file__).resolve().parent.parent))
    parser.add_argument("--keyway", help="the keyway program that times the solution timelines")
    args = parser.parse_args()
    root = Path(args.root).resolve()
    with tempfile.TemporaryDirectory(prefix="keyway-content-") as folder:
        copy = Path(folder)
        shutil.copytree(root / "tools" / "content", copy / "tools" / "content")
        shutil.copytree(root / "content", copy / "content")
        written = {}
        for script in GENERATORS:
            for path in run(script, [], copy):
                written[path] = script
        if args.keyway:
            for path in run(SOLUTIONS, ["--keyway", str(Path(args.keyway).resolve())], copy):
                written[path] = SOLUTIONS
        problems = []
        for path, script in sorted(written.items()):
            committed, generated = root / "content" / path, copy / "content" / path
            if not committed.is_file():
                problems.append(f"content/{path}: written by {script}, not committed")
            elif committed.read_bytes() != generated.read_bytes():
                problems.append(f"content/{path}: differs from what {script} writes\n{difference(committed, generated)}")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} generated file(s) differ from the committed content; run the generator named and "
              "commit what it writes")
        return 1
    print(f"the committed content is what the generators write ({len(written)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
