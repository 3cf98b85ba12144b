#!/usr/bin/env python3
"""A seeded monkey soak: plays the game headless with random fingers, drags, keys and menu
presses, run after run, until the asked-for game time is played, and fails on the first run that
breaks one of these:

- the run plays its whole time and ends normally: exit status 0, no sanitizer report on stderr,
  no hang (a run gets a generous wall-clock limit);
- every clock and every traced position and rotation (the player, the camera) stays finite (a
  trace prints a non-finite number as null), and the clocks never run back;
- the time scale never stays at 0 for more than STUCK_SECONDS of real time while no pause panel,
  end-of-level menu, game-complete panel or loading screen shows;
- memory stays bounded: the peak resident size stays under MEMORY_LIMIT_MB, and in a run of at
  least MEMORY_GROWTH_RUN seconds the peak of its second half stays within MEMORY_GROWTH and
  MEMORY_SLACK_MB of its first half's (a leak grows with the time played; loading and warm-up come
  first). LeakSanitizer reports memory lost at the end of every run.

Every fourth run starts at the boot scene (the menus lead on into the levels); the others start
at a level scene with a settings file selecting one level, each seed going through every level of
the two level sets in turn from its own place (seeds 1 to 4 at 25 s a run cover them all in 200 s
each); some first play the level's solution timeline, so the end-of-level menus come up and get
pressed too. Frame times vary from run to run (120 down to 10 frames per second). Each
run's random input is an input timeline written before the run from the seed, so a failing run's
timeline (kept in the failure folder with its settings file and a script that runs it again) is
its reproduction. When the keyway command takes --record, the failing run is run again with it
and the recording is kept as well.

    tools/soak.py --keyway build/sanitize/keyway --seconds 3600 --seed 7 [--run-seconds 300]

Prints one line per run and a summary (game time played, runs, wall time); exit status 1 on a
failure, with its folder named.
"""
import argparse
import json
import os
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"

SCREEN = (1920, 1080)   # the headless screen; every canvas draws at scale 1 on it
LEVEL_SCENES = ((2, "scenes/set1.json", 0), (3, "scenes/set2.json", 18))  # build index, file, first level
UI_FILES = ("scenes/menu.json", "templates/ui/hud.json", "templates/ui/controls.json")
BUTTONS = {"Button", "UIButton", "Slider", "UIVirtualButton"}
KEYS = ("W", "A", "S", "D", "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "Space", "LeftShift",
        "E", "F", "Q", "Tab", "Return", "Backspace", "Escape",
        "Gamepad A", "Gamepad B", "Gamepad Start", "Gamepad DpadUp", "Gamepad DpadDown")
AXES = ("Horizontal", "Vertical", "Mouse X", "Mouse Y")
# phones run at 30, 60 and 120 frames per second; a slow one drops to 10
FRAME_TIMES = (1 / 30, 1 / 60, 1 / 60, 1 / 120, 1 / 10)
SOLUTION_FRAME_TIMES = (1 / 30, 1 / 60, 1 / 120)  # what the solution timelines are checked at
SOLUTION_AFTER = 15     # seconds of monkey after a solution: the end menus come up and get pressed
TRACE_EVERY = 3

STUCK_SECONDS = 3.0     # the pause panel lets time run again as it slides away, a fraction of this
MEMORY_GROWTH = 1.10    # second half's peak over the first half's (warm runs stay within a few percent)
MEMORY_SLACK_MB = 40    # allowed growth on top: a first half spent in the menu before the larger levels
MEMORY_GROWTH_RUN = 60  # game seconds a run needs for the growth check; shorter ones are mostly start-up
MEMORY_LIMIT_MB = 1024  # every run: four times what the game takes
WALL_PER_SECOND = 2     # wall seconds allowed per game second: the sanitizer build plays ten times
WALL_BASE = 60          # faster than that headless, so only a hang reaches it

# What a trace must show finite, and what shows a menu or a loading screen.
FINITE = ["tag:Player:position", "tag:Player:rotation", "MainCamera:position", "MainCamera:rotation"]
SHOWING = ["PausePanel.pausePanelOpen", "GameUI.levelCompMenu:active", "GameUI.levelFailerMenu:active",
           "GameCompMenu.open", "LevelLoader.ls"]
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: UndefinedBehavior",
                   "SUMMARY: AddressSanitizer", "AddressSanitizer:DEADLYSIGNAL")


# ---- the on-screen buttons, from the UI files' layout

def _merge_template(o):
    """The object with its template's root under it: the template's components, with the
    instance's entries of the same type overriding their fields, and both sets of children."""
    if "template" not in o:
        return o
    root = dict(json.loads((CONTENT / o["template"]).read_text())["objects"][0])
    root = _merge_template(root)
    components = [dict(c) for c in root.get("components", [])]
    for c in o.get("components", []):
        same = next((r for r in components if r.get("type") == c.get("type")), None)
        if same is not None:
            same.update(c)
        else:
            components.append(c)
    merged = {**root, **{k: v for k, v in o.items() if k not in ("template", "components", "children")}}
    merged["components"] = components
    merged["children"] = root.get("children", []) + o.get("children", [])
    return merged


def _layout(o, parent, out):
    """Appends the screen rectangles (x0, y0, x1, y1) of the buttons below o to out."""
    o = _merge_template(o)
    comps = {c.get("type"): c.get("fields", c) for c in o.get("components", [])}
    rect = parent
    rt = comps.get("RectTransform")
    if "Canvas" in comps:
        rect = (0.0, 0.0, float(SCREEN[0]), float(SCREEN[1]))
    elif rt is not None:
        amin, amax = rt.get("anchorMin", [0.5, 0.5]), rt.get("anchorMax", [0.5, 0.5])
        pivot, size = rt.get("pivot", [0.5, 0.5]), rt.get("sizeDelta", [100, 100])
        anchored = rt.get("anchoredPosition", o.get("position", [0, 0])[:2])
        px, py, pw, ph = parent[0], parent[1], parent[2] - parent[0], parent[3] - parent[1]
        w = size[0] + (amax[0] - amin[0]) * pw
        h = size[1] + (amax[1] - amin[1]) * ph
        rx = px + pw * (amin[0] + (amax[0] - amin[0]) * pivot[0]) + anchored[0]
        ry = py + ph * (amin[1] + (amax[1] - amin[1]) * pivot[1]) + anchored[1]
        rect = (rx - w * pivot[0], ry - h * pivot[1], rx + w * (1 - pivot[0]), ry + h * (1 - pivot[1]))
    if BUTTONS & comps.keys() and rect[2] > rect[0] and rect[3] > rect[1]:
        out.append(_on_screen(rect))
    for child in o.get("children", []):
        _layout(child, rect, out)


def _on_screen(rect):
    """A rectangle off the screen moved by whole screens onto it: pages wait a screen away and
    slide in when shown."""
    x0, y0, x1, y1 = rect
    dx = -SCREEN[0] * ((x0 + x1) / 2 // SCREEN[0])
    dy = -SCREEN[1] * ((y0 + y1) / 2 // SCREEN[1])
    return (x0 + dx, y0 + dy, x1 + dx, y1 + dy)


def button_rects():
    out = []
    for path in UI_FILES:
        for o in json.loads((CONTENT / path).read_text())["objects"]:
            _layout(o, (0.0, 0.0, float(SCREEN[0]), float(SCREEN[1])), out)
    return out


# ---- the levels and their solutions

def levels():
    """Every level as (global number, build index of its scene)."""
    out = []
    for scene, path, first in LEVEL_SCENES:
        doc = json.loads((CONTENT / path).read_text())
        manager = next(c for o in doc["objects"] for c in o.get("components", []) if c["type"] == "GameManager")
        out += [(first + i, scene) for i in range(len(manager["Levels"]))]
    return out


def solution(number):
    """The solution timeline's events of a level, without its quit; None when it has none."""
    path = CONTENT / "inputs" / "solutions" / f"level-{number:02d}.json"
    if not path.exists():
        return None
    return [e for e in json.loads(path.read_text())["events"] if "quit" not in e]


# ---- the monkey

class Monkey:
    """Writes random input events over [start, end) seconds of real time."""

    def __init__(self, rng, buttons):
        self.rng, self.buttons = rng, buttons
        self.events = []
        self.finger_free = [0.0] * 5  # when each finger id is up again

    def add(self, at, **action):
        self.events.append({"at": round(at, 4), **action})

    def point(self, bias_buttons):
        r = self.rng
        if bias_buttons and self.buttons and r.random() < 0.7:
            x0, y0, x1, y1 = r.choice(self.buttons)
            return [round(r.uniform(x0, x1), 1), round(r.uniform(y0, y1), 1)]
        # now and then a point at or past the screen's edge
        if r.random() < 0.03:
            return [r.choice([-5.0, 0.0, SCREEN[0], SCREEN[0] + 5.0]), round(r.uniform(-5, SCREEN[1] + 5), 1)]
        return [round(r.uniform(0, SCREEN[0]), 1), round(r.uniform(0, SCREEN[1]), 1)]

    def finger(self, at):
        free = [i for i, t in enumerate(self.finger_free) if t <= at]
        return self.rng.choice(free) if free else None

    def tap(self, at):
        f = self.finger(at)
        if f is None:
            return
        pos = self.point(True)
        # down and up in the same frame now and then, as a quick finger does
        hold = 0.0 if self.rng.random() < 0.1 else self.rng.uniform(0.02, 0.4)
        self.add(at, touch=f, phase="began", pos=pos)
        self.add(at + hold, touch=f, phase="ended", pos=pos)
        self.finger_free[f] = at + hold + 0.001

    def drag(self, at):
        f = self.finger(at)
        if f is None:
            return
        r = self.rng
        pos = self.point(r.random() < 0.3)
        self.add(at, touch=f, phase="began", pos=pos)
        t, length = at, r.uniform(0.1, 4.0)
        while t < at + length:
            t += r.uniform(0.0, 0.15)
            step = r.choice([20, 80, 300])
            pos = [round(pos[0] + r.uniform(-step, step), 1), round(pos[1] + r.uniform(-step, step), 1)]
            self.add(t, touch=f, phase="moved", pos=pos)
        self.add(t + r.uniform(0, 0.05), touch=f, phase="ended", pos=pos)
        self.finger_free[f] = t + 0.1

    def key(self, at):
        r = self.rng
        name = r.choice(KEYS)
        self.add(at, key=name, down=True)
        self.add(at + r.choice([0.0, r.uniform(0.02, 0.3), r.uniform(0.3, 3.0)]), key=name, down=False)

    def axis(self, at):
        r = self.rng
        name = r.choice(AXES)
        self.add(at, axis=name, value=round(r.uniform(-1, 1), 3))
        self.add(at + r.uniform(0.1, 2.0), axis=name, value=0)

    def stray(self, at):
        """A finger's move or lift that no press came before, as a device that lost a touch sends."""
        f = self.rng.randrange(40)
        if f < len(self.finger_free) and self.finger_free[f] > at:
            return
        self.add(at, touch=f, phase=self.rng.choice(["moved", "ended"]), pos=self.point(False))

    def play(self, start, end):
        r = self.rng
        at = start
        actions = [(self.tap, 4), (self.drag, 3), (self.key, 4), (self.axis, 1), (self.stray, 0.2)]
        while at < end:
            # bursts of quick input, then calmer stretches
            at += r.expovariate(8.0 if r.random() < 0.3 else 1.5)
            if at >= end:
                break
            pick = r.choices([a for a, _ in actions], weights=[w for _, w in actions])[0]
            pick(at)
        self.events = [e for e in self.events if e["at"] < end]
        self.events.sort(key=lambda e: e["at"])  # stable: a finger's own events keep their order


def plan_run(seed, index, seconds, buttons, level_list):
    """The start, settings, frame time, length and timeline of one run. A run that plays a solution
    first lasts until SOLUTION_AFTER seconds after it at least, at a frame rate it is made for."""
    rng = random.Random(f"keyway-soak:{seed}:{index}")
    dt = rng.choice(FRAME_TIMES)
    if index % 4 == 0:
        opened = rng.randrange(len(level_list))
        scene, settings, head, where = 0, {"OpenedLevel": opened}, [], "boot"
    else:
        # each seed goes through the levels in turn from its own place, six levels apart
        level_runs = index - index // 4 - 1
        number, scene = level_list[(seed * 6 + level_runs) % len(level_list)]
        settings = {"OpenedLevel": max(number, rng.randrange(len(level_list))), "SelectedLevel": number}
        head = solution(number) if rng.random() < 0.4 else None
        where = f"level {number}" + (" after its solution" if head else "")
        head = head or []
    start = 0.0
    if head:
        dt = rng.choice(SOLUTION_FRAME_TIMES)
        start = head[-1]["at"] + 0.5
        seconds = max(seconds, start + SOLUTION_AFTER)
    monkey = Monkey(rng, buttons)
    monkey.play(start, seconds)
    return {"scene": scene, "settings": settings, "dt": dt, "seconds": seconds, "where": where,
            "timeline": {"events": head + monkey.events}}


# ---- one run and its checks

def read_rss(pid):
    """(current, peak) resident size in MB of a live process, or None once it is gone."""
    try:
        fields = dict(line.split(":", 1) for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines())
        return int(fields["VmRSS"].split()[0]) / 1024, int(fields["VmHWM"].split()[0]) / 1024
    except (OSError, KeyError, ValueError):
        return None


def run_keyway(cmd, seconds, env):
    """Runs the command, sampling its memory; returns (status, stderr, samples, wall seconds,
    timed out)."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err, env=env)
        samples, limit, timed_out = [], WALL_BASE + WALL_PER_SECOND * seconds, False
        while proc.poll() is None:
            rss = read_rss(proc.pid)
            if rss:
                samples.append((time.monotonic() - start, *rss))
            if time.monotonic() - start > limit:
                proc.kill()
                timed_out = True
            time.sleep(0.2)
        proc.wait()
        err.seek(0)
        log = err.read().decode("utf-8", "replace")
    return proc.returncode, log, samples, time.monotonic() - start, timed_out


def check_trace(trace_path):
    """(problems, game seconds played, seconds at time scale 0, what the run went through: the
    scenes in the order shown, then the menus and screens that showed) from a run's trace."""
    problems, played, paused = [], 0.0, 0.0
    scenes, showed = [], []
    stuck_since = last = None
    with open(trace_path) as f:
        for line in f:
            frame = json.loads(line)
            values, where = frame["values"], f"frame {frame['frame']}"
            clocks = [frame[k] for k in ("time", "unscaledTime", "timeScale")]
            if any(not isinstance(c, (int, float)) for c in clocks):
                problems.append(f"{where}: a clock is not finite: {line.strip()}")
                break
            if last and (frame["time"] < last["time"] or frame["unscaledTime"] <= last["unscaledTime"]):
                problems.append(f"{where}: a clock went back or stood still: {line.strip()}")
                break
            now, scale = frame["unscaledTime"], frame["timeScale"]
            where += f" ({now:.2f} s)"
            bad = [k for k in FINITE if isinstance(values[k], list) and any(c is None for c in values[k])]
            if bad:
                problems.append(f"{where}: not finite: {', '.join(bad)}: {line.strip()}")
                break
            showing = [k for k in SHOWING if values[k] is True]
            if scale == 0 and not showing:
                stuck_since = now if stuck_since is None else stuck_since
                if now - stuck_since > STUCK_SECONDS:
                    problems.append(f"{where}: time scale 0 since {stuck_since:.2f} s with no menu or loading "
                                    f"screen showing: {line.strip()}")
                    break
            else:
                stuck_since = None
            if last and scale == 0:
                paused += now - last["unscaledTime"]
            played, last = now, frame
            if not scenes or scenes[-1] != frame["scene"]:
                scenes.append(frame["scene"])
            showed += [k for k in showing if k not in showed]
    seen = ("scenes " + " > ".join(map(str, scenes)) if scenes else "nothing traced") + \
        ("; showed " + ", ".join(showed) if showed else "")
    return problems, played, paused, seen


def check_memory(samples, seconds):
    """Problems with a run's memory: growth from its first half to its second, or the limit."""
    if len(samples) < 4:
        return [], 0.0
    end = samples[-1][0]
    first = max(s[2] for s in samples if s[0] <= end / 2)
    peak = samples[-1][2]
    problems = []
    if peak > MEMORY_LIMIT_MB:
        problems.append(f"peak resident size {peak:.0f} MB is over {MEMORY_LIMIT_MB} MB")
    if seconds >= MEMORY_GROWTH_RUN and peak > first * MEMORY_GROWTH + MEMORY_SLACK_MB:
        problems.append(f"memory grew from a peak of {first:.0f} MB in the first half of the run to {peak:.0f} MB")
    return problems, peak


def keyway_options(keyway):
    try:
        return subprocess.run([keyway, "--help"], capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return ""


def command(keyway, plan, seconds, seed, work, trace_out):
    cmd = [str(keyway), "--headless", "--content", str(CONTENT), "--scene-index", str(plan["scene"]),
           "--seconds", f"{seconds:g}", "--dt", repr(plan["dt"]), "--seed", str(seed),
           "--settings", str(work / "settings.json"), "--input", str(work / "timeline.json"),
           "--trace-out", str(trace_out), "--trace-every", str(TRACE_EVERY)]
    for item in FINITE + SHOWING:
        cmd += ["--trace", item]
    return cmd


def sanitizer_env():
    env = dict(os.environ)  # as the sanitizer test preset runs the suite
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    return env


def keep_failure(out, keyway, plan, seconds, seed, work, log, problems, records):
    """Writes the failing run's folder: timeline, settings, log, trace, report, a script that runs
    it again, and a recording when the command makes one."""
    folder = out / f"seed-{seed}-failure"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    (folder / "timeline.json").write_text(json.dumps(plan["timeline"], indent=1) + "\n")
    (folder / "settings.json").write_text(json.dumps(plan["settings"]) + "\n")
    (folder / "stderr.log").write_text(log)
    if (work / "trace.jsonl").exists():
        shutil.copy(work / "trace.jsonl", folder / "trace.jsonl")
    # Run from the folder: the settings file is copied first, since the run writes to it.
    again = command(keyway, plan, seconds, seed, pathlib.Path("$work"), pathlib.Path("$here/trace-again.jsonl"))
    again[again.index("--input") + 1] = "$here/timeline.json"
    script = ["#!/usr/bin/env bash", "# Runs the failing soak run again from its timeline and starting settings.",
              "set -u", 'here=$(cd "$(dirname "$0")" && pwd)', "work=$(mktemp -d)",
              'cp "$here/settings.json" "$work/settings.json"',
              " ".join(f'"{a}"' if a.startswith("$") else f"'{a}'" for a in again)]
    (folder / "run-again.sh").write_text("\n".join(script) + "\n")
    (folder / "run-again.sh").chmod(0o755)
    report = [f"seed {seed}, {plan['where']}, start scene {plan['scene']}, frame time {plan['dt']:.6g} s, "
              f"{seconds:g} s"] + problems
    if records:
        (work / "settings.json").write_text(json.dumps(plan["settings"]))
        cmd = command(keyway, plan, seconds, seed, work, work / "trace-recorded.jsonl")
        cmd += ["--record", str(folder / "recording.json")]
        status, _, _, _, _ = run_keyway(cmd, seconds, sanitizer_env())
        report.append(f"recording: recording.json (the run again with --record, status {status}); "
                      f"keyway --headless --replay recording.json plays it (without --headless: in a window)")
    else:
        report.append("recording: this keyway has no --record; timeline.json and settings.json reproduce the run")
    (folder / "report.txt").write_text("\n".join(report) + "\n")
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--keyway", default=str(ROOT / "build/sanitize/keyway"))
    parser.add_argument("--seconds", type=float, default=120, help="game time to play, real (unscaled) seconds")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--run-seconds", type=float, default=None,
                        help="game time of one run (default: 25 for soaks up to 600 s, else 100, which "
                             "plays every level within an hour; longer runs find slower leaks)")
    parser.add_argument("--out", default=str(ROOT / "build/soak"), help="where failures are kept")
    args = parser.parse_args()
    run_seconds = args.run_seconds or (25.0 if args.seconds <= 600 else 100.0)
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    records = "--record" in keyway_options(args.keyway)

    buttons, level_list = button_rects(), levels()
    started = time.monotonic()
    played = paused = 0.0
    index, peak_max = 0, 0.0
    while played < args.seconds - 0.5:
        seconds = min(run_seconds, max(1.0, args.seconds - played))
        plan = plan_run(args.seed, index, seconds, buttons, level_list)
        seconds = plan["seconds"]
        with tempfile.TemporaryDirectory(prefix="keyway-soak-") as tmp:
            work = pathlib.Path(tmp)
            (work / "settings.json").write_text(json.dumps(plan["settings"]))
            (work / "timeline.json").write_text(json.dumps(plan["timeline"]))
            cmd = command(args.keyway, plan, seconds, args.seed, work, work / "trace.jsonl")
            status, log, samples, wall, timed_out = run_keyway(cmd, seconds, sanitizer_env())
            problems = []
            if timed_out:
                problems.append(f"no end after {wall:.0f} s of wall time: killed")
            elif status != 0:
                problems.append(f"exit status {status}")
            marks = [line for line in log.splitlines() if any(m in line for m in SANITIZER_MARKS)]
            problems += [f"sanitizer: {line}" for line in marks[:5]]
            run_played = run_paused = 0.0
            seen = ""
            if (work / "trace.jsonl").exists():
                trace_problems, run_played, run_paused, seen = check_trace(work / "trace.jsonl")
                problems += trace_problems
                if not trace_problems and not timed_out and status == 0 and run_played < seconds - 1:
                    problems.append(f"the run ended after {run_played:.1f} s of {seconds:g} s; nothing in it quits")
            else:
                problems.append("no trace written")
            memory_problems, peak = check_memory(samples, seconds)
            problems += memory_problems
            peak_max = max(peak_max, peak)
            played += run_played if run_played > 0 else seconds
            paused += run_paused
            print(f"soak seed {args.seed} run {index}: {plan['where']}, dt {plan['dt']:.4f}, "
                  f"{len(plan['timeline']['events'])} events, {run_played:.1f} s played "
                  f"({run_paused:.1f} s at time scale 0) in {wall:.1f} s, peak {peak:.0f} MB; {seen}"
                  + ("" if not problems else " FAILED"), flush=True)
            if problems:
                folder = keep_failure(out, args.keyway, plan, seconds, args.seed, work, log, problems, records)
                for p in problems:
                    print("  " + p[:2000], file=sys.stderr)
                print(f"soak seed {args.seed}: FAILED; timeline, settings, log and report in {folder}", file=sys.stderr)
                return 1
        index += 1
    print(f"soak seed {args.seed}: {played:.0f} s of game time in {index} runs ({paused:.0f} s paused or loading), "
          f"{time.monotonic() - started:.0f} s wall, peak {peak_max:.0f} MB: no crash, no non-finite clock or "
          f"position, no stuck time scale, memory bounded")
    return 0


if __name__ == "__main__":
    sys.exit(main())
