#!/usr/bin/python3
"""Independent reference computations for the scene effects' numbers, written
from the formulas with numpy. Floats that decide the random stream are computed
in float32, as the engine does; the rest (FFT, normals, frames) with numpy's own
routines. Output: one line per array, "name v1 v2 ...".

Usage: scene_fx_reference.py water SEED TIME CHOPPINESS
       scene_fx_reference.py field COUNT
       scene_fx_reference.py flow SEED
       scene_fx_reference.py pathdeform x0 y0 z0 x1 y1 z1 ...
       scene_fx_reference.py splinegrow U V x0 y0 z0 x1 y1 z1 ...
"""
import sys

import numpy as np

f32 = np.float32


class Lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def unit(self):
        return f32(self.next()) / f32(32767)

    def signed(self):
        return f32(2 * self.next()) / f32(32767) - f32(1)


def emit(name, values):
    flat = np.asarray(values, dtype=np.float64).ravel()
    print(name, " ".join(repr(float(v)) for v in flat))


# ---------------------------------------------------------------- water
def water(seed, t, lam):
    rng = Lcg(seed)
    amplitude, wx, wy = f32(0.0008), f32(29.409475), f32(9.802177)
    step = f32(0.09817477)
    h0 = np.zeros((64, 64), np.complex64)
    for m in range(64):
        for n in range(64):
            while True:
                u = rng.signed()
                v = rng.signed()
                s = u * u + v * v
                if s < f32(1):
                    break
            f = np.sqrt(f32(-2) * np.log2(s) / s, dtype=f32)
            kx, ky = f32(n - 32) * step, f32(m - 32) * step
            k2 = kx * kx + ky * ky
            if k2 == 0:
                p = 0.0
            else:
                # Phillips spectrum in double: only the result's size matters here.
                k2d, w2 = float(k2), float(wx) ** 2 + float(wy) ** 2
                big_l = w2 / 9.81
                kw = float(kx) * float(wx) + float(ky) * float(wy)
                p = float(amplitude) * np.exp(-1 / (k2d * big_l * big_l)) / k2d ** 2 * kw * kw / (k2d * w2)
            scale = np.sqrt(p) * 0.70710677
            h0[m, n] = complex(float(u * f) * scale, float(v * f) * scale)
    emit("h0", np.stack([h0.real, h0.imag], -1))
    emit("next_rand", [rng.next()])

    # Spectrum at t: half the rows computed, the other half mirrored; row 0
    # mirrors into itself, a later store replacing an earlier one.
    h0d = h0.astype(np.complex128)
    h = np.zeros((64, 64), np.complex128)
    dx = np.zeros((64, 64), np.complex128)
    dy = np.zeros((64, 64), np.complex128)
    for m in range(33):
        for n in range(64):
            kx, ky = (n - 32) * 2 * np.pi / 64, (m - 32) * 2 * np.pi / 64
            kl = np.hypot(kx, ky)
            w = np.sqrt(9.81 * kl)
            e = np.exp(1j * w * t)
            val = h0d[m, n] * e + np.conj(h0d[(-m) % 64, (-n) % 64]) * np.conj(e)
            stores = [((m, n), val, kx, ky)]
            if m != 32:
                stores.append((((-m) % 64, (-n) % 64), np.conj(val), -kx, -ky))
            for (a, b), hv, ax, ay in stores:
                h[a, b] = hv
                dx[a, b] = -1j * (ax / kl) * hv if kl else 0
                dy[a, b] = -1j * (ay / kl) * hv if kl else 0

    sign = np.fromfunction(lambda m, n: 1 - 2 * ((m + n) % 2), (64, 64))
    # numpy's ifft2 has the positive exponent and divides by 64*64.
    heights = np.fft.ifft2(h) * 4096 * sign
    dispx = np.fft.ifft2(dx) * 4096 * -lam * sign
    dispy = np.fft.ifft2(dy) * 4096 * -lam * sign
    emit("heights", heights.real)
    emit("dispx", dispx.real)
    emit("dispy", dispy.real)

    # Vertices of a 4096 chunk and their summed face normals.
    cell = 4096 / 64
    idx = np.arange(65) % 64
    hh, xx, yy = heights.real[np.ix_(idx, idx)], dispx.real[np.ix_(idx, idx)], dispy.real[np.ix_(idx, idx)]
    n_grid, m_grid = np.meshgrid(np.arange(65), np.arange(65))
    pos = np.stack([cell * (n_grid + xx), cell * (m_grid + yy), cell * 0.3 * hh], -1)
    normals = np.zeros_like(pos)

    def face(a, b, c):
        cr = np.cross(b - a, c - a)
        return cr / np.linalg.norm(cr, axis=-1, keepdims=True)

    r = slice(0, 63)
    r1 = slice(1, 64)
    c = slice(1, 64)
    c0 = slice(0, 63)
    A, B, C = pos[r1, c], pos[r, c], pos[r, c0]
    f1 = face(A, B, C)
    D = pos[r1, c0]
    f2 = face(A, C, D)
    for (rs, cs), fn in [((r1, c), f1), ((r, c), f1), ((r, c0), f1), ((r1, c), f2), ((r, c0), f2), ((r1, c0), f2)]:
        normals[rs, cs] += fn
    normals[64, :] = normals[0, :]
    normals[:, 64] = normals[:, 0]
    emit("positions", pos)
    emit("normals", normals)
    unit = normals[:64, :64] / np.linalg.norm(normals[:64, :64], axis=-1, keepdims=True)
    texel = np.floor((unit + 1) * 0.5 * 255)
    emit("texture", np.stack([texel[..., 2], texel[..., 1], texel[..., 0], np.full((64, 64), 255.0)], -1))


# ---------------------------------------------------------------- improved noise
PERM = [151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99,
        37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
        57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27,
        166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244,
        102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130,
        116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118,
        126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248,
        152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79,
        113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162,
        241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115,
        121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66,
        215, 61, 156, 180]
P = PERM * 2


def fade(t):
    return t * t * t * (t * (t * f32(6) - f32(15)) + f32(10))


def lerp(t, a, b):
    return a + t * (b - a)


def grad(hsh, x, y, z):
    h = hsh & 15
    u = x if h < 8 else y
    v = y if h < 4 else (x if h in (12, 14) else z)
    return (u if h & 1 == 0 else -u) + (v if h & 2 == 0 else -v)


def noise(x, y, z):
    fx, fy, fz = np.floor(x), np.floor(y), np.floor(z)
    X, Y, Z = int(fx) & 255, int(fy) & 255, int(fz) & 255
    x, y, z = x - fx, y - fy, z - fz
    u, v, w = fade(x), fade(y), fade(z)
    one = f32(1)
    A = P[X] + Y
    AA, AB = P[A] + Z, P[A + 1] + Z
    B = P[X + 1] + Y
    BA, BB = P[B] + Z, P[B + 1] + Z
    return lerp(w, lerp(v, lerp(u, grad(P[AA], x, y, z), grad(P[BA], x - one, y, z)),
                        lerp(u, grad(P[AB], x, y - one, z), grad(P[BB], x - one, y - one, z))),
                lerp(v, lerp(u, grad(P[AA + 1], x, y, z - one), grad(P[BA + 1], x - one, y, z - one)),
                     lerp(u, grad(P[AB + 1], x, y - one, z - one), grad(P[BB + 1], x - one, y - one, z - one))))


def field(count):
    rng = Lcg(0)
    rows = []
    for _ in range(count):
        while True:
            z, y, x = rng.signed(), rng.signed(), rng.signed()
            if noise(f32(4) * x, f32(4) * y, f32(4) * z) > f32(0.25):
                break
        size = f32(0.001) + rng.unit() * (f32(0.005) - f32(0.001))
        dz = rng.signed() * size
        dy = rng.signed() * size
        dx = rng.signed() * size
        spin = f32(-0.7853982) + rng.unit() * (f32(0.7853982) - f32(-0.7853982))
        colour = 0xFFFFFF00 + (rng.next() & 0xFF)
        phase = rng.unit()
        frame = rng.next() % 16
        rows.append([x, y, z, dx, dy, dz, spin, colour, phase, frame])
    emit("particles", rows)
    emit("next_rand", [rng.next()])


# ---------------------------------------------------------------- curves
def v3(*c):
    return np.array(c, dtype=f32)


def normalise(v):
    length = np.sqrt(np.dot(v, v), dtype=f32)
    return v / length if length > 0 else v * f32(0)


def catmull_rom(p0, p1, p2, p3, f):
    h = f32(0.5)
    a = h * (((-p0) + f32(3) * p1) - f32(3) * p2 + p3)
    b = ((p0 - f32(2.5) * p1) + f32(2) * p2) - h * p3
    c = h * (p2 - p0)
    point = ((a * f + b) * f + c) * f + p1
    tangent = ((f32(3) * a) * f + f32(2) * b) * f + c
    return point, tangent


# ---------------------------------------------------------------- particle flow
# The scenario the engine's test runs: one open flow of five knots and one closed
# flow of three, life (1, 3), period 0.1, then steps of 0.35, 0.02, 0.5 and 1.7.
FLOW_KNOTS = [([(0, 0, 0), (300, 50, 0), (600, 0, 200), (900, -100, 250), (1200, 0, 0)], False),
              ([(0, 0, 0), (0, 400, 0), (200, 200, 300)], True)]
FLOW_STEPS = [0.35, 0.02, 0.5, 1.7]


def flow_up(knots):
    t = normalise(knots[1] - knots[0])
    ref = v3(0, 0, 1) if abs(t[1]) > 0.5 else v3(0, 1, 0)
    side = normalise(np.cross(t, ref))
    up = [np.cross(side, t).astype(f32)]
    for i in range(1, len(knots)):
        d = knots[i] - knots[i - 1]
        s = normalise(np.cross(d, up[-1]).astype(f32))
        up.append(normalise(np.cross(s, d).astype(f32)))
    return up


def flow(seed):
    rng = Lcg(seed)
    flows = []
    for knots, closed in FLOW_KNOTS:
        k = [v3(*p) for p in knots] + ([v3(*knots[0])] if closed else [])
        flows.append({"knots": k, "up": flow_up(k), "acc": f32(0), "period": f32(0.1)})
    lmin, lmax = f32(1), f32(3)
    parts = []

    def move(dt, first):
        i = len(parts) - 1
        while i >= first:
            p = parts[i]
            p["age"] = p["age"] + dt
            if p["age"] > p["life"]:
                parts[i] = parts[-1]
                parts.pop()
                i -= 1
                continue
            p["u"] = np.fmod(p["u"] + dt * f32(0.125), f32(1))
            fl = flows[p["flow"]]
            kn, n = fl["knots"], len(fl["knots"])
            un = p["u"] * f32(n)
            h = min(int(np.floor(un)), n - 1)
            f = un - f32(h)
            p1 = kn[h]
            p0 = p1 if h == 0 else kn[h - 1]
            p2 = kn[h + 1] if h < n - 1 else p1
            p3 = kn[h + 2] if h < n - 2 else p2
            point, tangent = catmull_rom(p0, p1, p2, p3, f)
            s = normalise(np.cross(fl["up"][h], tangent).astype(f32))
            w = normalise(np.cross(tangent, s).astype(f32))
            p["pos"] = point + f32(100) * (p["r1"] * w + p["r2"] * s)
            i -= 1

    for elapsed in map(f32, FLOW_STEPS):
        move(elapsed, 0)
        for index, fl in enumerate(flows):
            fl["acc"] = fl["acc"] + elapsed
            if fl["acc"] < fl["period"]:
                continue
            if fl["acc"] > lmax:
                fl["acc"] = fl["acc"] - f32(np.rint((fl["acc"] - lmax) / fl["period"])) * fl["period"]
            while fl["acc"] >= fl["period"]:
                fl["acc"] = fl["acc"] - fl["period"]
                life = lmin + rng.unit() * (lmax - lmin)
                r1 = rng.unit()
                r2 = rng.unit()
                parts.append({"pos": fl["knots"][0].copy(), "age": f32(0), "life": life, "r1": r1, "r2": r2,
                              "u": f32(0), "flow": index})
                move(fl["acc"], len(parts) - 1)
    emit("up0", flows[0]["up"])
    emit("up1", flows[1]["up"])
    emit("particles", [[*p["pos"], p["age"], p["life"], p["r1"], p["r2"], p["u"], p["flow"]] for p in parts])
    emit("accumulators", [fl["acc"] for fl in flows])
    emit("next_rand", [rng.next()])


# ---------------------------------------------------------------- path deform and spline grow
def path_deform(points):
    p = [np.array(q, dtype=np.float64) for q in points][:80]
    d = p[1] - p[0]
    total = np.linalg.norm(d)
    t = d / total
    ref = np.array([1.0, 0, 0]) if abs(t[1]) > 0.5 else np.array([0, -1.0, 0])
    up = [(ref - ref.dot(t) * t) / np.linalg.norm(ref - ref.dot(t) * t)]
    for i in range(1, len(p)):
        d = p[i] - p[i - 1]
        total += np.linalg.norm(d)
        t = d / np.linalg.norm(d)
        u = up[-1] - up[-1].dot(t) * t
        up.append(u / np.linalg.norm(u))
    emit("count", [len(p)])
    emit("length", [total])
    emit("up", up)


def sample(points, closed, x):
    n = len(points)
    s = x * (n if closed else n - 1)
    e = int(np.floor(s))
    f = s - e
    if e >= n:
        e = 0 if closed else n - 1
    g = e - 1 if e > 0 else (n - 1 if closed else 0)
    l = e + 1 if e < n - 1 else (0 if closed else n - 1)
    h = l + 1 if l < n - 1 else (0 if closed else n - 1)
    return catmull_rom(points[g], points[e], points[l], points[h], f)


def spline_grow(u, v, points):
    path = [np.array(q, dtype=np.float64) for q in points]
    profile = [np.array([50 * np.cos(i * np.pi / 4), 50 * np.sin(i * np.pi / 4), 0]) for i in range(8)]
    a = [i / (u - 1) for i in range(u)]
    dirs = []
    for ai in a:
        _, tangent = sample(profile, True, ai)
        dirs.append(tangent / np.linalg.norm(tangent))
    t = (path[1] - path[0]) / np.linalg.norm(path[1] - path[0])
    ref = np.array([0, 0, 1.0]) if abs(t[1]) > 0.5 else np.array([0, 1.0, 0])
    side = np.cross(t, ref)
    side /= np.linalg.norm(side)
    up = np.cross(side, t)
    verts = []
    for j in range(v):
        b = j / (v - 1)
        point, tangent = sample(path, False, b)
        tangent /= np.linalg.norm(tangent)
        side = np.cross(tangent, up)
        side /= np.linalg.norm(side)
        up = np.cross(side, tangent)
        up /= np.linalg.norm(up)
        for i in range(u):
            nrm = dirs[i][1] * side - dirs[i][0] * up
            verts.append([*point, *(nrm / np.linalg.norm(nrm)), a[i], b])
    indices = []
    for j in range(v - 1):
        for i in range(u - 1):
            k = j * u + i
            indices += [k, k + 1, k + u, k + 1, k + u + 1, k + u]
    emit("counts", [len(verts), len(indices)])
    emit("vertices", verts)
    emit("indices", indices)


def main(argv):
    kind = argv[1]
    if kind == "water":
        water(int(argv[2]), float(argv[3]), float(argv[4]))
    elif kind == "field":
        field(int(argv[2]))
    elif kind == "flow":
        flow(int(argv[2]))
    elif kind == "pathdeform":
        c = list(map(float, argv[2:]))
        path_deform([c[i:i + 3] for i in range(0, len(c), 3)])
    elif kind == "splinegrow":
        c = list(map(float, argv[4:]))
        spline_grow(int(argv[2]), int(argv[3]), [c[i:i + 3] for i in range(0, len(c), 3)])
    else:
        raise SystemExit("unknown kind " + kind)


if __name__ == "__main__":
    main(sys.argv)
