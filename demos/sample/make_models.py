#!/usr/bin/python3
"""The sample demo's models, built by this script as glTF 2.0 files (y up,
embedded buffers) for `showrunner-tool scene import` at build time:

  hall.gltf    a floor, a ring of pillars, a knotted statue and the camera
               "cam" that flies around them (16 s)
  relic.gltf   a crown of spikes on a disc, for transfer precomputation (--prt)
  water.gltf   the material "water" and the camera "cam" gliding over the sea
  field.gltf   the material "field" and the camera "cam" drifting forward
  flow.gltf    the material "flow", the splines "flows" and the camera "cam"
  ribbon.gltf  the model "ribbon" laid along +x and the splines "path"
  vine.gltf    the model "vine" with the splines "tendrils" below it

Deterministic: the same files every run.

usage: make_models.py OUT_DIR
"""
import base64
import json
import math
import os
import struct
import sys


class Gltf:
    """Collects buffers, accessors, meshes, nodes and animation of one file."""

    def __init__(self):
        self.data = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "showrunner sample make_models.py"},
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [],
                    "accessors": [], "bufferViews": [], "buffers": []}

    def _view(self, payload, target=None):
        while len(self.data) % 4:
            self.data.append(0)
        view = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(payload)}
        if target:
            view["target"] = target
        self.data.extend(payload)
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def floats(self, rows, kind, target=34962):
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}[kind]
        flat = [float(v) for row in rows for v in (row if width > 1 else [row])]
        view = self._view(struct.pack("<%df" % len(flat), *flat), target)
        accessor = {"bufferView": view, "componentType": 5126, "count": len(rows), "type": kind}
        if kind == "VEC3" and target == 34962:
            accessor["min"] = [min(r[i] for r in rows) for i in range(3)]
            accessor["max"] = [max(r[i] for r in rows) for i in range(3)]
        if kind == "SCALAR":
            accessor["min"], accessor["max"] = [min(rows)], [max(rows)]
        self.doc["accessors"].append(accessor)
        return len(self.doc["accessors"]) - 1

    def indices(self, values):
        view = self._view(struct.pack("<%dI" % len(values), *values), 34963)
        self.doc["accessors"].append({"bufferView": view, "componentType": 5125, "count": len(values),
                                      "type": "SCALAR"})
        return len(self.doc["accessors"]) - 1

    def material(self, name, colour):
        self.doc["materials"].append({"name": name, "pbrMetallicRoughness": {
            "baseColorFactor": list(colour) + [1.0], "metallicFactor": 0.0, "roughnessFactor": 1.0}})
        return len(self.doc["materials"]) - 1

    def mesh(self, name, parts):
        """parts: (positions, normals, indices, material) triangle lists."""
        primitives = []
        for positions, normals, indices, material in parts:
            primitives.append({"attributes": {"POSITION": self.floats(positions, "VEC3"),
                                              "NORMAL": self.floats(normals, "VEC3")},
                               "indices": self.indices(indices), "material": material, "mode": 4})
        self.doc["meshes"].append({"name": name, "primitives": primitives})
        return len(self.doc["meshes"]) - 1

    def lines(self, name, strips, material):
        primitives = [{"attributes": {"POSITION": self.floats(strip, "VEC3")}, "material": material, "mode": 3}
                      for strip in strips]
        self.doc["meshes"].append({"name": name, "primitives": primitives})
        return len(self.doc["meshes"]) - 1

    def node(self, name, parent=None, **fields):
        node = {"name": name}
        node.update(fields)
        self.doc["nodes"].append(node)
        index = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(index)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(index)
        return index

    def camera(self, name, yfov, eyes, target, seconds):
        """A camera node that looks at target from each eye in turn, one key per eye."""
        self.doc.setdefault("cameras", []).append(
            {"type": "perspective", "perspective": {"yfov": yfov, "znear": 1.0, "zfar": 5000.0}})
        node = self.node(name, camera=len(self.doc["cameras"]) - 1, translation=list(eyes[0]),
                         rotation=look_at(eyes[0], target))
        times = [seconds * i / (len(eyes) - 1) for i in range(len(eyes))]
        rotations = [look_at(eye, target) for eye in eyes]
        for i in range(1, len(rotations)):  # the short way round between keys
            if sum(a * b for a, b in zip(rotations[i], rotations[i - 1])) < 0:
                rotations[i] = [-v for v in rotations[i]]
        t = self.floats(times, "SCALAR", None)
        samplers = [{"input": t, "output": self.floats(eyes, "VEC3", None), "interpolation": "LINEAR"},
                    {"input": t, "output": self.floats(rotations, "VEC4", None), "interpolation": "LINEAR"}]
        channels = [{"sampler": 0, "target": {"node": node, "path": "translation"}},
                    {"sampler": 1, "target": {"node": node, "path": "rotation"}}]
        self.doc.setdefault("animations", []).append({"name": name, "samplers": samplers, "channels": channels})
        return node

    def write(self, path):
        self.doc["buffers"] = [{"byteLength": len(self.data),
                                "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(self.data)).decode()}]
        with open(path, "w") as out:
            json.dump(self.doc, out, indent=1)


# ---------------------------------------------------------------- maths

def normalise(v):
    length = math.sqrt(sum(c * c for c in v)) or 1.0
    return [c / length for c in v]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def look_at(eye, target):
    """Rotation (x, y, z, w) of a glTF camera (looking down -z, y up) at eye facing target."""
    z = normalise([e - t for e, t in zip(eye, target)])
    x = normalise(cross([0.0, 1.0, 0.0], z))
    y = cross(z, x)
    m = [[x[0], y[0], z[0]], [x[1], y[1], z[1]], [x[2], y[2], z[2]]]
    trace = m[0][0] + m[1][1] + m[2][2]
    if trace > 0:
        s = math.sqrt(trace + 1.0) * 2
        return [(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25 * s]
    if m[0][0] > m[1][1] and m[0][0] > m[2][2]:
        s = math.sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2
        return [0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s]
    if m[1][1] > m[2][2]:
        s = math.sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2
        return [(m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s]
    s = math.sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2
    return [(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s]


def orbit(radius, height, turns, keys, phase=0.0):
    return [[radius * math.cos(phase + 2 * math.pi * turns * i / (keys - 1)), height,
             radius * math.sin(phase + 2 * math.pi * turns * i / (keys - 1))] for i in range(keys)]


# ---------------------------------------------------------------- shapes

def box(centre, size):
    """Six faces with their own normals."""
    positions, normals, indices = [], [], []
    for axis in range(3):
        for sign in (-1.0, 1.0):
            n = [0.0, 0.0, 0.0]
            n[axis] = sign
            u, v = [(axis + 1) % 3, (axis + 2) % 3]
            base = len(positions)
            for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = list(centre)
                p[axis] += sign * size[axis] / 2
                p[u] += a * size[u] / 2
                p[v] += b * size[v] / 2
                positions.append(p)
                normals.append(n)
            quad = [0, 1, 2, 0, 2, 3] if sign > 0 else [0, 2, 1, 0, 3, 2]
            indices += [base + q for q in quad]
    return positions, normals, indices


def merge(*shapes):
    positions, normals, indices = [], [], []
    for p, n, i in shapes:
        base = len(positions)
        positions += p
        normals += n
        indices += [base + k for k in i]
    return positions, normals, indices


def grid(size, cells, height=0.0):
    positions, normals, indices = [], [], []
    for j in range(cells + 1):
        for i in range(cells + 1):
            positions.append([size * (i / cells - 0.5), height, size * (j / cells - 0.5)])
            normals.append([0.0, 1.0, 0.0])
    for j in range(cells):
        for i in range(cells):
            k = j * (cells + 1) + i
            indices += [k, k + cells + 1, k + 1, k + 1, k + cells + 1, k + cells + 2]
    return positions, normals, indices


def tube(path, radius, sides):
    """A closed tube around a closed path (list of points)."""
    positions, normals, indices = [], [], []
    n = len(path)
    for k in range(n):
        p, q = path[k], path[(k + 1) % n]
        t = normalise([b - a for a, b in zip(p, q)])
        side = normalise(cross(t, [0.0, 1.0, 0.0]) if abs(t[1]) < 0.9 else cross(t, [1.0, 0.0, 0.0]))
        up = cross(side, t)
        for s in range(sides):
            a = 2 * math.pi * s / sides
            d = [math.cos(a) * side[c] + math.sin(a) * up[c] for c in range(3)]
            positions.append([p[c] + radius * d[c] for c in range(3)])
            normals.append(d)
    for k in range(n):
        for s in range(sides):
            a, b = k * sides + s, k * sides + (s + 1) % sides
            c, d = ((k + 1) % n) * sides + s, ((k + 1) % n) * sides + (s + 1) % sides
            indices += [a, c, b, b, c, d]
    return positions, normals, indices


def knot(centre, size, segments=120):
    path = []
    for k in range(segments):
        t = 2 * math.pi * k / segments
        r = size * (2 + math.cos(3 * t)) / 3
        path.append([centre[0] + r * math.cos(2 * t), centre[1] + size * math.sin(3 * t) / 3,
                     centre[2] + r * math.sin(2 * t)])
    return tube(path, size * 0.16, 10)


def cone(base, radius, height, sides=12):
    positions, normals, indices = [], [], []
    slope = radius / height
    for s in range(sides):
        a0, a1 = 2 * math.pi * s / sides, 2 * math.pi * (s + 1) / sides
        am = (a0 + a1) / 2
        k = len(positions)
        positions += [[base[0] + radius * math.cos(a0), base[1], base[2] + radius * math.sin(a0)],
                      [base[0], base[1] + height, base[2]],
                      [base[0] + radius * math.cos(a1), base[1], base[2] + radius * math.sin(a1)]]
        n = normalise([math.cos(am), slope, math.sin(am)])
        normals += [normalise([math.cos(a0), slope, math.sin(a0)]), n, normalise([math.cos(a1), slope, math.sin(a1)])]
        indices += [k, k + 1, k + 2]
    return positions, normals, indices


def disc(centre, radius, sides=24):
    positions = [list(centre)] + [[centre[0] + radius * math.cos(2 * math.pi * s / sides), centre[1],
                                   centre[2] + radius * math.sin(2 * math.pi * s / sides)] for s in range(sides)]
    normals = [[0.0, 1.0, 0.0]] * len(positions)
    indices = []
    for s in range(sides):
        indices += [0, 1 + (s + 1) % sides, 1 + s]
    return positions, normals, indices


def carrier():
    """A tiny triangle out of sight that only carries a material into the scene file."""
    return [[0.0, -1000.0, 0.0], [1.0, -1000.0, 0.0], [0.0, -1000.0, 1.0]], [[0.0, 1.0, 0.0]] * 3, [0, 1, 2]


def part(shape, material):
    return shape[0], shape[1], shape[2], material


# ---------------------------------------------------------------- files

def hall(path):
    g = Gltf()
    stone = g.material("stone", (0.55, 0.5, 0.45))
    gold = g.material("gold", (0.95, 0.7, 0.25))
    pillar = g.material("pillar", (0.35, 0.45, 0.6))
    g.node("floor", mesh=g.mesh("floor", [part(grid(900.0, 12), stone)]))
    pillars = merge(*[box([300 * math.cos(2 * math.pi * k / 8), 90.0, 300 * math.sin(2 * math.pi * k / 8)],
                          [40.0, 180.0, 40.0]) for k in range(8)])
    g.node("pillars", mesh=g.mesh("pillars", [part(pillars, pillar)]))
    g.node("statue", mesh=g.mesh("statue", [part(knot([0.0, 110.0, 0.0], 80.0), gold)]))
    g.camera("cam", 0.9, orbit(520.0, 160.0, 0.5, 9) , [0.0, 90.0, 0.0], 16.0)
    g.write(path)


def relic(path):
    g = Gltf()
    bronze = g.material("bronze", (0.8, 0.6, 0.4))
    spikes = [cone([70 * math.cos(2 * math.pi * k / 8), 10.0, 70 * math.sin(2 * math.pi * k / 8)], 16.0, 90.0, 8)
              for k in range(8)]
    crown = merge(disc([0.0, 10.0, 0.0], 110.0), cone([0.0, 10.0, 0.0], 40.0, 140.0, 16), *spikes)
    g.node("relic", mesh=g.mesh("relic", [part(crown, bronze)]))
    g.camera("cam", 0.8, orbit(380.0, 220.0, 0.25, 5, 0.3), [0.0, 50.0, 0.0], 16.0)
    g.write(path)


def water(path):
    g = Gltf()
    g.node("water carrier", mesh=g.mesh("water carrier", [part(carrier(), g.material("water", (0.1, 0.3, 0.5)))]))
    eyes = [[-600.0 + 80.0 * i, 220.0 + 20.0 * math.sin(i), 300.0 - 30.0 * i] for i in range(9)]
    g.camera("cam", 0.9, eyes, [0.0, -20.0, -900.0], 16.0)
    g.write(path)


def field(path):
    g = Gltf()
    g.node("field carrier", mesh=g.mesh("field carrier", [part(carrier(), g.material("field", (1.0, 1.0, 1.0)))]))
    eyes = [[0.0, 40.0 * math.sin(i), -400.0 * i] for i in range(9)]
    g.camera("cam", 1.0, eyes, [0.0, 0.0, -4000.0], 16.0)
    g.write(path)


def flow(path):
    g = Gltf()
    material = g.material("flow", (1.0, 0.8, 0.5))
    g.node("flow carrier", mesh=g.mesh("flow carrier", [part(carrier(), material)]))
    strips = []
    for k in range(3):
        a = 2 * math.pi * k / 3
        strips.append([[(150 + 60 * j) * math.cos(a + 0.35 * j), 20.0 * j, (150 + 60 * j) * math.sin(a + 0.35 * j)]
                       for j in range(10)])
    g.node("flows", mesh=g.lines("flows", strips, material))
    g.camera("cam", 1.0, orbit(900.0, 500.0, 0.2, 5), [0.0, 80.0, 0.0], 16.0)
    g.write(path)


def ribbon(path):
    g = Gltf()
    material = g.material("ribbon", (0.9, 0.6, 0.3))
    # A flat band 400 long on +x, in 40 slices so that it can bend.
    positions, normals, indices = [], [], []
    for i in range(41):
        x = 400.0 * i / 40
        for y, z in ((-4.0, -30.0), (-4.0, 30.0), (4.0, 30.0), (4.0, -30.0)):
            positions.append([x, y, z])
            normals.append([0.0, 1.0 if y > 0 else -1.0, 0.0])
    for i in range(40):
        for a, b in ((0, 1), (2, 3)):
            k, l = 4 * i + a, 4 * i + b
            indices += [k, k + 4, l, l, k + 4, l + 4]
    g.node("ribbon", mesh=g.mesh("ribbon", [(positions, normals, indices, material)]))
    loop = [[420 * math.cos(2 * math.pi * k / 24), 60 * math.sin(4 * math.pi * k / 24), 260 * math.sin(2 * math.pi * k / 24)]
            for k in range(25)]
    g.node("path", mesh=g.lines("path", [loop], material))
    g.camera("cam", 0.9, orbit(800.0, 420.0, 0.15, 5, 1.2), [0.0, 0.0, 0.0], 16.0)
    g.write(path)


def vine(path):
    g = Gltf()
    material = g.material("vine", (0.3, 0.9, 0.5))
    model = g.node("vine", mesh=g.mesh("vine", [part(carrier(), material)]))
    strips = []
    for k in range(5):
        a = 2 * math.pi * k / 5
        strips.append([[(40 + 4 * j) * math.cos(a + 0.4 * j), 22.0 * j, (40 + 4 * j) * math.sin(a + 0.4 * j)]
                       for j in range(16)])
    g.node("tendrils", parent=model, mesh=g.lines("tendrils", strips, material))
    g.write(path)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, build in (("hall", hall), ("relic", relic), ("water", water), ("field", field), ("flow", flow),
                        ("ribbon", ribbon), ("vine", vine)):
        build(os.path.join(out, name + ".gltf"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
