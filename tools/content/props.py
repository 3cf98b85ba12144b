"""The level props that courses place as templates: keys, exit gates, the goal, bots and their
effects, with the small animator controllers that spin keys and move bots and platforms."""
from kwscene import box_collider, color, curve, node, shape, write_json, write_template

GOLD = (1.0, 0.8, 0.2)
GOLD_DARK = (0.8, 0.58, 0.1)


def burst(name, rgb, count, speed, size, lifetime=0.8, gravity=0.6, angle=80, active=None, destroy=True):
    """A one-shot particle burst that plays when its object becomes active."""
    system = {"type": "ParticleSystem", "playOnAwake": True, "loop": False, "duration": lifetime + 0.2,
              "emissionRate": 0, "bursts": [{"time": 0, "count": count}], "startLifetime": lifetime,
              "startSpeed": speed, "startSize": size, "startColor": color(rgb), "endColor": color(rgb, 0.0),
              "gravityModifier": gravity, "simulationSpace": "World", "shapeAngle": angle, "shapeRadius": 0.2,
              "maxParticles": count}
    if destroy:
        system["stopAction"] = "Destroy"
    keys = {} if active is None else {"active": active}
    return node(name, components=[system], **keys)


def sparkles(name, rgb, rate=12, pos=(0, 0, 0)):
    """A gentle stream of sparkles rising from the object, for as long as it plays."""
    return node(name, pos, components=[{
        "type": "ParticleSystem", "playOnAwake": True, "loop": True, "duration": 2, "emissionRate": rate,
        "startLifetime": 1.6, "startSpeed": 1.2, "startSize": 0.12, "startColor": color(rgb),
        "endColor": color(rgb, 0.0), "gravityModifier": -0.05, "shapeAngle": 15, "shapeRadius": 0.9,
        "maxParticles": 60}])


# ---------------------------------------------------------------- animators

def clip(curves, loop=True):
    length = max(k[0] for c in curves for k in c["keys"])
    return {"loop": loop, "length": length, "curves": curves}


def one_state(clips):
    """A controller that plays one looping motion for ever."""
    return {"format": "keyway-animator/1", "clips": clips, "states": [{"name": "Play", "motion": "Loop"}]}


def spin_controller():
    """Keys turn once every three seconds and bob gently."""
    turn = curve("Mesh", "rotation", [(0, (0, 0, 0)), (1, (0, 120, 0)), (2, (0, 240, 0)), (3, (0, 360, 0))])
    bob = curve("Mesh", "position", [(0, (0, 0, 0)), (0.75, (0, 0.12, 0)), (1.5, (0, 0, 0)), (2.25, (0, -0.12, 0)),
                                     (3, (0, 0, 0))])
    return one_state({"Loop": clip([turn, bob])})


def shuttle_controller(child, a, b, travel, pause, spin=None):
    """A child that goes from local point a to b and back, resting `pause` seconds at each end.
    With spin, the child's "Mesh" also turns about Y at that many degrees per second."""
    t1 = pause
    t2 = t1 + travel
    t3 = t2 + pause
    t4 = t3 + travel
    curves = [curve(child, "position", [(0, a), (t1, a), (t2, b), (t3, b), (t4, a)])]
    if spin:
        quarter = t4 / 4
        curves.append(curve(child + "/Mesh", "rotation",
                            [(quarter * k, (0, spin * quarter * k % 360 if k < 4 else 0, 0)) for k in range(5)]))
    return one_state({"Loop": clip(curves)})


def write_prop_controllers():
    write_json("animators/props/key_spin.json", spin_controller())


# ---------------------------------------------------------------- templates

def key_template():
    """A golden key floating above the floor: collecting it counts it ("Key") and the key vanishes
    in a golden burst (yokOl) when the player touches it."""
    mesh = node("Mesh", children=[
        shape("Bow", "cylinder", (0.42, 0.08, 0.42), GOLD, (0, 0.3, 0), (90, 0, 0)),
        shape("Hole", "cylinder", (0.2, 0.1, 0.2), GOLD_DARK, (0, 0.3, 0), (90, 0, 0)),
        shape("Shaft", "cube", (0.1, 0.55, 0.08), GOLD, (0, -0.12, 0)),
        shape("ToothA", "cube", (0.16, 0.07, 0.08), GOLD, (0.1, -0.3, 0)),
        shape("ToothB", "cube", (0.12, 0.07, 0.08), GOLD, (0.08, -0.16, 0)),
    ])
    return node("Key", tag="Key", id="root", components=[
        {"type": "SphereCollider", "radius": 0.7, "isTrigger": True},
        {"type": "yokOl", "particle": "templates/effects/key_burst.json"},
        {"type": "Animator", "controller": "animators/props/key_spin.json"},
    ], children=[mesh])


def gate_template(style):
    """The level's exit gate: a frame in the course's cross wall and the leaves that the `Door`
    component opens once every key is in. The wooden gate has one leaf that swings a quarter turn
    away from the approach; the temple gate has two stone leaves that swing apart the same way.
    Its effect bursts as it opens."""
    effect = node("Effect", (0, 2.2, 0), active=False, children=[
        burst("Sparkle", GOLD, 40, 4, 0.15, destroy=False),
        burst("Confetti", (0.9, 0.3, 0.6), 40, 5, 0.12, lifetime=1.4, gravity=0.8, destroy=False),
    ])

    def leaf(name, hinge_x, width, direction, parts):
        """A leaf closed at local yaw 0, hanging from a hinge at hinge_x and reaching across the
        opening in direction (+1 or -1 along X)."""
        return node(name, (hinge_x, 0, 0), children=[
            node("Leaf", (direction * width / 2, 1.25, 0), components=[box_collider((width, 2.5, 0.2))],
                 children=parts)])

    if style == "wood":
        post, boards, trim, height = (0.45, 0.3, 0.17), (0.62, 0.44, 0.26), (0.35, 0.22, 0.12), 2.9
        leaves = [leaf("Hinge", -1.1, 2.2, 1, [
            shape("Boards", "cube", (2.2, 2.5, 0.16), boards),
            shape("BandTop", "cube", (2.22, 0.14, 0.2), trim, (0, 0.75, 0)),
            shape("BandLow", "cube", (2.22, 0.14, 0.2), trim, (0, -0.75, 0)),
            shape("Lock", "cube", (0.22, 0.3, 0.24), GOLD, (0.75, 0, 0))])]
        components = [{"type": "Door", "doorEfect": "#root/Effect"},
                      {"type": "OnlyFrontOpenDoor", "door": "#root/Hinge", "Pivot": -1}]
        beam = post
    else:
        post, slab, moss, height = (0.4, 0.4, 0.36), (0.52, 0.5, 0.44), (0.3, 0.42, 0.2), 3.2

        def stone():
            return [shape("Stone", "cube", (1.1, 2.5, 0.3), slab),
                    shape("Glyph", "cube", (0.4, 0.5, 0.05), GOLD_DARK, (0, 0.2, 0.16)),
                    shape("Moss", "cube", (1.12, 0.16, 0.32), moss, (0, 1.17, 0))]
        leaves = [leaf("HingeL", -1.1, 1.1, 1, stone()), leaf("HingeR", 1.1, 1.1, -1, stone())]
        components = [{"type": "Door", "doorEfect": "#root/Effect"},
                      {"type": "OnlyFrontOpenDoubleDoor", "doorLeft": "#root/HingeL", "doorRight": "#root/HingeR",
                       "Pivot": -1}]
        beam = moss
    frame = [
        node("PostL", (-1.4, height / 2, 0), components=[box_collider((0.5, height, 0.6))], children=[
            shape("Mesh", "cube", (0.5, height, 0.6), post)]),
        node("PostR", (1.4, height / 2, 0), components=[box_collider((0.5, height, 0.6))], children=[
            shape("Mesh", "cube", (0.5, height, 0.6), post)]),
        shape("Beam", "cube", (3.4, 0.4, 0.7), beam, (0, height + 0.2, 0)),
    ]
    return node("ExitDoor", id="root", components=components, children=frame + leaves + [effect])


def goal_template(style):
    """The level's goal: a round pad under a banner with rising sparkles; reaching it ("hedef")
    ends the level."""
    pad_rgb, ring_rgb, banner_rgb = ((0.95, 0.95, 0.9), GOLD, (0.9, 0.2, 0.2)) if style == "wood" else (
        (0.55, 0.53, 0.46), GOLD, (0.2, 0.55, 0.3))
    return node("Goal", tag="hedef", id="root", components=[box_collider((2.4, 2.0, 2.4), True, (0, 1.0, 0))],
                children=[
                    shape("Pad", "cylinder", (2.6, 0.1, 2.6), pad_rgb, (0, 0.05, 0)),
                    shape("Ring", "cylinder", (3.0, 0.06, 3.0), ring_rgb, (0, 0.03, 0)),
                    shape("Pole", "cylinder", (0.1, 3.0, 0.1), (0.85, 0.85, 0.85), (1.3, 1.5, 0)),
                    shape("Banner", "cube", (0.9, 0.6, 0.04), banner_rgb, (0.83, 2.6, 0)),
                    sparkles("Sparkles", GOLD, pos=(0, 0.1, 0)),
                ])


def beetle_mesh():
    """A round ladybird robot that trundles to and fro."""
    red, black = (0.85, 0.12, 0.1), (0.08, 0.08, 0.1)
    return node("Mesh", children=[
        shape("Shell", "sphere", (1.0, 0.7, 1.1), red, (0, 0.45, 0)),
        shape("Stripe", "cube", (0.06, 0.5, 1.12), black, (0, 0.55, 0)),
        shape("SpotL", "sphere", (0.2, 0.1, 0.2), black, (-0.28, 0.78, 0.1)),
        shape("SpotR", "sphere", (0.2, 0.1, 0.2), black, (0.28, 0.78, -0.15)),
        shape("Head", "sphere", (0.5, 0.4, 0.4), black, (0, 0.35, 0.5)),
        shape("EyeL", "sphere", (0.12, 0.12, 0.06), (1, 1, 1), (-0.12, 0.42, 0.68)),
        shape("EyeR", "sphere", (0.12, 0.12, 0.06), (1, 1, 1), (0.12, 0.42, 0.68)),
    ])


def guardian_mesh():
    """A rolling stone guardian with a carved face and spikes."""
    stone, dark, glow = (0.5, 0.48, 0.42), (0.25, 0.24, 0.22), (0.4, 1.0, 0.5)
    spikes = [shape(f"Spike{k}", "cone", (0.22, 0.4, 0.22), dark, pos, rot) for k, (pos, rot) in enumerate([
        ((0, 1.15, 0), (0, 0, 0)), ((0.55, 0.6, 0), (0, 0, -90)), ((-0.55, 0.6, 0), (0, 0, 90)),
        ((0, 0.6, -0.55), (-90, 0, 0))])]
    return node("Mesh", children=[
        shape("Body", "sphere", (1.0, 1.0, 1.0), stone, (0, 0.6, 0)),
        shape("Brow", "cube", (0.7, 0.12, 0.1), dark, (0, 0.8, 0.45)),
        shape("EyeL", "sphere", (0.14, 0.14, 0.08), glow, (-0.18, 0.68, 0.47)),
        shape("EyeR", "sphere", (0.14, 0.14, 0.08), glow, (0.18, 0.68, 0.47)),
    ] + spikes)


def bot_template(style):
    """A bot: touching it ("Bot") costs a heart. A patrol in the course moves it."""
    mesh = beetle_mesh() if style == "wood" else guardian_mesh()
    return node("Bot", tag="Bot", id="root", components=[box_collider((1.0, 1.2, 1.1), True, (0, 0.6, 0))],
                children=[mesh])


def effect(name, system_node):
    """A template whose root is the effect itself."""
    return node(name, components=system_node["components"])


def marker():
    """The box and block marker: a ring of slow sparkles that code plays while a box is carried or
    a wall is shut, and stops otherwise."""
    m = sparkles("Marker", (0.5, 0.9, 1.0), rate=20)
    m["components"][0].update({"playOnAwake": False, "shapeRadius": 0.6, "startSpeed": 0.6, "startLifetime": 1.0})
    return m


def write_prop_templates():
    write_template("templates/effects/key_burst.json", effect("KeyBurst", burst("Burst", GOLD, 30, 4, 0.14)))
    # The level manager's shared effects: where the character appears, a lever pulled, a box or
    # block marked.
    write_template("templates/effects/start_burst.json",
                   effect("StartBurst", burst("Burst", (0.7, 0.9, 1.0), 60, 5, 0.18, lifetime=1.0, gravity=-0.1)))
    write_template("templates/effects/lever_burst.json",
                   effect("LeverBurst", burst("Burst", (0.85, 0.65, 0.35), 24, 3, 0.1, lifetime=0.6, gravity=1.0)))
    write_template("templates/effects/kup_marker.json", effect("KupMarker", marker()))
    write_template("templates/props/key.json", key_template())
    for style in ("wood", "stone"):
        write_template(f"templates/props/gate_{style}.json", gate_template(style))
        write_template(f"templates/props/goal_{style}.json", goal_template(style))
    write_template("templates/props/bot_beetle.json", bot_template("wood"))
    write_template("templates/props/bot_guardian.json", bot_template("stone"))
