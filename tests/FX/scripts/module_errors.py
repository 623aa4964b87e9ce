# Every function of the script modules fails honestly. Called with too many
# (functions without arguments ignore extra ones and are checked to) or too
# few arguments, with arguments of a wrong type, or with a name (of a
# parameter, resource, file, node or parameter type) that does not exist,
# each raises with a message that starts with the function's name, never the
# interpreter's bare "returned NULL without setting an exception"; lookups
# that the modules define to find nothing return None. The functions, methods
# and constructors are enumerated from the modules themselves, so one that
# ARITY below does not know fails this test until it is added.
import os
import re
import shutil
import tempfile

import scene
import scene_gltf
from png_image import png

SCRATCH = tempfile.mkdtemp(prefix="showrunner-errors-")
scene_gltf.write_gltf(os.path.join(SCRATCH, "errors.gltf"))
check_eq("import the scene fixture",
         scene_gltf.import_scene(os.path.join(SCRATCH, "errors.gltf"), os.path.join(SCRATCH, "errors.ds2")), 0)
with open(os.path.join(SCRATCH, "errors.png"), "wb") as f:
    f.write(png(4, 4, (0, 128, 255)))
RESOURCES.append(("scene", os.path.join(SCRATCH, "errors.ds2")))
RESOURCES.append(("image", os.path.join(SCRATCH, "errors.png")))

MODULES = (demo, demoMath, render, scene)

# Positional arguments each function takes: a count, or (least, most). In a
# type's entry the key None is its constructor; a type without that key
# cannot be made by scripts.
NODE_METHODS = {"advance": 2, "bindAnimation": 1, "getPosition": 0, "setPosition": 1, "setRotation": 1,
                "setVisible": 1}


def node_type(constructor, **methods):
    """A node type's entry: its constructor, the methods every node type has, its own."""
    return dict({None: constructor}, **NODE_METHODS, **methods)


DATA_METHODS = {"asModel": 0, "asSplines": 0, "getChild": 1, "getChildCount": 0, "getName": 0, "getPosition": 1,
                "getRotation": 1, "getType": 0}
ARITY = {
    "demo": {"addParam": 3, "addEnumParam": 4, "addFloatParam": 5, "addResource": 3, "findResource": 1,
             "getAspectRatio": 0, "getBaseRes": 0, "getParam": 2, "getResource": 2, "registerEffect": 2,
             "setFinalTint": 6, "setParam": 3, "setParamRange": 4},
    "demoMath": {"randFloat": 0, "randInt": 0, "randSeed": 1},
    "render": {"clear": 2, "drawQuad": (5, 6), "postAdd": 3, "postAddSmooth": 3, "postBlurHorizontal": 3,
               "postBlurVertical": 3, "postCopy": 2, "postDistort": 5, "postDownSample": 2,
               "postDownSampleIntensity": 2, "postGetSurface": 1, "postMod2x": 3, "postRender": 1, "postSetTarget": 1,
               "postSwapScreens": 0, "resetClipPlane": 0, "setClipPlane": 1, "setScissorRect": 4, "setViewport": 4},
    "render.Image": {"getDims": 0, "getFilename": 0},
    "render.Material": {None: 1, "getTechniques": 0, "setConstant": 2, "setTechnique": 1, "setTexture": 2},
    "render.Sh": {None: 1, "assign": 1, "addDirLight": 2, "addHemiLight": 3, "apply": 1, "getCoeff": 0,
                  "projectCubeMap": 1, "rotate": 2, "scale": 1, "setCoeff": 1, "zero": 0},
    "render.Texture": {},
    "scene.SceneResource": {"getFilename": 0, "getMaterial": 1, "getNode": 1, "getRoot": 0},
    "scene.MaterialData": {"getName": 0},
    "scene.NodeData": dict(DATA_METHODS),
    "scene.ModelData": dict(DATA_METHODS, getMaterial=0),
    "scene.SplinesData": dict(DATA_METHODS, getCount=0, get=1),
    "scene.SplineData": {"getKnotCount": 0, "getKnot": 1},
    "scene.Scene": {None: 0, "advance": 2},
    "scene.Camera": node_type(2, getTarget=0, reflectZ=1, render=0, set=2, setTarget=1),
    "scene.Model": node_type(3, getMaterial=0),
    "scene.ParticleField": node_type(3, getMaterial=0, setDensity=1),
    "scene.ParticleFlow": node_type(3, addFlow=1, clear=0, getMaterial=0, setColorRamp=1, setScaleRamp=1,
                                    setLifeTime=2, setPeriod=1, setSort=1),
    "scene.PathDeform": node_type(4, getMaterial=0, setCurvePos=1),
    "scene.SplineGrow": node_type(3, getMaterial=0, setTesselation=2),
    "scene.Water": node_type(3, getMaterial=0, getTexture=0, setAmplitude=1, setChoppiness=1, setChunkRadius=1,
                             setScale=1, setWind=2),
}
# Arguments of the wrong type fail in the parser (TypeError) except where a
# function takes any object and refuses it itself as the conventions say.
WRONG_TYPE_ERROR = {"render.Sh.setCoeff": SystemError}


class Wrong:
    """An argument no function accepts."""


class Stray:
    """An object that looks like an effect's self but belongs to no live effect."""


def enumerate_functions():
    """(owner, name, callable-or-type) for every function, constructor (name None) and method of the modules."""
    found = []
    for module in MODULES:
        for attribute, value in vars(module).items():
            if attribute.startswith("__"):
                continue
            if isinstance(value, type):
                owner = module.__name__ + "." + attribute
                found.append((owner, None, value))
                found.extend((owner, method, value) for method in vars(value) if not method.startswith("__"))
            elif callable(value):
                found.append((module.__name__, attribute, value))
    return found


def names_function(message, short):
    """The message starts with the function's name, perhaps after its module or type ("demoMath.randInt()")."""
    return re.match(r"(?:[\w.]+\.)?%s\b" % re.escape(short), message) is not None


def expect_failure(what, short, types, function, args, message=None):
    """The call raises one of types (exactly) with a message naming the function `short` (when given) and
    equal to `message` (when given)."""
    try:
        result = function(*args)
    except Exception as error:
        text = str(error)
        problems = []
        if type(error) not in types:
            problems.append("raised %s, want %s" % (type(error).__name__, "/".join(t.__name__ for t in types)))
        if message is not None and text != message:
            problems.append("want the message %r" % message)
        if short is not None and not names_function(text, short):
            problems.append("the message does not start with %r" % short)
        if "without setting" in text or "error return" in text:
            problems.append("the interpreter's bare message")
        check(what, not problems, "%s (%s: %s)" % ("; ".join(problems), type(error).__name__, text))
        return
    check(what, False, "returned %r, want %s" % (result, "/".join(t.__name__ for t in types)))


def outcome(function, args, keywords=None):
    """What a call gives: ("returned", result type) or ("raised", exception type, message)."""
    try:
        return ("returned", type(function(*args, **(keywords or {}))))
    except Exception as error:
        return ("raised", type(error), str(error))


def expect_ignored(what, function, args, keywords=None):
    """The call with these extra arguments does what the call without any does (some objects fail that too:
    asSplines of a model), so extra arguments change nothing."""
    check_eq(what, outcome(function, args, keywords), outcome(function, ()))


def check_function(owner, name, value, instances):
    """The generic cases: too many, too few and wrongly typed arguments."""
    qualified = owner + ("." + name if name else "")
    table = ARITY.get(owner)
    if isinstance(value, type) and name is None and table is not None and None not in table:
        # A type scripts cannot make: the interpreter's own message names it.
        expect_failure(qualified + " is not made by scripts", None, (TypeError,), value, (),
                       "cannot create '%s.%s' instances" % (value.__module__, value.__name__))
        return
    if table is None or name not in table:
        check(qualified, False, "not in ARITY: add its argument count and its failure cases to module_errors.py")
        return
    if name is None:
        function, short = value, owner.split(".")[-1]  # a constructor
    elif isinstance(value, type):
        if owner not in instances:
            check(qualified, False, "no object of %s to call it on" % owner)
            return
        function, short = getattr(instances[owner], name), name  # a method
    else:
        function, short = value, name  # a module function
    least, most = table[name] if isinstance(table[name], tuple) else (table[name], table[name])
    if most == 0:
        # Functions without arguments ignore extra ones (demo scripts already
        # written pass some); scene.Scene takes any arguments, keywords too.
        expect_ignored(qualified + " ignoring extra arguments", function, (None, 1))
        if name is None:
            expect_ignored(qualified + " ignoring keyword arguments", function, (None,), {"name": "x"})
    else:
        expect_failure(qualified + " with too many arguments", short, (TypeError,), function, [None] * (most + 1))
    if least > 0:
        expect_failure(qualified + " with too few arguments", short, (TypeError,), function, [None] * (least - 1))
    if most > 0:
        expect_failure(qualified + " with arguments of a wrong type", short,
                       (WRONG_TYPE_ERROR.get(qualified, TypeError),), function, [Wrong()] * most)
    COVERED.add(qualified)


def named_cases(effect, effect_class, data):
    """(function, short name, exception type or None for "returns None", exact message, callable, args)."""
    misspelt_fx = os.path.join(SCRATCH, "misspelt.fx")
    cases = [
        ("demo.addParam", "addParam", SystemError,
         "addParam: Unknown parameter type 'double' (bool, float or string; enums through addEnumParam)",
         demo.addParam, (effect, "x", "double")),
        ("demo.addEnumParam", "addEnumParam", SystemError, "addEnumParam: The value list of 'e' starts with no string",
         demo.addEnumParam, (effect, "e", 0, [])),
        ("demo.addEnumParam", "addEnumParam", SystemError, "addEnumParam: Expected a list of strings not 'tuple'",
         demo.addEnumParam, (effect, "e", 0, ("a",))),
        ("demo.getParam", "getParam", SystemError, "getParam: No parameter with name 'misspelt'",
         demo.getParam, (effect, "misspelt")),
        ("demo.setParam", "setParam", RuntimeError, "setParam: No parameter with name 'misspelt'",
         demo.setParam, (effect, "misspelt", 1.0)),
        ("demo.setParamRange", "setParamRange", RuntimeError, "setParamRange: No parameter with name 'misspelt'",
         demo.setParamRange, (effect, "misspelt", 0.0, 1.0)),
        ("demo.getResource", "getResource", RuntimeError, "getResource: No resource with name 'misspelt'",
         demo.getResource, (effect, "misspelt")),
        ("demo.findResource", "findResource", None, None, demo.findResource, ("misspelt.png",)),
        ("demo.registerEffect", "registerEffect", SystemError,
         "registerEffect: 'late' can only be registered while its script file runs, not from an effect's methods",
         demo.registerEffect, (effect_class, "late")),
        ("demo.registerEffect", "registerEffect", SystemError, "registerEffect: Expected a class not 'int'",
         demo.registerEffect, (3, "x")),
        ("render.Material", "Material", SystemError, "Material: Could not find material '%s'" % misspelt_fx,
         render.Material, (misspelt_fx,)),
        ("render.Material.setTexture", "setTexture", OSError, "setTexture: Error loading texture 'misspelt.png'",
         data["render.Material"].setTexture, ("base", "misspelt.png")),
        ("render.postGetSurface", "postGetSurface", ValueError, "postGetSurface: surface 9 is not a post surface (0 to 4)",
         render.postGetSurface, (9,)),
        ("render.Sh", "Sh", RuntimeError, "Sh order must be <= 6", render.Sh, (7,)),
        ("render.Sh.setCoeff", "setCoeff", SystemError, "setCoeff: Expected list not 'tuple'.",
         data["render.Sh"].setCoeff, ((0.0,),)),
        ("scene.SceneResource.getNode", "getNode", None, None, data["scene.SceneResource"].getNode, ("misspelt",)),
        ("scene.SceneResource.getMaterial", "getMaterial", None, None, data["scene.SceneResource"].getMaterial,
         ("misspelt",)),
        ("scene.NodeData.asModel", "asModel", SystemError, "asModel: Node 'CamOne' is a Camera, not a model",
         data["camera data"].asModel, ()),
        ("scene.NodeData.asSplines", "asSplines", SystemError, "asSplines: Node 'BoxA' is a Model, not splines",
         data["scene.NodeData"].asSplines, ()),
        ("scene.NodeData.getChild", "getChild", RuntimeError, "getChild: Bad child index for node 'BoxA'.",
         data["scene.NodeData"].getChild, (3,)),
        ("scene.SplinesData.get", "get", RuntimeError, "get: Index 5 out of range, only 1 splines.",
         data["scene.SplinesData"].get, (5,)),
        ("scene.SplineData.getKnot", "getKnot", RuntimeError, "getKnot: Index 9 out of range, only 4 knots.",
         data["scene.SplineData"].getKnot, (9,)),
        ("scene.Camera", "Camera", SystemError, "Camera: Expected Scene not 'int'.", scene.Camera, (3, "eye")),
        ("scene.Camera.set", "set", RuntimeError, "Camera.set: Node 'BoxA' is not a camera.",
         data["scene.Camera"].set, (data["scene.NodeData"], 0.0)),
        ("scene.Model", "Model", SystemError, "Model: Expected NodeData not 'scene.ModelData'.",
         scene.Model, (data["scene.Scene"], "box", data["scene.ModelData"])),
        ("scene.Model", "Model", RuntimeError, "Model: Node 'CamOne' is not a model.",
         scene.Model, (data["scene.Scene"], "box", data["camera data"])),
        ("scene.PathDeform", "PathDeform", SystemError, "PathDeform: Expected Scene not 'int'.",
         scene.PathDeform, (3, "bend", data["scene.NodeData"], data["scene.SplinesData"])),
        ("scene.PathDeform", "PathDeform", SystemError, "PathDeform: Expected NodeData not 'scene.ModelData'.",
         scene.PathDeform, (data["scene.Scene"], "bend", data["scene.ModelData"], data["scene.SplinesData"])),
    ]
    # Every function that takes an effect names it when given something else.
    for function, rest in ((demo.addParam, ("x", "float")), (demo.addEnumParam, ("e", 0, ["a"])),
                           (demo.addFloatParam, ("f", 0.0, 0.0, 1.0)), (demo.addResource, ("r", "image")),
                           (demo.getParam, ("speed",)), (demo.getResource, ("r",)), (demo.setParam, ("speed", 1.0)),
                           (demo.setParamRange, ("speed", 0.0, 1.0))):
        short = function.__name__
        cases.append(("demo." + short, short, SystemError,
                      "%s: Expected an effect's self; this 'Stray' object belongs to no live effect" % short,
                      function, (Stray(),) + rest))
        cases.append(("demo." + short, short, SystemError,
                      "%s: Expected an effect's self, not the class '%s'" % (short, effect_class.__name__),
                      function, (effect_class,) + rest))
    return cases


def make_instances():
    """One object of every type whose methods are checked, and the data the named cases use."""
    resource = demo.findResource("errors.ds2")
    box, camera_data = resource.getNode("BoxA"), resource.getNode("CamOne")
    model_data = box.asModel()
    splines = resource.getNode("Shape").asSplines()
    material_data = model_data.getMaterial()
    world = scene.Scene()
    return {
        "render.Image": demo.findResource("errors.png"),
        "render.Material": render.Material.__new__(render.Material),
        "render.Sh": render.Sh(2),
        "scene.SceneResource": resource,
        "scene.MaterialData": material_data,
        "scene.NodeData": box,
        "scene.ModelData": model_data,
        "scene.SplinesData": splines,
        "scene.SplineData": splines.get(0),
        "scene.Scene": world,
        "scene.Camera": scene.Camera(world, "eye"),
        "scene.Model": scene.Model(world, "box", box),
        "scene.ParticleField": scene.ParticleField(world, "field", material_data),
        "scene.ParticleFlow": scene.ParticleFlow(world, "flow", material_data),
        "scene.PathDeform": scene.PathDeform(world, "bend", box, splines),
        "scene.SplineGrow": scene.SplineGrow(world, "grow", model_data),
        "scene.Water": scene.Water(world, "sea", material_data),
        "camera data": camera_data,
    }


COVERED = set()
FINISHED = []


class ModuleErrors:
    def create(self):
        demo.addFloatParam(self, "speed", 0.5, 0.0, 1.0)
        demo.addResource(self, "r", "image")

    def setResource(self, name):
        pass

    def executeCommand(self, command):
        pass

    def render(self, time, step):
        # Inside render, so drawQuad and the post functions get as far as their arguments.
        instances = make_instances()
        functions = enumerate_functions()
        check("the modules have their functions", len(functions) > 150, "found %d" % len(functions))
        for owner, name, value in functions:
            check_function(owner, name, value, instances)
        for qualified, short, kind, message, function, args in named_cases(self, ModuleErrors, instances):
            what = "%s%r" % (qualified, args)
            if kind is None:
                check_eq(what + " finds nothing", function(*args), None)
            else:
                expect_failure(what, short, (kind,), function, args, message)
        FINISHED.append(True)


demo.registerEffect(ModuleErrors, "moduleErrors")


def finish():
    check("every case ran (render raised otherwise)", FINISHED == [True])
    listed = set(owner + ("." + name if name else "") for owner, table in ARITY.items() for name in table)
    check_eq("every function ARITY lists exists and was checked", sorted(listed - COVERED), [])
    shutil.rmtree(SCRATCH, ignore_errors=True)
