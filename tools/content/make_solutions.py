#!/usr/bin/env python3
"""Writes a solution input timeline for every distinct level of the two level scenes
(content/inputs/solutions/level-NN.json, NN = the first global level number that plays it).

A solution plays its level the way a player does, headless from the level scene as the start
scene: a thumb on the floating joystick walks the route of the level's plan (content/levels.json)
leg by leg, a second finger taps the jump button before each jump, the thumb lifts to wait for a
bot or a moving platform and rests on the platform while it rides. A device is worked as its plan
says: the second finger taps the Use or the Crane button where the controls canvas draws it, once
the character stands in reach; a level with a keyboard-mode device is played on the keyboard
instead, the walk on the Horizontal and Vertical axes (as a stick holds them), Space to jump and E
for the device. A load (a box or a numbered block) is carried by taps of the Hold button (F on the
keyboard), one tap picking it up and the next putting it down; a capstan is pushed round with the
thumb held straight forward while the character holds a bar. The timeline ends a little after the
goal (or after the game-complete panel of the finale) with a quit.

The legs are timed against real runs of the keyway command: for each leg the script plays the
timeline written so far with the current input held on, traces every frame, and takes from the
trace the frame at which the leg is done (the character at the waypoint, grounded after a jump,
the platform at rest, the way past the bots clear, the load taken or let go, the capstan turned
to its end); the next leg's input starts in the frame after it. Headless runs are deterministic,
so the finished timeline replays exactly. The finished timeline is then played at 30, 60 and 120
frames per second and must finish the level at each.

    tools/content/make_solutions.py --keyway build/NAME/keyway [--level NN ...]
"""
import argparse
import json
import math
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache folders beside the scripts
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from kwscene import CONTENT  # noqa: E402

FPS = 60                    # headless frames per second
SCREEN = (1920, 1080)       # the headless screen; the controls canvas draws at scale 1 on it
THUMB = (400.0, 300.0)      # where the thumb goes down: inside the joystick's area (the left half)
THUMB_REACH = 90.0          # how far the thumb drags from there (full walking speed from any drag)
JUMP_BUTTON = (1710.0, 210.0)  # centre of the jump button (bottom right, 230 px across)
JUMP_TAP = 6                # frames the jump finger stays down
BUTTON_TAP = 6              # frames a finger (or the key E) stays on a device's button
BUTTONS = {"touch": (1710.0, 500.0), "crane": (1220.0, 320.0)}  # centres of the Use and Crane buttons
BUTTON_DELAY = 3            # frames between coming to rest in reach and the tap
HOLD_BUTTON = (1460.0, 430.0)  # centre of the Hold button
CARRY_TAP = 2               # frames the finger stays on the Hold button: over at least one physics step
                            # at every frame rate, and up before a block just put down could be
                            # picked up again by the finger still on the button
CARRY_TRIES = [(q / 4, n) for q in range(12) for n in (CARRY_TAP, 1)]  # (frames later, frames down)
CARRY_SETTLE = 30           # frames from a tap over which the load must stay taken or let go
LOAD_REST = 6               # frames a load put down stays where it is to be at rest (bodies move only in
                            # physics steps, and some frames have none)
DEVICE_REST = 0.1           # a device's moving part has arrived this close to where it was sent
CAMERA_REST = 0.005         # degrees a frame: the camera has come to rest
STAND_REST = 0.001          # metres a frame: the character has come to rest

WALK = 2.0                  # walking speed, metres per second
ARRIVE = 0.15               # a waypoint is reached this close (xz)
STOP_AHEAD = 0.22           # the thumb lifts this far before a stop: the character slides the rest
JUMP_REACH = 2.2            # the jump is tapped this close to its landing point
RUN_UP = 0.95 * WALK        # metres per second a jump from a standstill waits for
SLACK_STEER = 0.5           # degrees the camera may turn before the thumb follows it
BOT_CLEAR = (1.45, 1.5)     # a bot is in the way this close in x and z (its box, the capsule, margin)
BOT_LOOKAHEAD = 6.0         # seconds of the route ahead checked for bots before leaving a wait
START_LAG = 0.15            # seconds from the thumb going down to walking speed, for the bot check
HAZARD_CLEAR = 0.45 + 0.35  # a harmful volume is in the way this much closer than its edge (the capsule, margin)
HAZARD_SLACK = 0.2          # seconds either side of a moment in which a harmful volume must be clear too
BODY = (0.05, 1.9)          # the character's body above its floor, for a volume that rises and sinks
PLATFORM_FRESH = 0.25       # step onto a platform at most this long after it came to rest
LEG_LIMIT = 25.0            # seconds a leg may take before the script gives up
AFTER_GOAL = 2.5            # seconds of play kept after the goal (its menu opens after 1.5 s)
FINISH_HOLD = 0.5           # seconds the thumb stays on after the goal or the finale is reached, for
                            # a run a few frames behind (the controls are off by then anyway)
FRAME_RATES = (30, 60, 120)  # a finished timeline is checked at each: phones run at all three
AFTER_PANEL = 1.0           # seconds kept after the game-complete panel opens

SWEEP_CLEAR = 0.45 + 0.25  # metres from a sweeper's bar line (besides its half width) that keep the capsule clear
SWEEP_SETTLE = 0.3          # seconds a walk into a sweep must stand at its end before the bar comes
JUMP_SPEED = math.sqrt(2 * 15.0 * 1.2)  # take-off speed of a jump: apex 1.2 m under a gravity of 15
HOP_TRIES = (0, -2, 2, -4, 4, -6, 6)  # frames the hop's tap is moved by until it holds at every frame rate
CLICK_REST = 0.02           # degrees a frame: the camera has come to rest enough to tap what it shows
MENU_SCENE = 1              # the main menu's build index, where a level that fades out ends up
AFTER_MENU = 1.0            # seconds kept after the main menu is back

STOPS = ("wait", "ride", "use", "carry", "push", "hop")  # route steps the character stands still for

POSITION = "tag:Player:position"
CAMERA = "MainCamera:rotation"
GROUNDED = "ThirdPersonController.Grounded"
JUMP_WAIT = "ThirdPersonController._jumpTimeoutDelta"
KEYS, KEYS_NEEDED = "oyunKontrol.toplananAnahtar", "oyunKontrol.toplamAnahtar"
HEARTS, DYING, GOAL = "oyunKontrol.toplananKalp", "oyunKontrol.gzlzmn", "oyunKontrol.hedef"
PANEL = "GameCompMenu.open"
OPENED = "settings:OpenedLevel"
CAMERA_AT, CAMERA_FOV = "MainCamera:position", "/Main Camera:Camera.fieldOfView"
SCENE = "scene"  # not a traced item: each traced frame's build index, kept beside the values
BOX_CARRIED, BOX_BUSY = "MovableBox.playerConnect", "MovableBox.run"  # a box acts once a second
BOX_AT = "MovableBox:position"
BLOCK_HELD = "PlayerBlockSystem.holdBlockID"  # the number of the block carried, -1 for none


def level_scenes():
    """The distinct levels of the level scenes: (number, scene index, level-list index, template),
    numbered by the first global level that plays each template."""
    out = []
    for scene, path, first in ((2, "scenes/set1.json", 0), (3, "scenes/set2.json", 18)):
        doc = json.loads((CONTENT / path).read_text())
        by_id = {o.get("id"): o for o in doc["objects"]}
        manager = next(c for o in doc["objects"] for c in o.get("components", []) if c["type"] == "GameManager")
        seen = set()
        for index, ref in enumerate(manager["Levels"]):
            template = by_id[ref.lstrip("#")]["template"]
            if template not in seen:
                seen.add(template)
                out.append((first + index, scene, index, template))
    return out


def plan_for(template):
    plans = json.loads((CONTENT / "levels.json").read_text())
    for s in plans["sets"]:
        for level in s["levels"]:
            if level["template"] == template:
                return level
    raise SystemExit(f"content/levels.json has no plan for {template}")


def at_of(frame):
    """An event time that falls inside this frame and no other."""
    return round((frame - 0.5) / FPS, 3)


def frame_time(fps):
    """The --dt of a run at this frame rate, as tests/content/SolutionsTest.cpp writes it."""
    return f"{1.0 / fps:.6f}"


def xz(v):
    return (v[0], v[2])


def dist(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])


def wrap(angle):
    return (angle + 180.0) % 360.0 - 180.0


def heading(frm, to):
    """World yaw, degrees, of the way from one xz point to another (0 = +Z, 90 = +X)."""
    return math.degrees(math.atan2(to[0] - frm[0], to[1] - frm[1]))


def thumb_at(angle):
    """The drag point of the thumb for a stick angle (0 = up, 90 = right)."""
    a = math.radians(angle)
    return [round(THUMB[0] + THUMB_REACH * math.sin(a), 2), round(THUMB[1] + THUMB_REACH * math.cos(a), 2)]


class Solver:
    def __init__(self, keyway, number, scene, index, plan):
        self.keyway, self.number, self.scene, self.plan = keyway, number, scene, plan
        self.events = []  # (frame, action) in the order written
        self.thumb_down = False
        self.stick = None  # the stick angle the thumb holds
        # Bots and the wind of tornadoes are both in the way to walk round.
        self.bots = [f"/Level{index}/Hazards/BotPatrol{n + 1}/Bot:position" for n in range(len(plan["bots"]))] + [
            f"/Level{index}/{t['object']}:position" for t in plan["tornadoes"]]
        # Devices: where their moving part is, or for a door post how far its door has opened.
        self.devices = [f"/Level{index}/{d['object']}:OnlyFrontOpenDoor.input" if d["closed"] == d["open"]
                        else f"/Level{index}/{d['moves']}:position" for d in plan["devices"]]
        # A level with a keyboard-mode device is played with the keyboard: the walk on the
        # Horizontal and Vertical axes, Space to jump and E for the devices.
        self.keys = any(d["mode"] == "keys" for d in plan["devices"])
        # Harmful volumes of timed hazards: where each is and whether it is switched on, with its
        # size; a hazard that detaches itself from the level is found from the scene root.
        self.hazards = [(f"{'' if h['detached'] else f'/Level{index}'}/{v}", h["size"])
                        for h in plan.get("hazards", []) if h["kind"] != "sweeper" for v in h["volumes"]]
        self.platforms = [f"/Level{index}/Hazards/PlatformPath{n + 1}/Platform:position"
                          for n in range(len(plan["platforms"]))]
        # A sweeper's bar turns: it is in the way by the line between its two ends, not by its
        # volume's box.
        self.bars = {k: [f"/Level{index}/{end}:position" for end in h["ends"]]
                     for k, h in enumerate(plan.get("hazards", [])) if h["kind"] == "sweeper"}
        # A level that ends in the fade-out goes back to the main menu after its goal.
        self.fade = plan.get("fade") is not None
        clicks = any(d["mode"] == "click" for d in plan["devices"])
        # Loads: a box is followed by its component (its path changes as it is carried), so a
        # level may have one; a block by the number the character's register holds.
        self.loads = plan.get("loads", [])
        if sum(ld["kind"] == "box" for ld in self.loads) > 1:
            raise SystemExit(f"level {number}: more than one box, and a traced box cannot be told from another")
        kinds = {ld["kind"] for ld in self.loads}
        self.carried = set()  # the loads the character carries now
        self.traces = [POSITION, CAMERA, GROUNDED, JUMP_WAIT, KEYS, KEYS_NEEDED, HEARTS, DYING, GOAL, PANEL,
                       OPENED] + self.bots + [f"{v}:{what}" for v, _ in self.hazards for what in ("position", "active")] + \
            self.platforms + self.devices + [t for b in self.bars.values() for t in b] + (
                          [CAMERA_AT, CAMERA_FOV] if clicks else []) + (
                          [BOX_CARRIED, BOX_BUSY, BOX_AT] if "box" in kinds else []) + (
                          [BLOCK_HELD] if "block" in kinds else [])
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="keyway-solutions-"))
        self.runs = 0

    # --- the timeline ---

    def add(self, frame, action):
        self.events.append((frame, action))

    def press(self, frame, angle):
        if self.keys:
            self.axes(frame, angle)
            self.thumb_down, self.stick = True, angle
            return frame
        self.add(frame, {"touch": 0, "phase": "began", "pos": list(THUMB)})
        self.add(frame + 1, {"touch": 0, "phase": "moved", "pos": thumb_at(angle)})
        self.thumb_down, self.stick = True, angle
        return frame + 1

    def steer(self, frame, angle):
        if self.keys:
            self.axes(frame, angle)
        else:
            self.add(frame, {"touch": 0, "phase": "moved", "pos": thumb_at(angle)})
        self.stick = angle

    def lift(self, frame):
        if self.keys:
            self.axes(frame, None)
        else:
            self.add(frame, {"touch": 0, "phase": "ended", "pos": thumb_at(self.stick) if self.stick is not None
                             else list(THUMB)})
        self.thumb_down, self.stick = False, None

    def axes(self, frame, angle):
        """The walk axes held at a stick angle (None: let go)."""
        a = math.radians(angle) if angle is not None else None
        self.add(frame, {"axis": "Horizontal", "value": round(math.sin(a), 4) + 0.0 if a is not None else 0})
        self.add(frame, {"axis": "Vertical", "value": round(math.cos(a), 4) + 0.0 if a is not None else 0})

    def tap(self, frame, key, pos, frames=JUMP_TAP):
        """A key (keyboard play) or a second finger (touch play) down and up again."""
        if self.keys:
            self.add(frame, {"key": key, "down": True})
            self.add(frame + frames, {"key": key, "down": False})
        else:
            self.add(frame, {"touch": 1, "phase": "began", "pos": list(pos)})
            self.add(frame + frames, {"touch": 1, "phase": "ended", "pos": list(pos)})

    def tap_jump(self, frame):
        self.tap(frame, "Space", JUMP_BUTTON)

    @staticmethod
    def is_tap(action):
        return action.get("touch") == 1 or "key" in action

    def document(self, quit_frame):
        ordered = sorted(enumerate(self.events), key=lambda e: (e[1][0], e[0]))
        events = [dict({"at": at_of(f)}, **a) for _, (f, a) in ordered]
        events.append({"at": at_of(quit_frame), "quit": True})
        return {"events": events}

    # --- runs ---

    def run(self, until_frame, doc=None, dt=None):
        """Plays the timeline so far with its last input held until this frame (or a finished
        timeline, with a frame time); every frame traced, indexed by frame number."""
        self.runs += 1
        settings = self.work / "settings.json"
        settings.write_text(json.dumps({"OpenedLevel": self.number, "SelectedLevel": self.number}))
        timeline = self.work / "input.json"
        timeline.write_text(json.dumps(doc or self.document(until_frame)))
        args = [self.keyway, "--headless", "--content", str(CONTENT), "--scene-index", str(self.scene),
                "--settings", str(settings), "--input", str(timeline)] + (["--dt", dt] if dt else [])
        for t in self.traces:
            args += ["--trace", t]
        done = subprocess.run(args, capture_output=True, text=True)
        if done.returncode != 0:
            raise SystemExit(f"keyway failed ({done.returncode}):\n{done.stderr}")
        frames = {}
        for line in done.stdout.splitlines():
            f = json.loads(line)
            frames[f["frame"]] = dict(f["values"], **{SCENE: f["scene"]})
        return frames

    def check_unharmed(self, frames, upto, since=1, where=""):
        """Stops the script when a heart was lost by this frame: the route must cost none."""
        for f in range(since, upto + 1):
            v = frames.get(f)
            if v and v[HEARTS] is not None and (v[HEARTS] < 3 or v[DYING]):
                raise SystemExit(f"level {self.number}: a heart was lost at frame {f} "
                                 f"(at {[round(c, 2) for c in v[POSITION]]}){where}")

    # --- legs ---

    def camera_yaw(self, frames, f):
        """The camera's yaw in a traced frame; None once the level's scene is gone (after a fade-out)."""
        camera = frames[f][CAMERA]
        return camera[1] if camera is not None else None

    def walk(self, start, target, stop=False, jump=False, done=None, onto=None):
        """Walks from frame `start` toward the xz target; returns the frame after the leg and the
        last run's frames. `stop` lifts the thumb to come to rest at the target, `jump` taps the
        jump button on the way, `done(values)` ends the leg instead of arriving, `onto` is the
        trace of a platform to stand on (the target is where it is). A jump from a standstill waits
        for the walk to come up to speed, so that it carries as far as one on the move."""
        frame = start
        horizon = int(LEG_LIMIT * FPS)
        run_up = jump and not self.thumb_down
        while True:
            base, held = len(self.events), (self.thumb_down, self.stick)
            frames = self.run(frame + horizon)
            here = xz(frames[frame - 1][POSITION])
            world = heading(here, xz(frames[frame - 1][onto]) if onto else target)
            jump_at = None
            for _ in range(8):
                del self.events[base:]
                self.thumb_down, self.stick = held
                self.lay(frame, world, frames)
                if jump_at is not None:
                    self.tap_jump(jump_at)
                used = [self.camera_yaw(frames, f) for f in range(frame - 1, frame + horizon - 1) if f in frames]
                frames = self.run(frame + horizon)
                end, again, want_jump = self.leg_end(frames, frame, target, stop, jump, done, onto, jump_at, run_up)
                seen = [self.camera_yaw(frames, f) for f in range(frame - 1, frame + horizon - 1) if f in frames]
                if want_jump is not None:
                    jump_at = want_jump
                    continue
                # The thumb follows a turning camera; that turn starts when the walk meets the
                # course end, so lay the thumb again until the turn it follows is the one it meets.
                if end is not None and used[:end - frame + 1] == seen[:end - frame + 1]:
                    break
            else:
                raise SystemExit(f"level {self.number}: the leg toward {target} does not settle")
            self.events = self.events[:base] + [e for e in self.events[base:] if e[0] <= end or self.is_tap(e[1])]
            self.stick = self.held_stick()
            self.check_unharmed(frames, end)
            if stop:
                self.lift(end + 1)
            if not again:
                return end + 1, frames
            frame = end + 1  # stopped short of the waypoint: aim again from where it is

    def lay(self, frame, world, frames):
        """The thumb's input from `frame` on for a walk with this world heading: down (if it is
        not) and dragged toward the heading seen from the camera, then following the camera's
        turns as the given run shows them. The camera turns the same whatever the thumb does."""
        stick = wrap(world - self.camera_yaw(frames, frame - 1))
        first = self.press(frame, stick) if not self.thumb_down else frame
        if first == frame and abs(wrap(stick - self.stick)) > 1e-3:
            self.steer(frame, stick)
        for f in range(first + 1, max(frames) + 1):
            if self.camera_yaw(frames, f - 1) is None:
                break
            want = wrap(world - self.camera_yaw(frames, f - 1))
            if abs(wrap(want - self.stick)) > SLACK_STEER:
                self.steer(f, want)

    def held_stick(self):
        """The stick angle of the thumb's last drag (or of the walk axes)."""
        if self.keys:
            held = {}
            for _, a in reversed(self.events):
                if "axis" in a and a["axis"] not in held:
                    held[a["axis"]] = a["value"]
            h, v = held.get("Horizontal", 0), held.get("Vertical", 0)
            return math.degrees(math.atan2(h, v)) if h or v else None
        for _, a in reversed(self.events):
            if a.get("touch") == 0 and a["phase"] == "moved":
                return math.degrees(math.atan2(a["pos"][0] - THUMB[0], a["pos"][1] - THUMB[1]))
            if a.get("touch") == 0:
                return None
        return None

    def leg_end(self, frames, first, target, stop, jump, done, onto, jumped_at, run_up):
        """(last frame of the leg, whether to aim again, frame to tap jump at or None)."""
        best, best_d = None, None
        airborne = False
        landed = not jump
        last = max(frames)
        for f in range(first, last + 1):
            v = frames[f]
            self.check_unharmed(frames, f, f, f" on the way to {target}")
            if done and done(v):
                return f, False, None
            if v[POSITION] is None:
                continue
            goal = xz(v[onto]) if onto else target
            d = dist(xz(v[POSITION]), goal)
            if jump and jumped_at is None:
                up_to_speed = not run_up or dist(xz(v[POSITION]), xz(frames[f - 1][POSITION])) * FPS >= RUN_UP
                if v[GROUNDED] and v[JUMP_WAIT] <= 0 and d <= JUMP_REACH and up_to_speed:
                    return None, False, f + 1
                continue
            if jumped_at is not None and not landed:
                if f > jumped_at and not v[GROUNDED]:
                    airborne = True
                if airborne and v[GROUNDED]:
                    landed = True
                    best, best_d = None, None
                else:
                    continue
            if done:
                continue
            if d < (STOP_AHEAD if stop else ARRIVE):
                return f, False, None
            if best_d is not None and d > best_d + 1e-4 and best_d < 1.0:
                return best, best_d > 0.3, None
            if best_d is None or d < best_d:
                best, best_d = f, d
        raise SystemExit(f"level {self.number}: the leg toward {target} did not end within {LEG_LIMIT} s")

    def wait_platform(self, start, trace, rest_at, fresh):
        """Stands still until the platform comes to rest at rest_at; with `fresh`, until it has
        just come to rest there, so there is time to step on. Returns the frame after the wait."""
        frames = self.run(start + int(LEG_LIMIT * FPS))
        resting = 0
        for f in range(1, max(frames) + 1):
            p = frames[f][trace]
            resting = resting + 1 if p is not None and dist(xz(p), rest_at) < 1e-3 else 0
            if f >= start and resting and (not fresh or resting / FPS <= PLATFORM_FRESH):
                self.check_unharmed(frames, f)
                return f + 1
        raise SystemExit(f"level {self.number}: the platform never rested at {rest_at}")

    def use(self, start, device):
        """Taps the device's control once the character has come to rest in its reach (a device
        worked by a tap on itself: where the screen shows it, once the camera has come to rest);
        returns the frame after the tap."""
        d = self.plan["devices"][device]
        frame = start + BUTTON_DELAY
        if d["mode"] == "click":
            frame, pos = self.on_screen(frame, d["reach"])
            self.tap(frame, None, pos, BUTTON_TAP)
        else:
            self.tap(frame, "E", BUTTONS.get(d["mode"], JUMP_BUTTON))
        return frame + BUTTON_TAP + 1

    def on_screen(self, start, point):
        """The first frame from `start` on in which the camera has come to rest, and where the
        world point is on the screen then (pixels, origin bottom-left)."""
        frames = self.run(start + int(LEG_LIMIT * FPS))
        for f in range(start, max(frames) + 1):
            v, before = frames[f], frames[f - 1]
            if abs(wrap(v[CAMERA][1] - before[CAMERA][1])) < CLICK_REST and abs(v[CAMERA][0] - before[CAMERA][0]) < CLICK_REST:
                x, y = project(point, v[CAMERA_AT], v[CAMERA], v[CAMERA_FOV])
                if not (SCREEN[0] / 2 < x < SCREEN[0] and 0 < y < SCREEN[1]):
                    raise SystemExit(f"level {self.number}: {point} is not on the free right half of the screen "
                                     f"({x:.0f}, {y:.0f})")
                return f, [round(x, 1), round(y, 1)]
        raise SystemExit(f"level {self.number}: the camera never came to rest")

    def wait_device(self, start, device):
        """Stands (or rides) until the device's moving part has come to rest where the device sends
        it, or its door is fully open; returns the frame after."""
        d, trace = self.plan["devices"][device], self.devices[device]
        frames = self.run(start + int(LEG_LIMIT * FPS))
        for f in range(start, max(frames) + 1):
            now, before = frames[f][trace], frames.get(f - 1, {}).get(trace)
            if d["closed"] == d["open"]:
                arrived = now is not None and now >= 1
            else:
                arrived = (now is not None and before == now and
                           math.dist(now, d["open"]) < DEVICE_REST)
            if arrived:
                self.check_unharmed(frames, f)
                return f + 1
        raise SystemExit(f"level {self.number}: device {device + 1} never arrived")

    def push(self, start, device):
        """With a capstan's bar held, pushes the stick straight forward until the capstan's door is
        open and the capstan has come to rest at its end, with the character (and the camera kept
        behind it) turned to its bar; then lifts the thumb and returns the frame after. The camera
        keeps that heading after the bar is let go, so it must be the same at every frame rate;
        and a capstan let go short of its end with no push on it would wind back."""
        d, trace = self.plan["devices"][device], self.devices[device]
        if not self.thumb_down:
            self.press(start, 0.0)
        elif abs(wrap(self.stick)) > 1e-3:
            self.steer(start, 0.0)
        frames = self.run(start + int(LEG_LIMIT * FPS))
        for f in range(start, max(frames) + 1):
            v, before = frames[f], frames[f - 1]
            if (v[trace] is not None and math.dist(v[trace], d["open"]) < DEVICE_REST and
                    abs(wrap(v[CAMERA][1] - before[CAMERA][1])) < CAMERA_REST and
                    dist(xz(v[POSITION]), xz(before[POSITION])) < STAND_REST):
                self.check_unharmed(frames, f)
                self.lift(f + 1)
                return f + 1
        raise SystemExit(f"level {self.number}: pushing capstan {device + 1} for {LEG_LIMIT} s did not open its door "
                         "and bring it to rest")

    def carry(self, start, load):
        """Taps the Hold button once the character has come to rest in the load's reach (and a box
        has come out of its lockout), picking the load up or putting it down; returns the frame
        after the load was taken or let go and the finger is up, and a box put down (to be stood
        on) has come to rest. The tap must do that at every frame rate and stay done: a block
        dropped while the finger is still down is taken again by the next physics step that sees
        it, so where the first tap does not hold at one rate, later or shorter ones are tried."""
        ld = self.loads[load]
        lift = load not in self.carried
        frame = start + BUTTON_DELAY
        if ld["kind"] == "box":
            frames = self.run(frame + int(LEG_LIMIT * FPS))
            frame = next((f + 1 for f in range(frame - 1, max(frames) + 1) if frames[f][BOX_BUSY] is False), None)
            if frame is None:
                raise SystemExit(f"level {self.number}: the box never came out of its lockout")
        held = (lambda v: v[BOX_CARRIED] is True) if ld["kind"] == "box" else (lambda v: v[BLOCK_HELD] == ld["number"])
        base = len(self.events)
        for shift, length in CARRY_TRIES:
            del self.events[base:]
            at = frame + shift
            self.tap(at, "F", HOLD_BUTTON, length)
            settled, end = math.ceil(at + length) + 1, math.ceil(at) + CARRY_SETTLE
            frames = self.run(end)
            done = next((f for f in range(math.floor(at), end + 1) if held(frames[f]) == lift), None)
            if done is None or not self.carry_holds(frames, FPS, settled, held, lift):
                continue
            if all(self.carry_holds(self.run(None, self.document(end), frame_time(fps)), fps, settled, held, lift)
                   for fps in FRAME_RATES if fps != FPS):
                self.carried ^= {load}
                done = max(done, math.ceil(at + length))
                if ld["kind"] == "box" and not lift:
                    frames = self.run(done + int(LEG_LIMIT * FPS))
                    done = next((f for f in range(done + LOAD_REST, max(frames) + 1)
                                 if all(frames[g][BOX_AT] == frames[f][BOX_AT] for g in range(f - LOAD_REST, f))), None)
                    if done is None:
                        raise SystemExit(f"level {self.number}: the box put down never came to rest")
                self.check_unharmed(frames, done)
                return done + 1
        del self.events[base:]
        here = [round(c, 2) for c in self.run(frame)[frame][POSITION]]
        raise SystemExit(f"level {self.number}: the Hold button at {here} did not "
                         f"{'pick up' if lift else 'put down'} {ld['object']} at every frame rate")

    @staticmethod
    def carry_holds(frames, fps, settled, held, lift):
        """Whether the load is carried (or not, as `lift` says) in every frame of a run at this
        frame rate from the frame `settled` (counted at FPS) on."""
        after = [v for f, v in frames.items() if f * FPS >= settled * fps]
        return bool(after) and all(held(v) == lift for v in after)

    def wait_bots(self, start, path):
        """Stands still until walking the path (xz points from here) meets no bot and no harmful
        volume of a hazard in the next few seconds, judged by where they really are in a run that
        waits on. Hazards on real time fall behind by up to a frame at each of their waits, more
        at a low frame rate, so their volumes are judged in runs at every frame rate. Returns the
        frame after the wait."""
        horizon = int((LEG_LIMIT + BOT_LOOKAHEAD) * FPS)
        frames = self.run(start + horizon)
        others = {fps: self.run(None, self.document(start + horizon), frame_time(fps))
                  for fps in FRAME_RATES if fps != FPS} if self.hazards else {}
        here = xz(frames[start - 1][POSITION])
        floor = frames[start - 1][POSITION][1]
        points = [here] + path
        lengths = [dist(a, b) for a, b in zip(points, points[1:])]
        for f in range(start, start + int(LEG_LIMIT * FPS)):
            if not self.in_the_way(frames, f + 1, points, lengths, floor) and not any(
                    self.in_the_way(o, f + 1, points, lengths, floor, fps) for fps, o in others.items()):
                self.check_unharmed(frames, f)
                return f + 1
        raise SystemExit(f"level {self.number}: the bots never left the way at {here}")

    def wait_sweeper(self, start, hazard, path):
        """Stands still until walking the path (xz points from here) into the sweep, and standing
        SWEEP_SETTLE s at its end, meets the sweeper's bar nowhere, judged by where the bar really
        is in a run that waits on. Returns the frame after the wait."""
        frames = self.run(start + int((LEG_LIMIT + BOT_LOOKAHEAD) * FPS))
        here = xz(frames[start - 1][POSITION])
        points = [here] + path
        lengths = [dist(a, b) for a, b in zip(points, points[1:])]
        total = sum(lengths)
        h = self.plan["hazards"][hazard]
        walk = START_LAG + total / WALK + SWEEP_SETTLE
        for f in range(start, start + int(LEG_LIMIT * FPS)):
            clear = True
            for k in range(int(walk * FPS) + 1):
                s = WALK * max(0.0, k / FPS - START_LAG)
                if self.bar_near(frames[f + 1 + k], hazard, self.along(points, lengths, min(s, total)),
                                 h["halfWidth"] + SWEEP_CLEAR):
                    clear = False
                    break
            if clear:
                self.check_unharmed(frames, f)
                return f + 1
        raise SystemExit(f"level {self.number}: the sweeper never left the way at {here}")

    def bar_near(self, v, hazard, p, reach):
        """Whether the sweeper's bar lies within reach of the xz point in this traced frame."""
        a, b = (xz(v[t]) for t in self.bars[hazard])
        ab, ap = (b[0] - a[0], b[1] - a[1]), (p[0] - a[0], p[1] - a[1])
        t = max(0.0, min(1.0, (ab[0] * ap[0] + ab[1] * ap[1]) / (ab[0] ** 2 + ab[1] ** 2)))
        return dist(p, (a[0] + ab[0] * t, a[1] + ab[1] * t)) < reach

    def hop(self, start, hazard):
        """Standing in a sweep, taps jump so that the character is at the top of its jump as the
        bar passes under it; returns the frame after it has landed. The tap is moved a few frames
        until it clears the bar at every frame rate."""
        h = self.plan["hazards"][hazard]
        frames = self.run(start + int(LEG_LIMIT * FPS))
        here = xz(frames[start - 1][POSITION])
        reach = h["halfWidth"] + SWEEP_CLEAR
        near = [f for f in range(start + 1, max(frames) + 1) if self.bar_near(frames[f], hazard, here, reach)]
        if not near:
            raise SystemExit(f"level {self.number}: the sweeper's bar never came to {here}")
        passing = [f for f in near if f - near[0] < FPS]  # this pass of the bar, not the next
        apex = (passing[0] + passing[-1]) / 2
        tap = round(apex - JUMP_SPEED / 15.0 * FPS) - 1
        if tap <= start:
            raise SystemExit(f"level {self.number}: the bar comes to {here} too soon to jump it")
        base = len(self.events)
        for shift in HOP_TRIES:
            del self.events[base:]
            self.tap_jump(tap + shift)
            end = passing[-1] + int(0.5 * FPS)
            doc = self.document(end)
            if all(self.unharmed(self.run(None, doc, frame_time(fps))) for fps in FRAME_RATES):
                frames = self.run(end + int(LEG_LIMIT * FPS))
                landed = next(f for f in range(tap + shift + 1, max(frames) + 1)
                              if frames[f][GROUNDED] and not frames[f - 1][GROUNDED])
                return max(landed, passing[-1]) + 1
        del self.events[base:]
        raise SystemExit(f"level {self.number}: no jump at {here} clears the sweeper's bar at every frame rate")

    @staticmethod
    def unharmed(frames):
        return all(v[HEARTS] is None or v[HEARTS] == 3 and not v[DYING] for v in frames.values())

    def in_the_way(self, frames, go, points, lengths, floor, fps=FPS):
        """Whether walking the path from frame `go` (counted at FPS) meets a bot or a harmful
        volume in these frames of a run at `fps` (bots: at FPS only)."""
        total = sum(lengths)
        steps = int(BOT_LOOKAHEAD * FPS)
        slack = int(HAZARD_SLACK * fps)
        for k in range(steps + 1):
            s = WALK * max(0.0, k / FPS - START_LAG)
            if s > total + 0.5:
                break
            p = self.along(points, lengths, min(s, total))
            if fps == FPS:
                v = frames.get(go + k)
                if v is None:
                    return True
                for b in self.bots:
                    q = v[b]
                    if abs(p[0] - q[0]) < BOT_CLEAR[0] and abs(p[1] - q[2]) < BOT_CLEAR[1]:
                        return True
            now = round((go + k) * fps / FPS)
            if self.hazards and any(self.harms(frames.get(now + j), p, floor) for j in range(-slack, slack + 1)):
                return True
        return False

    def harms(self, v, p, floor):
        """Whether a harmful volume switched on in these traced values reaches a character
        standing at the xz point p on this floor (no values: it may)."""
        if v is None:
            return bool(self.hazards)
        for path, (w, h, d) in self.hazards:
            c = v[f"{path}:position"]
            if (v[f"{path}:active"] and abs(p[0] - c[0]) < w / 2 + HAZARD_CLEAR and abs(p[1] - c[2]) < d / 2 + HAZARD_CLEAR
                    and c[1] - h / 2 < floor + BODY[1] and c[1] + h / 2 > floor + BODY[0]):
                return True
        return False

    @staticmethod
    def along(points, lengths, s):
        for a, b, length in zip(points, points[1:], lengths):
            if s <= length or length == 0 and s <= 0:
                t = s / length if length > 0 else 0
                return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
            s -= length
        return points[-1]

    # --- the whole level ---

    def solve(self):
        route = self.plan["route"]
        finale = self.plan["goal"] is None
        frames = self.run(10 * FPS)
        active = next(f for f in sorted(frames) if frames[f][POSITION] is not None)
        frame = active + 6  # the thumb goes down a moment after the controls appear
        for i in range(1, len(route)):
            step, how = route[i], route[i]["how"]
            target = (step["at"][0], step["at"][2])
            nxt = route[i + 1]["how"] if i + 1 < len(route) else None
            last = i + 1 == len(route)
            if how == "use":
                frame = self.use(frame, step["device"])
            elif how == "carry":
                frame = self.carry(frame, step["load"])
            elif how == "push":
                frame = self.push(frame, step["device"])
            elif how in ("wait", "ride") and "device" in step:
                frame = self.wait_device(frame, step["device"])
            elif how == "hop":
                frame = self.hop(frame, step["hazard"])
            elif how == "wait" and step.get("hazard") in self.bars:
                frame = self.wait_sweeper(frame, step["hazard"], self.path_after(i))
            elif how == "wait":
                ride = i + 2 < len(route) and route[i + 2]["how"] == "ride"
                if ride:
                    trace, rest = self.platform_stopping_at(route[i + 1]["at"])
                    frame = self.wait_platform(frame, trace, rest, fresh=True)
                else:
                    frame = self.wait_bots(frame, self.path_after(i))
            elif how == "ride":
                trace, rest = self.platform_stopping_at(step["at"])
                frame = self.wait_platform(frame, trace, rest, fresh=False)
            elif last:
                reached = (lambda v: v[PANEL] is not None) if finale else (lambda v: v[GOAL] is True)
                frame, frames = self.walk(frame, target, done=reached)
            else:
                onto = self.platform_stopping_at(step["at"])[0] if nxt == "ride" and "device" not in route[i + 1] else None
                frame, _ = self.walk(frame, target, stop=nxt in STOPS, jump=how == "jump", onto=onto)
        goal = frame - 1
        if self.thumb_down:
            self.lift(frame + int(FINISH_HOLD * FPS))
        if finale:
            frames = self.run(goal + int(LEG_LIMIT * FPS))
            opened = next((f for f in sorted(frames) if f >= goal and frames[f][PANEL] is True), None)
            if opened is None:
                raise SystemExit(f"level {self.number}: the game-complete panel never opened")
            end = opened + int(AFTER_PANEL * FPS)
        elif self.fade:
            frames = self.run(goal + int(LEG_LIMIT * FPS))
            menu = next((f for f in sorted(frames) if f >= goal and frames[f][SCENE] == MENU_SCENE), None)
            if menu is None:
                raise SystemExit(f"level {self.number}: the main menu never came back after the fade-out")
            end = menu + int(AFTER_MENU * FPS)
        else:
            end = goal + int(AFTER_GOAL * FPS)
        frames = self.run(end + 1)
        self.check_unharmed(frames, end)
        v = frames[goal] if self.fade else frames[max(frames)]
        if v[KEYS] != v[KEYS_NEEDED]:
            raise SystemExit(f"level {self.number}: {v[KEYS]} of {v[KEYS_NEEDED]} keys")
        doc = self.document(end)
        for fps in FRAME_RATES:
            self.verify(doc, fps)
        return doc, goal, end

    def verify(self, doc, fps):
        """Stops the script unless the finished timeline collects every key, keeps every heart and
        reaches the goal (or opens the game-complete panel) at this frame rate."""
        frames = self.run(None, doc, frame_time(fps))
        v = frames[max(frames)]
        if self.fade:
            # The level is gone by the end: its goal was reached in it, and the menu is back.
            reached = [f for f in sorted(frames) if frames[f][GOAL] is True]
            finished = bool(reached) and v[SCENE] == MENU_SCENE and v[OPENED] == self.number + 1
            v = frames[reached[-1]] if reached else v
        else:
            finished = v[PANEL] is True if self.plan["goal"] is None else v[GOAL] is True
        hearts = min(f[HEARTS] for f in frames.values() if f[HEARTS] is not None)
        if not finished or v[KEYS] != v[KEYS_NEEDED] or hearts < 3:
            raise SystemExit(f"level {self.number} at {fps} frames per second: {v[KEYS]} of {v[KEYS_NEEDED]} keys, "
                             f"{hearts} hearts at the least, finished: {finished}, "
                             f"ended at {[round(c, 2) for c in v[POSITION] or []]}")

    def platform_stopping_at(self, at):
        for n, p in enumerate(self.plan["platforms"]):
            for end in ("from", "to"):
                if dist(xz(p[end]), xz(at)) < 1e-3:
                    return self.platforms[n], xz(p[end])
        raise SystemExit(f"level {self.number}: no platform stops at {at}")

    def path_after(self, i):
        """The route's points after step i up to the next stop, as xz points."""
        route = self.plan["route"]
        out = []
        for step in route[i + 1:]:
            if step["how"] in STOPS:
                break
            out.append((step["at"][0], step["at"][2]))
        return out


def project(point, camera_at, camera_euler, fov):
    """Where a world point shows on the headless screen, seen by a camera at camera_at turned by
    the world Euler angles camera_euler (degrees, applied Z, then X, then Y) with this vertical
    field of view: pixels from the bottom-left corner."""
    x, y, z = (math.radians(a) for a in camera_euler)
    def rx(v):
        return (v[0], v[1] * math.cos(x) - v[2] * math.sin(x), v[1] * math.sin(x) + v[2] * math.cos(x))
    def ry(v):
        return (v[0] * math.cos(y) + v[2] * math.sin(y), v[1], -v[0] * math.sin(y) + v[2] * math.cos(y))
    def rz(v):
        return (v[0] * math.cos(z) - v[1] * math.sin(z), v[0] * math.sin(z) + v[1] * math.cos(z), v[2])
    def turned(v):
        return ry(rx(rz(v)))
    right, up, forward = turned((1, 0, 0)), turned((0, 1, 0)), turned((0, 0, 1))
    d = [p - c for p, c in zip(point, camera_at)]
    local = [sum(a * b for a, b in zip(d, axis)) for axis in (right, up, forward)]
    half = math.tan(math.radians(fov) / 2)
    aspect = SCREEN[0] / SCREEN[1]
    ndc = (local[0] / (local[2] * half * aspect), local[1] / (local[2] * half))
    return (ndc[0] + 1) / 2 * SCREEN[0], (ndc[1] + 1) / 2 * SCREEN[1]


def write_timeline(path, doc):
    lines = ",\n".join("  " + json.dumps(e) for e in doc["events"])
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text('{"events": [\n' + lines + "\n]}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keyway", required=True, help="the keyway command to time the legs with")
    parser.add_argument("--level", type=int, action="append", help="only these level numbers")
    args = parser.parse_args()
    for number, scene, index, template in level_scenes():
        if args.level and number not in args.level:
            continue
        plan = plan_for(template)
        solver = Solver(args.keyway, number, scene, index, plan)
        try:
            doc, goal, end = solver.solve()
        finally:
            shutil.rmtree(solver.work, ignore_errors=True)
        path = CONTENT / "inputs" / "solutions" / f"level-{number:02d}.json"
        write_timeline(path, doc)
        print(f"level {number:2d} {plan['key']:12s} scene {scene}: goal at {goal / FPS:5.2f} s, "
              f"quit at {end / FPS:5.2f} s, {len(doc['events'])} events, {solver.runs} runs")


if __name__ == "__main__":
    main()
