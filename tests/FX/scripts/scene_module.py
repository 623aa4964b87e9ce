# The scene module as scripts see it: every type's name, docstring and
# methods, the data views of a scene file the importer made from the shared
# glTF fixture (lookups by name, tracks, children, splines, materials), scenes
# with cameras and models, every message, and node objects that keep working
# after their Scene object is gone.
import gc
import os
import tempfile

import scene
import scene_gltf

SCRATCH = tempfile.mkdtemp(prefix="showrunner-scene-")


def import_scene(model, out):
    check_eq("import " + os.path.basename(model), scene_gltf.import_scene(model, out), 0)


scene_gltf.write_gltf(os.path.join(SCRATCH, "fixture.gltf"))
import_scene(os.path.join(SCRATCH, "fixture.gltf"), os.path.join(SCRATCH, "fixture.ds2"))
with open(os.path.join(SCRATCH, "broken.ds2"), "wb") as f:
    f.write(b"SCEN\x0a\x00\x00\x00" + bytes(40))  # version 10
RESOURCES.append(("scene", os.path.join(SCRATCH, "fixture.ds2")))
RESOURCES.append(("scene", os.path.join(SCRATCH, "broken.ds2")))

# ---------------------------------------------------------------- the module and its types

TYPES = [("SceneResource", "Scene resource objects"), ("MaterialData", "Scene material data"),
         ("NodeData", "Scene node data"), ("ModelData", "Scene model data"), ("SplinesData", "Scene splines data"),
         ("SplineData", "Scene spline data"), ("Scene", "Scene objects"), ("Camera", "Camera objects"),
         ("Model", "Model objects")]
check_eq("module docstring", scene.__doc__, "Scene module.")
check_eq("no module functions", [n for n in dir(scene) if callable(getattr(scene, n)) and not isinstance(getattr(scene, n), type)], [])
for attribute, doc in TYPES:
    check_eq(attribute + " docstring", getattr(scene, attribute).__doc__, doc)
check_eq("type names", [getattr(scene, a).__module__ + "." + getattr(scene, a).__name__ for a, _ in TYPES],
         ["scene.SceneResource", "scene.MaterialData", "scene.NodeData", "scene.ModelData", "scene.Splines",
          "scene.Spline", "scene.Scene", "scene.Camera", "scene.Model"])
for attribute in ("SceneResource", "MaterialData", "NodeData", "ModelData", "SplinesData", "SplineData"):
    check_raises(attribute + " is not made by scripts", TypeError, None, getattr(scene, attribute))
check_raises("Camera cannot be subclassed", TypeError, None, type, "Mine", (scene.Camera,), {})

NODE_METHODS = ["advance", "bindAnimation", "getPosition", "setPosition", "setRotation", "setVisible"]
DATA_METHODS = ["asModel", "asSplines", "getChild", "getChildCount", "getName", "getPosition", "getRotation", "getType"]


def own_methods(cls):
    return [name for name in cls.__dict__ if not name.startswith("__")]


check_eq("NodeData methods", own_methods(scene.NodeData), DATA_METHODS)
check_eq("ModelData methods", own_methods(scene.ModelData), DATA_METHODS + ["getMaterial"])
check_eq("SplinesData methods", own_methods(scene.SplinesData), DATA_METHODS + ["getCount", "get"])
check_eq("SplineData methods", own_methods(scene.SplineData), ["getKnotCount", "getKnot"])
check_eq("SceneResource methods", own_methods(scene.SceneResource), ["getFilename", "getMaterial", "getNode", "getRoot"])
check_eq("Camera methods", own_methods(scene.Camera),
         NODE_METHODS + ["getTarget", "reflectZ", "render", "set", "setTarget"])
check_eq("Model methods", own_methods(scene.Model), NODE_METHODS + ["getMaterial"])
DOCS = {
    (scene.SceneResource, "getFilename"): "getFilename()\n\nGets filename for scene resource",
    (scene.SceneResource, "getMaterial"): "getMaterial(name)\n\nGets material with specified name",
    (scene.SceneResource, "getNode"): "getNode(name)\n\nGets node with specified name",
    (scene.SceneResource, "getRoot"): "getRoot()\n\nGets the root node",
    (scene.MaterialData, "getName"): "getName()\n\nGets the name of the material",
    (scene.NodeData, "asModel"): "asModel()\n\nGet model data for the node",
    (scene.NodeData, "asSplines"): "asSplines()\n\nGet splines data for the node",
    (scene.NodeData, "getChild"): "getChild(index)\n\nGet child node",
    (scene.NodeData, "getChildCount"): "getChildCount()\n\nGet the number of children for this node",
    (scene.NodeData, "getName"): "getName()\n\nGets the name of the node",
    (scene.NodeData, "getPosition"): "getPosition(time)\n\nGets the position of the node at specified time",
    (scene.NodeData, "getRotation"): "getRotation(time)\n\nGets the rotation of the node at specified time",
    (scene.NodeData, "getType"): "getType()\n\nGets the type of the node",
    (scene.ModelData, "getMaterial"):
        "getMaterial() -> materialData\n\nGets the first material data assigned to the meshes of the model.",
    (scene.SplinesData, "getCount"): "getCount()\n\nGets the number of splines",
    (scene.SplinesData, "get"): "get(index)\n\nGets a spline by index",
    (scene.SplineData, "getKnotCount"): "getKnotCount()\n\nGets the number of knots",
    (scene.SplineData, "getKnot"): "getKnot(index)\n\nGets knot value by index",
    (scene.Scene, "advance"): "advance(time, elapsed)\n\nAdvance animation on the scene nodes",
    (scene.Model, "advance"): "advance(time, elapsed)\n\nManually advance the node. Useful for example to reset a "
                              "particle system then advance all the way up to the current time.",
    (scene.Camera, "bindAnimation"): "bindAnimation(nodeData)\n\nBind animation data to this node so the node "
                                     "automatically animates when the scene is advanced.",
    (scene.Camera, "getPosition"): "getPosition() -> position\n\nGets the position of the node",
    (scene.Camera, "setPosition"): "setPosition(position)\n\nSets the position of the node",
    (scene.Camera, "setRotation"): "setRotation(rotation)\n\nSets the rotation of the node",
    (scene.Camera, "setVisible"): "setVisible(visible)\n\nShows or hides the node",
    (scene.Camera, "getTarget"): "getTarget() -> target\n\nGet the look at position for the camera",
    (scene.Camera, "reflectZ"): "reflectZ(z)\n\nReflects camera about Z",
    (scene.Camera, "render"): "render()\n\nRenders the scene from the camera",
    (scene.Camera, "set"): "set(nodeData, time)\n\nSets camera state from camera animation curves",
    (scene.Camera, "setTarget"): "setTarget(target)\n\nSet the look at position for the camera",
    (scene.Model, "getMaterial"): "getMaterial() -> material\n\nGets the material on the model.",
}
for (cls, name), doc in DOCS.items():
    check_eq("docstring of %s.%s" % (cls.__name__, name), getattr(cls, name).__doc__, doc)


def near3(what, got, want, tolerance=1e-4):
    check(what, len(got) == len(want) and all(abs(a - b) <= tolerance for a, b in zip(got, want)),
          "got %r, want %r" % (got, want))


# ---------------------------------------------------------------- the file's records

def data_views(resource):
    check("getFilename", resource.getFilename().endswith("fixture.ds2"), resource.getFilename())
    root = resource.getRoot()
    check_eq("root type", type(root), scene.NodeData)
    check_eq("root children", root.getChildCount(), 7)
    check_eq("children in file order", [root.getChild(i).getName() for i in range(7)],
             ["CamOne", "BoxA", "Shape", "Dup", "Twin", "BoxB", "Caf\u00c9"])
    check_eq("type names", [root.getChild(i).getType() for i in range(7)],
             ["Camera", "Model", "Splines", "Transform", "Transform", "Model", "Transform"])
    check_raises("child past the end", RuntimeError, "getChild: Bad child index for node '%s'." % root.getName(),
                 root.getChild, 7)
    check_raises("child -1 is parsed unsigned", RuntimeError, "getChild: Bad child index for node '%s'." % root.getName(),
                 root.getChild, -1)
    check_raises("getChild format", TypeError, None, root.getChild, "x")
    # Lookups by name: A-Z case ignored, other bytes exact, depth first, never the root itself.
    check_eq("capitals found by lower case", resource.getNode("boxa").getName(), "BoxA")
    check_eq("non-ASCII letters with the same case", resource.getNode("cAF\u00c9").getName(), "Caf\u00c9")
    check_eq("non-ASCII letters compare exactly", resource.getNode("caf\u00e9"), None)
    check_eq("the first child's subtree first", resource.getNode("twin").getType(), "Model")
    check_eq("the root is not compared", resource.getNode(root.getName()), None)
    check_eq("no such node", resource.getNode("nothing"), None)
    check_raises("getNode format", TypeError, "getNode() takes exactly 1 argument (0 given)", resource.getNode)
    # Tracks.
    box = resource.getNode("BoxA")
    near3("position before the first key", box.getPosition(-1.0), (0, 0, 0))
    near3("position between keys", box.getPosition(1.0), (2, 0, 0))
    near3("position after the last key", box.getPosition(9.0), (4, 0, 0))
    near3("no rotation track", box.getRotation(0.0), (0, 0, 0, 1))
    camera = resource.getNode("CamOne")
    near3("camera position (z up)", camera.getPosition(0.0), (0, -10, 2))
    near3("camera rotation (z up)", camera.getRotation(0.0), (0.70710678, 0, 0, 0.70710678))
    check_raises("getPosition format", TypeError, "getPosition() takes exactly 1 argument (0 given)", camera.getPosition)
    # Views of other kinds.
    model = box.asModel()
    check_eq("asModel", type(model), scene.ModelData)
    check_eq("asModel of a ModelData", type(model.asModel()), scene.ModelData)
    check_eq("ModelData reads the node too", (model.getName(), model.getChildCount()), ("BoxA", 0))
    check_raises("asModel of a camera", SystemError, "asModel: Node 'CamOne' is a Camera, not a model", camera.asModel)
    check_raises("asSplines of a model", SystemError, "asSplines: Node 'BoxA' is a Model, not splines", box.asSplines)
    material = model.getMaterial()
    check_eq("model material", (type(material), material.getName()), (scene.MaterialData, "Shiny"))
    check_eq("getMaterial by name", resource.getMaterial("SHINY").getName(), "Shiny")
    check_eq("no such material", resource.getMaterial("dull"), None)
    splines = resource.getNode("shape").asSplines()
    check_eq("asSplines", type(splines), scene.SplinesData)
    check_eq("spline count", splines.getCount(), 1)
    spline = splines.get(0)
    check_eq("SplineData", type(spline), scene.SplineData)
    check_eq("knot count", spline.getKnotCount(), 4)
    near3("first knots", spline.getKnot(0) + spline.getKnot(1), (0, 0, 0, 1, 0, 0))
    for bad in (1, -1):
        check_raises("spline %d" % bad, RuntimeError, "get: Index %d out of range, only 1 splines." % bad, splines.get, bad)
    for bad in (4, -1):
        check_raises("knot %d" % bad, RuntimeError, "getKnot: Index %d out of range, only 4 knots." % bad, spline.getKnot, bad)
    return resource


def broken_resource(resource):
    check_eq("failed load: no root", resource.getRoot(), None)
    check_eq("failed load: no node", resource.getNode("BoxA"), None)
    check_eq("failed load: no material", resource.getMaterial("Shiny"), None)


# ---------------------------------------------------------------- scenes and nodes

def scenes(resource):
    check_eq("Scene takes any arguments", type(scene.Scene(1, "two", three=3)), scene.Scene)
    world = scene.Scene()
    check_raises("Scene.advance format", TypeError, "advance() takes exactly 2 arguments (1 given)", world.advance, 1.0)
    box_data, camera_data = resource.getNode("BoxA"), resource.getNode("CamOne")
    # Constructors and their failures.
    check_raises("Camera without a Scene", SystemError, "Camera: Expected Scene not 'int'.", scene.Camera, 3, "cam")
    check_raises("Camera format", TypeError, None, scene.Camera, world)
    check_raises("Model without a Scene", SystemError, "Model: Expected Scene not 'int'.", scene.Model, 3, "m", box_data)
    check_raises("Model from ModelData", SystemError, "Model: Expected NodeData not 'scene.ModelData'.", scene.Model,
                 world, "m", box_data.asModel())
    check_raises("Model from a camera", RuntimeError, "Model: Node 'CamOne' is not a model.", scene.Model, world, "m",
                 camera_data)
    model = scene.Model(world, "box", resource.getNode("BoxB"))
    camera = scene.Camera(world, "eye")
    check_eq("new camera target", camera.getTarget(), (0.0, 1.0, 0.0))
    near3("new model at the origin", model.getPosition(), (0, 0, 0))
    # The six common methods.
    check_eq("setPosition", model.setPosition((1, 2, 3)), None)
    near3("getPosition", model.getPosition(), (1, 2, 3))
    check_eq("setRotation", model.setRotation((0, 0, 2, 2)), None)
    near3("setRotation keeps the translation", model.getPosition(), (1, 2, 3))
    check_raises("setPosition format", TypeError, None, model.setPosition, (1, 2))
    for bad in ((0, 0, 0, 0), (float("nan"), 0, 0, 1), (1e30, 1e30, 0, 0)):
        check_raises("setRotation %r" % (bad,), ValueError,
                     "setRotation: the rotation must be a finite, non-zero quaternion", model.setRotation, bad)
    check_raises("setPosition NaN", ValueError, "setPosition: the position must be finite",
                 model.setPosition, (float("nan"), 0, 0))
    check_raises("setPosition infinite", ValueError, "setPosition: the position must be finite",
                 model.setPosition, (float("inf"), 0, 0))
    near3("refused calls leave the node", model.getPosition(), (1, 2, 3))
    check_eq("setVisible", model.setVisible(0), None)
    check_eq("setVisible again", model.setVisible(1), None)
    check_raises("bindAnimation of a ModelData", TypeError, "bindAnimation: Expected scene node data not 'scene.ModelData'.",
                 model.bindAnimation, box_data.asModel())
    check_raises("bindAnimation of an int", TypeError, "bindAnimation: Expected scene node data not 'int'.",
                 model.bindAnimation, 3)
    check_eq("bindAnimation", model.bindAnimation(box_data), None)
    check_eq("scene advance", world.advance(1.0, 0.1), None)
    near3("the bound track moves the model", model.getPosition(), (2, 0, 0))
    check_eq("node advance", model.advance(2.0, 1.0), None)
    near3("a node advances alone", model.getPosition(), (4, 0, 0))
    material = model.getMaterial()
    check_eq("Model.getMaterial", type(material).__name__, "Material")
    check("the model's material has techniques", len(material.getTechniques()) > 0)
    # Camera.
    check_raises("set with a ModelData", TypeError, "Camera.set expected scene node data not 'scene.ModelData'.",
                 camera.set, box_data.asModel(), 0.0)
    check_raises("set with a model's record", RuntimeError, "Camera.set: Node 'BoxA' is not a camera.", camera.set, box_data, 0.0)
    target = camera.getTarget()  # the scene's advance put it one unit below the origin
    near3("target after the scene's advance", target, (0, 0, -1))
    check_eq("set", camera.set(camera_data, 0.0), None)
    near3("set places the camera", camera.getPosition(), (0, -10, 2))
    check_eq("set leaves the target", camera.getTarget(), target)
    camera.advance(0.0, 0.0)
    near3("advance puts the target one unit ahead", camera.getTarget(), (0, -9, 2))
    check_eq("setTarget", camera.setTarget((5, 6, 7)), None)
    check_eq("getTarget", camera.getTarget(), (5.0, 6.0, 7.0))
    check_eq("reflectZ", camera.reflectZ(0.0), None)
    near3("reflected eye", camera.getPosition(), (0, -10, -2))
    check_eq("render", camera.render(), None)
    # Node objects outlive their Scene object.
    del world
    gc.collect()
    check_eq("render after the scene object is gone", camera.render(), None)
    check_eq("advance after the scene object is gone", model.advance(0.0, 0.0), None)
    near3("the node still moves", model.getPosition(), (0, 0, 0))
    check_eq("material after the scene object is gone", type(model.getMaterial()).__name__, "Material")
    # Two models on one mesh record share one geometry (no failure, both draw).
    shared = scene.Scene()
    first = scene.Model(shared, "a", resource.getNode("BoxA"))
    second = scene.Model(shared, "b", resource.getNode("BoxB"))
    check_eq("two models on one mesh", (type(first), type(second)), (scene.Model, scene.Model))
    # A node object made by __new__ alone refuses to work.
    bare = scene.Camera.__new__(scene.Camera)
    check_raises("unconstructed node", RuntimeError, "The node object was not constructed.", bare.getPosition)
    # A NodeData outlives everything else too.
    orphan = resource.getNode("CamOne")
    del shared, first, second
    gc.collect()
    check_eq("data objects are views", orphan.getName(), "CamOne")


def finish():
    fixture = demo.findResource("fixture.ds2")
    check_eq("findResource wraps a scene", type(fixture), scene.SceneResource)
    data_views(fixture)
    broken_resource(demo.findResource("broken.ds2"))
    scenes(fixture)
