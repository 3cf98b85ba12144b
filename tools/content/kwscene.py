"""Building blocks for the generated content files: scene objects, primitive shapes with a size in
metres, and writers for templates, scenes, animator controllers and clips in the formats the
engine reads (keyway-scene/1, keyway-animator/1, keyway-clip/1)."""
import json
import pathlib

CONTENT = pathlib.Path(__file__).resolve().parent.parent.parent / "content"

# Size in metres of each built-in mesh at scale 1 (x, y, z).
MESH_SIZE = {
    "cube": (1.0, 1.0, 1.0),
    "sphere": (1.0, 1.0, 1.0),
    "capsule": (1.0, 2.0, 1.0),
    "cylinder": (1.0, 2.0, 1.0),
    "cone": (1.0, 1.0, 1.0),
    "plane": (10.0, 0.0, 10.0),
}

SFX_GROUP = "audio/main.mixer.json#SFX"
UI_GROUP = "audio/main.mixer.json#SFXUI"
MUSIC_GROUP = "audio/main.mixer.json#Music"


def _vec(v):
    return [round(float(c), 4) for c in v]


def node(name, pos=None, rot=None, scale=None, components=None, children=None, **keys):
    """One scene object. keys: id, tag, layer, active, template."""
    o = {}
    for k in ("template", "id"):
        if k in keys:
            o[k] = keys.pop(k)
    o["name"] = name
    for k in ("tag", "layer", "active"):
        if k in keys:
            o[k] = keys.pop(k)
    if keys:
        raise ValueError(f"{name}: unknown keys {sorted(keys)}")
    if pos is not None:
        o["position"] = _vec(pos)
    if rot is not None:
        o["rotation"] = _vec(rot)
    if scale is not None:
        o["scale"] = _vec(scale)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def color(rgb, a=1.0):
    return _vec(list(rgb) + [a])


def renderer(mesh, rgb, shadows=True):
    """The two components that draw a primitive mesh in a colour."""
    path = mesh if "/" in mesh else "builtin:" + mesh
    return [
        {"type": "MeshHolder", "mesh": path},
        {"type": "MeshRenderer", "color": color(rgb), "castShadows": shadows, "receiveShadows": True},
    ]


def scale_for(mesh, size):
    base = MESH_SIZE[mesh]
    return [s / b if b else 1.0 for s, b in zip(size, base)]


def shape(name, mesh, size, rgb, pos=(0, 0, 0), rot=None, shadows=True, components=(), children=None, **keys):
    """A primitive of the given size in metres (x, y, z) and colour."""
    return node(name, pos, rot, scale_for(mesh, size), renderer(mesh, rgb, shadows) + list(components), children,
                **keys)


def box_collider(size=(1, 1, 1), trigger=False, center=None):
    c = {"type": "BoxCollider", "size": _vec(size)}
    if center is not None:
        c["center"] = _vec(center)
    if trigger:
        c["isTrigger"] = True
    return c


def audio(clip, group=SFX_GROUP, loop=False, play_on_awake=False, volume=1.0, spatial=0.0):
    return {"type": "AudioSource", "clip": clip, "outputAudioMixerGroup": group, "loop": loop,
            "playOnAwake": play_on_awake, "volume": volume, "spatialBlend": spatial}


# ---------------------------------------------------------------- writers

def _compact(value, indent=0):
    """JSON with objects broken over lines and short arrays of numbers kept on one line."""
    pad = "  " * indent
    inner = "  " * (indent + 1)
    if isinstance(value, dict):
        if not value:
            return "{}"
        flat = json.dumps(value)
        if len(flat) <= 110 and not any(isinstance(v, dict) or (isinstance(v, list) and any(
                isinstance(e, (dict, list)) for e in v)) for v in value.values()):
            return flat
        items = [f"{inner}{json.dumps(k)}: {_compact(v, indent + 1)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        flat = json.dumps(value)
        if all(not isinstance(v, (dict, list)) for v in value) or (len(flat) <= 100 and "{" not in flat):
            return flat
        return "[\n" + ",\n".join(inner + _compact(v, indent + 1) for v in value) + "\n" + pad + "]"
    return json.dumps(value)


def write_json(content_path, doc):
    path = CONTENT / content_path
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(_compact(doc) + "\n")
    return path


def write_template(content_path, root):
    return write_json(content_path, {"format": "keyway-scene/1", "objects": [root]})


def write_scene(content_path, objects):
    return write_json(content_path, {"format": "keyway-scene/1", "objects": objects})


def write_clip(content_path, curves, loop, length=None):
    doc = {"format": "keyway-clip/1", "loop": loop}
    if length is not None:
        doc["length"] = round(length, 4)
    doc["curves"] = curves
    return write_json(content_path, doc)


def curve(path, prop, keys):
    """An animation curve; keys are (time, (x, y, z)) pairs."""
    return {"path": path, "property": prop, "keys": [[round(t, 4), _vec(v)] for t, v in keys]}
