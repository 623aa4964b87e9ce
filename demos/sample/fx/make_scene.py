# Writes nodes.gltf, the scene of the per-node demos (docs/scene-effects.md says how it
# becomes the scene files beside it): the strip "Tube" laid along +x
# (300 long, 40 wide, for path deform) whose second primitive is its S-shaped
# path as a line strip (the importer makes it the splines child "Tube_lines"),
# the material "Flat", and two cameras looking at the origin: "Eye" from
# 1640 units away, "High" from farther and higher for the water. glTF is y-up;
# the importer turns it z-up (scene x, y, z = glTF x, -z, y).
import base64
import json
import math
import struct

blob = bytearray()
views, accessors = [], []


def add(values, fmt, count, kind, component, target=None):
    while len(blob) % 4:
        blob.append(0)
    start = len(blob)
    blob.extend(struct.pack("<%d%s" % (len(values), fmt), *values))
    view = {"buffer": 0, "byteOffset": start, "byteLength": len(blob) - start}
    views.append(view)
    accessor = {"bufferView": len(views) - 1, "componentType": component, "count": count, "type": kind}
    if kind == "VEC3" and fmt == "f":
        triples = [values[i:i + 3] for i in range(0, len(values), 3)]
        accessor["min"] = [min(t[k] for t in triples) for k in range(3)]
        accessor["max"] = [max(t[k] for t in triples) for k in range(3)]
    accessors.append(accessor)
    return len(accessors) - 1


def scene_to_gltf(x, y, z):
    return (x, z, -y)


strip, normals, indices = [], [], []
for i in range(11):
    for side in (-20.0, 20.0):
        strip.extend(scene_to_gltf(30.0 * i, side, 0.0))
        normals.extend((0.0, 1.0, 0.0))
for i in range(10):
    a, b, c, d = 2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3
    indices.extend((a, c, b, b, c, d))
path = []
for x, y in [(-600, 0), (-300, 250), (0, 0), (300, -250), (600, 0)]:
    path.extend(scene_to_gltf(float(x), float(y), 0.0))


def looking_at_origin(y, z):
    """Translation and rotation (about x) of a camera at scene (0, y, z) that looks at the origin."""
    position = scene_to_gltf(0.0, y, z)
    pitch = -math.atan2(z, -y)  # glTF cameras look along -z; tilt it down toward the origin
    return list(position), [math.sin(pitch / 2), 0.0, 0.0, math.cos(pitch / 2)]


eye_t, eye_r = looking_at_origin(-1300.0, 1000.0)
high_t, high_r = looking_at_origin(-3000.0, 2500.0)
document = {
    "asset": {"version": "2.0", "generator": "demos/sample/fx/make_scene.py"},
    "scene": 0,
    "scenes": [{"nodes": [0, 1, 2]}],
    "nodes": [
        {"name": "Tube", "mesh": 0},
        {"name": "Eye", "camera": 0, "translation": eye_t, "rotation": eye_r},
        {"name": "High", "camera": 0, "translation": high_t, "rotation": high_r},
    ],
    "cameras": [{"type": "perspective", "perspective": {"yfov": 0.9, "znear": 10.0, "zfar": 60000.0}}],
    "meshes": [{"name": "Tube", "primitives": [
        {"attributes": {"POSITION": add(strip, "f", 22, "VEC3", 5126), "NORMAL": add(normals, "f", 22, "VEC3", 5126)},
         "indices": add(indices, "H", 60, "SCALAR", 5123), "material": 0},
        {"attributes": {"POSITION": add(path, "f", 5, "VEC3", 5126)}, "mode": 3},
    ]}],
    "materials": [{"name": "Flat", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}}],
}
document["bufferViews"] = views
document["accessors"] = accessors
document["buffers"] = [{"byteLength": len(blob),
                        "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}]
with open("nodes.gltf", "w") as out:
    json.dump(document, out, indent=1)
