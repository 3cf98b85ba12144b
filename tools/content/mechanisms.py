"""The devices that courses place as templates (content/templates/mechanisms/): levers with the
ground they slide (a bridge over a pit, a wall section, a rising platform), the lever that moves
two grounds, the scaffold with its spring handle, the crane with its container on a rail and its
two kinds of control post, the tornadoes, the movable box and its target spot, the numbered
blocks, their slots and the door they open, and the capstan with its sliding door. Also the
handle animator that every handle shares (content/animators/mechanisms/handle.json) and the key
prompt that keyboard-mode devices show.

Each template's root is placed by the level at the spot its docstring names; what moves lies in
the template's own coordinates, so a level only chooses where the device stands."""
import math

from kwscene import box_collider, color, curve, node, shape, write_json, write_template

HANDLE_CONTROLLER = "animators/mechanisms/handle.json"
DOOR_CLIP = "sounds/door.wav"
SFX_GROUP = "audio/main.mixer.json#SFX"

WOOD, WOOD_DARK, IRON = (0.62, 0.44, 0.26), (0.42, 0.28, 0.16), (0.35, 0.36, 0.4)
RED, GREEN, GREY = (0.9, 0.15, 0.12), (0.2, 0.85, 0.3), (0.6, 0.6, 0.6)
CRANE_YELLOW, CONTAINER_BLUE = (0.95, 0.72, 0.12), (0.18, 0.38, 0.85)
TINY = 0.001  # a knob "hidden" by the animator is shrunk to this scale, never to 0

# Where each device's parts stand in its template (metres), for the plans that describe them.
LEVER_BRIDGE = {"track": (2.5, 0.0, 4.2), "closePos": 5.5, "size": (3.0, 6.2)}
SCAFFOLD = {"deck": (3.0, 3.8), "leftPos": -5.2, "handle": (-1.1, 0.0, 0.9)}
CRANE = {"post": (-1.9, 0.0, -1.9), "trip": 10.75, "deck": (2.8, 3.2)}
DOOR_POST = {"post": (-2.6, 0.0, -1.5)}
# A set load sits this far above its target spot or slot.
SEAT = 1.5
BOX = {"size": 0.9}
BLOCK = {"size": 0.6}
SLOT = {"pedestal": (0.8, SEAT - BLOCK["size"] / 2, 0.8)}
# The slot door's leaf, how far it sinks, and its three slots (number: where, from the doorway).
SLOT_DOOR = {"leaf": (0, 0.0, 0), "sink": 2.6,
             "slots": {1: (-2.6, 0.0, -2.7), 2: (0.0, 0.0, -2.7), 3: (2.6, 0.0, -2.7)}}
# stand: radius of the circle the pusher walks; door: the doorway's centre from the capstan's
# centre, and its width (the slide).
CAPSTAN = {"stand": 1.25, "reach": 2.2, "door": (0.0, 0.0, 4.5), "width": 2.4, "leafDepth": -0.45}
NUMBER_COLOURS = {1: (0.88, 0.22, 0.18), 2: (0.2, 0.45, 0.9), 3: (0.95, 0.78, 0.15)}


# ---------------------------------------------------------------- the handle and its animator

def handle_controller():
    """Two layers on the handle's object: the knob's colour ("playRed" shows the red knob,
    "playGreen" the green one, which wins; neither: the grey one) and the reach ring that "play"
    turns on, pulsing while the player is in reach."""
    def pose(red, green):
        return {"loop": True, "length": 0.5, "curves": [
            curve("KnobRed", "scale", [(0, (red,) * 3), (0.5, (red,) * 3)]),
            curve("KnobGreen", "scale", [(0, (green,) * 3), (0.5, (green,) * 3)])]}
    ring = [(0, (1, 1, 1)), (0.4, (1.25, 1, 1.25)), (0.8, (1, 1, 1))]
    return {
        "format": "keyway-animator/1",
        "parameters": [{"name": "playRed", "type": "bool", "default": False},
                       {"name": "playGreen", "type": "bool", "default": False},
                       {"name": "play", "type": "bool", "default": False}],
        "clips": {
            "Grey": pose(TINY, TINY), "Red": pose(1, TINY), "Green": pose(TINY, 1),
            "RingOff": {"loop": True, "length": 0.5, "curves": [
                curve("Ring", "scale", [(0, (TINY,) * 3), (0.5, (TINY,) * 3)])]},
            "RingOn": {"loop": True, "length": 0.8, "curves": [curve("Ring", "scale", ring)]},
        },
        "layers": [
            {"name": "Colour", "weight": 1, "defaultState": "Grey",
             "states": [{"name": "Grey", "motion": "Grey"}, {"name": "Red", "motion": "Red"},
                        {"name": "Green", "motion": "Green"}],
             "anyState": [
                 {"to": "Green", "conditions": [{"parameter": "playGreen", "mode": "If"}]},
                 {"to": "Red", "conditions": [{"parameter": "playRed", "mode": "If"},
                                              {"parameter": "playGreen", "mode": "IfNot"}]},
                 {"to": "Grey", "conditions": [{"parameter": "playRed", "mode": "IfNot"},
                                               {"parameter": "playGreen", "mode": "IfNot"}]}]},
            {"name": "Reach", "weight": 1, "defaultState": "Off",
             "states": [{"name": "Off", "motion": "RingOff"}, {"name": "On", "motion": "RingOn"}],
             "anyState": [{"to": "On", "conditions": [{"parameter": "play", "mode": "If"}]},
                          {"to": "Off", "conditions": [{"parameter": "play", "mode": "IfNot"}]}]},
        ],
    }


def handle(name="Handle", length=1.0, pos=(0, 0, 0), rot=None, ident=None):
    """A handle that turns about its base: a wooden stick with a knob on top whose colour the
    animator shows, and a ring at its foot that lights while the player is in reach."""
    keys = {"id": ident} if ident else {}
    return node(name, pos, rot, components=[{"type": "Animator", "controller": HANDLE_CONTROLLER}], children=[
        shape("Stick", "cylinder", (0.09, length, 0.09), WOOD_DARK, (0, length / 2, 0)),
        shape("KnobGrey", "sphere", (0.2, 0.2, 0.2), GREY, (0, length, 0)),
        shape("KnobRed", "sphere", (0.24, 0.24, 0.24), RED, (0, length, 0)),
        shape("KnobGreen", "sphere", (0.24, 0.24, 0.24), GREEN, (0, length, 0)),
        shape("Ring", "cylinder", (0.7, 0.03, 0.7), (1.0, 0.9, 0.4), (0, 0.02, 0), shadows=False),
    ], **keys)


def key_prompt(pos, ident="prompt"):
    """The key prompt of a keyboard-mode device: a keycap with the letter E on its face, shown
    above the device while the player is in reach. The device turns it so that its face (+Z)
    looks at the camera rig, so the letter is laid out to read from there (its back stroke on +X,
    the viewer's left)."""
    ink = (0.12, 0.12, 0.16)
    letter = [shape("Stem", "cube", (0.05, 0.3, 0.02), ink, (0.07, 0, 0.07)),
              shape("Top", "cube", (0.18, 0.05, 0.02), ink, (-0.0, 0.125, 0.07)),
              shape("Middle", "cube", (0.15, 0.05, 0.02), ink, (0.015, 0, 0.07)),
              shape("Bottom", "cube", (0.18, 0.05, 0.02), ink, (-0.0, -0.125, 0.07))]
    return node("KeyPrompt", pos, id=ident, active=False, children=[
        shape("Cap", "cube", (0.46, 0.46, 0.12), (0.95, 0.95, 0.9), shadows=False),
        shape("Rim", "cube", (0.5, 0.5, 0.08), (0.55, 0.55, 0.6), (0, 0, -0.04), shadows=False)] + letter)


def post(name, height, rgb, pos=(0, 0, 0), children=()):
    return node(name, pos, components=[box_collider((0.35, height, 0.35), center=(0, height / 2, 0))], children=[
        shape("Mesh", "cube", (0.35, height, 0.35), rgb, (0, height / 2, 0))] + list(children))


# ---------------------------------------------------------------- levers

def lever_stand():
    """The lever's stand: a low block with the handle's slot."""
    return [shape("Base", "cube", (0.7, 0.35, 0.5), IRON, (0, 0.175, 0)),
            shape("Slot", "cube", (0.5, 0.05, 0.14), (0.15, 0.15, 0.17), (0, 0.36, 0))]


def plank_deck(name, size, pos, depth=0.3, children=()):
    w, d = size
    return node(name, pos, components=[box_collider((w, depth, d), center=(0, -depth / 2, 0))], children=[
        shape("Planks", "cube", (w, depth, d), WOOD, (0, -depth / 2, 0)),
        shape("EdgeL", "cube", (0.12, depth + 0.06, d), WOOD_DARK, (-w / 2 + 0.06, -depth / 2 + 0.03, 0)),
        shape("EdgeR", "cube", (0.12, depth + 0.06, d), WOOD_DARK, (w / 2 - 0.06, -depth / 2 + 0.03, 0))]
        + list(children))


def lever_template(kind):
    """A lever (touch mode) on its stand at the root and the ground it moves:

    - "bridge": placed 2.5 m left of a 6 m pit's centre line and 1.2 m before it; its bridge
      (3 x 6.2 m) waits 5.5 m aside along +X and slides over the pit, with the wood-slide sound,
      once the handle is thrown;
    - "wall": a wall section 3 m wide that closes the way 2 m ahead and 2.5 m to the right, and
      slides 3 m toward the lever to open it;
    - "lift": a platform 2.5 m square, 2 m ahead and 2.5 m to the right, that rises 2 m from a
      pit floor to the ground."""
    stand = lever_stand()
    lever = {"type": "Lever", "t_Lever": "#handle", "closePos": 2.5, "Speed": 2, "Pivot": -1,
             "UserDistance": 1.5, "isMobile": True, "keySprite": "#prompt", "handleAnim": "#handle",
             "direction": "X", "GroundPivot": -1}
    if kind == "bridge":
        track = LEVER_BRIDGE["track"]
        ground = plank_deck("Bridge", LEVER_BRIDGE["size"], (LEVER_BRIDGE["closePos"], 0, 0))
        lever.update(closePos=LEVER_BRIDGE["closePos"])
    elif kind == "wall":
        track = (-0.5, 0.0, 2.0)
        ground = node("WallSection", (3.0, 0, 0), tag="Wall", components=[
            box_collider((3.0, 3.0, 0.4), center=(0, 1.5, 0))], children=[
            shape("Stones", "cube", (3.0, 3.0, 0.4), (0.55, 0.52, 0.46), (0, 1.5, 0)),
            shape("Band", "cube", (3.04, 0.2, 0.44), WOOD_DARK, (0, 2.6, 0))])
        lever.update(closePos=3.0)
    else:
        track = (2.5, 0.0, 2.0)
        ground = plank_deck("Lift", (2.5, 2.5), (0, -2.0, 0), depth=0.4)
        lever.update(closePos=-2.0, direction="Y", GroundPivot=1)
    ground["id"] = "ground"
    lever["t_Ground"] = "#ground"
    return node("Lever", id="root", components=[lever], children=stand + [
        handle(pos=(0, 0.35, 0), ident="handle"),
        key_prompt((0, 1.75, 0)),
        node("Track", track, children=[ground])])


def two_ground_lever_template():
    """The lever that moves two grounds together (keyboard only, E): placed where its handle
    stands; the two platforms (2.5 m square, 3 m apart) ride a track that starts 2 m ahead and
    runs 12.8 m toward -X from their left stop, where they start."""
    def platform(name, z):
        # Turned a quarter about Y so that its forward axis runs along the track's +X.
        return node(name, (0, 0, z), (0, 90, 0), id=name.lower(), children=[plank_deck("Deck", (2.5, 2.5), (0, 0, 0))])
    return node("TwoGroundLever", id="root", components=[{
        "type": "OneLeverTwoGround", "lever": "#handle", "ground1": "#ground1", "ground2": "#ground2", "pivot": -1,
        "Speed": 2, "GroundRightPos": -12.8, "UserDistance": 1.5, "leverAnim": "#handle"}],
        children=lever_stand() + [handle(pos=(0, 0.35, 0), ident="handle"),
                                  node("Track", (0, 0, 2.0), children=[platform("Ground1", 0), platform("Ground2", 3.0)])])


def scaffold_template():
    """The scaffold: placed at the centre of its deck where it rests, at a pit's near edge; the
    deck (3 m wide, 3.8 m along the way) ferries 5.2 m ahead (+Z) and back, carrying the
    character, each time its spring handle (on the deck, to the front left) is worked. Touch mode;
    a level may switch it to keyboard mode (isMobile false): the key prompt floats over the
    handle."""
    w, d = SCAFFOLD["deck"]
    hx, _, hz = SCAFFOLD["handle"]
    # The track is turned a quarter about Y so that its local -X (toward leftPos) runs along +Z;
    # the deck's own axes turn with it: its local x is the way's -Z and its local z the way's +X.
    on_deck = (-hz, 0.0, hx)
    deck = plank_deck("Deck", (d, w), (0, 0, 0), children=[
        shape("Rail", "cube", (d, 0.6, 0.08), WOOD_DARK, (0, 0.3, w / 2 - 0.04)),
        shape("RailPost", "cube", (0.1, 0.9, 0.1), WOOD_DARK, (on_deck[0], 0.45, w / 2 - 0.04)),
        node("Spring", (on_deck[0], 0, on_deck[2]), children=[
            shape("Coil", "cylinder", (0.22, 0.3, 0.22), IRON, (0, 0.15, 0))]),
        handle(pos=(on_deck[0], 0.3, on_deck[2]), ident="handle"),
        key_prompt((on_deck[0], 1.8, on_deck[2])),
        node("Rider", tag="MovingPlatform", components=[box_collider((d - 0.2, 1.2, w - 0.2), True, (0, 0.6, 0))])])
    deck["id"] = "deck"
    beams = [shape(f"Beam{s}", "cube", (0.2, 0.2, -SCAFFOLD["leftPos"] + d + 0.4), IRON,
                   (s * (w / 2 + 0.15), -0.45, -SCAFFOLD["leftPos"] / 2)) for s in (-1, 1)]
    return node("Scaffold", id="root", components=[{
        "type": "Scoffolding", "t_Lever1": "#handle", "t_Ground": "#deck", "Speed": 2, "leftPos": SCAFFOLD["leftPos"],
        "rightPos": 0, "moveDir": "Left", "direction": "Right", "lever1Sprite": "#prompt", "lever1Anim": "#handle",
        "UserDistance": 2.0, "isMobile": True}],
        children=beams + [node("Track", rot=(0, 90, 0), children=[deck])])


# ---------------------------------------------------------------- the crane

def crane_template():
    """The crane: placed at the centre of its container's deck where it rests, at a gap's near
    edge. The container hangs from a gantry and rides its rail 10.75 m ahead (+Z) and back, its
    roof level with the ground, carrying the character; each click of the crane button sends it
    the other way. The crane post (container mode) stands on the near bank, front left."""
    w, d = CRANE["deck"]
    trip = CRANE["trip"]
    # The container hangs from a trolley that runs on two beams, one over each side of the way
    # (clear of the camera, which follows the character between them).
    rail_y = 3.4
    side = w / 2 + 0.5
    container = node("Container", id="container", components=[{"type": "CraneAnimation", "speed": 4},
                                                               box_collider((d, 0.3, w), center=(0, -0.15, 0))],
                     children=[
                         shape("Roof", "cube", (d, 0.3, w), CONTAINER_BLUE, (0, -0.15, 0)),
                         shape("Box", "cube", (d - 0.1, 1.4, w - 0.1), (0.14, 0.3, 0.7), (0, -1.0, 0)),
                         shape("Ribs", "cube", (0.08, 1.42, w - 0.05), (0.1, 0.22, 0.55), (0, -1.0, 0)),
                         shape("CableL", "cylinder", (0.05, rail_y, 0.05), IRON, (0, rail_y / 2, -w / 2 + 0.1)),
                         shape("CableR", "cylinder", (0.05, rail_y, 0.05), IRON, (0, rail_y / 2, w / 2 - 0.1)),
                         shape("Trolley", "cube", (0.4, 0.25, 2 * side + 0.3), (0.3, 0.3, 0.34), (0, rail_y, 0)),
                         node("Rider", tag="MovingPlatform",
                              components=[box_collider((d - 0.2, 1.2, w - 0.2), True, (0, 0.6, 0))])])
    rail = node("Rail", (0, rail_y, 0), (0, 90, 0), children=[
        # The container hangs below the rail; its trip runs along the rail's local -X.
        node("Hanger", (0, -rail_y, 0), children=[container])] + [
        shape(f"Beam{k}", "cube", (trip + d + 1.0, 0.3, 0.3), CRANE_YELLOW, (-trip / 2, 0.15, z))
        for k, z in (("L", -side), ("R", side))])
    legs = [shape(f"Leg{k}", "cube", (0.3, 4.6, 0.3), CRANE_YELLOW, (x, 1.2, z))
            for k, (x, z) in enumerate([(-w / 2 - 0.5, -d / 2 - 0.6), (w / 2 + 0.5, -d / 2 - 0.6),
                                        (-w / 2 - 0.5, trip + d / 2 + 0.6), (w / 2 + 0.5, trip + d / 2 + 0.6)])]
    ends = [shape(f"Cross{k}", "cube", (w + 1.3, 0.3, 0.3), CRANE_YELLOW, (0, 3.55, z))
            for k, z in enumerate((-d / 2 - 0.6, trip + d / 2 + 0.6))]
    button = {"type": "CraneButton", "blueContainer": "#container", "UserDistance": 3, "isBlueContainer": True}
    control = post("CranePost", 1.1, CRANE_YELLOW, CRANE["post"], children=[
        shape("Panel", "cube", (0.5, 0.35, 0.1), (0.2, 0.2, 0.24), (0, 1.05, 0.2), (-30, 0, 0)),
        shape("Button", "cylinder", (0.16, 0.06, 0.16), CONTAINER_BLUE, (0, 1.1, 0.27), (60, 0, 0))])
    control["components"].append(button)
    return node("Crane", id="root", children=[rail, control] + legs + ends)


def door_post_template():
    """A door in a cross wall with its post (door mode): placed at the middle of the doorway.
    The wall closes the course (x -4 to 4) but for the 2.2 m door, which swings away from the
    approach (-Z) once the player uses the post, 1.5 m before the wall on the left, with the
    door sound."""
    leaf = node("Hinge", (-1.1, 0, 0), id="hinge", children=[
        node("Leaf", (1.1, 1.25, 0), components=[box_collider((2.2, 2.5, 0.2))], children=[
            shape("Boards", "cube", (2.2, 2.5, 0.16), CONTAINER_BLUE),
            shape("Bar", "cube", (2.22, 0.16, 0.2), IRON, (0, 0.5, 0)),
            shape("Lamp", "sphere", (0.2, 0.2, 0.1), RED, (0.8, 0.9, -0.1))])])
    walls = [node(f"Wall{k}", (x, 0, 0), tag="Wall", components=[box_collider((w, 5.0, 0.6), center=(0, 2.5, 0))],
                  children=[shape("Mesh", "cube", (w, 2.9, 0.6), (0.5, 0.5, 0.55), (0, 1.45, 0))])
             for k, (x, w) in enumerate([(-2.575, 2.85), (2.575, 2.85)])]
    beam = shape("Beam", "cube", (2.3, 0.4, 0.6), IRON, (0, 2.7, 0))
    door_post = post("DoorPost", 1.1, IRON, DOOR_POST["post"], children=[
        shape("Panel", "cube", (0.5, 0.35, 0.1), (0.2, 0.2, 0.24), (0, 1.05, 0.2), (-30, 0, 0)),
        shape("Button", "cylinder", (0.16, 0.06, 0.16), RED, (0, 1.1, 0.27), (60, 0, 0))])
    door_post["components"] += [
        {"type": "AudioSource", "clip": DOOR_CLIP, "outputAudioMixerGroup": SFX_GROUP, "loop": False,
         "playOnAwake": False, "volume": 1.0, "spatialBlend": 1.0},
        {"type": "CraneButton", "audioSource": "#root/DoorPost", "UserDistance": 1.5, "door": "#root",
         "isBlueContainer": False}]
    return node("PostDoor", id="root", components=[{"type": "OnlyFrontOpenDoor", "door": "#hinge", "Pivot": -1}],
                children=walls + [beam, leaf, door_post])


# ---------------------------------------------------------------- tornadoes

def wind():
    """The wind object: a whirl of grey-white particles over a faint funnel, and a trigger volume
    tagged "Bot": walking into the wind costs a heart, as a bot's touch does."""
    swirl = {"type": "ParticleSystem", "playOnAwake": True, "loop": True, "duration": 2, "emissionRate": 45,
             "startLifetime": 1.2, "startSpeed": 2.2, "startSize": 0.3, "startColor": color((0.85, 0.88, 0.92), 0.8),
             "endColor": color((0.7, 0.75, 0.8), 0.0), "gravityModifier": -0.25, "shapeAngle": 35,
             "shapeRadius": 0.5, "maxParticles": 80}
    return node("Wind", tag="Bot", components=[box_collider((1.0, 2.6, 1.1), True, (0, 1.3, 0))], children=[
        node("Whirl", components=[swirl]),
        shape("Funnel", "cone", (1.1, 2.4, 1.1), (0.82, 0.86, 0.9), (0, 1.2, 0), (180, 0, 0), shadows=False)])


def tornado_template(component):
    """A tornado: placed where its wind starts; the wind sweeps 6 m toward -X and back, pausing
    3 s at each end. Tornado: the wind (its whirl, sound and volume) is off while it pauses;
    Tornado2: it blows all the time."""
    return node(component, id="root", components=[
        {"type": component, "wind": "#wind", "EndPos": -6, "Speed": 1.5, "WaitTime": 3}],
        children=[dict(wind(), id="wind")])


# ---------------------------------------------------------------- carried loads and their spots

# The strokes of each digit as segments of a seven-segment figure (a top, b top right, c bottom
# right, d bottom, e bottom left, f top left, g middle); a one is a single upright stroke.
DIGIT_SEGMENTS = {1: "1", 2: "abged", 3: "abgcd"}


def digit_strokes(number, height, thickness):
    """The strokes of a digit on a face: (right, up, width, height) in metres from the face's centre,
    right as seen by someone looking at the face."""
    w, h, t = height * 0.55, height, thickness
    bars = {"a": (0, h / 2, w, t), "g": (0, 0, w, t), "d": (0, -h / 2, w, t),
            "b": (w / 2, h / 4, t, h / 2 + t), "c": (w / 2, -h / 4, t, h / 2 + t),
            "f": (-w / 2, h / 4, t, h / 2 + t), "e": (-w / 2, -h / 4, t, h / 2 + t),
            "1": (0, 0, t, h + t)}
    return [bars[k] for k in DIGIT_SEGMENTS[number]]


def number_faces(number, half, height, rgb, faces=("front", "right", "back", "left", "top"), centre_y=0.0):
    """A digit drawn in thin strokes on faces of a box whose sides lie `half` from its centre line
    (the centre at centre_y), each readable from outside: the four sides, and the top read from
    behind (from -Z). A face's node turns its own +Z out of the face; the viewer's right is its -X."""
    turns = {"front": (0, 0, 0), "right": (0, 90, 0), "back": (0, 180, 0), "left": (0, 270, 0),
             "top": (-90, 0, 180)}
    depth = 0.02
    out = []
    for face in faces:
        strokes = [shape(f"Stroke{i + 1}", "cube", (sw, sh, depth), rgb, (-u, v, half + depth / 2 - 0.004),
                         shadows=False)
                   for i, (u, v, sw, sh) in enumerate(digit_strokes(number, height, height * 0.17))]
        out.append(node("Digit" + face.capitalize(), (0, centre_y, 0), turns[face], children=strokes))
    return out


def box_template():
    """A wooden crate (0.9 m) that the character picks up with the Hold button and carries at its
    hold point: placed with its centre 0.45 m above the floor. Put down within 2 m of its target
    spot it is set upright on it; elsewhere it is dropped where it is. The level places its target
    spot (templates/mechanisms/box_target.json) and sets it as the box's trigger."""
    s = BOX["size"]
    slats = [shape(f"Slat{k}", "cube", (s + 0.02, 0.12, s + 0.02), WOOD_DARK, (0, y, 0))
             for k, y in enumerate((-s / 2 + 0.08, s / 2 - 0.08))]
    posts = [shape(f"Corner{k}", "cube", (0.1, s + 0.01, 0.1), WOOD_DARK, (x * (s / 2 - 0.04), 0, z * (s / 2 - 0.04)))
             for k, (x, z) in enumerate([(-1, -1), (-1, 1), (1, -1), (1, 1)])]
    return node("MovableBox", id="root", components=[
        box_collider((s, s, s)), {"type": "Rigidbody", "mass": 50}, {"type": "MovableBox", "UserDistance": 1.5}],
        children=[shape("Crate", "cube", (s, s, s), WOOD)] + slats + posts)


def box_target_template():
    """The spot a box is carried to, drawn on the floor: a frame a little wider than the box with
    an arrow in it. Placed on the floor; a box set on it lands upright within the frame."""
    s = BOX["size"] + 0.2
    glow = (1.0, 0.85, 0.3)
    edges = [shape(f"Edge{k}", "cube", (w, 0.02, d), glow, (x, 0.01, z), shadows=False)
             for k, (w, d, x, z) in enumerate([(s, 0.08, 0, -s / 2), (s, 0.08, 0, s / 2),
                                               (0.08, s, -s / 2, 0), (0.08, s, s / 2, 0)])]
    return node("BoxTarget", id="root", children=edges + [
        shape("Fill", "cube", (s - 0.1, 0.01, s - 0.1), (0.75, 0.62, 0.3), (0, 0.005, 0), shadows=False)])


def block_template(number):
    """A numbered block (0.6 m) with its number on its sides and top, in the colour of the
    number: carried with the Hold button, it is set into the slot of the same number in its
    level. Placed with its centre 0.3 m above the floor."""
    s = BLOCK["size"]
    return node(f"Block{number}", id="root", components=[
        box_collider((s, s, s)), {"type": "Rigidbody", "mass": 50}, {"type": "blockType", "blockNumber": number}],
        children=[shape("Body", "cube", (s, s, s), NUMBER_COLOURS[number])]
        + number_faces(number, s / 2, s * 0.6, (0.97, 0.96, 0.92)))


def slot_template(number):
    """The slot of a numbered block: a stone pedestal with the number on its sides and a socket
    on top in the number's colour, where a set block sits (its centre 1.5 m above the slot's
    origin, inside the slot's volume). Placed on the floor."""
    w, h, d = SLOT["pedestal"]
    colour = NUMBER_COLOURS[number]
    rim = [shape(f"Rim{k}", "cube", (rw, 0.1, rd), colour, (x, h + 0.05, z))
           for k, (rw, rd, x, z) in enumerate([(w, 0.08, 0, -d / 2 + 0.04), (w, 0.08, 0, d / 2 - 0.04),
                                               (0.08, d, -w / 2 + 0.04, 0), (0.08, d, w / 2 - 0.04, 0)])]
    pedestal = node("Pedestal", components=[box_collider((w, h, d), center=(0, h / 2, 0))], children=[
        shape("Stone", "cube", (w, h, d), (0.6, 0.6, 0.62), (0, h / 2, 0)),
        shape("Foot", "cube", (w + 0.16, 0.16, d + 0.16), (0.45, 0.45, 0.48), (0, 0.08, 0))] + rim
        + number_faces(number, w / 2, 0.36, colour, ("front", "right", "back", "left"), h * 0.55))
    volume = BLOCK["size"] + 0.3
    return node(f"Slot{number}", id="root", components=[
        box_collider((volume, volume, volume), True, (0, SEAT, 0)),
        {"type": "BlockTrigger", "triggerNumber": number}], children=[pedestal])


def slot_door_template():
    """A door in a cross wall that stays shut until the three numbered blocks sit in their three
    slots, which stand in a row 2.7 m before it (slot 1 at x -2.6, slot 2 in the middle, slot 3 at
    x 2.6): placed at the middle of the doorway (the wall closes x -4 to 4 but for the 2.2 m door).
    Its leaf sinks 2.6 m into the ground at 2 m/s with the door sound and a burst of sparks, and
    rises again if a block is taken out."""
    walls = [node(f"Wall{k}", (x, 0, 0), tag="Wall", components=[box_collider((w, 5.0, 0.6), center=(0, 2.5, 0))],
                  children=[shape("Mesh", "cube", (w, 2.9, 0.6), (0.5, 0.5, 0.55), (0, 1.45, 0))])
             for k, (x, w) in enumerate([(-2.575, 2.85), (2.575, 2.85)])]
    lamps = [shape(f"Lamp{n}", "sphere", (0.22, 0.22, 0.1), NUMBER_COLOURS[n], (-0.5 + 0.5 * (n - 1), 2.2, -0.32))
             for n in (1, 2, 3)]
    leaf = node("Leaf", id="leaf", components=[box_collider((2.2, 2.5, 0.2), center=(0, 1.25, 0))], children=[
        shape("Boards", "cube", (2.2, 2.5, 0.16), (0.4, 0.4, 0.46), (0, 1.25, 0)),
        shape("BandLow", "cube", (2.22, 0.16, 0.2), IRON, (0, 0.6, 0)),
        shape("BandHigh", "cube", (2.22, 0.16, 0.2), IRON, (0, 1.9, 0))])
    burst = node("Sparks", (0, 0.3, -0.4), id="sparks", components=[{
        "type": "ParticleSystem", "playOnAwake": False, "loop": False, "duration": 1.0, "emissionRate": 0,
        "bursts": [{"time": 0, "count": 40}], "startLifetime": 0.8, "startSpeed": 3.5, "startSize": 0.12,
        "startColor": color((1.0, 0.85, 0.4)), "endColor": color((1.0, 0.6, 0.2), 0.0), "gravityModifier": 0.8,
        "simulationSpace": "World", "shapeAngle": 60, "shapeRadius": 0.8, "maxParticles": 40}])
    closed = node("DoorClosed", SLOT_DOOR["leaf"], id="closed")
    opened = node("DoorOpened", (SLOT_DOOR["leaf"][0], SLOT_DOOR["leaf"][1] - SLOT_DOOR["sink"], SLOT_DOOR["leaf"][2]),
                  id="opened")
    slots = [node(f"Slot{n}", at, template=f"templates/mechanisms/slot{n}.json", id=f"slot{n}")
             for n, at in sorted(SLOT_DOOR["slots"].items())]
    return node("SlotDoor", id="root", components=[
        {"type": "AudioSource", "clip": DOOR_CLIP, "outputAudioMixerGroup": SFX_GROUP, "loop": False,
         "playOnAwake": False, "volume": 1.0, "spatialBlend": 1.0},
        {"type": "OpenDoor", "trigger1": "#slot1", "trigger2": "#slot2", "trigger3": "#slot3", "door": "#leaf",
         "doorClosed": "#closed", "doorOpened": "#opened", "audioSource": "#root", "animSpeed": 2,
         "particle": "#sparks"}],
        children=walls + [shape("Beam", "cube", (2.3, 0.4, 0.6), IRON, (0, 2.7, 0))] + lamps
        + [leaf, closed, opened, burst] + slots)


# ---------------------------------------------------------------- the capstan

def capstan_bar(k):
    """Where the pusher of bar k stands (on the stand circle, 90 k degrees round from +Z) and which
    way it faces: along the turn, so that walking forward turns the rotor the way its hinge's
    motor drives it (the yaw growing). Its spoke runs out just ahead of it, at chest height."""
    r = CAPSTAN["stand"]
    phi = 90.0 * k
    a = math.radians(phi)
    return node(f"Bar{k}", (r * math.sin(a), 0, r * math.cos(a)), (0, phi + 90.0, 0), id=f"bar{k}")


def capstan_template():
    """The capstan: placed at its centre, on the floor. Four spokes turn on a post; the player
    takes the nearest with the Use button within 2.2 m of the centre and walks forward, round a
    circle 1.25 m from the centre, to turn it. A full turn (350 degrees) slides the door in the
    cross wall 4.5 m ahead (a 2.4 m doorway, the wall closing x -4 to 4) fully aside, toward -X;
    let go early and the capstan winds back, closing the door again."""
    r = CAPSTAN["stand"]
    spokes = []
    for k in range(4):
        # Ahead of the stand point by about the pusher's reach, less what the pusher trails its
        # stand point by while the capstan turns (its speed over posSpeed, about 0.27 m).
        phi = 90.0 * k + math.degrees(0.35 / r)
        a = math.radians(phi)
        mid = (r + 0.9) / 2
        spokes.append(shape(f"Spoke{k}", "cube", (0.12, 0.12, r + 0.9 - 0.3), WOOD_DARK,
                            (mid * math.sin(a), 1.05, mid * math.cos(a)), (0, phi, 0)))
        spokes.append(shape(f"Grip{k}", "cylinder", (0.16, 0.3, 0.16), IRON,
                            ((r + 0.75) * math.sin(a), 1.05, (r + 0.75) * math.cos(a))))
    rotor = node("Rotor", id="rotor", components=[
        {"type": "Rigidbody", "mass": 40, "angularDrag": 0.5},
        box_collider((0.7, 1.5, 0.7), center=(0, 0.75, 0)),
        {"type": "HingeJoint", "anchor": [0, 0, 0], "axis": [0, 1, 0], "useLimits": True,
         "limits": {"min": 0, "max": 350, "bounciness": 0}, "useMotor": True,
         "motor": {"targetVelocity": 0, "force": 0, "freeSpin": False}},
        {"type": "CapstartDoor", "Door": "#door", "playerForce": 100, "DoorOpenPose": 1}],
        children=[shape("Post", "cylinder", (0.6, 1.5, 0.6), WOOD, (0, 0.75, 0)),
                  shape("Cap", "cylinder", (0.8, 0.16, 0.8), IRON, (0, 1.45, 0)),
                  shape("Collar", "cylinder", (0.7, 0.2, 0.7), IRON, (0, 1.05, 0))]
        + spokes + [capstan_bar(k) for k in range(4)])
    ring = shape("Ring", "cylinder", (2 * r + 1.0, 0.04, 2 * r + 1.0), (0.5, 0.42, 0.32), (0, 0.02, 0), shadows=False)
    dx, dy, dz = CAPSTAN["door"]
    w = CAPSTAN["width"]
    side = (8.0 - w) / 2
    walls = [node(f"Wall{k}", (dx + s * (w / 2 + side / 2), dy, dz), tag="Wall",
                  components=[box_collider((side, 5.0, 0.6), center=(0, 2.5, 0))],
                  children=[shape("Mesh", "cube", (side, 2.9, 0.6), (0.5, 0.5, 0.55), (0, 1.45, 0))])
             for k, s in enumerate((-1, 1))]
    # The door's track is stretched to the doorway's width, so the door's one unit of slide
    # along the track's -X takes it fully aside; the door inside is one unit wide.
    door = node("Door", id="door", components=[box_collider((1.0, 2.5, 0.2), center=(0, 1.25, 0))], children=[
        shape("Boards", "cube", (1.0, 2.5, 0.16), (0.55, 0.36, 0.2), (0, 1.25, 0)),
        shape("Brace", "cube", (1.0, 0.16, 0.2), IRON, (0, 1.25, 0))])
    track = node("DoorTrack", (dx, dy, dz + CAPSTAN["leafDepth"]), scale=(w, 1, 1), children=[door])
    return node("Capstan", id="root", components=[
        {"type": "PlayerCapstar", "f": ["#bar0", "#bar1", "#bar2", "#bar3"], "posSpeed": 8,
         "UserDistance": CAPSTAN["reach"], "isMobile": True}],
        children=[ring, rotor] + walls + [shape("Beam", "cube", (w + 0.1, 0.4, 0.6), IRON, (dx, 2.7, dz)), track])


def write_templates():
    write_json(HANDLE_CONTROLLER, handle_controller())
    for kind in ("bridge", "wall", "lift"):
        write_template(f"templates/mechanisms/lever_{kind}.json", lever_template(kind))
    write_template("templates/mechanisms/two_ground_lever.json", two_ground_lever_template())
    write_template("templates/mechanisms/scaffold.json", scaffold_template())
    write_template("templates/mechanisms/crane.json", crane_template())
    write_template("templates/mechanisms/door_post.json", door_post_template())
    write_template("templates/mechanisms/tornado.json", tornado_template("Tornado"))
    write_template("templates/mechanisms/tornado2.json", tornado_template("Tornado2"))
    write_template("templates/mechanisms/box.json", box_template())
    write_template("templates/mechanisms/box_target.json", box_target_template())
    for n in DIGIT_SEGMENTS:
        write_template(f"templates/mechanisms/slot{n}.json", slot_template(n))
        write_template(f"templates/mechanisms/block{n}.json", block_template(n))
    write_template("templates/mechanisms/slot_door.json", slot_door_template())
    write_template("templates/mechanisms/capstan.json", capstan_template())
