"""The timed hazards and set pieces that courses place as templates (content/templates/hazards/):
the pole trap that shoots up out of the floor, the pole group that a timer raises and lowers, the
flame-jet row, the ball launcher with its ball, the hoop with the sliding door it opens, the
riding platform's deck, the spark gate that lights up as the player walks through, and the
drifting cloud; with the animator controllers of the pole group's stakes and of the sliding door
(content/animators/hazards/) and the effects they leave (content/templates/effects/).

What touching a pole, a flame or a ball does is the character's: each carries a trigger volume
tagged "Bot", which costs a heart as a bot's touch does. A harmful volume is a box centred on its
object (no centre offset), so where its object is, is where it harms; HARM gives each one's size
for the plans that describe them.

Each template's root is placed by the level at the spot its docstring names, on the floor, with
no rotation (a pole moves along its parent's axes)."""
from kwscene import SFX_GROUP, audio, box_collider, color, curve, node, shape, write_json, write_template

IRON, DARK, STEEL = (0.35, 0.36, 0.4), (0.12, 0.12, 0.14), (0.78, 0.8, 0.84)
BRASS, RED, ORANGE = (0.85, 0.65, 0.2), (0.9, 0.2, 0.12), (1.0, 0.55, 0.1)
WHITE = (0.97, 0.97, 1.0)

STAKE_CONTROLLER = "animators/hazards/pole_stake.json"
SLIDE_DOOR_CONTROLLER = "animators/hazards/slide_door.json"
BALL = "templates/hazards/ball.json"

# The pole trap: a bed of spikes 3 m wide that rests 5 m under the floor and rises to stand on it
# for a moment every 3 s of real time.
POLE_TRAP = {"width": 3.0, "rest": -5.0, "speed": 10.0, "period": 3.0}
# The pole group: four stakes, 2 m wide each, closing a course 8 m wide; each state of their
# animator lasts its clip (down, then up), the move at the start of it taking `move` seconds.
POLE_GROUP = {"stakes": (-3.0, -1.0, 1.0, 3.0), "width": 2.0, "down": -2.2, "move": 0.3,
              "closed": 2.5, "open": 1.5}
# The flame row: jets 2 m apart along +Z across a corridor 3 m wide, each warming 1.5 s and then
# burning (harmful) `openedTime` seconds, one after another; the next lights 1 s after the last.
FLAME_ROW = {"jets": 3, "spacing": 2.0, "width": 3.0, "off": 1.0, "warm": 1.5, "openedTime": 3.0}
# The ball launcher fires along its +Z from this height; the hoop's opening and the sliding door.
LAUNCHER = {"muzzle": (0.0, 0.45, 0.85), "waitTime": 3.0, "force": 10.0}
BALL_RADIUS = 0.3
# The hoop stands in a cross wall: its opening (width, height) at x `hole` from the doorway's
# centre; the door (doorway `door` wide) slides `slide` toward -X in `slideTime` seconds and then
# stands before the opening, so later balls burst on it.
HOOP = {"hole": -2.4, "opening": (1.2, 1.1), "door": 2.4, "slide": 2.4, "slideTime": 1.2, "leafDepth": -0.45}
# Sizes (x, y, z) of the harmful volumes.
HARM = {"pole": (3.0, 1.6, 0.5), "stake": (2.0, 1.8, 0.5), "flame": (3.0, 2.2, 0.8),
        "ball": (0.9, 0.9, 0.9)}


def harm(size, pos=(0, 0, 0), name="Harm", **keys):
    """A harmful volume: a trigger box tagged "Bot", centred on its object."""
    return node(name, pos, tag="Bot", components=[box_collider(size, True)], **keys)


def flame_system(width):
    """The flame of one jet: a sheet of orange fire rising from a slot across the corridor,
    stopped until its row lights it."""
    return {"type": "ParticleSystem", "playOnAwake": False, "loop": True, "duration": 1.0, "emissionRate": 90,
            "startLifetime": 0.6, "startSpeed": 3.6, "startSize": 0.45, "startColor": color(ORANGE),
            "endColor": color(RED, 0.0), "gravityModifier": -0.3, "shapeAngle": 8, "shapeRadius": width / 2,
            "maxParticles": 90}


def sparks_system(rate, rgb=(1.0, 0.85, 0.35), play=False, loop=True, burst=None):
    system = {"type": "ParticleSystem", "playOnAwake": play, "loop": loop, "duration": 1.2,
              "emissionRate": rate, "startLifetime": 0.9, "startSpeed": 4.0, "startSize": 0.1,
              "startColor": color(rgb), "endColor": color((1.0, 0.5, 0.15), 0.0), "gravityModifier": 0.9,
              "simulationSpace": "World", "shapeAngle": 20, "shapeRadius": 0.1, "maxParticles": 80}
    if burst:
        system["bursts"] = [{"time": 0, "count": burst}]
    return system


# ---------------------------------------------------------------- poles

def pole_trap_template():
    """A pole trap (ObstacleOpenCloseAuto): placed on the floor across a corridor 3 m wide. Its
    bed of spikes rests 5 m down and shoots up out of the slot every 3 s of real time, stands on
    the floor for a moment and sinks back, about half a second each way. A dark slot with red
    warning bands marks where it comes up."""
    w, (_, h, d) = POLE_TRAP["width"], HARM["pole"]
    spikes = [shape(f"Spike{k}", "cone", (0.34, h, 0.34), STEEL, (x, h / 2, 0))
              for k, x in enumerate(-w / 2 + 0.3 + i * (w - 0.6) / 4 for i in range(5))]
    pole = node("Pole", (0, POLE_TRAP["rest"], 0), id="pole", children=[
        shape("Bed", "cube", (w, 0.12, d), IRON, (0, 0.06, 0))] + spikes + [harm(HARM["pole"], (0, h / 2, 0))])
    marks = [shape("Slot", "cube", (w, 0.02, d + 0.1), DARK, (0, 0.01, 0), shadows=False)] + [
        shape(f"Band{k}", "cube", (w, 0.02, 0.08), RED, (0, 0.012, s * (d / 2 + 0.12)), shadows=False)
        for k, s in enumerate((-1, 1))]
    return node("PoleTrap", id="root", components=[{"type": "ObstacleOpenCloseAuto", "pole": "#pole"}],
                children=marks + [pole])


def stake_controller():
    """The stakes of a pole group: "Down" (resting under the floor) at first, then "Open" (rising
    and standing up) and "Closed" (sinking and staying down) in turn. Each state clears "play"
    as it is entered (SetFalseAnimParameters) and moves on when "play" is set again and its clip
    has played through: the clips' lengths keep the beat, whichever pulse (the group's or the
    stake's own warden) comes first, and a pulse that comes early waits for the end of the clip
    instead of cutting a move short."""
    t = POLE_GROUP
    up, down = (0, 0, 0), (0, t["down"], 0)
    clips = {
        "Down": {"loop": False, "length": t["closed"], "curves": [curve("Stake", "position", [(0, down), (t["closed"], down)])]},
        "Rise": {"loop": False, "length": t["open"], "curves": [
            curve("Stake", "position", [(0, down), (t["move"], up), (t["open"], up)])]},
        "Sink": {"loop": False, "length": t["closed"], "curves": [
            curve("Stake", "position", [(0, up), (t["move"], down), (t["closed"], down)])]},
    }
    clear = [{"type": "SetFalseAnimParameters"}]

    def on_play(to):
        return [{"to": to, "conditions": [{"parameter": "play", "mode": "If"}], "exitTime": 1.0}]
    return {
        "format": "keyway-animator/1",
        "parameters": [{"name": "play", "type": "bool", "default": False}],
        "clips": clips,
        "defaultState": "Down",
        "states": [{"name": "Down", "motion": "Down", "behaviours": clear, "transitions": on_play("Open")},
                   {"name": "Open", "motion": "Rise", "behaviours": clear, "transitions": on_play("Closed")},
                   {"name": "Closed", "motion": "Sink", "behaviours": clear, "transitions": on_play("Open")}],
    }


def pole_group_template():
    """A pole group (obstacleOpenCloseHorizontal): placed on the floor in the middle of a course
    8 m wide. Four iron stakes rest in slots across the whole width; every 4 s they rise together
    and stand 1.5 s, closing the way, then sink again. The group pulses "play" on the stakes'
    animators; each stake's own AnimatorWarden pulses it too and plays the trap sound."""
    t = POLE_GROUP
    w, h, d = HARM["stake"]
    poles = []
    for k, x in enumerate(t["stakes"]):
        stake = node("Stake", (0, t["down"], 0), children=[
            shape("Post", "cube", (w - 0.1, h - 0.25, 0.3), IRON, (0, (h - 0.25) / 2, 0)),
            shape("Cap", "cube", (w, 0.1, 0.36), BRASS, (0, h - 0.3, 0))] + [
            shape(f"Tip{i}", "cone", (0.22, 0.25, 0.22), STEEL, (-w / 2 + 0.25 + i * (w - 0.5) / 3, h - 0.125, 0))
            for i in range(4)] + [harm(HARM["stake"], (0, h / 2, 0))])
        poles.append(node(f"Pole{k + 1}", (x, 0, 0), id=f"pole{k + 1}", components=[
            {"type": "Animator", "controller": STAKE_CONTROLLER},
            {"type": "AnimatorWarden", "waitTime": 0.25}], children=[
            shape("Slot", "cube", (w, 0.02, d + 0.1), DARK, (0, 0.01, 0), shadows=False), stake]))
    bands = [shape(f"Band{k}", "cube", (8.0, 0.02, 0.08), RED, (0, 0.012, s * (d / 2 + 0.12)), shadows=False)
             for k, s in enumerate((-1, 1))]
    return node("PoleGroup", id="root", components=[
        {"type": "obstacleOpenCloseHorizontal", "poles": [f"#pole{k + 1}" for k in range(len(t["stakes"]))],
         "OpenTime": t["open"], "CloseTime": t["closed"]}], children=bands + poles)


# ---------------------------------------------------------------- flames

def flame_row_template():
    """A flame-jet row (AutoFlareControl): placed on the floor at the first jet, in a corridor
    3 m wide; the jets follow 2 m apart along +Z. One jet at a time roars up out of its grate:
    it warms up 1.5 s (flame and sound, harmless), burns 3 s (its volume tagged "Bot" on), goes
    out, and 1 s later the next one warms up: a wave of fire that walks up the corridor every
    16.5 s. The row detaches itself from the level when it is made (it keeps its place)."""
    t = FLAME_ROW
    w, h, d = HARM["flame"]
    jets, flares = [], []
    for k in range(t["jets"]):
        n = k + 1
        jets.append(node(f"Jet{n}", (0, 0, k * t["spacing"]), children=[
            shape("Grate", "cube", (w, 0.04, d), DARK, (0, 0.02, 0), shadows=False),
            shape("Rim", "cube", (w + 0.1, 0.03, d + 0.12), IRON, (0, 0.012, 0), shadows=False),
            node("Flame", (0, 0.05, 0), id=f"flame{n}", components=[
                flame_system(w), audio("sounds/flame.wav", volume=0.3, spatial=1.0)]),
            harm(HARM["flame"], (0, h / 2, 0), id=f"harm{n}", active=False)]))
        flares.append({"particle": f"#flame{n}", "Trigger": f"#harm{n}", "audioSource": f"#flame{n}"})
    return node("FlameRow", id="root", components=[
        {"type": "AutoFlareControl", "flares": flares, "openedTime": t["openedTime"], "Order": True}],
        children=jets)


# ---------------------------------------------------------------- ball and hoop

def ball_template():
    """A ball (Ball) on the layer "Ball" that the launcher copies: a red and white sphere with a
    rigid body; it bursts in a puff of white on striking anything tagged "Wall" or the player.
    Its volume tagged "Bot" costs the character a heart. It is light (0.5 kg), so that the balls
    that burst on a crate in their way do not shove the crate along."""
    r = BALL_RADIUS
    return node("Ball", layer="Ball", id="root", components=[
        {"type": "SphereCollider", "radius": r}, {"type": "Rigidbody", "mass": 0.5, "angularDrag": 0.2},
        {"type": "Ball", "particle": "templates/effects/ball_burst.json"}], children=[
        shape("Shell", "sphere", (2 * r, 2 * r, 2 * r), RED),
        shape("Band", "sphere", (2 * r + 0.02, 0.14, 2 * r + 0.02), WHITE),
        harm(HARM["ball"])])


def launcher_template():
    """A ball launcher (BallSpawner): placed on the floor, firing along +Z. A squat cannon on a
    stand; 1 s after it starts and every 3 s after that a ball leaves its muzzle at 10 m/s with a
    puff of smoke and the launch sound."""
    mx, my, mz = LAUNCHER["muzzle"]
    return node("BallLauncher", id="root", components=[box_collider((0.9, 0.9, 0.9), center=(0, 0.45, 0))], children=[
        shape("Stand", "cube", (0.9, 0.25, 0.9), IRON, (0, 0.125, 0)),
        shape("Body", "cylinder", (0.6, 1.0, 0.6), (0.25, 0.45, 0.8), (0, my, 0.2), (90, 0, 0)),
        shape("Ring", "cylinder", (0.72, 0.1, 0.72), BRASS, (0, my, mz - 0.15), (90, 0, 0)),
        node("Muzzle", (mx, my, mz), components=[
            {"type": "BallSpawner", "ballTemplate": BALL, "waitTime": LAUNCHER["waitTime"],
             "force": LAUNCHER["force"], "particle": "templates/effects/muzzle_puff.json"}])])


def slide_door_controller():
    """The sliding door: shut ("Closed") until the hoop plays "slideOpen", which slides it aside
    along -X and leaves it there."""
    shut, aside = (0, 0, 0), (-HOOP["slide"], 0, 0)
    return {
        "format": "keyway-animator/1",
        "clips": {"Shut": {"loop": False, "length": 1.0, "curves": [curve("Leaf", "position", [(0, shut), (1.0, shut)])]},
                  "Slide": {"loop": False, "length": HOOP["slideTime"], "curves": [
                      curve("Leaf", "position", [(0, shut), (HOOP["slideTime"], aside)])]}},
        "defaultState": "Closed",
        "states": [{"name": "Closed", "motion": "Shut"}, {"name": "slideOpen", "motion": "Slide"}],
    }


def hoop_wall_template():
    """A cross wall with a hoop and a sliding door (DunkTrigger): placed at the middle of the
    doorway, the wall closing x -4 to 4. A ball that passes through the hoop's opening (a ring
    in the wall 2.4 m to the left, at ball height) slides the door aside toward -X with a chime;
    the open door then stands before the hoop, and later balls burst on it; a ball that went
    through bursts on the backstop behind it. Everything in the wall is tagged "Wall", the door
    too, so that no ball comes to rest against it."""
    hx = HOOP["hole"]
    ow, oh = HOOP["opening"]
    half = HOOP["door"] / 2

    def wall(name, x0, x1, y0=0.0, y1=5.0, shown=2.9):
        top = min(y1, shown)
        return node(name, ((x0 + x1) / 2, y0, 0), tag="Wall", components=[
            box_collider((x1 - x0, y1 - y0, 0.6), center=(0, (y1 - y0) / 2, 0))], children=[
            shape("Mesh", "cube", (x1 - x0, top - y0, 0.6), (0.7, 0.52, 0.32), (0, (top - y0) / 2, 0))])
    walls = [wall("WallL", -4.0, hx - ow / 2), wall("Lintel", hx - ow / 2, hx + ow / 2, oh),
             wall("WallM", hx + ow / 2, -half), wall("WallR", half, 4.0)]
    ring = [shape(f"Ring{k}", "cube", size, BRASS, pos) for k, (size, pos) in enumerate([
        ((ow + 0.2, 0.1, 0.1), (hx, oh + 0.05, -0.33)), ((0.1, oh + 0.1, 0.1), (hx - ow / 2 - 0.05, oh / 2, -0.33)),
        ((0.1, oh + 0.1, 0.1), (hx + ow / 2 + 0.05, oh / 2, -0.33))])]
    hoop = node("Hoop", (hx, oh / 2, 0.1), components=[
        box_collider((ow - 0.1, oh - 0.1, 0.4), True),
        {"type": "DunkTrigger", "slideDoor": "#door", "audioSource": "#root/Hoop"},
        audio("sounds/key.wav", spatial=1.0)])
    leaf = node("Leaf", tag="Wall", components=[box_collider((HOOP["door"], 2.5, 0.2), center=(0, 1.25, 0))], children=[
        shape("Boards", "cube", (HOOP["door"], 2.5, 0.16), (0.55, 0.36, 0.2), (0, 1.25, 0)),
        shape("Brace", "cube", (HOOP["door"], 0.16, 0.2), IRON, (0, 0.5, 0)),
        shape("Target", "cylinder", (0.5, 0.03, 0.5), RED, (0, 1.6, -0.1), (90, 0, 0))])
    door = node("SlideDoor", (0, 0, HOOP["leafDepth"]), id="door",
                components=[{"type": "Animator", "controller": SLIDE_DOOR_CONTROLLER}], children=[leaf])
    beam = shape("Beam", "cube", (HOOP["door"] + 0.1, 0.4, 0.6), IRON, (0, 2.7, 0))
    # Behind the opening a ball that went through bursts at once, before it could roll on.
    backstop = node("Backstop", (hx, 0, 1.2), tag="Wall", components=[box_collider((2.0, 1.6, 0.5), center=(0, 0.8, 0))],
                    children=[shape("Mesh", "cube", (2.0, 1.6, 0.5), (0.55, 0.4, 0.25), (0, 0.8, 0))])
    return node("HoopWall", id="root", children=walls + ring + [beam, hoop, door, backstop])


# ---------------------------------------------------------------- riding, effects, sky

def riding_deck(size, rgb, side_rgb):
    """The deck of a riding platform: placed under the path that moves it. Its volume
    (ParentPlayer) carries the character for as long as it stands on it."""
    w, d = size
    return node("Platform", components=[box_collider((w, 0.4, d), center=(0, -0.2, 0))], children=[
        shape("Deck", "cube", (w, 0.4, d), rgb, (0, -0.2, 0)),
        shape("Rim", "cube", (w + 0.1, 0.12, d + 0.1), side_rgb, (0, -0.36, 0)),
        shape("Lamp", "sphere", (0.25, 0.25, 0.25), BRASS, (w / 2 - 0.2, 0.1, d / 2 - 0.2)),
        node("Rider", components=[box_collider((w - 0.2, 1.2, d - 0.2), True, (0, 0.6, 0)),
                                  {"type": "ParentPlayer"}])])


def spark_gate_template():
    """A spark gate (TriggerPlayParticles): placed on the floor across a course 8 m wide. Two
    brass posts at the sides shower sparks, with a ring of them overhead, whenever the player
    walks through its volume."""
    posts = []
    for k, x in enumerate((-3.6, 3.6)):
        posts.append(node(f"Post{k + 1}", (x, 0, 0), children=[
            shape("Pole", "cylinder", (0.2, 2.4, 0.2), BRASS, (0, 1.2, 0)),
            shape("Cap", "sphere", (0.34, 0.34, 0.34), ORANGE, (0, 2.45, 0)),
            node("Sparks", (0, 2.45, 0), components=[sparks_system(40, loop=False, burst=30)])]))
    overhead = node("Shower", (0, 3.2, 0), components=[dict(sparks_system(60, loop=False, burst=40), shapeRadius=3.0,
                                                             shapeAngle=60)])
    return node("SparkGate", id="root", components=[
        box_collider((7.6, 3.0, 0.8), True, (0, 1.5, 0)), {"type": "TriggerPlayParticles"}],
        children=posts + [overhead])


def cloud_template():
    """A cloud (Cloud): a few white puffs that drift toward -X and +Z once the game runs, and
    go after 10 s. Placed high over a course."""
    puffs = [((0, 0, 0), (3.2, 1.4, 2.2)), ((1.5, 0.2, 0.3), (2.2, 1.2, 1.8)), ((-1.4, -0.1, -0.2), (2.0, 1.0, 1.6)),
             ((0.4, 0.6, -0.3), (1.8, 1.2, 1.4))]
    return node("Cloud", id="root", components=[{"type": "Cloud", "dir": [-1, 0, 1]}], children=[
        shape(f"Puff{k}", "sphere", size, WHITE, pos, shadows=False) for k, (pos, size) in enumerate(puffs)])


def effect_templates():
    """The effects the hazards leave: a ball's burst and the launcher's puff (both remove
    themselves when played)."""
    burst = {"type": "ParticleSystem", "playOnAwake": True, "loop": False, "duration": 0.8, "emissionRate": 0,
             "bursts": [{"time": 0, "count": 30}], "startLifetime": 0.6, "startSpeed": 3.0, "startSize": 0.16,
             "startColor": color(WHITE), "endColor": color((1.0, 0.6, 0.6), 0.0), "gravityModifier": 0.4,
             "simulationSpace": "World", "shapeAngle": 90, "shapeRadius": 0.2, "maxParticles": 30,
             "stopAction": "Destroy"}
    puff = dict(burst, bursts=[{"time": 0, "count": 24}], startSpeed=1.5, startSize=0.22, shapeAngle=25,
                startColor=color((0.85, 0.85, 0.85), 0.8), endColor=color((0.7, 0.7, 0.7), 0.0), gravityModifier=-0.2,
                maxParticles=24)
    write_template("templates/effects/ball_burst.json", node("BallBurst", components=[burst]))
    write_template("templates/effects/muzzle_puff.json", node("MuzzlePuff", (0, 0, 0), (90, 0, 0), components=[puff]))


def write_templates():
    write_json(STAKE_CONTROLLER, stake_controller())
    write_json(SLIDE_DOOR_CONTROLLER, slide_door_controller())
    effect_templates()
    write_template("templates/hazards/pole_trap.json", pole_trap_template())
    write_template("templates/hazards/pole_group.json", pole_group_template())
    write_template("templates/hazards/flame_row.json", flame_row_template())
    write_template(BALL, ball_template())
    write_template("templates/hazards/ball_launcher.json", launcher_template())
    write_template("templates/hazards/hoop_wall.json", hoop_wall_template())
    write_template("templates/hazards/spark_gate.json", spark_gate_template())
    write_template("templates/hazards/cloud.json", cloud_template())
