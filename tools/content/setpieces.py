"""The set pieces of the temple levels (content/templates/setpieces/): the sweeper (a long low bar
turning about a post, jumped over), the swinging trap (a blade on a pendulum that swings across a
doorway and back on its own, with its animator controller), the key wall (a wall that slides
open while a key statue stands in its socket) and the key statue the player carries there, the
bell whose tap opens the gate beside it, and the end marker and the end zone that fades the
screen out.

Each template's root is placed by the level at the spot its docstring names; what moves lies in
the template's own coordinates. The figures below describe them for the plans and the solutions."""
from kwscene import SFX_GROUP, box_collider, color, curve, node, shape, write_json, write_template
from mechanisms import BOX, IRON, WOOD_DARK
from props import GOLD, GOLD_DARK, burst

STONE, STONE_DARK, MOSS = (0.5, 0.49, 0.44), (0.33, 0.33, 0.3), (0.3, 0.46, 0.22)
BRONZE, BRONZE_DARK = (0.72, 0.5, 0.22), (0.5, 0.33, 0.14)
BLADE = (0.75, 0.77, 0.8)
HARM = "Bot"  # the tag of a volume whose touch costs a heart

# radius: the bar's reach from the post (metres); step: degrees it turns each physics step (50 a
# second: 100 degrees a second); top: the top of its harmful volume, which a jump (apex 1.2 m)
# clears by 0.75 m; halfWidth: half the volume's width across the bar.
SWEEPER = {"radius": 3.4, "step": 2.0, "top": 0.45, "halfWidth": 0.17}
SWEEPER_HARM = (2 * SWEEPER["radius"], SWEEPER["top"] - 0.05, 2 * SWEEPER["halfWidth"])  # its harmful volume
# pivot: the pendulum's pivot above the floor; length: pivot to the blade's centre; swing: degrees
# either side of hanging straight down; wait: seconds a pose is held before the next swing is
# asked for; sweep: seconds a swing takes; ahead: how far before the doorway it swings (-Z).
SWING = {"pivot": 4.6, "length": 3.6, "swing": 55.0, "wait": 2.5, "sweep": 0.6, "ahead": 0.8}
SWING_CONTROLLER = "animators/setpieces/swing_trap.json"
BLADE_HARM = (1.3, 0.8, 0.3)  # the blade's harmful volume
# socket: the statue's socket from the middle of the doorway; slide: how far the wall slides
# aside (toward -X) to open the 2.2 m doorway.
KEY_WALL = {"socket": (-2.4, 0.0, -1.8), "slide": -2.5}
# hang: where the bell's centre hangs from the middle of the gate's doorway; radius: the bell's
# mouth.
BELL = {"hang": (-2.75, 3.3, -0.9), "radius": 0.85, "tollClip": "sounds/toll.wav"}
END_FADE = 0.08  # the share of the remaining dark the end zone's fader gains each frame
END_MARKER_BEFORE = 3.5  # metres from the end marker to the end zone


# ---------------------------------------------------------------- the sweeper

def sweeper_template():
    """A sweeper: placed at its post, on the floor. A bar 6.8 m long turns about the post, low
    over the floor (its top 0.4 m up), sweeping every point within 3.4 m of the post twice each
    turn of 3.6 s; its volume ("Bot") costs a heart, so the player jumps it as it comes. The bar's
    two ends (EndA, EndB) mark its line."""
    r = SWEEPER["radius"]
    h = SWEEPER["top"]
    bar = [shape("Bar", "cube", (2 * r - 0.2, 0.28, 0.26), BRONZE, (0, 0.26, 0)),
           shape("Stripe", "cube", (2 * r - 0.3, 0.06, 0.28), BRONZE_DARK, (0, 0.3, 0))]
    caps = [shape(f"Cap{k}", "cylinder", (0.34, 0.34, 0.34), BRONZE_DARK, (s * (r - 0.1), 0.26, 0), (0, 0, 90))
            for k, s in (("A", -1), ("B", 1))]
    rotor = node("Rotor", id="rotor", components=[{"type": "donenObje", "donmeHizi": SWEEPER["step"]}], children=[
        shape("Hub", "cylinder", (0.8, 0.5, 0.8), BRONZE_DARK, (0, 0.25, 0))] + bar + caps + [
        node("Harm", (0, (h + 0.05) / 2, 0), tag=HARM,
             components=[box_collider(SWEEPER_HARM, True)]),
        node("EndA", (-r, 0, 0)), node("EndB", (r, 0, 0))])
    post = node("Post", components=[box_collider((0.7, 2.4, 0.7), center=(0, 1.2, 0))], children=[
        shape("Column", "cylinder", (0.6, 2.4, 0.6), STONE, (0, 1.2, 0)),
        shape("Crown", "cylinder", (0.9, 0.25, 0.9), MOSS, (0, 2.4, 0))])
    ring = shape("Track", "cylinder", (2 * r + 0.6, 0.02, 2 * r + 0.6), STONE_DARK, (0, 0.012, 0), shadows=False)
    return node("Sweeper", id="root", children=[ring, post, rotor])


# ---------------------------------------------------------------- the swinging trap

def swing_controller():
    """The pendulum held to the right until the first "play", then two states, each swinging it to
    one side in SWING["sweep"] s and holding it there: every state clears "play" on entry and asks
    the trap component for the next one (SetFalseAnimParameters), which moves the animator on."""
    a, t = SWING["swing"], SWING["sweep"]

    def swing(frm, to):
        mid = (frm + to) / 2
        keys = [(0, (0, 0, frm)), (t * 0.25, (0, 0, frm + (mid - frm) * 0.45)), (t * 0.5, (0, 0, mid)),
                (t * 0.75, (0, 0, to - (to - mid) * 0.45)), (t, (0, 0, to))]
        return {"loop": False, "length": t, "curves": [curve("", "rotation", keys)]}

    def state(name, motion, to):
        return {"name": name, "motion": motion, "behaviours": [{"type": "SetFalseAnimParameters"}],
                "transitions": [{"to": to, "conditions": [{"parameter": "play", "mode": "If"}]}]}
    return {
        "format": "keyway-animator/1",
        "parameters": [{"name": "play", "type": "bool", "default": False}],
        "clips": {"Held": {"loop": True, "length": 1.0, "curves": [curve("", "rotation", [(0, (0, 0, a))])]},
                  "SwingLeft": swing(a, -a), "SwingRight": swing(-a, a)},
        "states": [state("Held", "Held", "SwingLeft"), state("SwingLeft", "SwingLeft", "SwingRight"),
                   state("SwingRight", "SwingRight", "SwingLeft")],
    }


def swing_trap_template():
    """A swinging trap: placed at the middle of a doorway 2.2 m wide in a cross wall (which the
    level builds). A blade on a pendulum hangs from a beam on two posts 0.8 m before the doorway,
    held to the right; every 2.5 s of real time it swings across the doorway to the other side and
    holds there, for ever; the trap sound plays from its pivot at every swing but the first. The
    blade ("Bot") costs a heart; held aside, it leaves the doorway clear."""
    pivot, length, ahead = SWING["pivot"], SWING["length"], SWING["ahead"]
    # The swing starts from the right (+X), so the first state swings the blade to the left.
    pendulum = node("Pendulum", (0, pivot, -ahead), (0, 0, SWING["swing"]), id="pendulum", components=[
        {"type": "Animator", "controller": SWING_CONTROLLER},
        {"type": "AnimatorWarden", "waitTime": SWING["wait"]}], children=[
        node("audioSource"),
        shape("Axle", "cylinder", (0.3, 0.5, 0.3), IRON, (0, 0, 0), (90, 0, 0)),
        shape("Rod", "cube", (0.12, length - 0.3, 0.12), IRON, (0, -(length - 0.3) / 2, 0)),
        node("Blade", (0, -length, 0), id="blade", tag=HARM, components=[box_collider(BLADE_HARM, True)],
             children=[shape("Edge", "cylinder", (1.3, 0.1, 0.8), BLADE, (0, 0, 0), (90, 0, 0)),
                       shape("Back", "cube", (0.5, 0.5, 0.16), IRON, (0, 0.22, 0))])])
    span = 2 * length + 1.0
    frame = [shape(f"Post{k}", "cube", (0.4, pivot + 0.4, 0.4), STONE_DARK, (s * span / 2, (pivot + 0.4) / 2, -ahead))
             for k, s in (("L", -1), ("R", 1))]
    frame.append(shape("Beam", "cube", (span + 0.4, 0.4, 0.5), STONE_DARK, (0, pivot + 0.2, -ahead)))
    return node("SwingTrap", id="root", children=frame + [pendulum])


# ---------------------------------------------------------------- the key wall and its statue

def key_statue_template():
    """A key statue: a stone block (0.9 m, as heavy as a crate) with a golden key on its faces,
    carried with the Hold button like a crate. It is tagged "Key" with a solid collider and no
    volume of its own, so a key wall's volume sees it come in while the character never counts it
    as a key. Placed with its centre 0.45 m above the floor; the level sets its socket as its
    target spot."""
    s = BOX["size"]
    faces = []
    for k, yaw in enumerate((0, 90, 180, 270)):
        faces.append(node(f"Face{k}", rot=(0, yaw, 0), children=[
            shape("Bow", "cylinder", (0.3, 0.04, 0.3), GOLD, (0, 0.14, s / 2 + 0.01), (90, 0, 0)),
            shape("Shaft", "cube", (0.08, 0.4, 0.04), GOLD, (0, -0.1, s / 2 + 0.01)),
            shape("Tooth", "cube", (0.14, 0.06, 0.04), GOLD_DARK, (0.07, -0.26, s / 2 + 0.01))]))
    return node("KeyStatue", id="root", tag="Key", components=[
        box_collider((s, s, s)), {"type": "Rigidbody", "mass": 50}, {"type": "MovableBox", "UserDistance": 1.5}],
        children=[shape("Stone", "cube", (s, s, s), STONE),
                  shape("Band", "cube", (s + 0.02, 0.1, s + 0.02), MOSS, (0, s / 2 - 0.08, 0)),
                  shape("Gem", "sphere", (0.22, 0.22, 0.22), GOLD, (0, s / 2 + 0.05, 0))] + faces)


def key_wall_template():
    """A key wall: placed at the middle of its doorway (2.2 m wide) in a cross wall that closes the
    course (x -4 to 4). The wall that fills the doorway slides 2.5 m aside (toward -X, into the
    wall beside it) while a key statue stands in the socket 1.8 m before the wall and 2.4 m to the
    left, and back when it leaves; the socket's marker sparkles while the wall is shut (a copy of
    the shared cube marker the key wall makes), and a burst of dust rises from the doorway at
    every start of a slide. The socket's frame on the floor is the statue's target spot."""
    sx, _, sz = KEY_WALL["socket"]
    walls = [node(f"Wall{k}", (x, 0, 0), tag="Wall", components=[box_collider((w, 5.0, 0.6), center=(0, 2.5, 0))],
                  children=[shape("Mesh", "cube", (w, 3.2, 0.6), STONE_DARK, (0, 1.6, 0)),
                            shape("Moss", "cube", (w + 0.06, 0.18, 0.66), MOSS, (0, 3.13, 0))])
             for k, (x, w) in enumerate([(-2.575, 2.85), (2.575, 2.85)])]
    leaf = node("Leaf", id="leaf", tag="Wall", components=[box_collider((2.3, 3.0, 0.3), center=(0, 1.5, 0))],
                children=[shape("Slab", "cube", (2.3, 3.0, 0.3), STONE, (0, 1.5, 0)),
                          shape("Keyhole", "cylinder", (0.4, 0.04, 0.4), GOLD, (0, 1.6, -0.16), (90, 0, 0)),
                          shape("Slot", "cube", (0.12, 0.4, 0.04), GOLD_DARK, (0, 1.3, -0.16))])
    glow = (1.0, 0.85, 0.3)
    s = BOX["size"] + 0.3
    frame = [shape(f"Edge{k}", "cube", (w, 0.03, d), glow, (x, 0.015, z), shadows=False)
             for k, (w, d, x, z) in enumerate([(s, 0.1, 0, -s / 2), (s, 0.1, 0, s / 2),
                                               (0.1, s, -s / 2, 0), (0.1, s, s / 2, 0)])]
    spot = node("Spot", id="spot", children=frame + [
        shape("Plate", "cube", (s - 0.1, 0.02, s - 0.1), (0.55, 0.45, 0.25), (0, 0.01, 0), shadows=False)])
    dust = dict(burst("Dust", (0.75, 0.7, 0.6), 30, 2.0, 0.25, lifetime=1.0, gravity=0.2, destroy=False),
                id="dust", position=[0, 0.2, -0.4])
    dust["components"][0]["playOnAwake"] = False
    socket = node("Socket", (sx, 0, sz), id="socket", components=[
        box_collider((2.0, 2.8, 2.0), True, (0, 1.4, 0)),
        {"type": "ActionWall", "door": "#leaf", "speed": 10, "OpenPos": KEY_WALL["slide"], "ClosePos": 0,
         "doorParticle": "#dust"}], children=[spot])
    return node("KeyWall", id="root", children=walls + [
        shape("Lintel", "cube", (2.3, 0.4, 0.6), STONE_DARK, (0, 3.0, 0)),
        node("Track", children=[leaf]), dust, socket])


# ---------------------------------------------------------------- the bell and its gate

def bell_controller():
    """The bell hangs still until "ring" swings it to and fro, dying away."""
    swing = [(0, (0, 0, 0)), (0.35, (18, 0, 0)), (0.9, (-14, 0, 0)), (1.4, (9, 0, 0)), (1.9, (-5, 0, 0)),
             (2.4, (2, 0, 0)), (2.8, (0, 0, 0))]
    return {
        "format": "keyway-animator/1",
        "parameters": [{"name": "ring", "type": "trigger"}],
        "clips": {"Still": {"loop": True, "length": 1.0, "curves": [curve("", "rotation", [(0, (0, 0, 0))])]},
                  "Ring": {"loop": False, "length": 2.8, "curves": [curve("", "rotation", swing)]}},
        "states": [{"name": "Still", "motion": "Still"},
                   {"name": "Ring", "motion": "Ring",
                    "transitions": [{"to": "Still", "exitTime": 1.0, "duration": 0}]}],
        "anyState": [{"to": "Ring", "conditions": [{"parameter": "ring", "mode": "If"}], "toSelf": True}],
    }


def bell_gate_template():
    """The bell gate: placed at the middle of its doorway (2.2 m wide) in a cross wall that closes
    the course (x -4 to 4). A great bronze bell hangs in a belfry on the wall to the left of the
    doorway, in front of it; tapping the bell on the screen (or clicking it) tolls it and swings
    the gate's leaf open, away from the approach, with the door sound."""
    hx, hy, hz = BELL["hang"]
    r = BELL["radius"]
    walls = [node(f"Wall{k}", (x, 0, 0), tag="Wall", components=[box_collider((w, 5.0, 0.6), center=(0, 2.5, 0))],
                  children=[shape("Mesh", "cube", (w, 3.2, 0.6), STONE_DARK, (0, 1.6, 0)),
                            shape("Moss", "cube", (w + 0.06, 0.18, 0.66), MOSS, (0, 3.13, 0))])
             for k, (x, w) in enumerate([(-2.575, 2.85), (2.575, 2.85)])]
    leaf = node("Hinge", (-1.1, 0, 0), id="hinge", children=[
        node("Leaf", (1.1, 1.5, 0), components=[box_collider((2.2, 3.0, 0.2))], children=[
            shape("Boards", "cube", (2.2, 3.0, 0.16), BRONZE_DARK),
            shape("Bar", "cube", (2.22, 0.16, 0.2), IRON, (0, 0.6, 0)),
            shape("Sun", "cylinder", (0.6, 0.04, 0.6), GOLD, (0, 0.2, -0.1), (90, 0, 0))])])
    toll = {"type": "AudioSource", "clip": BELL["tollClip"], "outputAudioMixerGroup": SFX_GROUP, "loop": False,
            "playOnAwake": False, "volume": 1.0, "spatialBlend": 0.5}
    # What the tap runs, in order: the toll, the swing, the gate.
    rings = [{"target": "#bell", "component": "AudioSource", "method": "Play"},
             {"target": "#bell", "component": "Animator", "method": "SetTrigger", "arg": "ring"},
             {"target": "#root", "component": "Door", "method": "OpenDoor"}]
    bell = node("Bell", (hx, hy, hz), id="bell", components=[
        toll, {"type": "Animator", "controller": "animators/setpieces/bell.json"},
        # Solid and round the whole bell, so that a tap anywhere on it lands.
        box_collider((2 * r + 0.1, 2 * r + 0.3, 2 * r + 0.1), center=(0, -r, 0)),
        {"type": "ObjectButton", "brambleEvent": rings}], children=[
        shape("Crown", "cylinder", (0.3, 0.3, 0.3), BRONZE_DARK, (0, -0.1, 0)),
        shape("Shoulder", "sphere", (1.3 * r, 1.1 * r, 1.3 * r), BRONZE, (0, -0.55 * r, 0)),
        shape("Waist", "cone", (2 * r, 1.5 * r, 2 * r), BRONZE, (0, -1.1 * r, 0)),
        shape("Lip", "cylinder", (2 * r + 0.08, 0.12, 2 * r + 0.08), BRONZE_DARK, (0, -1.85 * r, 0)),
        shape("Clapper", "sphere", (0.3, 0.3, 0.3), IRON, (0, -1.7 * r, 0))])
    top = hy + 0.5
    belfry = [shape(f"Pillar{k}", "cube", (0.35, top, 0.35), STONE, (hx + s * (r + 0.45), top / 2, hz))
              for k, s in (("L", -1), ("R", 1))]
    belfry += [shape("Yoke", "cube", (2 * r + 1.3, 0.35, 0.45), WOOD_DARK, (hx, top, hz)),
               shape("Roof", "cone", (2 * r + 1.8, 0.9, 1.4), MOSS, (hx, top + 0.6, hz)),
               shape("Chain", "cube", (0.06, top - hy, 0.06), IRON, (hx, hy + (top - hy) / 2, hz))]
    return node("BellGate", id="root", components=[{"type": "Door"},
                                                   {"type": "OnlyFrontOpenDoor", "door": "#hinge", "Pivot": -1}],
                children=walls + [shape("Lintel", "cube", (2.3, 0.4, 0.6), STONE_DARK, (0, 3.0, 0)), leaf]
                + belfry + [bell])


# ---------------------------------------------------------------- the course's end

def end_marker_template():
    """The end marker: a volume across the course (x -4 to 4), 1 m deep, that notes that the player
    came this far (EndTrigger); two low braziers burn at its sides. Placed on the floor."""
    braziers = [node(f"Brazier{k}", (s * 3.4, 0, 0), children=[
        shape("Bowl", "cylinder", (0.6, 0.5, 0.6), STONE_DARK, (0, 0.25, 0)),
        node("Fire", (0, 0.55, 0), components=[{
            "type": "ParticleSystem", "playOnAwake": True, "loop": True, "duration": 1, "emissionRate": 30,
            "startLifetime": 0.6, "startSpeed": 1.2, "startSize": 0.22, "startColor": color((1.0, 0.7, 0.2)),
            "endColor": color((0.9, 0.2, 0.05), 0.0), "gravityModifier": -0.3, "shapeAngle": 15, "shapeRadius": 0.2,
            "maxParticles": 30}])]) for k, s in (("L", -1), ("R", 1))]
    return node("EndMarker", id="root", components=[box_collider((7.6, 3.0, 1.0), True, (0, 1.5, 0)),
                                                    {"type": "EndTrigger"}], children=braziers)


def end_zone_template():
    """The end of a course that fades out: placed on the floor at the near edge of the end zone, a
    volume 7.6 m wide, 3 m deep and 3 m high (+Z), with the end marker 3.5 m before it. Once the
    player is in the zone and has passed the marker, a black image over the whole screen (its own
    canvas, in front of the HUD) darkens by END_FADE of what is left each frame, and the boot
    scene loads, which goes on to the main menu. The level puts its goal in the zone, so that the
    goal records the level as done as the screen starts to fade."""
    canvas = node("FadeCanvas", components=[{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 30}],
                  children=[node("Fader", id="fader", components=[
                      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                      {"type": "Image", "color": color((0.0, 0.0, 0.0), 0.0), "raycastTarget": False}])])
    marker = node("EndMarker", (0, 0, -END_MARKER_BEFORE), template="templates/setpieces/end_marker.json",
                  id="marker")
    return node("EndZone", id="root", components=[
        box_collider((7.6, 3.0, 3.0), True, (0, 1.5, 1.5)),
        {"type": "EndZone", "endTrigger": "#marker", "fader": "#fader", "fadeSpeed": END_FADE}],
        children=[marker, canvas])


def write_templates():
    write_json(SWING_CONTROLLER, swing_controller())
    write_json("animators/setpieces/bell.json", bell_controller())
    write_template("templates/setpieces/sweeper.json", sweeper_template())
    write_template("templates/setpieces/swing_trap.json", swing_trap_template())
    write_template("templates/setpieces/key_statue.json", key_statue_template())
    write_template("templates/setpieces/key_wall.json", key_wall_template())
    write_template("templates/setpieces/bell_gate.json", bell_gate_template())
    write_template("templates/setpieces/end_marker.json", end_marker_template())
    write_template("templates/setpieces/end_zone.json", end_zone_template())
