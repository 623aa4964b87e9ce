# render.Sh as scripts see it: construction, every method's format, docstring
# and messages, the arithmetic's edge cases, projection of cube maps written
# here as DDS files, and apply on scene models the importer made.
import math
import os
import struct
import subprocess
import tempfile

import scene

SCRATCH = tempfile.mkdtemp(prefix="showrunner-sh-")


def write_dds(path, faces, size=4, cube=True):
    """A DDS file of A8R8G8B8 texels, one (r, g, b) colour per face."""
    header = struct.pack("<4sIIIIIII44x", b"DDS ", 124, 0x100F, size, size, size * 4, 0, 1)
    header += struct.pack("<IIIIIIII", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += struct.pack("<IIIII", 0x1008 if cube else 0x1000, 0xFE00 if cube else 0, 0, 0, 0)
    body = b"".join(struct.pack("<BBBB", b, g, r, 255) * (size * size) for (r, g, b) in faces)
    with open(path, "wb") as f:
        f.write(header + body)


write_dds(os.path.join(SCRATCH, "even.dds"), [(255, 128, 0)] * 6)
write_dds(os.path.join(SCRATCH, "east.dds"), [(255, 255, 255)] + [(0, 0, 0)] * 5)
write_dds(os.path.join(SCRATCH, "flat.dds"), [(255, 255, 255)], cube=False)
for name in ("even.dds", "east.dds", "flat.dds"):
    RESOURCES.append(("image", os.path.join(SCRATCH, name)))
with open(os.path.join(SCRATCH, "tri.obj"), "w") as f:
    f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n")
environment = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0")
for out, extra in (("plain.ds2", []), ("prt.ds2", ["--prt", "3", "--basis", "2"])):
    done = subprocess.run([os.environ["SHOWRUNNER_TOOL"], "scene", "import", os.path.join(SCRATCH, "tri.obj"),
                           os.path.join(SCRATCH, out)] + extra, env=environment, capture_output=True, text=True)
    check_eq("import " + out, done.returncode, 0)
    RESOURCES.append(("scene", os.path.join(SCRATCH, out)))


def near_list(what, got, want, tolerance=1e-4):
    check(what, len(got) == len(want) and all(abs(a - b) <= tolerance for a, b in zip(got, want)),
          "got %r, want %r" % (got, want))


# ---------------------------------------------------------------- type and construction

check_eq("docstring", render.Sh.__doc__, "Sh objects")
check_eq("methods in table order", [n for n in render.Sh.__dict__ if not n.startswith("__")],
         ["assign", "addDirLight", "addHemiLight", "apply", "getCoeff", "projectCubeMap", "rotate", "scale",
          "setCoeff", "zero"])
DOCS = {
    "assign": "assign(sh)\n\nCopy values from another SH",
    "addDirLight": "addDirLight(dir, color)\n\nAdd a directional light",
    "addHemiLight": "addHemiLight(dir, top, bottom)\n\nAdd a hemisphere light with top and bottom colors",
    "apply": "apply(model)\n\nApply the SH to a scene model",
    "getCoeff": "getCoeff() -> list\n\nGets the SH coefficients",
    "projectCubeMap": "projectCubeMap(imageResource)\n\nProjects a cubemap into SH",
    "rotate": "rotate(axis, angle)\n\nRotates SH 'angle' degrees about the axis.",
    "scale": "scale(amount)\n\nApply scaling to the SH",
    "setCoeff": "setCoeff(list)\n\nSets the SH coefficients",
    "zero": "zero()\n\nReset/zero the SH",
}
for name, doc in DOCS.items():
    check_eq("docstring of " + name, getattr(render.Sh, name).__doc__, doc)
check_raises("Sh cannot be subclassed", TypeError, None, type, "Mine", (render.Sh,), {})
check_eq("order 3 starts at 27 zeros", render.Sh(3).getCoeff(), [0.0] * 27)
check_eq("order 0 is empty", render.Sh(0).getCoeff(), [])
check_eq("order 6", len(render.Sh(6).getCoeff()), 108)
check_raises("order 7", RuntimeError, "Sh order must be <= 6", render.Sh, 7)
check_raises("constructor format", TypeError, None, render.Sh, "two")

# ---------------------------------------------------------------- coefficients

sh = render.Sh(2)
check_raises("11 items for order 2", RuntimeError, "setCoeff requires (4 * 3) coefficients for order 2 SH'.",
             sh.setCoeff, [0.0] * 11)
check_raises("not a list", SystemError, None, sh.setCoeff, (0.0,) * 12)
check_raises("an item that is no number", TypeError, None, sh.setCoeff, [0.0] * 11 + ["x"])
check_eq("setCoeff", sh.setCoeff(list(range(12))), None)
check_eq("red, green, blue runs round-trip", sh.getCoeff(), [float(i) for i in range(12)])
check_eq("the failed calls changed nothing", render.Sh(2).getCoeff(), [0.0] * 12)
copy = render.Sh(3)
check_raises("assign of an int", TypeError, "assign expected Sh not 'int'.", copy.assign, 1)
check_eq("assign", copy.assign(sh), None)
check_eq("assign copies the order too", copy.getCoeff(), sh.getCoeff())
check_eq("assign to itself", sh.assign(sh), None)
check_eq("scale", sh.scale(0.5), None)
check_eq("scale halves", sh.getCoeff(), [i * 0.5 for i in range(12)])
sh.scale(0)
check_eq("scale 0 is zero", sh.getCoeff(), [0.0] * 12)
copy.zero()
check_eq("zero keeps the order", copy.getCoeff(), [0.0] * 12)
check_raises("scale format", TypeError, None, sh.scale, "x")

# ---------------------------------------------------------------- lights

light = render.Sh(3)
check_eq("addDirLight", light.addDirLight((0, 0, 1), (1, 0.5, 0.25)), None)
once = light.getCoeff()
check("a light from +z fills band 1's z coefficient", once[2] > 0.1 and abs(once[1]) < 1e-6 and abs(once[3]) < 1e-6,
      repr(once[:4]))
near_list("channels scale with the colour", once[9:18], [c * 0.5 for c in once[0:9]])
light.addDirLight((0, 0, 1), (1, 0.5, 0.25))
near_list("twice doubles", light.getCoeff(), [2 * c for c in once])
before = light.getCoeff()
light.rotate((0, 0, 1), 0)
near_list("rotate by 0 changes nothing", light.getCoeff(), before)
turned = render.Sh(2)
turned.addDirLight((1, 0, 0), (1, 1, 1))
turned.rotate((0, 0, 1), 90)
fromy = render.Sh(2)
fromy.addDirLight((0, 1, 0), (1, 1, 1))
near_list("rotating +x light 90 degrees about z gives +y light", turned.getCoeff(), fromy.getCoeff(), 1e-4)
check_raises("rotate format", TypeError, None, turned.rotate, (0, 0, 1))
hemi = render.Sh(3)
check_eq("addHemiLight", hemi.addHemiLight((0, 0, 1), (1, 1, 1), (0, 0, 0)), None)
coefficients = hemi.getCoeff()
check("a sky above fills bands 0 and 1 only", coefficients[0] > 0 and coefficients[2] > 0 and
      all(abs(c) < 1e-6 for c in coefficients[4:9]), repr(coefficients[:9]))
check_raises("addDirLight format", TypeError, None, hemi.addDirLight, (0, 0, 1))


def finish():
    # Cube maps.
    even = demo.findResource("even.dds")
    projected = render.Sh(2)
    check_raises("projectCubeMap of an int", TypeError, "projectCubeMap expected imageResource not 'int'.",
                 projected.projectCubeMap, 5)
    check_eq("projectCubeMap", projected.projectCubeMap(even), None)
    c = projected.getCoeff()
    constant = math.sqrt(4 * math.pi)  # a constant radiance of 1 projects to sqrt(4 pi) on Y00
    near_list("even colour: Y00 of each channel", [c[0], c[4], c[8]], [constant, constant * 128 / 255, 0.0], 1e-3)
    near_list("even colour: nothing in band 1", c[1:4] + c[5:8], [0.0] * 6, 1e-3)
    east = render.Sh(2)
    east.setCoeff([9.0] * 12)
    east.projectCubeMap(demo.findResource("east.dds"))
    c = east.getCoeff()
    check("light on +x only: Y11 (-0.4886 x) negative, Y1-1 and Y10 zero",
          c[3] < -0.1 and abs(c[1]) < 1e-3 and abs(c[2]) < 1e-3 and c[0] > 0.1, repr(c[:4]))
    flat = render.Sh(2)
    flat.setCoeff([1.0] * 12)
    flat.projectCubeMap(demo.findResource("flat.dds"))
    check_eq("a 2D image leaves the channels", flat.getCoeff(), [1.0] * 12)
    # Models.
    world = scene.Scene()
    plain_data = demo.findResource("plain.ds2").getNode("defaultobject")
    prt_data = demo.findResource("prt.ds2").getNode("defaultobject")
    plain = scene.Model(world, "plain", plain_data)
    prt = scene.Model(world, "prt", prt_data)
    check_raises("apply to ModelData", TypeError, "apply expected model not 'scene.ModelData'.", light.apply,
                 prt_data.asModel())
    check_raises("apply to a camera", TypeError, "apply expected model not 'scene.Camera'.", light.apply,
                 scene.Camera(world, "c"))
    check_eq("apply to a model without transfer data", light.apply(plain), None)
    check_eq("apply to a transfer model", light.apply(prt), None)
    check_eq("a too low order is logged, not raised", render.Sh(2).apply(prt), None)
