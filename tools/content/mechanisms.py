"""The devices that courses place as templates (content/templates/mechanisms/): levers with the
ground they slide (a bridge over a pit, a wall section, a rising platform), the lever that moves
two grounds, the scaffold with its spring handle, the crane with its container on a rail and its
two kinds of control post, and the tornadoes. Also the handle animator that every handle shares
(content/animators/mechanisms/handle.json) and the key prompt that keyboard-mode devices show.

Each template's root is placed by the level at the spot its docstring names; what moves lies in
the template's own coordinates, so a level only chooses where the device stands."""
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
