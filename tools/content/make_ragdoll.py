#!/usr/bin/env python3
"""Writes the active-ragdoll character and its playground: the rig (content/templates/ragdoll/),
its animator controller and clips (content/animators/ragdoll.json, content/animators/clips/ragdoll_*),
the playground scene (content/scenes/ragdoll.json) and its build list (content/builds/ragdoll.json).

The rig is two skeletons of the same shape: a ragdoll of rigid bodies linked by configurable joints,
and a hidden animated copy of its bones that only supplies poses. Every body and bone starts
unrotated, so a bone's local rotation is the turn its body's joint is driven to.

    tools/content/make_ragdoll.py
"""
import math
import pathlib
import sys

sys.dont_write_bytecode = True  # no cache folders beside the scripts
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from kwscene import box_collider, curve, node, shape, write_clip, write_json, write_scene, write_template  # noqa: E402

PLAYER_LAYER = 8  # "Player" in content/project.json
PLAYER_MASK = 1 << PLAYER_LAYER

SHIRT = (0.16, 0.55, 0.62)
SHIRT_DARK = (0.11, 0.4, 0.46)
PANTS = (0.2, 0.24, 0.42)
SKIN = (0.96, 0.78, 0.62)
SHOES = (0.18, 0.12, 0.09)
DARK = (0.08, 0.08, 0.1)
HAIR = (0.32, 0.2, 0.12)


# ---------------------------------------------------------------- the rig
# Each part: its body's centre and its joint's pivot in metres, standing with the feet on the
# ground at the origin and facing +Z (X to the right), its parent part, its mass in kilograms (about
# 71 in all) and its collider. The pivot is where the part turns on its parent, and where the
# animated skeleton's bone of the same name sits.
class Part:
    def __init__(self, name, parent, pivot, centre, mass, collider, limits=None):
        self.name, self.parent, self.pivot, self.centre = name, parent, pivot, centre
        self.mass, self.collider, self.limits = mass, collider, limits


def capsule(radius, height):
    return {"type": "CapsuleCollider", "radius": radius, "height": height}


def sphere(radius):
    return {"type": "SphereCollider", "radius": radius}


def limits(x_low, x_high, y, z):
    """Angular limits in degrees: X from x_low to x_high (a negative X swings a hanging limb
    forward), Y and Z symmetric."""
    return (x_low, x_high, y, z)


HIP_X, SHOULDER_X = 0.1, 0.26
PELVIS_Y, HIP_Y, KNEE_Y, ANKLE_Y = 0.98, 0.9, 0.48, 0.08
SPINE_Y, CHEST_Y, NECK_Y = 1.08, 1.26, 1.52
SHOULDER_Y, ELBOW_Y, WRIST_Y = 1.46, 1.17, 0.91


def side_parts(side):
    s = -1 if side == "L" else 1
    hx, ax = s * HIP_X, s * SHOULDER_X
    return {
        "UpperLeg": Part("UpperLeg" + side, "Pelvis", (hx, HIP_Y, 0), (hx, (HIP_Y + KNEE_Y) / 2, 0), 7.5,
                         capsule(0.075, HIP_Y - KNEE_Y + 0.06), limits(-110, 35, 30, 40)),
        "LowerLeg": Part("LowerLeg" + side, "UpperLeg" + side, (hx, KNEE_Y, 0), (hx, (KNEE_Y + ANKLE_Y) / 2, 0), 3.5,
                         capsule(0.06, KNEE_Y - ANKLE_Y), limits(0, 140, 5, 5)),
        "Foot": Part("Foot" + side, "LowerLeg" + side, (hx, ANKLE_Y, 0), (hx, 0.045, 0.05), 2.5,
                     box_collider((0.11, 0.09, 0.26)), limits(-40, 45, 15, 20)),
        "UpperArm": Part("UpperArm" + side, "Chest", (ax, SHOULDER_Y, 0), (ax, (SHOULDER_Y + ELBOW_Y) / 2, 0), 2.2,
                         capsule(0.05, SHOULDER_Y - ELBOW_Y + 0.04), limits(-175, 80, 70, 90)),
        "LowerArm": Part("LowerArm" + side, "UpperArm" + side, (ax, ELBOW_Y, 0), (ax, (ELBOW_Y + WRIST_Y) / 2, 0),
                         1.4, capsule(0.045, ELBOW_Y - WRIST_Y + 0.02), limits(-145, 0, 45, 5)),
        "Hand": Part("Hand" + side, "LowerArm" + side, (ax, WRIST_Y, 0), (ax, WRIST_Y - 0.06, 0), 0.5, sphere(0.06),
                     limits(-60, 60, 30, 40)),
    }


LEFT, RIGHT = side_parts("L"), side_parts("R")
PELVIS = Part("Pelvis", None, (0, PELVIS_Y, 0), (0, PELVIS_Y, 0), 10, box_collider((0.32, 0.2, 0.2)))
SPINE = Part("Spine", "Pelvis", (0, SPINE_Y, 0), (0, (SPINE_Y + CHEST_Y) / 2, 0), 8, box_collider((0.28, 0.18, 0.18)),
             limits(-30, 45, 25, 25))
CHEST = Part("Chest", "Spine", (0, CHEST_Y, 0), (0, 1.38, 0), 13, box_collider((0.36, 0.24, 0.22)),
             limits(-30, 40, 25, 20))
HEAD = Part("Head", "Chest", (0, NECK_Y, 0), (0, 1.64, 0), 5.5, sphere(0.115), limits(-50, 50, 60, 30))

# The controller addresses ragdollParts by index: 1 to 6 are the legs, 7 to 14 the upper body and
# arms, 11 the chest whose position and forward direction the ledge climb measures from.
RAGDOLL_PARTS = [SPINE,
                 LEFT["UpperLeg"], LEFT["LowerLeg"], LEFT["Foot"], RIGHT["UpperLeg"], RIGHT["LowerLeg"], RIGHT["Foot"],
                 LEFT["UpperArm"], LEFT["LowerArm"], RIGHT["UpperArm"], RIGHT["LowerArm"], CHEST, HEAD,
                 LEFT["Hand"], RIGHT["Hand"]]
PARTS = [PELVIS] + RAGDOLL_PARTS
BY_NAME = {p.name: p for p in PARTS}
KNOCK_DOWN = {"Head", "Chest", "Pelvis"}  # a violent hit on these knocks the body out
BALANCE = {"FootL", "FootR", "HandL", "HandR", "Chest", "Pelvis"}  # lying, these touch the ground


def chain(part):
    """The part's names from the pelvis down to itself."""
    names = []
    while part:
        names.append(part.name)
        part = BY_NAME.get(part.parent)
    return list(reversed(names))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def looks(part):
    """The drawn shapes of a part, placed about its body's centre."""
    n = part.name
    if n == "Pelvis":
        return [shape("Hips", "capsule", (0.34, 0.24, 0.22), PANTS, rot=(0, 0, 90)),
                shape("Belt", "cylinder", (0.33, 0.05, 0.23), DARK, (0, 0.08, 0))]
    if n == "Spine":
        return [shape("Belly", "sphere", (0.3, 0.26, 0.2), SHIRT)]
    if n == "Chest":
        return [shape("Torso", "capsule", (0.4, 0.34, 0.24), SHIRT, rot=(0, 0, 90)),
                shape("Collar", "cylinder", (0.12, 0.05, 0.12), SKIN, (0, 0.13, 0)),
                shape("Stripe", "cube", (0.38, 0.05, 0.245), SHIRT_DARK, (0, -0.02, 0))]
    if n == "Head":
        return [shape("Skull", "sphere", (0.23, 0.25, 0.23), SKIN),
                shape("Hair", "sphere", (0.24, 0.14, 0.24), HAIR, (0, 0.07, -0.015)),
                shape("EyeL", "sphere", (0.035, 0.045, 0.02), DARK, (-0.045, 0.015, 0.108)),
                shape("EyeR", "sphere", (0.035, 0.045, 0.02), DARK, (0.045, 0.015, 0.108)),
                shape("Nose", "sphere", (0.035, 0.04, 0.04), (0.92, 0.68, 0.55), (0, -0.015, 0.115))]
    c = part.collider
    if n.startswith("Foot"):
        return [shape("Shoe", "cube", tuple(c["size"]), SHOES)]
    if n.startswith("Hand"):
        return [shape("Palm", "sphere", (0.11, 0.12, 0.09), SKIN)]
    rgb = PANTS if "Leg" in n else (SHIRT if n.startswith("UpperArm") else SKIN)
    d = 2 * c["radius"]
    return [shape("Limb", "capsule", (d, c["height"], d), rgb)]


# Solver passes per step of every ragdoll joint. The engine's default (40) is for long levers and
# heavy loads; a chain of short, light limbs held by strong drives stands, walks and climbs as well
# with fewer, at a fraction of the cost.
JOINT_SOLVER_ITERATIONS = 20


def joint(part):
    """The part's configurable joint to its parent's body, pivoting at the bone's place."""
    x_low, x_high, y, z = part.limits
    return {"type": "ConfigurableJoint", "connectedBody": "#" + part.parent,
            "anchor": list(sub(part.pivot, part.centre)),
            "angularXMotion": "Limited", "angularYMotion": "Limited", "angularZMotion": "Limited",
            "lowAngularXLimit": {"min": x_low}, "highAngularXLimit": {"max": x_high},
            "angularYLimit": {"max": y}, "angularZLimit": {"max": z},
            "slerpDrive": {"positionSpring": 20000, "positionDamper": 600},
            "solverIterations": JOINT_SOLVER_ITERATIONS}


def bone_path(part):
    return "/".join(chain(part))


def body(part, children):
    """A part's body: its rigid body, collider, joint, the pose copy from its bone and its role."""
    parent_centre = BY_NAME[part.parent].centre if part.parent else (0, 0, 0)
    comps = [{"type": "Rigidbody", "mass": part.mass, "angularDrag": 0.05}, part.collider]
    if part.parent:
        comps.append(joint(part))
        comps.append({"type": "AnimationController", "thisJoint": "#" + part.name,
                      "animationTarget": "#root/Skeleton/" + bone_path(part)})
    else:
        # The root joint holds nothing but the pelvis's rotation: connected to the world, free to
        # move and turn, its drive keeps the pelvis upright and turned to the controller's target.
        # Its frame is turned half a turn about X, so a target of the inverse of a heading turns the
        # pelvis to that heading.
        comps.append({"type": "ConfigurableJoint", "xMotion": "Free", "yMotion": "Free", "zMotion": "Free",
                      "secondaryAxis": [0, -1, 0],
                      "slerpDrive": {"positionSpring": 15000, "positionDamper": 2000},
                      "solverIterations": JOINT_SOLVER_ITERATIONS})
    if part.name in KNOCK_DOWN:
        comps.append({"type": "KnockDown", "Player_Controller": "#root"})
    if part.name in BALANCE:
        comps.append({"type": "BalanceController", "controller": "#root"})
    if part.name.startswith("Hand"):
        comps.append({"type": "HandController", "Player_Controller": "#root", "isLeft": part.name.endswith("L")})
    keys = {"tag": "Player"} if not part.parent else {}
    return node(part.name, sub(part.centre, parent_centre), components=comps, children=looks(part) + children,
                id=part.name, layer="Player", **keys)


def build_bodies(part):
    kids = [build_bodies(p) for p in PARTS if p.parent == part.name]
    return body(part, kids)


def build_bones(part):
    """The animated skeleton: a bare transform at each pivot, no shapes, no colliders."""
    parent_pivot = BY_NAME[part.parent].pivot if part.parent else (0, 0, 0)
    kids = [build_bones(p) for p in PARTS if p.parent == part.name]
    return node(part.name, sub(part.pivot, parent_pivot), children=kids or None)


def ragdoll():
    controller = {
        "type": "PlayerController", "animatorPlayer": "#root/Skeleton", "ragdollPlayer": "#Pelvis",
        "ragdollParts": ["#" + p.name for p in RAGDOLL_PARTS],
        "HandControllerRight": "#HandR", "HandControllerLeft": "#HandL",
        "ignoreGroundCheckOn": PLAYER_MASK,
    }
    skeleton = node("Skeleton", components=[{"type": "Animator", "controller": "animators/ragdoll.json",
                                             "applyRootMotion": False}], children=[build_bones(PELVIS)])
    return node("Ragdoll", id="root", components=[controller], children=[build_bodies(PELVIS), skeleton])


# ---------------------------------------------------------------- clips
# Rotations are local Euler degrees of the bones; every bone rests at zero.

def bone(name):
    return bone_path(BY_NAME[name])


def wave(p, cycles=1.0, phase=0.0):
    return math.sin(2 * math.pi * (cycles * p + phase))


def sampled(length, tracks, steps=16):
    """Curves sampled from functions of the phase 0..1: tracks map a bone name to fn(p) -> (x, y, z)."""
    keys = [length * k / steps for k in range(steps + 1)]
    return [curve(bone(name), "rotation", [(t, fn(t / length)) for t in keys]) for name, fn in tracks.items()]


def held(pose, length=1.0):
    """A still pose: bone name -> rotation."""
    return [curve(bone(name), "rotation", [(0, r), (length, r)]) for name, r in pose.items()]


LEGS_AND_ARMS = ["UpperLegL", "LowerLegL", "FootL", "UpperLegR", "LowerLegR", "FootR", "UpperArmL", "LowerArmL",
                 "UpperArmR", "LowerArmR"]


def rest(**pose):
    """Every base-layer bone at rest except those given."""
    full = {name: (0, 0, 0) for name in LEGS_AND_ARMS}
    full.update(pose)
    return full


STRIDE = 0.7  # seconds per walking cycle (two steps)


def stride(direction):
    """A walking cycle forward (1) or back (-1): the thighs swing opposite each other, each knee
    bends while its leg swings through, the arms swing against the legs."""
    def leg(phase):
        return (lambda p: (-38 * direction * wave(p, 1, phase), 0, 0),
                lambda p: (55 * max(0.0, wave(p, 1, phase + 0.25 * direction)), 0, 0),
                lambda p: (10 * wave(p, 1, phase), 0, 0))
    thigh_l, knee_l, foot_l = leg(0.0)
    thigh_r, knee_r, foot_r = leg(0.5)
    return {
        "UpperLegL": thigh_l, "LowerLegL": knee_l, "FootL": foot_l,
        "UpperLegR": thigh_r, "LowerLegR": knee_r, "FootR": foot_r,
        "UpperArmL": lambda p: (30 * direction * wave(p), 0, -6), "LowerArmL": lambda p: (-25, 0, 0),
        "UpperArmR": lambda p: (-30 * direction * wave(p), 0, 6), "LowerArmR": lambda p: (-25, 0, 0),
    }


def sidestep(direction):
    """Stepping sideways (1: to the right): the leading leg swings out, the other closes behind it."""
    def out(p):
        return max(0.0, wave(p))

    def close(p):
        return max(0.0, -wave(p))
    lead, trail = ("R", "L") if direction > 0 else ("L", "R")
    return {
        "UpperLeg" + lead: lambda p: (-10 * out(p), 0, 22 * direction * out(p)),
        "LowerLeg" + lead: lambda p: (30 * out(p), 0, 0),
        "UpperLeg" + trail: lambda p: (-10 * close(p), 0, 14 * direction * close(p)),
        "LowerLeg" + trail: lambda p: (30 * close(p), 0, 0),
        "FootL": lambda p: (0, 0, 0), "FootR": lambda p: (0, 0, 0),
        "UpperArmL": lambda p: (0, 0, -10 - 6 * wave(p)), "LowerArmL": lambda p: (-20, 0, 0),
        "UpperArmR": lambda p: (0, 0, 10 + 6 * wave(p)), "LowerArmR": lambda p: (-20, 0, 0),
    }


def stand_tracks():
    return {"UpperArmL": lambda p: (2 * wave(p), 0, -6), "UpperArmR": lambda p: (2 * wave(p), 0, 6),
            "LowerArmL": lambda p: (-8, 0, 0), "LowerArmR": lambda p: (-8, 0, 0)} | {
        name: (lambda p: (0, 0, 0)) for name in ("UpperLegL", "LowerLegL", "FootL", "UpperLegR", "LowerLegR", "FootR")}


def reach(side, pitch):
    """One arm held straight out at this pitch from hanging (-90: straight ahead)."""
    s = -1 if side == "L" else 1
    return {"UpperArm" + side: (pitch, 0, 4 * s), "LowerArm" + side: (0, 0, 0), "Hand" + side: (0, 0, 0)}


def look(spine, chest, head):
    """The upper body bent down (positive) or up (negative) to follow the look height."""
    return {"Spine": (spine, 0, 0), "Chest": (chest, 0, 0), "Head": (head, 0, 0)}


def clips():
    """clip file stem -> (length, loop, curves)."""
    c = {
        "stand": (STRIDE, True, sampled(STRIDE, stand_tracks())),
        "walk_forward": (STRIDE, True, sampled(STRIDE, stride(1))),
        "walk_back": (STRIDE, True, sampled(STRIDE, stride(-1))),
        "walk_left": (STRIDE, True, sampled(STRIDE, sidestep(-1))),
        "walk_right": (STRIDE, True, sampled(STRIDE, sidestep(1))),
        # Take-off: the legs push straight and the arms swing forward to shoulder height; swung
        # overhead they turn the body over forward in flight.
        "jump": (0.3, False, held(rest(UpperArmL=(-60, 0, -15), UpperArmR=(-60, 0, 15), UpperLegL=(-20, 0, 0),
                                       LowerLegL=(20, 0, 0)), 0.3)),
        # Flying: the arms out for balance, the knees drawn up a little.
        "air": (1.0, True, held(rest(UpperArmL=(-20, 0, -70), UpperArmR=(-20, 0, 70), UpperLegL=(-35, 0, -5),
                                     LowerLegL=(45, 0, 0), UpperLegR=(-20, 0, 5), LowerLegR=(30, 0, 0)))),
        # Climbing: the arms push down on the ledge, the knees come up to step over it.
        "climb": (0.8, False, held(rest(UpperArmL=(-40, 0, -10), UpperArmR=(-40, 0, 10), UpperLegL=(-80, 0, 0),
                                        LowerLegL=(100, 0, 0), UpperLegR=(-60, 0, 0), LowerLegR=(90, 0, 0),
                                        Spine=(20, 0, 0)), 0.8)),
        # Looking down bends the body over, far enough for the low reach to take a crate off the ground.
        "look_up": (1.0, True, held(look(-5, -10, -35))),
        "look_ahead": (1.0, True, held(look(0, 0, 0))),
        "look_down": (1.0, True, held(look(35, 30, 20))),
    }
    # Reach heights, as the look height: -1 low (with the body bent over, down to the ground), 0.5 (the
    # resting look height) ahead, 1 overhead. Ahead is a little below level, so the hands of a body
    # walking up to the ledge meet its holds (their tops just above the shoulders) rather than pass over them.
    for side, label in (("L", "left"), ("R", "right")):
        for height, pitch in (("low", -70), ("ahead", -85), ("high", -170)):
            c[f"reach_{label}_{height}"] = (1.0, True, held(reach(side, pitch)))
    return c


# ---------------------------------------------------------------- the controller

def blend_reach(side, label):
    return {"type": "blend1d", "parameter": f"BlendReach{label.capitalize()}", "children": [
        {"clip": f"Reach{label.capitalize()}Low", "threshold": -1},
        {"clip": f"Reach{label.capitalize()}Ahead", "threshold": 0.5},
        {"clip": f"Reach{label.capitalize()}High", "threshold": 1}]}


def arm_mask(side):
    return [bone(n + side) for n in ("UpperArm", "LowerArm", "Hand")]


def controller():
    """Layer 0 moves the body (walking in every direction on the two move blends, the take-off, the
    flight and the climb), layer 1 bends the upper body and the head with the look height, layers 2 and 3 raise
    the right and the left arm to the reach height while the controller gives them weight."""
    def go(to, exit_time=None, duration=0.15):
        t = {"to": to}
        if exit_time is not None:
            t["exitTime"] = exit_time
        t["duration"] = duration
        return t
    base = {"name": "Base", "weight": 1, "defaultState": "DirectionMotion", "states": [
        {"name": "DirectionMotion", "motion": {
            "type": "blend2d", "parameters": ["BlendHorizontal", "BlendVertical"], "children": [
                {"clip": "Stand", "position": [0, 0]}, {"clip": "WalkForward", "position": [0, 1]},
                {"clip": "WalkBack", "position": [0, -1]}, {"clip": "WalkLeft", "position": [-1, 0]},
                {"clip": "WalkRight", "position": [1, 0]}]}},
        {"name": "Jump", "motion": "Jump", "transitions": [go("Air", exit_time=1.0)]},
        {"name": "Air", "motion": "Air"},
        {"name": "Climb", "motion": "Climb"},
    ]}
    look_layer = {"name": "Look", "weight": 1, "mask": [bone("Spine"), bone("Chest"), bone("Head")], "states": [
        {"name": "Look", "motion": {"type": "blend1d", "parameter": "BlendLook", "children": [
            {"clip": "LookDown", "threshold": -1}, {"clip": "LookAhead", "threshold": 0.5},
            {"clip": "LookUp", "threshold": 1}]}}]}

    def reach_layer(side, label):
        state = f"Reach{label.capitalize()}Arm"
        return {"name": f"{label.capitalize()}Arm", "weight": 0, "mask": arm_mask(side),
                "states": [{"name": state, "motion": blend_reach(side, label)}]}
    names = {"Stand": "stand", "WalkForward": "walk_forward", "WalkBack": "walk_back", "WalkLeft": "walk_left",
             "WalkRight": "walk_right", "Jump": "jump", "Air": "air", "Climb": "climb", "LookUp": "look_up",
             "LookAhead": "look_ahead", "LookDown": "look_down"}
    for label in ("left", "right"):
        for height in ("low", "ahead", "high"):
            names[f"Reach{label.capitalize()}{height.capitalize()}"] = f"reach_{label}_{height}"
    return {
        "format": "keyway-animator/1",
        "parameters": [{"name": p, "type": "float", "default": d} for p, d in (
            ("BlendVertical", 0), ("BlendHorizontal", 0), ("BlendLook", 0.5), ("BlendReachLeft", 0.5),
            ("BlendReachRight", 0.5))],
        "clips": {k: f"clips/ragdoll_{v}.json" for k, v in names.items()},
        "layers": [base, look_layer, reach_layer("R", "right"), reach_layer("L", "left")],
    }


# ---------------------------------------------------------------- the playground

GRASS = (0.45, 0.62, 0.38)
STONE = (0.7, 0.68, 0.64)
WOOD = (0.62, 0.44, 0.26)
CRATE = (0.85, 0.6, 0.3)
ACCENT = (0.92, 0.36, 0.28)
HOLD = (0.95, 0.8, 0.2)


def solid(name, centre, size, rgb, rot=None, **keys):
    """A static block with its collider, drawn in one colour."""
    return shape(name, "cube", size, rgb, centre, rot, components=[box_collider()], **keys)


HANDS = {"rightHandController": "#ragdoll/" + "/".join(chain(RIGHT["Hand"])),
         "leftHandController": "#ragdoll/" + "/".join(chain(LEFT["Hand"]))}
RECORDINGS = ("recordings/erkek.json", "recordings/kiz.json")
RESET_POINT = (0.0, 2.0, -2.0)  # where a body that fell off the world comes back, still moving
OBJECT_RESET_POINT = (0.0, 3.0, -4.0)


def playground():
    pelvis = "#ragdoll/Pelvis"
    objects = [
        node("Main Camera", (0, 3, -8), (15, 0, 0), id="cam", tag="MainCamera", components=[
            {"type": "Camera", "fieldOfView": 60, "farClipPlane": 200},
            {"type": "CameraController", "player": pelvis, "positionOffset": [0, 0.6, 0], "distance": 6}]),
        node("Sun", (0, 10, 0), (45, -30, 0), components=[
            {"type": "DirectionalLight", "color": [1, 0.96, 0.88, 1], "intensity": 1.05, "shadows": True,
             "shadowStrength": 0.7}]),
        node("Render Settings", components=[
            {"type": "RenderSettings", "ambientColor": [0.42, 0.45, 0.52, 1], "fog": True,
             "fogColor": [0.8, 0.87, 0.95, 1], "fogStart": 30, "fogEnd": 85, "sky": True,
             "skyTopColor": [0.25, 0.47, 0.8, 1], "skyBottomColor": [0.8, 0.87, 0.95, 1], "shadowDistance": 40}]),
        solid("Ground", (0, -0.5, 10), (GROUND_SIZE, 1, GROUND_SIZE), GRASS),
        {"template": "templates/ragdoll/ragdoll.json", "id": "ragdoll", "name": "Ragdoll",
         "components": [{"type": "PlayerController", "mainCamera": "#cam"}]},
        node("Recorder", components=[{"type": "InputRecorder", "erkek": RECORDINGS[0], "kiz": RECORDINGS[1],
                                      "player": pelvis}]),
        node("ResetPoint", RESET_POINT, id="reset"),
        node("ObjectResetPoint", OBJECT_RESET_POINT, id="objectReset"),
        # Below the world: a body that falls off comes back at the reset point, a crate beside the spawn.
        node("PlayerOutOfBounds", (0, -20, 10), components=[
            box_collider((400, 10, 400), trigger=True),
            {"type": "PlayerOutOfBounds", "playerController": "#ragdoll", "ragdollPlayer": pelvis,
             "ragdollRoot": "#ragdoll", **HANDS, "resetPoint": "#reset", "instantCameraUpdate": True}]),
        node("ObjectOutOfBound", (0, -20, 10), components=[
            box_collider((400, 10, 400), trigger=True),
            {"type": "ObjectOutOfBound", "objResetPoint": "#objectReset", **HANDS}]),
    ]
    return objects + course()


# Lanes beside the spawn, each facing +Z: the walk runs along x = 0, the rest lie to the sides.
STEP_X, LEDGE_X, RAMP_X, TOWER_X = 5.0, 10.0, -5.0, -14.0
STEP_Z = 3.0      # near face of the first step
STEP_RISE = 0.35  # height of each step
LEDGE_Z = 2.0     # near face of the ledge
LEDGE_TOP = 1.0
HOLD_HEIGHT = 0.5  # the holds stand up from the ledge's edge to where the hands reach straight ahead
TOWER_TOP = 8.0   # a fall from here passes 10 m/s well before the ground
TOWER_Z = 6.0     # the tower's centre
GROUND_SIZE = 140.0  # its edge lies in the fog


def course():
    out = []
    # Steps: three risers, each 1.5 m deep and 3 m wide.
    for k in range(3):
        top = STEP_RISE * (k + 1)
        out.append(solid(f"Step{k + 1}", (STEP_X, top / 2, STEP_Z + 0.75 + 1.5 * k), (3, top, 1.5),
                         STONE if k % 2 == 0 else (0.62, 0.6, 0.57)))
    # The ledge with its two holds on the near edge, a shoulder's width apart.
    out.append(solid("Ledge", (LEDGE_X, LEDGE_TOP / 2, LEDGE_Z + 2), (4, LEDGE_TOP, 4), (0.66, 0.58, 0.5)))
    for side, dx in (("L", -0.3), ("R", 0.3)):
        out.append(shape(f"Hold{side}", "cube", (0.12, HOLD_HEIGHT, 0.12), HOLD,
                         (LEDGE_X + dx, LEDGE_TOP + HOLD_HEIGHT / 2, LEDGE_Z + 0.06), tag="CanBeGrabbed",
                         components=[box_collider(), {"type": "Rigidbody", "isKinematic": True}]))
    # Ramps: a gentle one and a steep one, rising along +Z.
    for k, (angle, length) in enumerate(((12, 6), (22, 5))):
        a = math.radians(angle)
        x = RAMP_X - 3 * k
        rise = length * math.sin(a)
        run = length * math.cos(a)
        out.append(solid(f"Ramp{k + 1}", (x, rise / 2 - 0.15 * math.cos(a), 2 + run / 2),
                         (2.5, 0.3, length), WOOD, (-angle, 0, 0)))
        # The deck the ramp leads up to.
        out.append(solid(f"RampTop{k + 1}", (x, rise / 2, 2 + run + 1), (2.5, rise, 2), (0.55, 0.4, 0.25)))
    # The tower to fall from, and the stairs up to it: 20 steps of 0.4 m rising along +Z onto its top.
    out.append(solid("Tower", (TOWER_X, TOWER_TOP / 2, TOWER_Z), (3, TOWER_TOP, 3), (0.55, 0.55, 0.6)))
    out.append(solid("TowerTop", (TOWER_X, TOWER_TOP + 0.05, TOWER_Z), (3.2, 0.1, 3.2), ACCENT))
    steps = 20
    for k in range(steps):
        top = TOWER_TOP * (k + 1) / steps
        z = TOWER_Z - 1.5 - 0.8 * (steps - k) + 0.4
        out.append(solid(f"Stair{k + 1}", (TOWER_X, top / 2, z), (1.6, top, 0.8),
                         STONE if k % 2 == 0 else (0.62, 0.6, 0.57)))
    # Loose crates to pick up and throw, beside the walk along x = 0.
    # Knee-high or more, so a hand reaching low over one touches it.
    for k, (x, z) in enumerate(((2.3, 3.5), (2.8, 4.6), (-2.3, 1.5), (-2.8, 2.5), (2.5, -3), (-2.5, -3.2))):
        s = 0.8 if k % 2 == 0 else 0.7
        out.append(shape(f"Crate{k + 1}", "cube", (s, s, s), CRATE, (x, s / 2, z), (0, 17 * k, 0),
                         tag="CanBeGrabbed", components=[box_collider(), {"type": "Rigidbody", "mass": 6}]))
    return out + trees()


def trees():
    """Trees in a ring around the playground, well clear of its pieces."""
    out = []
    for k in range(18):
        a = 2 * math.pi * k / 18 + 0.2
        r = 26 + 5 * math.sin(3.7 * k)
        x, z = r * math.sin(a), 8 + r * math.cos(a)
        h = 2.2 + 0.8 * math.sin(1.3 * k)
        green = (0.22 + 0.05 * math.sin(k), 0.5 + 0.06 * math.cos(2 * k), 0.25)
        out.append(node(f"Tree{k + 1}", (x, 0, z), components=[box_collider((0.4, h, 0.4), center=(0, h / 2, 0))],
                        children=[shape("Trunk", "cylinder", (0.35, h, 0.35), WOOD, (0, h / 2, 0)),
                                  shape("Crown", "sphere", (2.2, 2.4, 2.2), green, (0, h + 0.9, 0)),
                                  shape("Top", "sphere", (1.4, 1.5, 1.4), green, (0.2, h + 2.0, -0.1))]))
    return out


def main():
    for stem, (length, loop, curves) in clips().items():
        write_clip(f"animators/clips/ragdoll_{stem}.json", curves, loop, length)
    write_json("animators/ragdoll.json", controller())
    write_template("templates/ragdoll/ragdoll.json", ragdoll())
    write_scene("scenes/ragdoll.json", playground())
    write_json("builds/ragdoll.json", {"scenes": ["scenes/ragdoll.json"]})
    for path in RECORDINGS:
        write_json(path, {"format": "keyway-input-recording/1", "playerInputs": []})
    print("ragdoll: templates/ragdoll/ragdoll.json, animators/ragdoll.json, scenes/ragdoll.json")


if __name__ == "__main__":
    main()
