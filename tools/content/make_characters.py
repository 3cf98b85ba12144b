#!/usr/bin/env python3
"""Writes the playable characters and their menu display models (content/templates/characters/,
content/templates/menu/), their animator controllers (content/animators/) and the clips that move
their limbs (content/animators/clips/).

Every character is built from primitive shapes on one shared rig, so one set of clips moves them
all; each character's override controller swaps in the clips that show its own style (the
knight's heavy tread, the fox's tail, the robot's antenna).

    tools/content/make_characters.py
"""
import math
import pathlib
import sys

sys.dont_write_bytecode = True  # no cache folders beside the scripts
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from kwscene import UI_GROUP, audio, curve, node, shape, write_clip, write_json, write_template  # noqa: E402

# ---------------------------------------------------------------- the rig
# Transform paths below the animated root, and the rest pose the clips start from. Heights are
# metres above the character's feet; the character stands about 1.9 m tall and 0.9 m wide.
MODEL = "Model"
HIPS = "Model/Hips"
HEAD = "Model/Hips/Head"
ARM_L = "Model/Hips/ArmL"
ARM_R = "Model/Hips/ArmR"
LEG_L = "Model/LegL"
LEG_R = "Model/LegR"
TAIL = "Model/Hips/Tail"
ANTENNA = "Model/Hips/Head/Antenna"

HIP_Y = 0.64
SHOULDER = (0.38, 0.58, 0.0)  # from the hips
HEAD_AT = (0.0, 0.78, 0.0)    # from the hips
LEG_X = 0.16

PLAYER_LAYER = 8  # "Player" in content/project.json
CAPSULE_RADIUS = 0.45
CAPSULE_HEIGHT = 1.9
# The movement controller's ground check: a sphere as wide as the capsule reaching 0.14 m below its
# feet. A narrower one misses the slopes the capsule's rounded bottom stands on off centre (with a
# 0.28 m sphere, from 36 degrees on), though it may walk up to 45.
GROUND_REACH = 0.14
GROUND_CHECK = {"GroundedOffset": round(GROUND_REACH - CAPSULE_RADIUS, 3), "GroundedRadius": CAPSULE_RADIUS}
# The movement controller starts every level at orbit pitch 68; its CameraAngleOverride turns the
# view up to VIEW_PITCH below the horizon, so a level opens on the course ahead, and the pitch
# limits move with it so the look range stays 30 degrees up to 70 down. The camera root is
# authored at the view pitch, so the opening camera glide ends on the view the player gets.
START_PITCH = 68.0
VIEW_PITCH = 16.0
CAMERA_ANGLE_OVERRIDE = VIEW_PITCH - START_PITCH
CAMERA_TUNING = {"CameraAngleOverride": CAMERA_ANGLE_OVERRIDE, "TopClamp": 70.0 - CAMERA_ANGLE_OVERRIDE,
                 "BottomClamp": -30.0 - CAMERA_ANGLE_OVERRIDE,
                 "_gimbalTargetPitchLock": 50.0 - CAMERA_ANGLE_OVERRIDE}
CAMERA_ROOT_Y = 1.4
# The carry pose holds the arms out ahead, tilted CARRY_PITCH from hanging (a negative X angle
# swings a hanging limb forward), so the hands close on a load's sides about 1.1 m up and 0.45 m
# ahead. A load's centre sits at the hold point, between the hands and a little beyond them, so a
# 0.9 m crate's back face rests against the chest.
CARRY_PITCH = -75.0
HOLD_POINT = (0.0, 1.1, 0.68)

SKIN = (0.96, 0.8, 0.66)
DARK = (0.08, 0.08, 0.1)


def rig(parts):
    """The shared skeleton with each character's shapes hung on its joints. parts maps a joint name
    (Hips, Head, ArmL, ArmR, LegL, LegR, Model) to a list of shape objects; extra joints (a tail,
    an antenna) come in as shape objects whose own children are shapes."""
    def arm(side):
        x = -SHOULDER[0] if side == "L" else SHOULDER[0]
        return node("Arm" + side, (x, SHOULDER[1], SHOULDER[2]), children=parts["Arm" + side])

    def leg(side):
        x = -LEG_X if side == "L" else LEG_X
        return node("Leg" + side, (x, HIP_Y, 0), children=parts["Leg" + side])

    head = node("Head", HEAD_AT, children=parts["Head"])
    hips = node("Hips", (0, HIP_Y, 0), children=parts["Hips"] + [head, arm("L"), arm("R")])
    return node("Model", children=[hips, leg("L"), leg("R")] + parts.get("Model", []))


def limb(mesh, thickness, length, rgb, hand_rgb, hand=0.18, name="Limb"):
    """A limb hanging down from its joint with a hand (or foot ball) at its end."""
    return [shape(name, mesh, (thickness, length, thickness), rgb, (0, -length / 2 + 0.04, 0)),
            shape("Hand", "sphere", (hand, hand, hand), hand_rgb, (0, -length + 0.06, 0))]


def legs(mesh, rgb, boot_rgb, thickness=0.22):
    return [shape("Leg", mesh, (thickness, 0.62, thickness), rgb, (0, -0.3, 0)),
            shape("Boot", "cube", (thickness + 0.02, 0.12, 0.32), boot_rgb, (0, -0.58, 0.05))]


def knight():
    steel, dark_steel = (0.66, 0.7, 0.76), (0.42, 0.45, 0.5)
    blue, gold, red, brown = (0.16, 0.3, 0.78), (0.95, 0.76, 0.2), (0.85, 0.12, 0.12), (0.4, 0.24, 0.12)
    # Turned a quarter about Z, the shield's up axis points out of the left arm.
    shield = node("Shield", (-0.13, -0.3, 0.02), (0, 0, 90), children=[
        shape("Plate", "cylinder", (0.52, 0.06, 0.52), blue),
        shape("Boss", "sphere", (0.15, 0.15, 0.15), gold, (0, 0.04, 0))])
    return rig({
        "Hips": [
            shape("Body", "capsule", (0.62, 0.8, 0.5), steel, (0, 0.32, 0)),
            shape("Tabard", "cube", (0.46, 0.56, 0.05), blue, (0, 0.28, 0.24)),
            shape("Emblem", "cube", (0.14, 0.14, 0.03), gold, (0, 0.38, 0.27)),
            shape("Belt", "cylinder", (0.64, 0.08, 0.52), brown, (0, 0.02, 0)),
            node("Sword", (0.32, 0.05, -0.08), (15, 0, 0), children=[
                shape("Blade", "cube", (0.05, 0.7, 0.03), (0.85, 0.87, 0.9), (0, -0.3, 0)),
                shape("Guard", "cube", (0.22, 0.04, 0.07), gold, (0, 0.07, 0)),
                shape("Grip", "cube", (0.05, 0.14, 0.05), brown, (0, 0.16, 0))]),
        ],
        "Head": [
            shape("Helmet", "sphere", (0.56, 0.56, 0.56), steel, (0, 0.2, 0)),
            shape("Visor", "cube", (0.36, 0.07, 0.05), DARK, (0, 0.22, 0.26)),
            shape("Crest", "cube", (0.06, 0.1, 0.5), dark_steel, (0, 0.47, 0)),
            shape("Plume", "capsule", (0.1, 0.36, 0.1), red, (0, 0.58, -0.08), (-25, 0, 0)),
        ],
        "ArmL": [shape("Pauldron", "sphere", (0.27, 0.27, 0.27), dark_steel)] + limb(
            "capsule", 0.17, 0.55, steel, dark_steel) + [shield],
        "ArmR": [shape("Pauldron", "sphere", (0.27, 0.27, 0.27), dark_steel)] + limb(
            "capsule", 0.17, 0.55, steel, dark_steel),
        "LegL": legs("capsule", dark_steel, brown),
        "LegR": legs("capsule", dark_steel, brown),
    })


def fox():
    orange, white, brown, green = (0.95, 0.5, 0.15), (0.97, 0.95, 0.9), (0.36, 0.22, 0.12), (0.2, 0.6, 0.3)
    tail = node("Tail", (0, 0.06, -0.22), (-60, 0, 0), children=[
        shape("Brush", "capsule", (0.24, 0.62, 0.24), orange, (0, 0.3, 0)),
        shape("Tip", "sphere", (0.22, 0.22, 0.22), white, (0, 0.6, 0))])

    def ear(side):
        s = -1 if side == "L" else 1
        return node("Ear" + side, (0.17 * s, 0.46, 0), (0, 0, -15 * s), children=[
            shape("Outer", "cone", (0.18, 0.26, 0.1), orange),
            shape("Inner", "cone", (0.1, 0.18, 0.05), brown, (0, -0.02, 0.03))])

    return rig({
        "Hips": [
            shape("Body", "capsule", (0.6, 0.8, 0.5), orange, (0, 0.32, 0)),
            shape("Belly", "sphere", (0.4, 0.5, 0.2), white, (0, 0.3, 0.17)),
            shape("Strap", "cube", (0.07, 0.82, 0.05), brown, (0, 0.34, 0.25), (0, 0, 40)),
            shape("Satchel", "cube", (0.24, 0.2, 0.12), brown, (0.34, 0.04, 0.06)),
            shape("Scarf", "cylinder", (0.5, 0.1, 0.46), green, (0, 0.72, 0)),
            tail,
        ],
        "Head": [
            shape("Skull", "sphere", (0.54, 0.52, 0.52), orange, (0, 0.2, 0)),
            shape("Snout", "sphere", (0.24, 0.2, 0.32), white, (0, 0.12, 0.24)),
            shape("Nose", "sphere", (0.08, 0.08, 0.08), DARK, (0, 0.16, 0.4)),
            shape("EyeL", "sphere", (0.07, 0.09, 0.05), DARK, (-0.11, 0.27, 0.23)),
            shape("EyeR", "sphere", (0.07, 0.09, 0.05), DARK, (0.11, 0.27, 0.23)),
            ear("L"), ear("R"),
        ],
        "ArmL": limb("capsule", 0.16, 0.52, orange, brown),
        "ArmR": limb("capsule", 0.16, 0.52, orange, brown),
        "LegL": legs("capsule", orange, brown),
        "LegR": legs("capsule", orange, brown),
    })


def robot():
    teal, grey, light, yellow, red = (0.16, 0.62, 0.66), (0.5, 0.53, 0.57), (0.84, 0.86, 0.88), (1.0, 0.85, 0.2), (
        0.9, 0.2, 0.15)
    antenna = node("Antenna", (0, 0.41, 0), children=[
        shape("Rod", "cylinder", (0.04, 0.22, 0.04), grey, (0, 0.11, 0)),
        shape("Bulb", "sphere", (0.11, 0.11, 0.11), red, (0, 0.25, 0))])
    return rig({
        "Hips": [
            shape("Body", "cube", (0.6, 0.66, 0.46), teal, (0, 0.34, 0)),
            shape("Panel", "cube", (0.34, 0.26, 0.04), DARK, (0, 0.42, 0.24)),
            shape("LightA", "sphere", (0.08, 0.08, 0.04), yellow, (0.08, 0.44, 0.26)),
            shape("LightB", "sphere", (0.08, 0.08, 0.04), red, (-0.08, 0.44, 0.26)),
            shape("Waist", "cylinder", (0.4, 0.1, 0.36), grey, (0, 0.0, 0)),
        ],
        "Head": [
            shape("Box", "cube", (0.5, 0.42, 0.44), light, (0, 0.2, 0)),
            shape("Visor", "cube", (0.4, 0.14, 0.04), (0.05, 0.1, 0.2), (0, 0.22, 0.22)),
            shape("EyeL", "sphere", (0.1, 0.1, 0.04), yellow, (-0.1, 0.22, 0.24)),
            shape("EyeR", "sphere", (0.1, 0.1, 0.04), yellow, (0.1, 0.22, 0.24)),
            shape("BoltL", "cylinder", (0.1, 0.06, 0.1), grey, (-0.27, 0.2, 0), (0, 0, 90)),
            shape("BoltR", "cylinder", (0.1, 0.06, 0.1), grey, (0.27, 0.2, 0), (0, 0, 90)),
            antenna,
        ],
        "ArmL": [shape("Joint", "sphere", (0.22, 0.22, 0.22), teal)] + limb("cylinder", 0.15, 0.5, grey, DARK, 0.2),
        "ArmR": [shape("Joint", "sphere", (0.22, 0.22, 0.22), teal)] + limb("cylinder", 0.15, 0.5, grey, DARK, 0.2),
        "LegL": legs("cylinder", grey, teal, 0.2),
        "LegR": legs("cylinder", grey, teal, 0.2),
    })


# name, display name, model builder, controller of its own
CHARACTERS = [
    ("knight", "Knight", knight),
    ("fox", "Fox", fox),
    ("robot", "Robot", robot),
]


# ---------------------------------------------------------------- clips

def sampled(length, loop, tracks, steps=16):
    """Curves sampled from functions of the phase 0..1: tracks are (path, property, fn) with fn
    returning (x, y, z)."""
    keys = [length * k / steps for k in range(steps + 1)]
    return [curve(path, prop, [(t, fn(t / length)) for t in keys]) for path, prop, fn in tracks]


def posed(poses):
    """Curves through key poses: poses are (time, {(path, property): (x, y, z)}). A value left out
    of a pose is interpolated from its neighbours, so each track needs only its own keys."""
    tracks = {}
    for t, values in poses:
        for key, v in values.items():
            tracks.setdefault(key, []).append((t, v))
    return [curve(path, prop, keys) for (path, prop), keys in tracks.items()]


def wave(p, cycles=1.0, phase=0.0):
    return math.sin(2 * math.pi * (cycles * p + phase))


def hips_at(dy=0.0):
    return (0, HIP_Y + dy, 0)


def rot(x=0.0, y=0.0, z=0.0):
    return (x, y, z)


def idle_tracks(breath=1.0, arms_out=5.0):
    return [
        (HIPS, "position", lambda p: hips_at(0.012 * breath * wave(p))),
        (HIPS, "rotation", lambda p: rot(1.0 * wave(p))),
        (HEAD, "rotation", lambda p: rot(2 * wave(p, 1, 0.2), 6 * wave(p, 1, 0.1))),
        (ARM_L, "rotation", lambda p: rot(2 * wave(p), 0, -arms_out - 2 * wave(p, 1, 0.25))),
        (ARM_R, "rotation", lambda p: rot(2 * wave(p), 0, arms_out + 2 * wave(p, 1, 0.25))),
        (LEG_L, "rotation", lambda p: rot()),
        (LEG_R, "rotation", lambda p: rot()),
    ]


def stride_tracks(legs_swing, arms_swing, bob, lean, twist):
    """A walking or running cycle: two steps per pass, opposite arm and leg forward together (a
    negative X angle swings a hanging limb forward)."""
    return [
        (HIPS, "position", lambda p: hips_at(bob * (0.5 + 0.5 * wave(p, 2, 0.25)))),
        (HIPS, "rotation", lambda p: rot(lean, twist * wave(p))),
        (HEAD, "rotation", lambda p: rot(-lean * 0.5, -twist * 0.8 * wave(p))),
        (ARM_L, "rotation", lambda p: rot(arms_swing * wave(p), 0, -6)),
        (ARM_R, "rotation", lambda p: rot(-arms_swing * wave(p), 0, 6)),
        (LEG_L, "rotation", lambda p: rot(-legs_swing * wave(p))),
        (LEG_R, "rotation", lambda p: rot(legs_swing * wave(p))),
    ]


def cheer_tracks():
    return [
        (HIPS, "position", lambda p: hips_at(0.14 * abs(wave(p, 1)))),
        (HIPS, "rotation", lambda p: rot(-4)),
        (HEAD, "rotation", lambda p: rot(-15, 8 * wave(p))),
        (ARM_L, "rotation", lambda p: rot(0, 0, -150 + 18 * wave(p, 2))),
        (ARM_R, "rotation", lambda p: rot(0, 0, 150 - 18 * wave(p, 2))),
        (LEG_L, "rotation", lambda p: rot(-10 * abs(wave(p)), 0, -6)),
        (LEG_R, "rotation", lambda p: rot(-10 * abs(wave(p)), 0, 6)),
    ]


def tail_track(amount, cycles=1.0):
    return (TAIL, "rotation", lambda p: rot(-60 + 8 * wave(p, cycles, 0.25), amount * wave(p, cycles)))


def antenna_track(amount):
    return (ANTENNA, "rotation", lambda p: rot(amount * wave(p, 2), 0, amount * wave(p, 1)))


def jump_poses():
    return posed([
        (0.0, {(HIPS, "position"): hips_at(), (ARM_L, "rotation"): rot(0, 0, -6), (ARM_R, "rotation"): rot(0, 0, 6),
               (LEG_L, "rotation"): rot(), (LEG_R, "rotation"): rot(), (HIPS, "rotation"): rot()}),
        (0.1, {(HIPS, "position"): hips_at(-0.08), (ARM_L, "rotation"): rot(35, 0, -10),
               (ARM_R, "rotation"): rot(35, 0, 10), (HIPS, "rotation"): rot(12)}),
        (0.35, {(HIPS, "position"): hips_at(0.04), (ARM_L, "rotation"): rot(-140, 0, -20),
                (ARM_R, "rotation"): rot(-140, 0, 20), (LEG_L, "rotation"): rot(-45), (LEG_R, "rotation"): rot(15),
                (HIPS, "rotation"): rot(-5)}),
    ])


def fall_tracks():
    return [
        (HIPS, "position", lambda p: hips_at()),
        (HIPS, "rotation", lambda p: rot(-6)),
        (HEAD, "rotation", lambda p: rot(10)),
        (ARM_L, "rotation", lambda p: rot(10 * wave(p, 2), 0, -80 - 12 * wave(p, 2))),
        (ARM_R, "rotation", lambda p: rot(-10 * wave(p, 2), 0, 80 + 12 * wave(p, 2, 0.5))),
        (LEG_L, "rotation", lambda p: rot(-20 + 15 * wave(p), 0, -8)),
        (LEG_R, "rotation", lambda p: rot(-20 - 15 * wave(p), 0, 8)),
    ]


def die_poses():
    return posed([
        (0.0, {(MODEL, "rotation"): rot(), (MODEL, "position"): (0, 0, 0), (ARM_L, "rotation"): rot(0, 0, -6),
               (ARM_R, "rotation"): rot(0, 0, 6), (HEAD, "rotation"): rot(), (LEG_L, "rotation"): rot(),
               (LEG_R, "rotation"): rot()}),
        (0.25, {(MODEL, "rotation"): rot(-10), (MODEL, "position"): (0, 0.12, 0), (ARM_L, "rotation"): rot(-60, 0, -40),
                (ARM_R, "rotation"): rot(-60, 0, 40), (HEAD, "rotation"): rot(-20)}),
        (0.9, {(MODEL, "rotation"): rot(-84), (MODEL, "position"): (0, 0.22, 0), (ARM_L, "rotation"): rot(0, 0, -100),
               (ARM_R, "rotation"): rot(0, 0, 100), (HEAD, "rotation"): rot(-10, 20), (LEG_L, "rotation"): rot(-15),
               (LEG_R, "rotation"): rot(10)}),
    ])


def carry_tracks():
    return [
        (ARM_L, "rotation", lambda p: rot(CARRY_PITCH + 2 * wave(p), 0, 2)),
        (ARM_R, "rotation", lambda p: rot(CARRY_PITCH + 2 * wave(p), 0, -2)),
    ]


def arms(pitch, spread):
    """Both arms at one pitch, opened `spread` degrees outward from the body."""
    return {(ARM_L, "rotation"): rot(pitch, 0, -spread), (ARM_R, "rotation"): rot(pitch, 0, spread)}


def take_poses():
    """Taking hold of a load: the arms swing up from hanging, open over the load and close on it
    in the carry pose."""
    return posed([(0.0, arms(0, 6)), (0.14, arms(CARRY_PITCH - 30, 16)), (0.3, arms(CARRY_PITCH, -2))])


def release_poses():
    """Letting go: the arms open outward as they lower the load, then drop back to the sides."""
    return posed([(0.0, arms(CARRY_PITCH, -2)), (0.12, arms(CARRY_PITCH + 20, 28)), (0.28, arms(-10, 10))])


def happy_tracks():
    return [
        (HIPS, "position", lambda p: hips_at(0.1 * abs(wave(p, 3)))),
        (HIPS, "rotation", lambda p: rot(0, 12 * wave(p, 1.5), 3 * wave(p, 3))),
        (HEAD, "rotation", lambda p: rot(-8, 0, 10 * wave(p, 3))),
        (ARM_L, "rotation", lambda p: rot(0, 0, -120 + 30 * wave(p, 6))),
        (ARM_R, "rotation", lambda p: rot(0, 0, 120 - 30 * wave(p, 6, 0.5))),
        (LEG_L, "rotation", lambda p: rot(-8 * abs(wave(p, 3)))),
        (LEG_R, "rotation", lambda p: rot(-8 * abs(wave(p, 3)))),
    ]


def thinking_poses():
    chin = {(ARM_R, "rotation"): rot(-135, -25, -20), (ARM_L, "rotation"): rot(-50, 40, -10),
            (HEAD, "rotation"): rot(-6, 15, 12), (HIPS, "rotation"): rot(0, 0, 3)}
    rest = {(ARM_R, "rotation"): rot(0, 0, 6), (ARM_L, "rotation"): rot(0, 0, -6), (HEAD, "rotation"): rot(),
            (HIPS, "rotation"): rot(), (LEG_R, "rotation"): rot()}
    tap = [(0.9 + 0.4 * k, {(LEG_R, "rotation"): rot(0, 0, 4) if k % 2 else rot(-12, 0, 4)}) for k in range(9)]
    tilt = {(HEAD, "rotation"): rot(-6, -10, -10)}
    return posed([(0.0, rest), (0.6, chin), (2.6, tilt), (4.4, chin)] + tap + [(5.0, rest)])


def selected_poses():
    down = {(HIPS, "position"): hips_at(-0.1), (ARM_R, "rotation"): rot(30, 0, 20),
            (ARM_L, "rotation"): rot(30, 0, -20), (HIPS, "rotation"): rot(15)}
    up = {(HIPS, "position"): hips_at(0.22), (ARM_R, "rotation"): rot(0, 0, 165),
          (ARM_L, "rotation"): rot(-30, 0, -45), (HIPS, "rotation"): rot(-6), (HEAD, "rotation"): rot(-20)}
    rest = {(HIPS, "position"): hips_at(), (ARM_R, "rotation"): rot(0, 0, 150), (ARM_L, "rotation"): rot(0, 0, -10),
            (HIPS, "rotation"): rot(), (HEAD, "rotation"): rot(-10)}
    return posed([(0.0, {(HIPS, "position"): hips_at(), (ARM_R, "rotation"): rot(0, 0, 6),
                         (ARM_L, "rotation"): rot(0, 0, -6), (HIPS, "rotation"): rot(), (HEAD, "rotation"): rot()}),
                   (0.2, down), (0.5, up), (0.8, rest), (1.5, rest)])


def menu_idle_tracks():
    return [
        (HIPS, "position", lambda p: hips_at(0.015 * wave(p, 2))),
        (HIPS, "rotation", lambda p: rot(0, 6 * wave(p), 2 * wave(p, 1, 0.25))),
        (HEAD, "rotation", lambda p: rot(3 * wave(p, 2), -10 * wave(p), 4 * wave(p, 1, 0.5))),
        (ARM_L, "rotation", lambda p: rot(4 * wave(p), 0, -8 - 3 * wave(p, 2))),
        (ARM_R, "rotation", lambda p: rot(-4 * wave(p), 0, 8 + 3 * wave(p, 2))),
    ]


# clip file stem -> (length, loop, curves)
def clips():
    c = {
        "idle": (2.4, True, sampled(2.4, True, idle_tracks())),
        "walk": (1.0, True, sampled(1.0, True, stride_tracks(28, 24, 0.03, 3, 5))),
        "run": (0.66, True, sampled(0.66, True, stride_tracks(50, 55, 0.06, 12, 8))),
        "jump": (0.35, False, jump_poses()),
        "fall": (0.8, True, sampled(0.8, True, fall_tracks())),
        "die": (0.9, False, die_poses()),
        "cheer": (1.0, True, sampled(1.0, True, cheer_tracks())),
        "carry": (1.0, True, sampled(1.0, True, carry_tracks(), 4)),
        "take": (0.3, False, take_poses()),
        "release": (0.28, False, release_poses()),
        # Each character's own style.
        "knight_idle": (3.2, True, sampled(3.2, True, idle_tracks(1.6, 12))),
        "knight_walk": (1.1, True, sampled(1.1, True, stride_tracks(24, 14, 0.05, 2, 2))),
        "fox_idle": (2.4, True, sampled(2.4, True, idle_tracks() + [tail_track(25, 2)])),
        "fox_run": (0.6, True, sampled(0.6, True, stride_tracks(55, 60, 0.09, 16, 10) + [tail_track(12, 2)])),
        "fox_cheer": (1.0, True, sampled(1.0, True, cheer_tracks() + [tail_track(35, 3)])),
        "robot_idle": (3.0, True, sampled(3.0, True, idle_tracks(0.5, 4) + [antenna_track(10)], 24)),
        "robot_walk": (1.0, True, sampled(1.0, True, stride_tracks(24, 30, 0.02, 0, 0) + [antenna_track(15)])),
        # Menu display models.
        "menu_idle": (4.0, True, sampled(4.0, True, menu_idle_tracks(), 24)),
        "menu_happy": (3.0, False, sampled(3.0, False, happy_tracks(), 36)),
        "menu_thinking": (5.0, False, thinking_poses()),
        "menu_selected": (1.5, False, selected_poses()),
        "menu_fox_idle": (4.0, True, sampled(4.0, True, menu_idle_tracks() + [tail_track(20, 2)], 24)),
    }
    return c


# ---------------------------------------------------------------- controllers

def param(name, kind, default=None):
    p = {"name": name, "type": kind}
    if default is not None:
        p["default"] = default
    return p


def cond(parameter, mode, value=None):
    c = {"parameter": parameter, "mode": mode}
    if value is not None:
        c["value"] = value
    return c


def go(to, *conditions, exit_time=None, duration=0.15, to_self=None):
    t = {"to": to}
    if conditions:
        t["conditions"] = list(conditions)
    if exit_time is not None:
        t["exitTime"] = exit_time
    t["duration"] = duration
    if to_self is not None:
        t["toSelf"] = to_self
    return t


def character_controller():
    """Locomotion blended by Speed (idle, walk at 2 m/s, run at 5.3 m/s), jumping and falling from
    the movement controller's flags, dying while "Die" is set, cheering on "vic1" until "setup",
    and an arms layer that takes hold of a load on "CarryIn", holds it in the carry pose until
    "CarryOut", then lets it go and hands the arms back to the body."""
    base = {
        "name": "Base", "weight": 1, "defaultState": "Locomotion",
        "anyState": [
            go("Die", cond("Die", "If"), duration=0.1),
            go("Victory", cond("vic1", "If"), duration=0.2),
            go("Locomotion", cond("setup", "If"), duration=0.1, to_self=True),
        ],
        "states": [
            {"name": "Locomotion", "speedParameter": "MotionSpeed",
             "motion": {"type": "blend1d", "parameter": "Speed", "children": [
                 {"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 2},
                 {"clip": "Run", "threshold": 5.335}]},
             "transitions": [go("JumpStart", cond("Jump", "If"), duration=0.1),
                             go("InAir", cond("FreeFall", "If"), duration=0.2)]},
            {"name": "JumpStart", "motion": "Jump",
             "transitions": [go("InAir", exit_time=1.0, duration=0.15),
                             go("Locomotion", cond("Grounded", "If"), cond("Jump", "IfNot"), duration=0.15)]},
            {"name": "InAir", "motion": "Fall",
             "transitions": [go("Locomotion", cond("Grounded", "If"), duration=0.15)]},
            {"name": "Die", "motion": "Die",
             "transitions": [go("Locomotion", cond("Die", "IfNot"), duration=0.2)]},
            {"name": "Victory", "motion": "Cheer"},
        ],
    }
    arms = {
        "name": "Carry", "weight": 1, "defaultState": "Free", "mask": [ARM_L, ARM_R],
        # Self transitions let every trigger be used up, so none is left over for later.
        "anyState": [go("Take", cond("CarryIn", "If"), duration=0.08, to_self=True),
                     go("Release", cond("CarryOut", "If"), duration=0.08, to_self=True)],
        "states": [{"name": "Free"},
                   {"name": "Take", "motion": "Take", "transitions": [go("Holding", exit_time=1.0, duration=0.05)]},
                   {"name": "Holding", "motion": "Carry"},
                   {"name": "Release", "motion": "Release",
                    "transitions": [go("Free", exit_time=1.0, duration=0.15)]}],
    }
    return {
        "format": "keyway-animator/1",
        "parameters": [
            param("Speed", "float", 0), param("MotionSpeed", "float", 1), param("Grounded", "bool", True),
            param("Jump", "bool", False), param("FreeFall", "bool", False), param("Die", "bool", False),
            param("CarryIn", "trigger"), param("CarryOut", "trigger"), param("vic1", "trigger"),
            param("setup", "trigger"),
        ],
        "clips": {name.capitalize(): f"clips/{name}.json"
                  for name in ("idle", "walk", "run", "jump", "fall", "die", "cheer", "carry", "take", "release")},
        "layers": [base, arms],
    }


def menu_controller():
    """The display model: idles, and plays "HappyIdle" (3 s), "Thinking" (5 s) or "Selected" on
    their triggers before returning to idle."""
    def once(name, clip):
        return {"name": name, "motion": clip, "transitions": [go("Idle", exit_time=1.0, duration=0.3)]}
    return {
        "format": "keyway-animator/1",
        "parameters": [param("HappyIdle", "trigger"), param("Thinking", "trigger"), param("Selected", "trigger")],
        "clips": {"Idle": "clips/menu_idle.json", "Happy": "clips/menu_happy.json",
                  "Think": "clips/menu_thinking.json", "Cheer": "clips/menu_selected.json"},
        "anyState": [go("Selected", cond("Selected", "If"), duration=0.1, to_self=True),
                     go("HappyIdle", cond("HappyIdle", "If"), duration=0.25),
                     go("Thinking", cond("Thinking", "If"), duration=0.25)],
        "defaultState": "Idle",
        "states": [{"name": "Idle", "motion": "Idle"}, once("HappyIdle", "Happy"), once("Thinking", "Think"),
                   once("Selected", "Cheer")],
    }


# character -> (playable overrides, menu overrides): base clip name -> clip file stem
OVERRIDES = {
    "knight": ({"Idle": "knight_idle", "Walk": "knight_walk"}, {}),
    "fox": ({"Idle": "fox_idle", "Run": "fox_run", "Cheer": "fox_cheer"}, {"Idle": "menu_fox_idle"}),
    "robot": ({"Idle": "robot_idle", "Walk": "robot_walk"}, {}),
}


def override(base, replaced):
    return {"format": "keyway-animator-override/1", "controller": base,
            "clips": {k: f"clips/{v}.json" for k, v in replaced.items()}}


# ---------------------------------------------------------------- templates

def sound(name, clip, loop=False, volume=1.0):
    return node(name, components=[audio(clip, loop=loop, volume=volume)])


# Everything but the character's own layer counts as ground.
GROUND_LAYERS = 0xFFFFFFFF & ~(1 << PLAYER_LAYER)


def playable(key, title, model):
    """A playable character: the visual rig, its animator, the capsule, input state, movement
    controller, level logic and the register of the numbered block it carries, the camera follow
    point, the hold point and the sound set."""
    return node(title, tag="Player", layer="Player", id="root", components=[
        {"type": "Animator", "controller": f"animators/{key}.json", "applyRootMotion": False},
        {"type": "CharacterCapsule", "radius": CAPSULE_RADIUS, "height": CAPSULE_HEIGHT,
         "center": [0, CAPSULE_HEIGHT / 2, 0], "slopeLimit": 45, "stepOffset": 0.3},
        # The cursor stays free when the window gains or loses focus: the touch controls, the HUD
        # and the menus are worked with the pointer, and the look button locks it only while held.
        {"type": "GroundworkInputs", "cursorLocked": False},
        {"type": "ThirdPersonController", "GroundLayers": GROUND_LAYERS, **GROUND_CHECK,
         "GimbalCameraTarget": "#root/PlayerCameraRoot", **CAMERA_TUNING},
        {"type": "oyunKontrol"},
        {"type": "PlayerBlockSystem"},
    ], children=[
        model,
        node("PlayerCameraRoot", (0, CAMERA_ROOT_Y, 0), (VIEW_PITCH, 0, 0), components=[{"type": "CameraTarget"}]),
        node("HoldPoint", HOLD_POINT, components=[{"type": "HoldBoxPosition"}]),
        node("Sounds", components=[
            {"type": "CharSound", "adimSesi": "#root/Sounds/Footsteps", "levelcomp": "#root/Sounds/LevelComplete",
             "keySound": "#root/Sounds/Key", "dieSound": "#root/Sounds/Die", "yeaSound": "#root/Sounds/Yea"}],
             children=[
            sound("Footsteps", "sounds/footsteps.wav", loop=True, volume=0.6),
            sound("LevelComplete", "sounds/levelcomplete.wav"),
            sound("Key", "sounds/key.wav"),
            sound("Die", "sounds/die.wav"),
            sound("Yea", "sounds/cheer.wav"),
        ]),
        # The touch controls, their relay feeding this character's input state.
        {"template": "templates/ui/controls.json",
         "components": [{"type": "UICanvasControllerInput", "inputs": "#root"}]},
    ])


def display(key, title, model):
    """A menu display model: the same look, the menu animator with the component that plays its
    idle acts at random, and the sound of being chosen."""
    controller = f"animators/menu_{key}.json" if OVERRIDES[key][1] else "animators/menu.json"
    return node(title, id="root", components=[
        {"type": "Animator", "controller": controller, "applyRootMotion": False},
        {"type": "MenuCharControl"},
        audio("sounds/select.wav", group=UI_GROUP),
    ], children=[model])


def main():
    for stem, (length, loop, curves) in clips().items():
        write_clip(f"animators/clips/{stem}.json", curves, loop, length)
    write_json("animators/character.json", character_controller())
    write_json("animators/menu.json", menu_controller())
    for key, title, build in CHARACTERS:
        playable_clips, menu_clips = OVERRIDES[key]
        write_json(f"animators/{key}.json", override("character.json", playable_clips))
        if menu_clips:
            write_json(f"animators/menu_{key}.json", override("menu.json", menu_clips))
        write_template(f"templates/characters/{key}.json", playable(key, title, build()))
        write_template(f"templates/menu/{key}.json", display(key, title, build()))
        print(f"{key}: templates/characters/{key}.json, templates/menu/{key}.json")


if __name__ == "__main__":
    main()
