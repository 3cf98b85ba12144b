#!/usr/bin/env python3
"""Writes the level drafts of both level sets (content/templates/levels/), the props they place
(content/templates/props/, content/templates/effects/), the animators that move their bots and
platforms (content/animators/levels/, content/animators/props/), and the plan of every level's
route (content/levels.json, and the same as prose in content/levels.md).

Each level is one root object with a `Level` component and its course below it, laid out in the
level's own coordinates: the spawn point at the origin facing +Z, the course running toward +Z
between side walls at x = -4 and 4, the exit gate in a cross wall and the goal behind it.

    tools/content/make_levels.py
"""
import math
import pathlib
import random
import sys

sys.dont_write_bytecode = True  # no cache folders beside the scripts
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import hazards  # noqa: E402
import mechanisms  # noqa: E402
import props  # noqa: E402
import setpieces  # noqa: E402
from make_characters import HOLD_POINT  # noqa: E402
from kwscene import CONTENT, box_collider, color, node, shape, write_json, write_template  # noqa: E402

HALF_WIDTH = 4.0  # the walkway spans x = -4 .. 4
LAND = -1.0       # height of the land around the course
WALK, SPRINT = 2.0, 5.335
CARRY = 1.0  # seconds a pick-up or put-down of a load takes in the plan's estimate
HOP = 2.0    # seconds a hop over a sweeper takes in the plan's estimate, with the wait for the bar
# At the goal the character turns to face endAngle + 180 and the camera, 5 m away, looks along
# endAngle toward it. Looking back down the course (-Z), the camera stands between the goal and
# the end wall, with the goal, the character and the gate before it; looking along the course it
# would stand in the gateway, the gate's posts filling the picture.
# Every goal has room for that: the end wall stands 4 m past the goal's centre, and the character
# comes in about 1.65 m before the centre.
END_ANGLE = 180.0

THEMES = {
    "meadow": {
        "gate": "templates/props/gate_wood.json", "goal": "templates/props/goal_wood.json",
        "bot": "templates/props/bot_beetle.json",
        "turf": (0.38, 0.72, 0.3), "soil": (0.55, 0.38, 0.22), "hidden": (0.42, 0.75, 0.32),
        "water": (0.25, 0.55, 0.9), "deck": (0.62, 0.44, 0.26), "deck_side": (0.45, 0.3, 0.17),
        "wall": (0.7, 0.52, 0.32), "accent": (0.95, 0.3, 0.3),
    },
    "temple": {
        "gate": "templates/props/gate_stone.json", "goal": "templates/props/goal_stone.json",
        "bot": "templates/props/bot_guardian.json",
        "turf": (0.56, 0.53, 0.45), "soil": (0.36, 0.35, 0.3), "hidden": (0.52, 0.5, 0.42),
        "water": (0.12, 0.3, 0.18), "deck": (0.5, 0.48, 0.42), "deck_side": (0.36, 0.35, 0.31),
        "wall": (0.4, 0.41, 0.37), "accent": (0.3, 0.46, 0.22),
    },
}

# The look of each level set's scene (its RenderSettings and light), for the scenes to use.
SET_LOOKS = {
    "meadow": {"ambientColor": color((0.55, 0.58, 0.62)), "fog": False, "sky": True,
               "skyTopColor": color((0.25, 0.55, 0.95)), "skyBottomColor": color((0.78, 0.9, 1.0)),
               "light": {"color": color((1.0, 0.97, 0.9)), "intensity": 1.0, "rotation": [45, 30, 0]}},
    "temple": {"ambientColor": color((0.32, 0.4, 0.32)), "fog": True, "fogColor": color((0.16, 0.3, 0.2)),
               "fogStart": 12, "fogEnd": 55, "sky": True, "skyTopColor": color((0.1, 0.22, 0.14)),
               "skyBottomColor": color((0.2, 0.36, 0.24)),
               "light": {"color": color((0.85, 0.95, 0.8)), "intensity": 0.8, "rotation": [55, -20, 0]}},
}


# The static scenery (drawn only; no colliders, nothing that moves) is merged into one mesh when its
# level starts: its pieces keep their colours in the mesh, which a white renderer draws. The level
# root stands at the world origin, so the merged mesh needs no placement of its own.
STATIC_SCENERY = [{"type": "MeshHolder"}, {"type": "MeshRenderer", "color": color((1, 1, 1))},
                  {"type": "CombineMeshes"}]


def box(x0, x1, z0, z1):
    return (x0 + x1) / 2, (z0 + z1) / 2, x1 - x0, z1 - z0


class Course:
    """One level under construction: its objects and the plan that describes its route."""

    def __init__(self, key, title, theme, selected_level):
        self.ident = key
        self.title = title
        self.theme = THEMES[theme]
        self.theme_name = theme
        self.rng = random.Random(key)
        self.groups = {"Course": [], "Hazards": [], "Pickups": [], "Scenery": [], "Sky": []}
        self.counts = {}
        self.plan = {"key": key, "title": title, "template": f"templates/levels/{key}.json",
                     "selectedLevel": selected_level, "keyCount": 0, "endAngle": END_ANGLE, "floors": [], "pits": [],
                     "hiddenFloors": [], "checkpoints": [], "keys": [], "bots": [], "platforms": [],
                     "devices": [], "loads": [], "tornadoes": [], "hazards": [], "door": None, "goal": None,
                     "finale": None}
        self.spawn_node = None
        self.extra_root_children = []

    def name(self, base):
        n = self.counts.get(base, 0) + 1
        self.counts[base] = n
        return f"{base}{n}"

    # ---- walkable ground and boundaries

    def ground(self, x0, x1, z0, z1, top=0.0, depth=1.0, surface=None, side=None, name="Ground"):
        """A solid block whose top face is walked on."""
        cx, cz, w, d = box(x0, x1, z0, z1)
        surface = surface or self.theme["turf"]
        side = side or self.theme["soil"]
        block = node(self.name(name), (cx, top, cz), components=[box_collider((w, depth, d), center=(0, -depth / 2, 0))])
        self.groups["Course"].append(block)
        self.scenery(block, [shape("Soil", "cube", (w, depth - 0.1, d), side, (0, -(depth + 0.1) / 2, 0)),
                             shape("Top", "cube", (w + 0.02, 0.12, d + 0.02), surface, (0, -0.05, 0))])
        self.plan["floors"].append([x0, x1, z0, z1, top])
        if self.theme_name == "temple" and w * d > 20:
            for _ in range(int(w * d / 25)):
                px, pz = self.rng.uniform(x0 + 0.6, x1 - 0.6), self.rng.uniform(z0 + 0.6, z1 - 0.6)
                s = self.rng.uniform(0.6, 1.4)
                self.groups["Scenery"].append(shape(self.name("Moss"), "cube", (s, 0.02, s * 0.8), self.theme["accent"],
                                                    (px, top + 0.015, pz), (0, self.rng.uniform(0, 90), 0), False))

    def deck(self, x0, x1, z0, z1, top, name="Bridge"):
        """Wooden planks (or stone slabs) over a gap."""
        self.ground(x0, x1, z0, z1, top, 0.3, self.theme["deck"], self.theme["deck_side"], name)

    def stairs(self, x0, x1, z0, z1, bottom, top, steps):
        """A flight of steps from height bottom at z0 to top at z1. The steps are drawn; what the
        character walks on is one ramp under their edges, since a capsule as wide as the
        character's catches on step edges it could otherwise climb."""
        depth = (z1 - z0) / steps
        rise = (top - bottom) / steps
        drawn = []
        for k in range(steps):
            h = bottom + rise * (k + 1) if rise > 0 else bottom + rise * k
            cz = z0 + depth * (k + 0.5)
            drawn.append(shape(f"Step{k + 1}", "cube", (x1 - x0, 1.0 + abs(h), depth), self.theme["turf"],
                               ((x0 + x1) / 2, h - (1.0 + abs(h)) / 2, cz)))
        run, height = z1 - z0, top - bottom
        length, slope = math.hypot(run, height), math.degrees(math.atan2(height, run))
        thickness = 0.6
        ramp = node(self.name("Ramp"), ((x0 + x1) / 2, (bottom + top) / 2, (z0 + z1) / 2), (-slope, 0, 0),
                    components=[box_collider((x1 - x0, thickness, length), center=(0, -thickness / 2, 0))])
        stairs = node(self.name("Stairs"), children=[ramp])
        self.groups["Course"].append(stairs)
        self.scenery(stairs, drawn)
        self.plan["floors"].append([x0, x1, z0, z1, max(bottom, top)])

    def pit(self, x0, x1, z0, z1, top=0.0, water=True, kill=True, record=True):
        """A gap in the floor: falling in enters a hidden-floor volume ("gizlizemin", which costs a
        heart and puts the character back), and a floor far below ends the fall."""
        cx, cz, w, d = box(x0, x1, z0, z1)
        children = [node("Bottom", (0, -4.0, 0), components=[box_collider((w, 0.5, d), center=(0, -0.25, 0))])]
        if kill:
            children.append(node("Fall", (0, -2.0, 0), tag="gizlizemin",
                                 components=[box_collider((w, 1.5, d), True)]))
        if water:
            children.append(shape("Water", "plane", (w, 0, d), self.theme["water"], (0, -0.9, 0), shadows=False))
        self.groups["Hazards"].append(node(self.name("Pit"), (cx, top, cz), children=children))
        if record:
            self.plan["pits"].append([x0, x1, z0, z1, top])

    def hidden(self, x0, x1, z0, z1, top=0.0, catch=None):
        """A hidden floor: a tile that looks like the floor around it but holds nothing up; the
        character drops through into its volume ("gizlizemin"). With `catch`, a floor that much
        below the tile holds what falls in (a load the character let go), within reach of the
        rim, and the volume lies just under the tile."""
        cx, cz, w, d = box(x0, x1, z0, z1)
        tile = shape("Tile", "cube", (w - 0.04, 0.12, d - 0.04), self.theme["hidden"], (0, -0.05, 0))
        if catch is None:
            children = [tile, node("Fall", (0, -1.6, 0), tag="gizlizemin",
                                   components=[box_collider((w - 0.3, 1.5, d - 0.3), True)])]
        else:
            children = [tile, node("Fall", (0, -catch / 2, 0), tag="gizlizemin",
                                   components=[box_collider((w - 0.3, catch - 0.2, d - 0.3), True)]),
                        node("Catch", (0, -catch, 0), components=[box_collider((w, 0.5, d), center=(0, -0.25, 0))],
                             children=[shape("Soil", "cube", (w, 0.1, d), self.theme["soil"], (0, -0.05, 0))])]
        self.groups["Hazards"].append(node(self.name("HiddenFloor"), (cx, top, cz), children=children))
        self.plan["hiddenFloors"].append([x0, x1, z0, z1, top])

    def tile_grid(self, columns, rows, safe, top=0.0):
        """A field of floor tiles, some of them hidden floors: columns and rows are (from, to)
        spans in x and z; safe lists the (column, row) tiles that hold."""
        for r, (z0, z1) in enumerate(rows):
            for c, (x0, x1) in enumerate(columns):
                if (c, r) in safe:
                    self.ground(x0, x1, z0, z1, top, name="Tile")
                else:
                    self.hidden(x0, x1, z0, z1, top)
        # Only a floor far below: the tiles cover the pit, and the hidden ones have their own volumes.
        self.pit(columns[0][0], columns[-1][1], rows[0][0], rows[-1][1], top, water=False, kill=False, record=False)

    def wall(self, x0, x1, z0, z1, bottom, height, visible_height=None, rgb=None):
        """A wall ("Wall"); its collider may stand taller than what is drawn, so the course cannot
        be left by jumping over a low fence."""
        cx, cz, w, d = box(x0, x1, z0, z1)
        shown = visible_height if visible_height is not None else height
        children = [shape("Mesh", "cube", (w, shown, d), rgb or self.theme["wall"], (0, shown / 2, 0))] if shown else []
        if shown and self.theme_name == "temple":
            children.append(shape("Moss", "cube", (w + 0.06, 0.18, d + 0.06), self.theme["accent"], (0, shown - 0.07, 0)))
        wall = node(self.name("Wall"), (cx, bottom, cz), tag="Wall",
                    components=[box_collider((w, height, d), center=(0, height / 2, 0))])
        self.groups["Course"].append(wall)
        self.scenery(wall, children)

    def sides(self, z0, z1, bottom=-1.0):
        """Side walls along the whole course and walls closing both ends."""
        x = HALF_WIDTH
        shown = (1.0 if self.theme_name == "meadow" else 2.2) - bottom
        self.wall(-x - 0.3, -x, z0, z1, bottom, 5.0 - bottom, shown)
        self.wall(x, x + 0.3, z0, z1, bottom, 5.0 - bottom, shown)
        self.wall(-x - 0.3, x + 0.3, z0 - 0.3, z0, bottom, 5.0 - bottom, shown)
        self.wall(-x - 0.3, x + 0.3, z1, z1 + 0.3, bottom, 5.0 - bottom, shown)
        self.land(z0, z1)

    def gate(self, z, top=0.0):
        """The exit gate in a wall across the course; the level's `door`."""
        for x0, x1 in ((-HALF_WIDTH, -1.65), (1.65, HALF_WIDTH)):
            self.wall(x0, x1, z - 0.3, z + 0.3, top, 5.0, 3.2 if self.theme_name == "temple" else 2.9)
        self.groups["Course"].append(node("ExitDoor", (0, top, z), template=self.theme["gate"], id="door"))
        self.plan["door"] = [0.0, top, z]

    # ---- things to collect, dodge and reach

    def key(self, x, y, z):
        self.groups["Pickups"].append(node(self.name("Key"), (x, y, z), template="templates/props/key.json"))
        self.plan["keys"].append([x, y, z])
        self.plan["keyCount"] = len(self.plan["keys"])

    def checkpoint(self, z, top=0.0):
        """A checkpoint ("engel"): walking through moves the respawn point here, facing +Z."""
        posts = [node(f"Post{side}", (s * (HALF_WIDTH - 0.35), 0, 0), children=[
            shape("Pole", "cylinder", (0.12, 1.6, 0.12), (0.9, 0.9, 0.85), (0, 0.8, 0)),
            shape("Pennant", "cube", (0.5, 0.3, 0.04), self.theme["accent"], (-s * 0.27, 1.4, 0))])
            for side, s in (("L", -1), ("R", 1))]
        self.groups["Hazards"].append(node(self.name("Checkpoint"), (0, top, z), tag="engel", components=[
            box_collider((2 * HALF_WIDTH - 0.4, 3.0, 0.8), True, (0, 1.5, 0))], children=posts))
        self.plan["checkpoints"].append([0.0, top, z])

    def bot(self, x, z, top, amplitude, period, pause=0.3):
        """A bot ("Bot") patrolling along X between x - amplitude and x + amplitude: it rests
        `pause` s at each end and makes a full round trip every `period` s, starting at the -X end
        when the level becomes active."""
        name = self.name("BotPatrol")
        controller = f"animators/levels/{self.ident}_{name.lower()}.json"
        write_json(controller, props.shuttle_controller("Bot", (-amplitude, 0, 0), (amplitude, 0, 0),
                                                        period / 2 - pause, pause))
        self.groups["Hazards"].append(node(name, (x, top, z), components=[
            {"type": "Animator", "controller": controller}], children=[
            node("Bot", (-amplitude, 0, 0), template=self.theme["bot"])]))
        self.plan["bots"].append({"center": [x, top, z], "axis": "x", "amplitude": amplitude, "period": period,
                                  "pause": pause})

    def platform(self, a, b, size, travel, pause, deck=None):
        """A moving platform: a solid deck that shuttles between points a and b (resting `pause` s
        at each, `travel` s between), starting at a when the level becomes active. Its volume
        ("MovingPlatform") carries the character; or, with `deck` (a deck node built for it), the
        deck's own way of carrying it."""
        name = self.name("PlatformPath")
        controller = f"animators/levels/{self.ident}_{name.lower()}.json"
        write_json(controller, props.shuttle_controller("Platform", a, b, travel, pause))
        w, d = size
        if deck is None:
            deck = node("Platform", a, components=[box_collider((w, 0.4, d), center=(0, -0.2, 0))], children=[
                shape("Deck", "cube", (w, 0.4, d), self.theme["deck"], (0, -0.2, 0)),
                shape("Rim", "cube", (w + 0.1, 0.12, d + 0.1), self.theme["deck_side"], (0, -0.36, 0)),
                node("Rider", tag="MovingPlatform", components=[box_collider((w - 0.2, 1.2, d - 0.2), True, (0, 0.6, 0))])])
        self.groups["Hazards"].append(node(name, components=[{"type": "Animator", "controller": controller}],
                                           children=[deck]))
        self.plan["platforms"].append({"from": list(a), "to": list(b), "size": [w, d], "travel": travel,
                                       "pause": pause})

    # ---- devices the player works, and the wind

    def device(self, kind, template, at, mode, reach, user_distance, moves, closed, opened, size=None,
               overrides=None):
        """A device from templates/mechanisms/ placed at `at`; the plan records how it is worked
        (mode: "touch" with the interaction button, "crane" with the crane button, "keys" with E,
        "blocks" by the numbered blocks set in its slots), the point whose reach counts (none for
        "blocks"), and the part that moves with its world position at rest
        (closed), where the device sends it (open) and, for a deck that is walked on, its size
        along x and z."""
        name = self.name(kind.capitalize())
        placed = node(name, at, template=template)
        if overrides:
            placed["components"] = overrides
        self.groups["Hazards"].append(placed)
        self.plan["devices"].append({"kind": kind, "object": f"Hazards/{name}", "moves": f"Hazards/{name}/{moves}",
                                     "mode": mode, "reach": list(reach) if reach else None,
                                     "userDistance": user_distance,
                                     "closed": list(closed), "open": list(opened), "size": size})
        return len(self.plan["devices"]) - 1

    def lever_bridge(self, x, z, top=0.0):
        """A lever at (x, z) before a 6 m pit whose bridge it slides in from the side."""
        t = mechanisms.LEVER_BRIDGE
        cx, cz = x + t["track"][0], z + t["track"][2]
        return self.device("lever", "templates/mechanisms/lever_bridge.json", (x, top, z), "touch", (x, top, z), 1.5,
                           "Track/Bridge", (cx + t["closePos"], top, cz), (cx, top, cz), list(t["size"]))

    def scaffold(self, z, top=0.0, keys=False):
        """A scaffold whose deck rests centred at (0, z) and ferries 5.2 m along +Z."""
        t = mechanisms.SCAFFOLD
        handle = (t["handle"][0], top + 0.3, z + t["handle"][2])
        overrides = [{"type": "Scoffolding", "isMobile": False}] if keys else None
        return self.device("scaffold", "templates/mechanisms/scaffold.json", (0, top, z), "keys" if keys else "touch",
                           handle, 2.0, "Track/Deck", (0, top, z), (0, top, z - t["leftPos"]), list(t["deck"]), overrides)

    def crane(self, z, top=0.0):
        """A crane whose container rests centred at (0, z) and rides 10.75 m along +Z."""
        t = mechanisms.CRANE
        return self.device("crane", "templates/mechanisms/crane.json", (0, top, z), "crane",
                           (t["post"][0], top, z + t["post"][2]), 3.0, "Rail/Hanger/Container", (0, top, z),
                           (0, top, z + t["trip"]), list(t["deck"]))

    def door_post(self, z, top=0.0):
        """A cross wall at z with a door that its post, on the left before it, opens."""
        t = mechanisms.DOOR_POST
        return self.device("postdoor", "templates/mechanisms/door_post.json", (0, top, z), "touch",
                           (t["post"][0], top, z + t["post"][2]), 1.5, "Hinge", (0, top, z), (0, top, z))

    def tornado(self, x, z, top=0.0):
        """A tornado (Tornado2) whose wind sweeps from (x, z) 6 m toward -X at 1.5 m/s and back,
        pausing 3 s at each end, blowing all the time; its volume costs a heart."""
        name = self.name("Tornado")
        self.groups["Hazards"].append(node(name, (x, top, z), template="templates/mechanisms/tornado2.json"))
        self.plan["tornadoes"].append({"object": f"Hazards/{name}/Wind", "from": [x, top, z], "to": [x - 6, top, z],
                                       "sweep": 4.0, "pause": 3.0})

    def capstan(self, x, z, top=0.0):
        """A capstan centred at (x, z), taken with the Use button and pushed round a full turn to
        slide aside the door in the cross wall 4.5 m ahead (toward -X)."""
        t = mechanisms.CAPSTAN
        dx, _, dz = t["door"]
        closed = (x + dx, top, z + dz + t["leafDepth"])
        return self.device("capstan", "templates/mechanisms/capstan.json", (x, top, z), "touch", (x, top, z),
                           t["reach"], "DoorTrack/Door", closed, (closed[0] - t["width"], top, closed[2]))

    # ---- timed hazards and set pieces (templates/hazards/)

    def hazard(self, kind, template, at, volumes, size, timing, detached=False):
        """A hazard from templates/hazards/ placed at `at`; the plan records its harmful volumes
        (paths from the level root, or from the scene root when the hazard detaches itself), their
        size and its timing, in seconds from the moment the level becomes active."""
        name = self.name(template.rsplit("/", 1)[1].split(".")[0].title().replace("_", ""))
        self.groups["Hazards"].append(node(name, at, template=template))
        root = name if detached else f"Hazards/{name}"
        self.plan["hazards"].append(dict({"kind": kind, "object": f"Hazards/{name}", "at": list(at),
                                          "volumes": [f"{root}/{v}" for v in volumes], "size": list(size),
                                          "detached": detached}, **timing))

    def pole_trap(self, z, top=0.0):
        """A bed of spikes across a corridor 3 m wide that shoots up every 3 s of real time."""
        t = hazards.POLE_TRAP
        self.hazard("poleTrap", "templates/hazards/pole_trap.json", (0, top, z), ["Pole/Harm"], hazards.HARM["pole"],
                    {"period": t["period"], "rest": t["rest"], "speed": t["speed"], "clock": "real"})

    def pole_group(self, z, top=0.0):
        """Four stakes across the course that rise together every 4 s and stand 1.5 s."""
        t = hazards.POLE_GROUP
        self.hazard("poleGroup", "templates/hazards/pole_group.json", (0, top, z),
                    [f"Pole{k + 1}/Stake/Harm" for k in range(len(t["stakes"]))], hazards.HARM["stake"],
                    {"closed": t["closed"], "open": t["open"], "move": t["move"], "down": t["down"],
                     "offsets": [[x, 0, 0] for x in t["stakes"]], "clock": "game"})

    def flame_row(self, z, top=0.0):
        """Three flame jets 2 m apart along +Z across a corridor 3 m wide, lit one after another."""
        t = hazards.FLAME_ROW
        self.hazard("flameRow", "templates/hazards/flame_row.json", (0, top, z),
                    [f"Jet{k + 1}/Harm" for k in range(t["jets"])], hazards.HARM["flame"],
                    {"off": t["off"], "warm": t["warm"], "burn": t["openedTime"],
                     "offsets": [[0, 0, k * t["spacing"]] for k in range(t["jets"])], "clock": "real"},
                    detached=True)

    def spark_gate(self, z, top=0.0):
        """Sparks that shower over the course as the player walks through at z."""
        self.groups["Hazards"].append(node(self.name("SparkGate"), (0, top, z), template="templates/hazards/spark_gate.json"))
        self.plan["sparks"] = [0.0, top, z]

    def launcher(self, x, z, top=0.0):
        """A ball launcher at (x, z) firing along +Z: a ball every 3 s from 1 s after the level
        starts."""
        self.groups["Hazards"].append(node(self.name("BallLauncher"), (x, top, z),
                                           template="templates/hazards/ball_launcher.json"))
        t = hazards.LAUNCHER
        self.plan["launchers"] = self.plan.get("launchers", []) + [
            {"at": [x, top, z], "muzzle": [x + t["muzzle"][0], top + t["muzzle"][1], z + t["muzzle"][2]],
             "first": 1.0, "waitTime": t["waitTime"], "force": t["force"]}]

    def hoop_wall(self, z, top=0.0):
        """A cross wall at z with a hoop 2.4 m left of its doorway, whose door a ball through the
        hoop slides aside; the door is a device of the plan that no one works."""
        t = hazards.HOOP
        name = self.name("HoopWall")
        self.groups["Hazards"].append(node(name, (0, top, z), template="templates/hazards/hoop_wall.json"))
        closed = (0, top, z + t["leafDepth"])
        self.plan["devices"].append({"kind": "hoop door", "object": f"Hazards/{name}",
                                     "moves": f"Hazards/{name}/SlideDoor/Leaf", "mode": "ball", "reach": None,
                                     "userDistance": None, "closed": list(closed),
                                     "open": [closed[0] - t["slide"], top, closed[2]], "size": None,
                                     "hoop": [t["hole"], top, z]})
        return len(self.plan["devices"]) - 1

    def riding_platform(self, a, b, size, travel, pause):
        """A moving platform whose deck carries the character by its ParentPlayer volume (not
        the "MovingPlatform" tag): shuttling between a and b as platform() does."""
        deck = dict(hazards.riding_deck(size, self.theme["deck"], self.theme["deck_side"]), position=list(a))
        self.platform(a, b, size, travel, pause, deck)
        self.plan["platforms"][-1]["rider"] = "ParentPlayer"

    def kill_floor(self, z0, z1, depth=-6.0):
        """A slab far under the whole course, tagged "Wall": a ball that falls off anywhere
        bursts on it."""
        cx, cz, w, d = box(-HALF_WIDTH - 6, HALF_WIDTH + 6, z0 - 6, z1 + 6)
        self.groups["Hazards"].append(node("KillFloor", (cx, depth, cz), tag="Wall", components=[
            box_collider((w, 1.0, d), center=(0, -0.5, 0))]))

    def clouds(self, z0, z1, count=4):
        """Clouds in the sky ahead, over the far half of the course and beyond, where the camera
        behind the character sees them above the trees; they drift toward -X and +Z for 10 s."""
        rng = random.Random(self.ident + "/sky")
        z0 = (z0 + z1) / 2
        z1 += 20
        for k in range(count):
            z = z0 + (z1 - z0) * (k + rng.uniform(0.2, 0.8)) / count
            self.groups["Sky"].append(node(self.name("Cloud"), (rng.uniform(-8, 12), rng.uniform(8, 11), z),
                                           scale=(rng.uniform(0.9, 1.4),) * 3, template="templates/hazards/cloud.json"))

    # ---- loads the character carries

    def load(self, kind, build, at, target, number=None):
        """A crate or block, built by build(centre) standing on the floor point `at`, to be
        carried to `target` (a crate's target spot, a block's slot)."""
        size = (mechanisms.BOX if kind == "box" else mechanisms.BLOCK)["size"]
        placed = build((at[0], at[1] + size / 2, at[2]))
        self.groups["Hazards"].append(placed)
        self.plan["loads"].append({"kind": kind, "object": f"Hazards/{placed['name']}", "number": number,
                                   "at": list(at), "target": list(target), "size": size})
        return len(self.plan["loads"]) - 1

    def movable_box(self, at, target, **keys):
        """A crate on the floor at `at` and its target spot, drawn on the floor at `target`; keys
        (a tag) go to the crate."""
        spot = self.name("BoxTarget")
        self.groups["Hazards"].append(node(spot, target, template="templates/mechanisms/box_target.json",
                                           id=spot.lower()))
        name = self.name("MovableBox")
        return self.load("box", lambda centre: dict(node(name, centre, template="templates/mechanisms/box.json", **keys),
                                                    components=[{"type": "MovableBox", "trigger": "#" + spot.lower()}]),
                         at, target)

    def slot_door(self, z, blocks, top=0.0):
        """The door in a cross wall at z with its three slots before it, and the numbered blocks
        that open it lying on the floor ({number: (x, z)}); its leaf sinks into the ground once
        each block is set in its slot. Returns the door's device index and the blocks' load
        indices by number."""
        t = mechanisms.SLOT_DOOR
        index = self.device("slotdoor", "templates/mechanisms/slot_door.json", (0, top, z), "blocks", None, None,
                            "Leaf", (0, top, z), (0, top - t["sink"], z))
        self.plan["devices"][index]["slots"] = sorted(t["slots"])
        slots = {n: (x, top + y, z + dz) for n, (x, y, dz) in t["slots"].items()}
        return index, {n: self.load("block", lambda centre, n=n: node(f"Block{n}", centre, template=f"templates/mechanisms/block{n}.json"),
                                    (blocks[n][0], top, blocks[n][1]), slots[n], n) for n in sorted(blocks)}

    def goal(self, x, z, top=0.0):
        self.groups["Pickups"].append(node("Goal", (x, top, z), template=self.theme["goal"]))
        self.plan["goal"] = [x, top, z]

    def spawn(self, x=0.0, z=0.0, top=0.0, yaw=0.0):
        self.spawn_node = node("Spawn", (x, top, z), (0, yaw, 0), id="spawn")
        self.plan["spawn"] = [x, top, z, yaw]

    def camera(self, position, rotation):
        """The level's overview pose for the first-set scene's `firstCam`."""
        self.plan["camera"] = {"position": list(position), "rotation": list(rotation)}

    # ---- scenery

    def scenery(self, owner, pieces):
        """The drawn pieces of a solid object (its colliders stay on `owner`, which has no rotation
        or scale) go to the static scenery, placed where they were under it and named after it."""
        at = owner.get("position", [0, 0, 0])
        for piece in pieces:
            piece["name"] = owner["name"] + piece["name"]
            piece["position"] = [round(a + p, 4) for a, p in zip(at, piece.get("position", [0, 0, 0]))]
            self.groups["Scenery"].append(piece)

    def land(self, z0, z1):
        """The land around the course, a metre below its floor (drawn only)."""
        rgb = (0.3, 0.58, 0.26) if self.theme_name == "meadow" else (0.16, 0.3, 0.16)
        self.groups["Scenery"].append(shape("Land", "plane", (70, 0, z1 - z0 + 50), rgb, (0, LAND, (z0 + z1) / 2)))

    def trees(self, z0, z1, spacing=5.5):
        trunk, leaves, dark = (0.45, 0.3, 0.18), (0.25, 0.6, 0.25), (0.18, 0.48, 0.2)
        z = z0
        while z < z1:
            for s in (-1, 1):
                x = s * self.rng.uniform(6.0, 9.5)
                h = self.rng.uniform(1.8, 2.8)
                self.groups["Scenery"].append(node(self.name("Tree"), (x, LAND, z + self.rng.uniform(-1.5, 1.5)), children=[
                    shape("Trunk", "cylinder", (0.4, h, 0.4), trunk, (0, h / 2, 0)),
                    shape("Crown", "sphere", (2.2, 1.9, 2.2), leaves, (0, h + 0.6, 0)),
                    shape("Top", "sphere", (1.4, 1.3, 1.4), dark, (0.3, h + 1.5, -0.2))]))
                if self.rng.random() < 0.6:
                    self.groups["Scenery"].append(shape(self.name("Bush"), "sphere", (1.3, 0.8, 1.3), dark,
                                                        (s * self.rng.uniform(4.8, 5.6), LAND + 0.2, z + 2.5)))
            z += spacing

    def pillars(self, z0, z1, spacing=6.0):
        stone, moss, vine = self.theme["wall"], self.theme["accent"], (0.2, 0.4, 0.15)
        z = z0
        while z < z1:
            for s in (-1, 1):
                h = self.rng.uniform(4.0, 5.2)
                self.groups["Scenery"].append(node(self.name("Pillar"), (s * 5.0, LAND + 1, z), children=[
                    shape("Column", "cylinder", (0.9, h, 0.9), stone, (0, h / 2 - 1, 0)),
                    shape("Cap", "cube", (1.2, 0.3, 1.2), moss, (0, h - 0.85, 0)),
                    shape("Vine", "cube", (0.08, h * 0.6, 0.08), vine, (-s * 0.47, h * 0.55 - 1, 0.2))]))
            z += spacing

    def pyramid(self, z):
        """A stepped temple behind the end of the course."""
        for k, (w, h) in enumerate([(16, 2.5), (12, 2.5), (8, 2.5), (4, 2.5)]):
            self.groups["Scenery"].append(shape(self.name("Tier"), "cube", (w, h, w * 0.7),
                                                self.theme["wall"] if k % 2 == 0 else self.theme["soil"],
                                                (0, h * k + h / 2 - 1, z + 6)))

    # ---- output

    def route(self, steps, waits=0.0):
        """The route a player takes: (x, y, z, how) waypoints, how being walk, sprint, jump (a jump
        from the previous point onto this one, or a drop down to it), ride (stand on the platform until this point) or
        wait (stand still here) or use (work a device standing here), carry (tap the Hold button
        standing here: pick up a load, or put it down) or push (hold the stick forward with a
        capstan's bar held until its door is open, ending about here); a fourth value is a note,
        a fifth the seconds a wait, ride or push takes (for use: the device's index in the plan;
        for carry: the load's), a sixth the device that a wait, ride or push waits for. A hop
        jumps in place over a hazard as it comes (a fifth value: the hazard's index in the plan).
        A step may end in a dict of further keys of its entry (a wait's "hazard": the hazard it
        waits on)."""
        out = []
        seconds = waits
        prev = None
        for s in steps:
            extra = s[-1] if isinstance(s[-1], dict) else {}
            s = s[:-1] if extra else s
            x, y, z, how = s[:4]
            entry = {"at": [x, y, z], "how": how}
            entry.update(extra)
            if len(s) > 4:
                entry["note"] = s[4]
            if how == "use" or how in ("wait", "ride", "push") and len(s) > 6:
                entry["device"] = s[6] if how != "use" else s[5]
            if how == "carry":
                entry["load"] = s[5]
                seconds += CARRY
            elif how == "hop":
                entry["hazard"] = s[5]
                seconds += HOP
            elif how in ("wait", "ride", "push"):
                entry["seconds"] = s[5] if len(s) > 5 else 0
                seconds += entry["seconds"]
            elif prev is not None:
                seconds += math.dist((prev[0], prev[2]), (x, z)) / (SPRINT if how == "sprint" else WALK)
            out.append(entry)
            prev = (x, y, z)
        self.plan["route"] = out
        self.plan["estimatedSeconds"] = round(seconds, 1)

    def build(self):
        floors = self.plan["floors"]
        self.clouds(min(f[2] for f in floors), max(f[3] for f in floors))
        level = {"type": "Level", "spawnPoint": "#spawn", "door": "#door", "heartCount": 3,
                 "keyCount": self.plan["keyCount"], "endAngle": self.plan["endAngle"]}
        children = [self.spawn_node] + [node(group, components=STATIC_SCENERY if group == "Scenery" else None,
                                             children=objs) for group, objs in self.groups.items() if objs]
        root = node(self.title.replace(" ", ""), id="root", components=[level], children=children)
        write_template(self.plan["template"], root)
        return self.plan


# ---------------------------------------------------------------- the first set: an outdoor course

def meadow_path():
    """Walking, a first jump, two keys, a bridge and the gate."""
    c = Course("set1_meadow", "Meadow Path", "meadow", 0)
    c.spawn()
    c.camera((0, 7, -9), (25, 0, 0))
    c.ground(-4, 4, -4, 14)
    c.key(0, 1.0, 6)
    c.ground(-4, 4, 14, 24, 0.6, 1.6)
    c.key(2.5, 1.6, 20)
    c.deck(-1.5, 1.5, 24, 32, 0.6)
    c.pit(-4, -1.5, 24, 32, 0.6)
    c.pit(1.5, 4, 24, 32, 0.6)
    c.ground(-4, 4, 32, 46, 0.6, 1.6)
    c.checkpoint(33, 0.6)
    c.gate(38, 0.6)
    c.goal(0, 42, 0.6)
    c.sides(-4, 46)
    c.trees(-2, 46)
    c.route([
        (0, 0, 0, "walk"),
        (0, 0, 13.3, "walk", "key 1 at z 6 is on the way"),
        (0, 0.6, 15.5, "jump", "the grass rises 0.6 m at z 14"),
        (2.5, 0.6, 20, "walk", "key 2"),
        (0, 0.6, 23.5, "walk"),
        (0, 0.6, 32, "walk", "the bridge is 3 m wide"),
        (0, 0.6, 42, "walk", "the gate at z 38 is open by now; the goal"),
    ])
    return c.build()


def tricky_tiles():
    """A field of tiles where most are hidden floors, then a bot to slip past."""
    c = Course("set1_tiles", "Tricky Tiles", "meadow", 1)
    c.spawn()
    c.camera((0, 8, -8), (30, 0, 0))
    c.ground(-4, 4, -4, 10)
    c.key(-2.65, 1.0, 8)
    columns = [(-4, -1.3), (-1.3, 1.3), (1.3, 4)]
    rows = [(10, 13), (13, 16), (16, 19), (19, 22)]
    c.tile_grid(columns, rows, {(0, 0), (0, 1), (1, 1), (1, 2), (1, 3)})
    c.ground(-4, 4, 22, 45)
    c.checkpoint(22.6)
    c.bot(0, 28, 0, 3.0, 5.0)
    c.key(2.65, 1.0, 32)
    c.gate(37)
    c.goal(0, 41)
    c.sides(-4, 45)
    c.trees(-2, 44)
    c.route([
        (0, 0, 0, "walk"),
        (-2.65, 0, 8, "walk", "key 1"),
        (-2.65, 0, 14.5, "walk", "the left tile of the first two rows holds"),
        (0, 0, 14.5, "walk", "the middle tile of rows two to four holds"),
        (0, 0, 24.5, "walk"),
        (0, 0, 24.5, "wait", "cross z 28 on the -X side while the bot is at the +X end", 2.5),
        (-2.0, 0, 31, "walk", "behind the bot while it rests at +X"),
        (2.65, 0, 32, "walk", "key 2, once the bot has gone back to -X"),
        (0, 0, 34, "walk"),
        (0, 0, 41, "walk", "through the gate to the goal"),
    ])
    return c.build()


def crossing(c, end, what):
    """The opening shared by the courses that start with a ride: the start bank with the first
    key, a gap 12 m wide that a platform crosses, and the far ground up to z = end with a
    checkpoint on it. Returns the route so far, standing on the far bank."""
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 8)
    c.key(0, 1.0, 5)
    c.pit(-4, 4, 8, 20)
    c.platform((0, 0, 9.6), (0, 0, 18.4), (3, 3.4), 4.0, 1.5)
    c.ground(-4, 4, 20, end)
    c.checkpoint(21)
    return [
        (0, 0, 0, "walk"),
        (0, 0, 7.6, "walk", f"key 1 at z 5; wait at the edge for the {what}"),
        (0, 0, 7.6, "wait", f"until the {what} rests at z 9.6 (1.5 s of every 11 s); about 3 s", 3.0),
        (0, 0, 9.6, "walk", f"onto the {what} while it rests at the near edge"),
        (0, 0, 18.4, "ride", "4 s across; it rests 1.5 s at the far edge", 4.0),
    ]


def river_raft():
    """A raft across the river, a key on a ledge, a bot before the gate."""
    c = Course("set1_raft", "River Raft", "meadow", 2)
    route = crossing(c, 44, "raft")
    c.ground(-4, -1.5, 25, 29, 0.9, 1.9, name="Ledge")
    c.key(-2.75, 1.9, 27)
    c.bot(0, 32, 0, 3.0, 5.0)
    c.gate(36)
    c.goal(0, 40)
    c.sides(-4, 44)
    c.trees(-2, 42)
    c.route(route + [
        (0, 0, 21.5, "walk"),
        (-1.0, 0, 27, "walk"),
        (-2.75, 0.9, 27, "jump", "the ledge is 0.9 m high; key 2"),
        (-0.6, 0, 27.5, "jump", "down off the ledge"),
        (-0.6, 0, 29.6, "walk"),
        (-2.5, 0, 29.6, "walk"),
        (-2.5, 0, 29.6, "wait", "cross z 32 on the -X side while the bot is at the +X end", 2.5),
        (-2.5, 0, 34.5, "walk"),
        (0, 0, 35, "walk"),
        (0, 0, 40, "walk", "through the gate to the goal"),
    ])
    return c.build()


def lever_bridge():
    """A lever that slides a bridge over a pit, then a key on the far side."""
    c = Course("set1_lever", "Lever Bridge", "meadow", 3)
    c.spawn()
    c.camera((0, 7, -9), (25, 0, 0))
    c.ground(-4, 4, -4, 10)
    c.key(0, 1.0, 4)
    lever = c.lever_bridge(-2.5, 8.8)
    c.pit(-4, 4, 10, 16)
    c.ground(-4, 4, 16, 36)
    c.checkpoint(17)
    c.key(2.5, 1.0, 22)
    c.gate(28)
    c.goal(0, 32)
    c.sides(-4, 36)
    c.trees(-2, 36)
    c.route([
        (0, 0, 0, "walk"),
        (-1.5, 0, 8.3, "walk", "key 1 at z 4 is on the way; the lever stands at (-2.5, 8.8)"),
        (-1.5, 0, 8.3, "use", "Use: the handle swings over in half a second, then the bridge slides in", lever),
        (-1.5, 0, 8.3, "wait", "until the bridge lies over the pit, 2.75 s of sliding", 3.3, lever),
        (0, 0, 9.5, "walk"),
        (0, 0, 17, "walk", "across the bridge"),
        (2.5, 0, 22, "walk", "key 2"),
        (0, 0, 26, "walk"),
        (0, 0, 32, "walk", "through the gate to the goal"),
    ])
    return c.build()


def scaffold_ferry():
    """A scaffold worked with the key E that ferries the character over a pit, then a tornado to
    slip past."""
    c = Course("set1_scaffold", "Scaffold Ferry", "meadow", 4)
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 8)
    c.key(0, 1.0, 4)
    c.pit(-4, 4, 8, 16.9)
    ferry = c.scaffold(9.85, keys=True)
    c.ground(-4, 4, 16.9, 42)
    c.checkpoint(18)
    c.tornado(3.0, 24)
    c.key(-2.5, 1.0, 28)
    c.gate(34)
    c.goal(0, 38)
    c.sides(-4, 42)
    c.trees(-2, 42)
    c.route([
        (0, 0, 0, "walk"),
        (0, 0, 7.6, "walk", "key 1 at z 4 is on the way; the scaffold's deck waits at the edge"),
        (0, 0, 9.85, "walk", "onto the deck; its handle is in reach"),
        (0, 0, 9.85, "use", "E: the spring handle rises, and at its top the scaffold sets off", ferry),
        (0, 0, 15.05, "ride", "5.2 m across at 2 m/s", 3.2, ferry),
        (0, 0, 18.5, "walk"),
        (0, 0, 18.5, "wait", "cross z 24 while the wind is at the other end of its sweep", 3.0),
        (-2.5, 0, 28, "walk", "key 2"),
        (0, 0, 31, "walk"),
        (0, 0, 38, "walk", "through the gate to the goal"),
    ])
    return c.build()


def crane_crossing():
    """A crane container to ride over a wide gap, a door that its post opens, and a tornado."""
    c = Course("set1_crane", "Crane Crossing", "meadow", 5)
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 8)
    c.key(2.5, 1.0, 4)
    c.pit(-4, 4, 8, 21.85)
    crane = c.crane(9.55)
    c.ground(-4, 4, 21.85, 47)
    c.checkpoint(23)
    door = c.door_post(27)
    c.tornado(3.0, 31.5)
    c.key(-2.5, 1.0, 34)
    c.gate(39)
    c.goal(0, 43)
    c.sides(-4, 47)
    c.trees(-2, 47)
    c.route([
        (0, 0, 0, "walk"),
        (2.5, 0, 4, "walk", "key 1"),
        (0, 0, 7.4, "walk", "the crane post on the left brings up the Crane button"),
        (0, 0, 9.55, "walk", "onto the container's roof"),
        (0, 0, 9.55, "use", "Crane: the container sets off along its rail", crane),
        (0, 0, 20.3, "ride", "10.75 m at 4 m/s", 2.7, crane),
        (0, 0, 23.5, "walk"),
        (-1.7, 0, 25.3, "walk", "beside the door post"),
        (-1.7, 0, 25.3, "use", "Use: the door swings open with its sound", door),
        (-1.7, 0, 25.3, "wait", "the door takes a second to open", 1.2, door),
        (0, 0, 26.2, "walk"),
        (0, 0, 28.5, "walk", "through the door"),
        (0, 0, 28.5, "wait", "cross z 31.5 while the wind is at the other end of its sweep", 3.0),
        (-2.5, 0, 34, "walk", "key 2"),
        (0, 0, 36.5, "walk"),
        (0, 0, 43, "walk", "through the gate to the goal"),
    ])
    return c.build()


def box_step():
    """A crate carried to a spot below a ledge too high to jump to, as a step up onto it."""
    c = Course("set1_box", "Crate Step", "meadow", 6)
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 16)
    c.key(2.5, 1.0, 4)
    crate = c.movable_box((-2.0, 0, 8.5), (0, 0, 15.3))
    c.ground(-4, 4, 16, 37, 1.8, 2.8, name="Ledge")
    c.checkpoint(18, 1.8)
    c.key(-2.5, 2.8, 23)
    c.gate(29, 1.8)
    c.goal(0, 33, 1.8)
    c.sides(-4, 37)
    c.trees(-2, 37)
    c.route([
        (0, 0, 0, "walk"),
        (2.5, 0, 4, "walk", "key 1"),
        (-2.0, 0, 7.3, "walk", "before the crate; the ledge ahead stands 1.8 m high"),
        (-2.0, 0, 7.3, "carry", "Hold: the crate is taken up in the arms", crate),
        (0, 0, 13.5, "walk", "toward the spot marked below the ledge"),
        (0, 0, 13.5, "carry", "Hold again, within 2 m of the spot: the crate is set on it and settles", crate),
        (0, 0.9, 15.3, "jump", "onto the crate, 0.9 m high"),
        (0, 1.8, 17.2, "jump", "up onto the ledge"),
        (-2.5, 1.8, 23, "walk", "key 2"),
        (0, 1.8, 27, "walk"),
        (0, 1.8, 33, "walk", "through the gate to the goal"),
    ])
    return c.build()


def numbered_blocks():
    """Three numbered blocks carried round a hidden floor to their slots, which open a door."""
    c = Course("set1_blocks", "Numbered Blocks", "meadow", 7)
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 8.6)
    c.key(-2.6, 1.0, 3.5)
    # The middle lane between the blocks and the slots is a hidden floor over a shallow dip: a
    # block let go on it (the character falls through and loses a heart) is fetched from its rim.
    c.ground(-4, -1.3, 8.6, 10.2)
    c.hidden(-1.3, 1.3, 8.6, 10.2, catch=0.6)
    c.ground(1.3, 4, 8.6, 10.2)
    c.ground(-4, 4, 10.2, 31)
    door, blocks = c.slot_door(15.5, {1: (-2.6, 7.3), 3: (0, 7.3), 2: (2.6, 7.3)})
    c.checkpoint(17)
    c.key(-2.5, 1.0, 19.5)
    c.gate(23)
    c.goal(0, 27)
    c.sides(-4, 31)
    c.trees(-2, 31)
    c.route([
        (0, 0, 0, "walk"),
        (-2.6, 0, 3.5, "walk", "key 1"),
        (-2.6, 0, 6.1, "walk", "before block 1"),
        (-2.6, 0, 6.1, "carry", "Hold: block 1 is taken up", blocks[1]),
        (-2.6, 0, 11.5, "walk", "up the left lane, clear of the hidden floor"),
        (-2.6, 0, 11.5, "carry", "Hold: block 1 is set into slot 1", blocks[1]),
        (2.0, 0, 11.5, "walk", "across between the hidden floor and the slots"),
        (2.6, 0, 8.5, "walk", "behind block 2"),
        (2.6, 0, 8.5, "carry", "Hold: block 2 is taken up", blocks[2]),
        (2.4, 0, 11.0, "walk"),
        (0.8, 0, 11.3, "walk"),
        (0.1, 0, 11.6, "walk", "before slot 2"),
        (0.1, 0, 11.6, "carry", "Hold: block 2 is set into slot 2", blocks[2]),
        (1.9, 0, 11.4, "walk"),
        (2.0, 0, 8.25, "walk", "down the right lane"),
        (0.5, 0, 6.3, "walk", "before block 3"),
        (0.5, 0, 6.3, "carry", "Hold: block 3 is taken up", blocks[3]),
        (2.3, 0, 8.0, "walk", "round the hidden floor, which lies straight ahead"),
        (2.6, 0, 11.5, "walk", "before slot 3"),
        (2.6, 0, 11.5, "carry", "Hold: block 3 is set into slot 3, and the door sinks", blocks[3]),
        (2.6, 0, 11.5, "wait", "the door takes 1.3 s to sink", 1.5, door),
        (1.3, 0, 12.0, "walk"),
        (1.3, 0, 13.9, "walk", "between slots 2 and 3"),
        (0, 0, 14.9, "walk"),
        (0, 0, 17.5, "walk", "through the doorway"),
        (-2.5, 0, 19.5, "walk", "key 2"),
        (0, 0, 21.5, "walk"),
        (0, 0, 27, "walk", "through the gate to the goal"),
    ])
    return c.build()


def capstan_gate():
    """A capstan pushed a full turn round to slide open the door ahead."""
    c = Course("set1_capstan", "Capstan Gate", "meadow", 8)
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 31)
    c.key(2.5, 1.0, 4)
    capstan = c.capstan(0, 9)
    c.checkpoint(15.5)
    c.key(-2.5, 1.0, 19)
    c.gate(23)
    c.goal(0, 27)
    c.sides(-4, 31)
    c.trees(-2, 31)
    t = mechanisms.CAPSTAN
    # Taken from the south, the pusher walks round from the back bar (180 degrees) a full turn
    # of 350 degrees and ends just short of where it started.
    end = math.radians(180 + 350)
    x_end, z_end = round(t["stand"] * math.sin(end), 2), round(9 + t["stand"] * math.cos(end), 2)
    c.route([
        (0, 0, 0, "walk"),
        (2.5, 0, 4, "walk", "key 1"),
        (0, 0, 7.1, "walk", "before the capstan, the door shut in the wall behind it"),
        (0, 0, 7.1, "use", "Use: the nearest bar is taken", capstan),
        (x_end, 0, z_end, "push", "forward, round a full turn; the door slides aside with it", 4.0, capstan),
        (x_end, 0, z_end, "use", "Use: let go; the capstan stays turned", capstan),
        (2.6, 0, 8.6, "walk"),
        (2.6, 0, 10.5, "walk", "round the capstan"),
        (0.6, 0, 12.4, "walk"),
        (0, 0, 14.6, "walk", "through the doorway"),
        (-2.5, 0, 19, "walk", "key 2"),
        (0, 0, 21, "walk"),
        (0, 0, 27, "walk", "through the gate to the goal"),
    ])
    return c.build()


# ---------------------------------------------------------------- the first set: timed hazards

def pole_corridor():
    """A corridor of pole traps, a row of stakes across the course, and a corridor of flame jets,
    each passed in its gaps."""
    c = Course("set1_poles", "Pole Corridor", "meadow", 9)
    c.plan["story"] = ("The meadow's old smithy guards its gate with traps. The player learns to read a "
                       "rhythm: spikes that shoot up every 3 s (stand between their slots), stakes that close "
                       "the way for a moment, and a wave of fire to follow up its corridor once it has passed.")
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 47)
    c.key(2.5, 1.0, 3.5)
    c.checkpoint(6)
    for x0, x1 in ((-4, -1.5), (1.5, 4)):
        c.wall(x0, x1, 8.5, 17.5, 0, 5.0, 1.4)
    for z in (10, 13, 16):
        c.pole_trap(z)
    c.key(0, 1.0, 14.5)
    c.checkpoint(18.5)
    c.pole_group(21)
    c.key(-2.5, 1.0, 24)
    c.checkpoint(25.5)
    for x0, x1 in ((-4, -1.5), (1.5, 4)):
        c.wall(x0, x1, 27, 35, 0, 5.0, 1.4)
    c.flame_row(28.5)
    c.spark_gate(36.5)
    c.gate(39)
    c.goal(0, 43)
    c.sides(-4, 47)
    c.trees(-2, 47)
    c.route([
        (0, 0, 0, "walk"),
        (2.5, 0, 3.5, "walk", "key 1"),
        (0, 0, 8.6, "walk", "the checkpoint at z 6; before the corridor, whose spikes shoot up every 3 s"),
        (0, 0, 8.6, "wait", "until the spikes have sunk again", 1.5),
        (0, 0, 11.5, "walk", "between the first and second beds of spikes"),
        (0, 0, 11.5, "wait", "through the next shot, standing between the slots", 1.5),
        (0, 0, 14.5, "walk", "key 2, between the second and third"),
        (0, 0, 14.5, "wait", "through the next shot", 1.5),
        (0, 0, 19.6, "walk", "out of the corridor; the checkpoint at z 18.5"),
        (0, 0, 19.6, "wait", "until the stakes at z 21 have sunk", 2.0),
        (-2.5, 0, 24, "walk", "key 3"),
        (0, 0, 26.6, "walk", "the checkpoint at z 25.5; before the flame corridor"),
        (0, 0, 26.6, "wait", "until the wave of fire has gone up the corridor, or not yet come", 5.0),
        (0, 0, 37.2, "walk", "past the three jets; the sparks shower at z 36.5"),
        (0, 0, 43, "walk", "through the gate to the goal"),
    ])
    return c.build()


def hoop_shot():
    """A crate carried out of a ball launcher's lane, so that a ball flies through the hoop and
    slides its door open; then a riding platform over a pit."""
    c = Course("set1_hoop", "Hoop Shot", "meadow", 10)
    c.plan["story"] = ("A cannon keeps firing balls at a crate in its lane; through the hoop beyond, a ball would "
                       "slide the door aside. The player learns that a hazard can be put to work: clear the lane "
                       "(keeping out of the balls' way) and let the launcher open the door, then ride a platform "
                       "over the pit.")
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 23)
    c.key(2.5, 1.0, 3)
    hole = hazards.HOOP["hole"]
    c.launcher(hole, 5.0)
    crate = c.movable_box((hole, 0, 7.5), (2.2, 0, 10.5), tag="Wall")
    door = c.hoop_wall(18)
    c.checkpoint(19.5)
    c.key(2.5, 1.0, 21.5)
    c.pit(-4, 4, 23, 33)
    c.riding_platform((0, 0, 24.6), (0, 0, 31.4), (3, 3.4), 4.0, 1.5)
    c.ground(-4, 4, 33, 49)
    c.checkpoint(34)
    c.key(-2.5, 1.0, 37)
    c.gate(41)
    c.goal(0, 45)
    c.sides(-4, 49)
    c.trees(-2, 49)
    c.kill_floor(-4, 49)
    c.route([
        (0, 0, 0, "walk"),
        (2.5, 0, 3, "walk", "key 1"),
        (-1.2, 0, 7.5, "walk", "beside the crate in the launcher's lane, clear of the balls that burst on it"),
        (-1.2, 0, 7.5, "carry", "Hold: the crate is taken up, and the balls fly down the lane", crate),
        (0.6, 0, 10.5, "walk", "toward the spot marked on the right"),
        (0.6, 0, 10.5, "carry", "Hold again: the crate is set on its spot", crate),
        (0.6, 0, 10.5, "wait", "a ball goes through the hoop and the door slides aside over it", 4.0, door),
        (0, 0, 16.5, "walk"),
        (0, 0, 20.0, "walk", "through the doorway; the checkpoint at z 19.5"),
        (2.5, 0, 21.5, "walk", "key 2"),
        (0, 0, 22.6, "walk", "at the edge of the pit"),
        (0, 0, 22.6, "wait", "until the platform rests at the near edge", 3.0),
        (0, 0, 24.6, "walk", "onto the platform; its volume carries the character"),
        (0, 0, 31.4, "ride", "4 s across", 4.0),
        (0, 0, 34.5, "walk", "the checkpoint at z 34"),
        (-2.5, 0, 37, "walk", "key 3"),
        (0, 0, 39, "walk"),
        (0, 0, 45, "walk", "through the gate to the goal"),
    ])
    return c.build()


# ---------------------------------------------------------------- the second set: a jungle temple

def temple_steps():
    """Stairs up to a terrace with two rows of hidden floors, and down to the shrine."""
    c = Course("set2_steps", "Temple Steps", "temple", 18)
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 10)
    c.key(2.65, 1.0, 7)
    c.stairs(-4, 4, 10, 13, 0.0, 1.0, 4)
    c.ground(-4, 4, 13, 18, 1.0, 2.0)
    c.tile_grid([(-4, -1.3), (-1.3, 1.3), (1.3, 4)], [(18, 21), (21, 24), (24, 27)], {(0, 0), (0, 1), (1, 1), (1, 2)},
                1.0)
    c.key(-2.65, 2.0, 19.5)
    c.ground(-4, 4, 27, 30, 1.0, 2.0)
    c.checkpoint(28, 1.0)
    c.stairs(-4, 4, 30, 33, 1.0, 0.0, 4)
    c.ground(-4, 4, 33, 46)
    c.gate(38)
    c.goal(0, 42)
    c.sides(-4, 46)
    c.pillars(-2, 46)
    c.pyramid(46)
    c.route([
        (0, 0, 0, "walk"),
        (2.65, 0, 7, "walk", "key 1"),
        (-2.65, 0, 9.5, "walk"),
        (-2.65, 1.0, 13.5, "walk", "four steps of 0.25 m"),
        (-2.65, 1.0, 22.5, "walk", "key 2 at z 19.5; the left lane holds in the first two rows"),
        (0, 1.0, 22.5, "walk", "the middle lane holds in the last two rows"),
        (0, 1.0, 30, "walk", "the checkpoint at z 28"),
        (0, 0, 33, "walk", "down four steps"),
        (0, 0, 42, "walk", "through the gate to the goal"),
    ])
    return c.build()


def swamp_stones():
    """Stepping stones over a swamp, then three keys between two guardians."""
    c = Course("set2_swamp", "Swamp Stones", "temple", 19)
    c.spawn()
    c.camera((0, 8, -8), (30, 0, 0))
    c.ground(-4, 4, -4, 8)
    c.pit(-4, 4, 8, 26)
    stones = [(0.0, 9.9), (0.5, 12.9), (0.0, 15.9), (-0.5, 18.9), (0.0, 21.9), (0.4, 24.9)]
    for x, z in stones[:-1]:
        c.ground(x - 1.1, x + 1.1, z - 1.1, z + 1.1, 0.3, 1.2, name="Stone")
    # The last stone meets the far bank.
    c.ground(-1.1 + stones[-1][0], 1.1 + stones[-1][0], 23.8, 26.0, 0.3, 1.2, name="Stone")
    c.key(0, 1.5, 15.9)
    c.ground(-4, 4, 26, 47)
    c.checkpoint(27)
    c.bot(0, 30.5, 0, 3.0, 5.0)
    c.bot(0, 35.5, 0, 3.0, 4.5)
    c.key(3.0, 1.0, 33)
    c.key(-3.0, 1.0, 33)
    c.gate(39.5)
    c.goal(0, 43)
    c.sides(-4, 47)
    c.pillars(-2, 46)
    c.pyramid(47)
    route = [(0, 0, 0, "walk"), (0, 0, 7.7, "walk", "stand at the bank; walk-jump from stone to stone")]
    for k, (x, z) in enumerate(stones[:-1]):
        route.append((x, 0.3, z, "jump", "key 1 floats over this stone" if k == 2 else "a walking jump, not a sprint"))
    route += [
        (stones[-1][0], 0.3, 24.9, "jump"),
        (0, 0, 28.5, "walk"),
        (0, 0, 28.5, "wait", "the first guardian (z 30.5) to the -X end", 1.0),
        (3.0, 0, 33, "walk", "key 2, between the guardians"),
        (-3.0, 0, 33, "walk", "key 3"),
        (-3.0, 0, 33, "wait", "the second guardian (z 35.5) to the +X end", 2.0),
        (-3.0, 0, 37.5, "walk", "past the second guardian while it is at +X"),
        (0, 0, 38.2, "walk"),
        (0, 0, 43, "walk", "through the gate to the goal"),
    ]
    c.route(route)
    return c.build()


# ---- the temple's set pieces, placed in a course

def sweeper(c, x, z):
    """A sweeper turning about its post at (x, z); returns its index among the plan's hazards."""
    name = c.name("Sweeper")
    c.groups["Hazards"].append(node(name, (x, 0, z), template="templates/setpieces/sweeper.json"))
    t = setpieces.SWEEPER
    c.plan["hazards"].append({
        "kind": "sweeper", "object": f"Hazards/{name}", "at": [x, 0, z], "volumes": [f"Hazards/{name}/Rotor/Harm"],
        "size": list(setpieces.SWEEPER_HARM), "detached": False,
        "ends": [f"Hazards/{name}/Rotor/EndA", f"Hazards/{name}/Rotor/EndB"], "radius": t["radius"],
        "degreesPerSecond": t["step"] * 50, "top": t["top"], "halfWidth": t["halfWidth"], "clock": "physics"})
    return len(c.plan["hazards"]) - 1


def swing_trap(c, z):
    """A cross wall at z with a 2.2 m doorway and the swinging trap's blade across it."""
    for x0, x1 in ((-HALF_WIDTH, -1.1), (1.1, HALF_WIDTH)):
        c.wall(x0, x1, z - 0.3, z + 0.3, 0.0, 5.0, 3.2)
    name = c.name("SwingTrap")
    c.groups["Hazards"].append(node(name, (0, 0, z), template="templates/setpieces/swing_trap.json"))
    t = setpieces.SWING
    # The blade starts held to the right (+X).
    rest = (round(t["length"] * math.sin(math.radians(t["swing"])), 4), 0, -t["ahead"])
    c.plan["hazards"].append({
        "kind": "swing", "object": f"Hazards/{name}", "at": [0, 0, z], "volumes": [f"Hazards/{name}/Pendulum/Blade"],
        "size": list(setpieces.BLADE_HARM), "detached": False, "offsets": [list(rest)], "plane": z - t["ahead"],
        "swing": t["swing"], "wait": t["wait"], "sweep": t["sweep"], "clock": "real"})
    return len(c.plan["hazards"]) - 1


def key_wall(c, z, statue_at):
    """A key wall in a cross wall at z and its key statue lying on the floor at statue_at; returns
    the wall's device index and the statue's load index."""
    t = setpieces.KEY_WALL
    sx, _, sz = t["socket"]
    socket = (sx, 0.0, z + sz)
    index = c.device("keywall", "templates/setpieces/key_wall.json", (0, 0, z), "statue", None, None, "Track/Leaf",
                     (0, 0, z), (t["slide"], 0, z))
    wall = c.groups["Hazards"][-1]
    wall["id"] = wall["name"].lower()
    c.plan["devices"][index]["socket"] = list(socket)
    name = c.name("KeyStatue")
    spot = {"type": "MovableBox", "trigger": f"#{wall['id']}/Socket/Spot"}
    load = c.load("box", lambda centre: dict(node(name, centre, template="templates/setpieces/key_statue.json"),
                                             components=[spot]), statue_at, socket)
    c.plan["loads"][load]["statue"] = True
    return index, load


def bell_gate(c, z):
    """A cross wall at z with the bell gate in its middle; returns the gate's device index."""
    t = setpieces.BELL
    hx, hy, hz = t["hang"]
    return c.device("bellgate", "templates/setpieces/bell_gate.json", (0, 0, z), "click", (hx, hy - t["radius"], z + hz),
                    12.0, "Hinge", (0, 0, z), (0, 0, z))


def fade_end(c, z):
    """The end zone from z (3 m deep) with its end marker 3.5 m before it; the goal goes in it."""
    c.groups["Hazards"].append(node("EndZone", (0, 0, z), template="templates/setpieces/end_zone.json"))
    c.plan["fade"] = {"marker": [0.0, 0.0, z - setpieces.END_MARKER_BEFORE], "zone": [0.0, 0.0, z],
                      "depth": 3.0, "fadeSpeed": setpieces.END_FADE}


def sweeper_hall():
    """A sweeper to jump, a swinging blade to slip past and a key statue carried to the key wall."""
    c = Course("set2_sweeper", "Sweeper Hall", "temple", 20)
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 52)
    c.key(2.5, 1.0, 4)
    c.checkpoint(6.5)
    sweep = sweeper(c, 0, 12)
    c.checkpoint(17.5)
    swing = swing_trap(c, 22)
    c.key(2.6, 1.0, 26)
    wall, statue = key_wall(c, 34, (2.2, 0, 29.5))
    c.gate(40)
    c.goal(0, 44)
    c.sides(-4, 48)
    c.pillars(-2, 48)
    c.pyramid(48)
    c.route([
        (0, 0, 0, "walk"),
        (2.5, 0, 4, "walk", "key 1"),
        (-3.0, 0, 9.2, "walk", "the left lane, where the sweeper's bar ends turn past"),
        (-3.0, 0, 9.2, "wait", "until the bar has swept past the lane", 1.0, {"hazard": sweep}),
        (-3.0, 0, 12.0, "walk", "into the sweep, beside the post"),
        (-3.0, 0, 12.0, "hop", "jump as the bar comes; it passes under the feet", sweep),
        (-3.0, 0, 14.8, "walk", "out of the sweep before the other end comes round"),
        (0, 0, 19.4, "walk", "the checkpoint at z 17.5; before the swinging blade"),
        (0, 0, 19.4, "wait", "the blade swings to one side and stays there 1.9 s", 2.0, {"hazard": swing}),
        (0, 0, 24.0, "walk", "through the doorway while the blade is held aside"),
        (2.6, 0, 26, "walk", "key 2"),
        (2.2, 0, 28.3, "walk", "before the key statue"),
        (2.2, 0, 28.3, "carry", "Hold: the statue is taken up", statue),
        (-2.4, 0, 29.6, "walk"),
        (-2.4, 0, 30.6, "walk", "before the socket, left of the shut wall"),
        (-2.4, 0, 30.6, "carry", "Hold again: the statue is set in its socket and the wall slides aside", statue),
        (-2.4, 0, 30.6, "wait", "the wall is open in a moment", 0.5, wall),
        (0, 0, 32.4, "walk"),
        (0, 0, 37.5, "walk", "through the doorway"),
        (0, 0, 44, "walk", "through the gate to the goal"),
    ])
    return c.build()


def bell_tower():
    """A guardian before the gate; past it, the course end: the camera swings to the side, a tap
    on the bell opens the last gate, and the screen fades out at the goal."""
    c = Course("set2_bell", "Bell Tower", "temple", 21)
    c.spawn()
    c.camera((0, 8, -9), (28, 0, 0))
    c.ground(-4, 4, -4, 44)
    c.key(-2.5, 1.0, 4)
    c.checkpoint(7)
    c.bot(0, 10.5, 0, 3.0, 5.0)
    c.key(2.5, 1.0, 14)
    c.gate(19)
    # The course end: the camera swings round to the side and the look zone goes, leaving the
    # screen's right half free for a tap on the bell.
    c.groups["Hazards"].append(node("CourseEnd", (0, 0, 22), tag="End", components=[
        box_collider((2 * HALF_WIDTH - 0.2, 3.0, 0.6), True, (0, 1.5, 0))]))
    c.plan["end"] = [0.0, 0.0, 22.0]
    bell = bell_gate(c, 28)
    fade_end(c, 35.0)
    c.goal(0, 36.25)
    c.sides(-4, 40.5)
    c.pillars(-2, 40)
    c.pyramid(40.5)
    c.route([
        (0, 0, 0, "walk"),
        (-2.5, 0, 4, "walk", "key 1"),
        (-2.5, 0, 8.5, "walk", "the checkpoint at z 7"),
        (-2.5, 0, 8.5, "wait", "cross z 10.5 on the -X side while the guardian is at the +X end", 2.5),
        (-2.5, 0, 12.5, "walk"),
        (2.5, 0, 14, "walk", "key 2"),
        (0, 0, 17, "walk"),
        (0, 0, 20.5, "walk", "through the gate"),
        (0, 0, 24.5, "walk", "the End volume at z 22 swings the camera round to the side"),
        (0, 0, 24.5, "use", "tap the bell on the screen: it tolls and the gate swings open", bell),
        (0, 0, 24.5, "wait", "the gate takes a second to open", 1.2, bell),
        (0, 0, 36.25, "walk", "through the gate, past the end marker at z 31.5, to the goal in the end zone"),
    ])
    return c.build()


def summit_shrine():
    """The last level: a moving slab over a chasm, a guardian, and the finale on the summit: the
    "End" volume swings the camera round, then the "End2" volume (the finale template, placed
    by the scene under this level) raises the flag."""
    c = Course("set2_summit", "Summit Shrine", "temple", 22)
    route = crossing(c, 46, "slab")
    c.key(2.65, 1.0, 25)
    c.bot(0, 28, 0, 3.0, 5.0)
    c.gate(31)
    c.groups["Hazards"].append(node("CourseEnd", (0, 0, 34), tag="End", components=[
        box_collider((2 * HALF_WIDTH - 0.2, 3.0, 0.6), True, (0, 1.5, 0))]))
    c.sides(-4, 46)
    c.pillars(-2, 46)
    c.pyramid(46)
    c.plan["end"] = [0.0, 0.0, 34.0]
    c.plan["finale"] = write_finale()
    c.route(route + [
        (0, 0, 24, "walk"),
        (2.65, 0, 25, "walk", "key 2"),
        (2.65, 0, 26, "walk"),
        (2.65, 0, 26, "wait", "cross z 28 on the +X side while the guardian is at the -X end", 2.5),
        (2.65, 0, 30, "walk"),
        (0, 0, 30, "walk"),
        (0, 0, 34.5, "walk", "through the gate; the End volume at z 34 swings the camera"),
        (0, 0, 40, "walk", "the End2 volume at z 39-41: the flag climbs and the game-complete panel opens"),
    ])
    return c.build()


def write_finale():
    """The flag finale of the last level, laid out in that level's coordinates: the scene places
    it under the level and sets its `EndEvent.gameCompMenu` to the game-complete panel."""
    pole = node("FlagPole", (1.6, 0, 2.0), children=[
        shape("Mast", "cylinder", (0.14, 3.0, 0.14), (0.85, 0.85, 0.8), (0, 1.5, 0)),
        shape("Knob", "sphere", (0.24, 0.24, 0.24), props.GOLD, (0, 3.05, 0)),
        node("Flag", id="flag", children=[
            shape("Cloth", "cube", (0.9, 0.55, 0.04), (0.85, 0.15, 0.15), (0.47, 0.6, 0)),
            shape("Emblem", "sphere", (0.22, 0.22, 0.05), props.GOLD, (0.47, 0.6, 0.03))])])
    root = node("Finale", (0, 0, 40.0), tag="End2", id="root", components=[
        box_collider((2 * HALF_WIDTH - 0.2, 3.0, 2.0), True, (0, 1.5, 0)),
        {"type": "EndEvent", "flag": "#flag", "endCameraTArget": "#camera", "endCharPos": "#stand"}],
        children=[
            node("EndCharPos", (0, 0, 0.8), (0, 180, 0), id="stand"),
            # The camera rig follows this point from 5 m behind it, from just past the gate.
            node("EndCameraTarget", (0, 1.8, -2.5), (8, 0, 0), id="camera"),
            pole,  # beside and behind the character, who turns to face the camera
        ])
    write_template("templates/levels/set2_finale.json", root)
    return {"template": "templates/levels/set2_finale.json", "volume": [0.0, 0.0, 40.0],
            "endCharPos": [0.0, 0.0, 40.8, 180.0], "endCameraTarget": [0.0, 1.8, 37.5], "flagPole": [1.6, 0.0, 42.0]}


# ---------------------------------------------------------------- the plan as prose

def describe(plan):
    lines = [f"## {plan['title']} (`{plan['template']}`)", ""] + ([plan["story"], ""] if plan.get("story") else []) + [
             f"- \"SelectedLevel\" {plan['selectedLevel']}; keys to collect: {plan['keyCount']}; "
             f"`endAngle` {plan['endAngle']:g}; estimated {plan['estimatedSeconds']:g} s at walking pace.",
             f"- Spawn: {fmt(plan['spawn'][:3])}, facing yaw {plan['spawn'][3]:g}."]
    for i, k in enumerate(plan["keys"]):
        lines.append(f"- Key {i + 1}: {fmt(k)}.")
    if plan["door"]:
        lines.append(f"- Exit gate: {fmt(plan['door'])} (the cross wall leaves no other way).")
    if plan["goal"]:
        lines.append(f"- Goal: {fmt(plan['goal'])}.")
    for p in plan["checkpoints"]:
        lines.append(f"- Checkpoint: z {p[2]:g}.")
    for h in plan["hiddenFloors"]:
        lines.append(f"- Hidden floor: x {h[0]:g}..{h[1]:g}, z {h[2]:g}..{h[3]:g}.")
    for p in plan["pits"]:
        lines.append(f"- Pit (falling in costs a heart): x {p[0]:g}..{p[1]:g}, z {p[2]:g}..{p[3]:g}.")
    for b in plan["bots"]:
        lines.append(f"- Bot: patrols x {b['center'][0] - b['amplitude']:g}..{b['center'][0] + b['amplitude']:g} "
                     f"at z {b['center'][2]:g}, round trip {b['period']:g} s (rests {b['pause']:g} s at each end).")
    for p in plan["platforms"]:
        lines.append(f"- Moving platform {p['size'][0]:g} x {p['size'][1]:g} m: {fmt(p['from'])} to {fmt(p['to'])}, "
                     f"{p['travel']:g} s each way, rests {p['pause']:g} s at each end.")
    for load in plan["loads"]:
        what = "Crate" if load["kind"] == "box" else f"Block {load['number']}"
        to = "its target spot" if load["kind"] == "box" else f"slot {load['number']}"
        lines.append(f"- {what} (`{load['object']}`, {load['size']:g} m) on the floor at {fmt(load['at'])}; "
                     f"{to} at {fmt(load['target'])}.")
    modes = {"touch": "the Use button", "crane": "the Crane button", "keys": "the key E"}
    for d in plan["devices"]:
        if d["mode"] == "statue":
            lines.append(f"- Key wall (`{d['object']}`), open while the key statue stands in its socket at "
                         f"{fmt(d['socket'])}: it moves `{d['moves']}` from {fmt(d['closed'])} to {fmt(d['open'])}.")
            continue
        if d["mode"] == "click":
            lines.append(f"- Bell gate (`{d['object']}`): a tap on the bell, which hangs at {fmt(d['reach'])} (its "
                         f"mouth), opens the gate at {fmt(d['open'])}.")
            continue
        if d["mode"] == "ball":
            lines.append(f"- {d['kind'].capitalize()} (`{d['object']}`), opened by a ball through the hoop at "
                         f"{fmt(d['hoop'])}: it slides `{d['moves']}` from {fmt(d['closed'])} to {fmt(d['open'])}, "
                         "where it stands before the hoop.")
            continue
        if d["mode"] == "blocks":
            lines.append(f"- {d['kind'].capitalize()} (`{d['object']}`), open while blocks "
                         f"{', '.join(str(n) for n in d['slots'][:-1])} and {d['slots'][-1]} sit in their slots: it "
                         f"moves `{d['moves']}` from {fmt(d['closed'])} to {fmt(d['open'])}.")
            continue
        lines.append(f"- {d['kind'].capitalize()} (`{d['object']}`), worked with {modes[d['mode']]} within "
                     f"{d['userDistance']:g} m of {fmt(d['reach'])}: it moves `{d['moves']}` from {fmt(d['closed'])} "
                     f"to {fmt(d['open'])}." if d["closed"] != d["open"] else
                     f"- {d['kind'].capitalize()} (`{d['object']}`), worked with {modes[d['mode']]} within "
                     f"{d['userDistance']:g} m of {fmt(d['reach'])}: it opens the door at {fmt(d['open'])}.")
    for t in plan["tornadoes"]:
        lines.append(f"- Tornado (`{t['object']}`): its wind sweeps {fmt(t['from'])} to {fmt(t['to'])} in "
                     f"{t['sweep']:g} s and back, pausing {t['pause']:g} s at each end, blowing all the time; walking "
                     f"into it costs a heart (its volume is tagged \"Bot\").")
    lines += describe_hazards(plan)
    if plan.get("finale"):
        f = plan["finale"]
        lines.append(f"- \"End\" volume at z {plan['end'][2]:g}; finale (`{f['template']}`, placed by the scene under "
                     f"this level) with its \"End2\" volume at z {f['volume'][2]:g}, flag pole at z {f['flagPole'][2]:g}.")
    if plan.get("fade"):
        f = plan["fade"]
        lines.append(f"- \"End\" volume at z {plan['end'][2]:g} (the camera swings to the side); end marker at z "
                     f"{f['marker'][2]:g}; end zone from z {f['zone'][2]:g} ({f['depth']:g} m deep, the goal in it): "
                     f"the screen fades out ({f['fadeSpeed']:g} of the rest a frame) and the boot scene loads, "
                     f"which goes on to the main menu, in place of the level-complete menu.")
    lines += ["", "Route:", ""]
    for i, r in enumerate(plan["route"]):
        extra = f" for {r['seconds']:g} s" if r["how"] in ("wait", "push") and r.get("seconds") else ""
        if "device" in r:
            extra += f" (device {r['device'] + 1})"
        note = f" ({r['note']})" if "note" in r else ""
        if r["how"] == "use":
            lines.append(f"{i + 1}. use device {r['device'] + 1} at {fmt(r['at'])}{note}")
        elif r["how"] == "hop":
            lines.append(f"{i + 1}. hop over hazard {r['hazard'] + 1} at {fmt(r['at'])}{note}")
        elif r["how"] == "carry":
            lines.append(f"{i + 1}. carry load {r['load'] + 1} at {fmt(r['at'])}{note}")
        else:
            lines.append(f"{i + 1}. {r['how']}{extra} to {fmt(r['at'])}{note}")
    return "\n".join(lines) + "\n"


def describe_hazards(plan):
    """The timed hazards, launchers and effects of a plan, as prose."""
    lines = []
    for h in plan["hazards"]:
        w, _, d = h["size"]
        z = h["at"][2]
        if h["kind"] == "poleTrap":
            lines.append(f"- Pole trap (`{h['object']}`) at z {z:g}: spikes {w:g} m wide rest {-h['rest']:g} m under the "
                         f"floor and shoot up every {h['period']:g} s of real time from the level's start, at "
                         f"{h['speed']:g} m/s, and sink back at once; their volume, {d:g} m deep, is tagged \"Bot\".")
        elif h["kind"] == "poleGroup":
            lines.append(f"- Pole group (`{h['object']}`) at z {z:g}: {len(h['volumes'])} stakes across the course rest "
                         f"{h['closed']:g} s down, rise in {h['move']:g} s and stand {h['open']:g} s (counting the rise), "
                         f"then sink in {h['move']:g} s, the first rise {h['closed']:g} s after the level's start; "
                         "their volumes are tagged \"Bot\".")
        elif h["kind"] == "sweeper":
            lines.append(f"- Sweeper (`{h['object']}`): a bar {2 * h['radius']:g} m long turns about its post at "
                         f"{fmt(h['at'])}, {h['degreesPerSecond']:g} degrees a second (per physics step); its volume, "
                         f"tagged \"Bot\", reaches {h['top']:g} m up, so a jump (apex 1.2 m) clears it.")
        elif h["kind"] == "swing":
            lines.append(f"- Swinging trap (`{h['object']}`): its blade (tagged \"Bot\") swings {h['swing']:g} degrees "
                         f"either side across the doorway at z {h['plane']:g} in {h['sweep']:g} s and is held at each "
                         f"side; a swing every {h['wait']:g} s of real time, the first held back until the level runs.")
        elif h["kind"] == "flameRow":
            lines.append(f"- Flame row (`{h['object']}`): {len(h['volumes'])} jets at z "
                         f"{', '.join(f'{z + o[2]:g}' for o in h['offsets'])}, lit one after another: each is off "
                         f"{h['off']:g} s, warms {h['warm']:g} s (flame and sound, harmless) and burns {h['burn']:g} s "
                         "(its volume tagged \"Bot\" on), on real time from the level's start.")
    for launcher in plan.get("launchers", []):
        lines.append(f"- Ball launcher at {fmt(launcher['at'])}, firing along +Z at {launcher['force']:g} m/s: a ball "
                     f"{launcher['first']:g} s after the level's start and every {launcher['waitTime']:g} s after; a "
                     "ball costs a heart, and bursts on anything tagged \"Wall\" (the course's walls, the crate, "
                     "the floor under the course) or on the character.")
    if plan.get("sparks"):
        lines.append(f"- Spark gate at z {plan['sparks'][2]:g}: sparks shower as the player walks through.")
    for p in plan["platforms"]:
        if p.get("rider") == "ParentPlayer":
            lines.append("- The moving platform carries the character by its ParentPlayer volume.")
    return lines


def fmt(v):
    return "(" + ", ".join(f"{c:g}" for c in v) + ")"


def main():
    props.write_prop_templates()
    props.write_prop_controllers()
    mechanisms.write_templates()
    hazards.write_templates()
    setpieces.write_templates()
    sets = [("meadow", 2, [meadow_path(), tricky_tiles(), river_raft(), lever_bridge(), scaffold_ferry(),
                           crane_crossing(), box_step(), numbered_blocks(), capstan_gate(), pole_corridor(),
                           hoop_shot()]),
            ("temple", 3, [temple_steps(), swamp_stones(), sweeper_hall(), bell_tower(), summit_shrine()])]
    doc = {
        "format": "keyway-level-plans/1",
        "coordinates": "each level's own: place the level root at the scene origin; +Z runs along the course",
        "character": {"radius": 0.45, "height": 1.9, "walk": WALK, "sprint": SPRINT, "jumpHeight": 1.2,
                      "holdPoint": list(HOLD_POINT)},
        "sets": [{"scene": scene, "isMayanLevel": scene == 3, "look": SET_LOOKS[theme],
                  "levels": levels} for theme, scene, levels in sets],
    }
    write_json("levels.json", doc)
    text = ["# Level plans", "",
            "Generated by tools/content/make_levels.py with content/levels.json, which holds the same in",
            "numbers. Positions are in each level's own coordinates (the level root at the scene origin):",
            "the spawn point at the origin facing +Z, the course running toward +Z between walls at x = -4",
            "and 4. Heights are the floor's top under the point.", "",
            "Bots and moving platforms start their cycles (at their -X end, at their first stop) when",
            "the level object becomes active and run on scaled time, so they stand still while the",
            "loading screen holds the time scale at 0; the player gets control 3.5 s of game time after",
            "the screen lifts. A wait on the route is timed by those cycles: tests/content/",
            "LevelPlaythroughTest.cpp plays every route with the real character, waiting at each wait",
            "until the plan's bot and platform motions say the way is clear, and checks that the bots",
            "and platforms really move as written here.", "",
            "Devices (levers, scaffolds, the crane and its door post) are worked on a \"use\" step, standing",
            "within the device's reach: with the Use or Crane button in touch mode, with the key E in",
            "keyboard mode; a wait or ride that names the device lasts until its moving part is where",
            "the device sends it. Tornadoes start their sweeps when the level becomes active, as bots",
            "do, and their wind costs a heart as a bot's touch does.", "",
            "Crates and numbered blocks are carried with the Hold button: a \"carry\" step taps it once,",
            "standing within 1.5 m of the load to pick it up, or with the load held within 2 m of its",
            "target spot or slot (measured from the hold point, ahead of the character) to set it there;",
            "put down anywhere else, a load is dropped where it is. A crate acts at most once a second.",
            "A capstan is taken and let go with the Use button; a \"push\" step holds the stick forward",
            "until the door it slides is open.", "",
            "Timed hazards (pole traps, pole groups, flame rows) run from the moment the level becomes",
            "active, the pole traps and flames on real time (so on through the loading screen), the",
            "pole groups' stakes on their animators' scaled time. Each harmful volume is tagged \"Bot\"",
            "and costs a heart. A wait before a hazard lasts until walking on meets no harmful volume",
            "(nor a bot) up to the next stop; ball launchers fire on scaled time.", ""]
    for theme, scene, levels in sets:
        text += [f"# Scene {scene}: the {'first' if scene == 2 else 'second'} level set ({theme})", ""]
        text += [describe(p) for p in levels]
    (CONTENT / "levels.md").write_text("\n".join(text))
    for _, _, levels in sets:
        for p in levels:
            print(f"{p['template']}: {p['keyCount']} keys, about {p['estimatedSeconds']} s")


if __name__ == "__main__":
    main()
