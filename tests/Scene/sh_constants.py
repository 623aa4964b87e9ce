#!/usr/bin/python3
"""The seven spherical-harmonic constants of a model node, computed
independently of the engine: the light is rotated into the model's space by
re-projecting L(R s) onto a hard-coded order-3 basis with a dense quadrature
grid, then dotted with the transfer blocks.

Input (standard input, whitespace-separated): N P, the (1 + P) * 3 * N * N
transfer floats, the 3 * N * N light floats (red, green, blue), the 12 floats
of the node matrix (rows, translation in the fourth column).
Output: 3 mean values, then 24 basis values."""
import sys

import numpy as np


def basis(x, y, z):
    """D3DX's real SH basis of order 3 at unit directions (arrays)."""
    return np.stack([
        0.28209479177387814 * np.ones_like(x),
        -0.4886025119029199 * y,
        0.4886025119029199 * z,
        -0.4886025119029199 * x,
        1.0925484305920792 * x * y,
        -1.0925484305920792 * y * z,
        0.31539156525252005 * (3 * z * z - 1),
        -1.0925484305920792 * x * z,
        0.5462742152960396 * (x * x - y * y),
    ])


def main():
    values = [float(v) for v in sys.stdin.read().split()]
    n, p = int(values[0]), int(values[1])
    run = n * n
    at = 2
    transfer = np.array(values[at:at + (1 + p) * 3 * run]).reshape(1 + p, 3, run)
    at += (1 + p) * 3 * run
    light = np.array(values[at:at + 3 * run]).reshape(3, run)
    at += 3 * run
    m = np.array(values[at:at + 12]).reshape(3, 4)[:, :3]
    rows = np.linalg.norm(m, axis=1)
    rotation = m / np.where(rows == 0, 1, rows)[:, None]

    # Midpoint quadrature over the sphere.
    theta = (np.arange(400) + 0.5) * np.pi / 400
    phi = (np.arange(800) + 0.5) * 2 * np.pi / 800
    t, f = np.meshgrid(theta, phi, indexing="ij")
    x, y, z = np.sin(t) * np.cos(f), np.sin(t) * np.sin(f), np.cos(t)
    weight = np.sin(t) * (np.pi / 400) * (2 * np.pi / 800)
    here = basis(x, y, z)[:run]
    world = np.einsum("ij,jab->iab", rotation, np.stack([x, y, z]))
    there = basis(world[0], world[1], world[2])[:run]
    rotated = np.einsum("ck,kab,jab,ab->cj", light, there, here, weight)

    mean = [float(np.dot(transfer[0, c], rotated[c])) for c in range(3)]
    array = [0.0] * 24
    for i in range(p):
        for c in range(3):
            array[c * p + i] = float(np.dot(transfer[i + 1, c], rotated[c]))
    print(" ".join("%.9g" % v for v in mean + array))


main()
