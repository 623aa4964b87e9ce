# The scene-effect node types as scripts see them: names, documentation and
# method order; every constructor check in order; each method's happy path
# and its errors; ramp lists; what the nodes do with numbers they cannot use.
# Runs after harness.py with the scene file fx.ds2 (ScriptSceneFxTest.cpp
# writes it) loaded as a resource; the C++ driver then reads the nodes behind
# the objects this file leaves in NODES and checks that the calls arrived.
import scene

COMMON = ["advance", "bindAnimation", "getPosition", "setPosition", "setRotation", "setVisible"]
TYPES = [
    (scene.ParticleField, "ParticleField", "ParticleField object", [
        ("getMaterial", "getMaterial() -> material\n\nGets the material on the particle field."),
        ("setDensity", "setDensity(count)\n\nSets the number of particles per chunk."),
    ]),
    (scene.ParticleFlow, "ParticleFlow", "ParticleFlow object", [
        ("addFlow", "addFlow(spline) -> index\n\nAdds a flow spline to the system."),
        ("clear", "clear()\n\nKills all the particles."),
        ("getMaterial", "getMaterial() -> material\n\nGets the material on the particle flow."),
        ("setColorRamp", "setColorRamp(ramp)\n\nRamp is a list of (time, color) tuples."),
        ("setScaleRamp", "setScaleRamp(ramp)\n\nRamp is a list of (time, scale) tuples."),
        ("setLifeTime", "setLifeTime(min, max)\n\nSets the range of particle life times."),
        ("setPeriod", "setPeriod(period)\n\nSets the emission period for the particle flow system"),
        ("setSort", "setSort(sort)\n\nSets whether particles should be sorted."),
    ]),
    (scene.PathDeform, "PathDeform", "PathDeform object", [
        ("getMaterial", "getMaterial() -> material\n\nGets the material on the pathDeform."),
        ("setCurvePos", "SetCurvePos(t)\n\nSets position along the curve from 0 to 1."),
    ]),
    (scene.SplineGrow, "SplineGrow", "SplineGrow object", [
        ("getMaterial", "getMaterial() -> material\n\nGets the material."),
        ("setTesselation", "setTesselation(u, v)"),
    ]),
    (scene.Water, "Water", "Water object", [
        ("getMaterial", "getMaterial() -> material\n\nGets the material on the water."),
        ("getTexture", "getTexture() -> texture\n\nGets the dynamic texture for water normals."),
        ("setAmplitude", "setAmplitude(amplitude)\n\nSets the Phillips amplitude."),
        ("setChoppiness", "setChoppiness(amount)\n\nSets how shart the wave crests are."),
        ("setChunkRadius", "setChunkRadius(r)\n\nFor example setting 3 means there will be a grid of 3x3 chunks."),
        ("setScale", "setScale(scale)"),
        ("setWind", "setWind(speedX, speedY)\n\nSets the wind velocity vector."),
    ]),
]

names = [name for name in vars(scene) if not name.startswith("__")]
check_eq("the effect types follow Model", names[names.index("Model") + 1:],
         ["ParticleField", "ParticleFlow", "PathDeform", "SplineGrow", "Water"])
for kind, name, doc, own in TYPES:
    check_eq(name + " name", (kind.__name__, kind.__module__), (name, "scene"))
    check_eq(name + " doc", kind.__doc__, doc)
    methods = [m for m in vars(kind) if not m.startswith("__")]
    check_eq(name + " methods in order", methods, COMMON + [m for m, _ in own])
    for method, text in own:
        check_eq(name + "." + method + " doc", getattr(kind, method).__doc__, text)
    check_raises(name + " cannot be subclassed", TypeError, None, type, "Mine", (kind,), {})
check_raises("an object never constructed", RuntimeError, "The node object was not constructed.",
             scene.Water.__new__(scene.Water).setWind, 1.0, 2.0)

NODES = {}   # name -> node object, read by the C++ driver
SCENES = []  # Scene objects whose root children the driver counts


class Effects:
    def create(self):
        resource = demo.findResource("fx.ds2")
        self.material = resource.getMaterial("Flat")
        tube = resource.getNode("Tube")
        paths = resource.getNode("Paths")
        model = tube.asModel()
        splines = paths.asSplines()
        s = scene.Scene()
        self.scene = s
        SCENES.append(s)

        # ParticleField: two TypeErrors in order, the parser's own message.
        check_raises("ParticleField scene", TypeError, "ParticleField: Expected SceneData not 'int'.",
                     scene.ParticleField, 1, "dust", tube)
        check_raises("ParticleField material", TypeError, "ParticleField: Expected MaterialData not 'scene.NodeData'.",
                     scene.ParticleField, s, "dust", tube)
        check_raises("ParticleField format", TypeError, "ParticleField() takes exactly 3 arguments (1 given)",
                     scene.ParticleField, s)
        field = scene.ParticleField(s, "dust", self.material)
        check_eq("ParticleField.getMaterial", type(field.getMaterial()).__name__, "Material")
        check_eq("setDensity", field.setDensity(1000), None)
        check_raises("setDensity format", TypeError, None, field.setDensity, "many")
        negative = scene.ParticleField(s, "none", self.material)
        check_eq("a negative density", negative.setDensity(-5), None)
        NODES.update(dust=field, none=negative)

        # ParticleFlow: the same checks, then flows and ramps.
        check_raises("ParticleFlow scene", TypeError, "ParticleFlow: Expected SceneData not 'str'.",
                     scene.ParticleFlow, "s", "sparks", self.material)
        check_raises("ParticleFlow material", TypeError, "ParticleFlow: Expected MaterialData not 'scene.Splines'.",
                     scene.ParticleFlow, s, "sparks", splines)
        flow = scene.ParticleFlow(s, "sparks", self.material)
        check_eq("ParticleFlow.getMaterial", type(flow.getMaterial()).__name__, "Material")
        check_eq("addFlow", flow.addFlow(splines.get(0)), 0)
        check_eq("addFlow closed", flow.addFlow(splines.get(1)), 1)
        check_eq("addFlow of a one-knot spline", flow.addFlow(splines.get(2)), -1)
        check_raises("addFlow of the splines", TypeError, "addFlow: Expected SplineData not 'scene.Splines'.",
                     flow.addFlow, splines)
        check_raises("ramp not a list", TypeError, "setColorRamp: Expected list not 'tuple'.",
                     flow.setColorRamp, ((0.0, 0xFFFF0000),))
        check_raises("ramp of a bare float", TypeError, "setColorRamp: Expected tuple of two elements, got 'float'.",
                     flow.setColorRamp, [(0.0, 0xFFFF0000), 0.5])
        check_raises("ramp of three items", TypeError, "setScaleRamp: Expected tuple of two elements, got 'tuple'.",
                     flow.setScaleRamp, [(0.0, 1.0, 2.0)])
        check_raises("ramp of a list pair", TypeError, "setScaleRamp: Expected tuple of two elements, got 'list'.",
                     flow.setScaleRamp, [[0.0, 1.0]])
        check_raises("ramp time not a number", TypeError, None, flow.setColorRamp, [("soon", 0xFF)])
        check_raises("ramp colour not an integer", TypeError, None, flow.setColorRamp, [(0.0, 1.5)])
        check_raises("ramp scale not a number", TypeError, None, flow.setScaleRamp, [(0.0, "big")])
        check_eq("setLifeTime", flow.setLifeTime(0.5, 2.0), None)
        check_eq("setColorRamp", flow.setColorRamp([(0.0, 0xFFFF0000), (1, 0xFF0000FF)]), None)
        check_eq("setScaleRamp", flow.setScaleRamp([(0, 10.0), (2.0, 30)]), None)
        check_eq("a ramp with NaN is refused", flow.setScaleRamp([(0.0, float("nan"))]), None)
        check_eq("an unusable life time is refused", flow.setLifeTime(5.0, 1.0), None)
        check_eq("setPeriod", flow.setPeriod(0.1), None)
        check_eq("a zero period is refused", flow.setPeriod(0.0), None)
        check_eq("setSort", flow.setSort(1), None)
        check_raises("setLifeTime format", TypeError, "setLifeTime() takes exactly 2 arguments (1 given)",
                     flow.setLifeTime, 1.0)
        check_eq("advance", flow.advance(0.35, 0.35), None)
        emptied = scene.ParticleFlow(s, "emptied", self.material)
        emptied.addFlow(splines.get(0))
        emptied.setPeriod(0.5)  # nothing more is due in the frame that follows
        emptied.advance(1.0, 1.0)
        check_eq("clear", emptied.clear(), None)
        reset = scene.ParticleFlow(s, "reset", self.material)
        reset.setColorRamp([(0.0, 0xFF00FF00)])
        check_eq("an empty ramp list", reset.setColorRamp([]), None)
        NODES.update(sparks=flow, emptied=emptied, reset=reset)

        # PathDeform: silent failures, then its own errors in order.
        check_raises("PathDeform scene", SystemError, None, scene.PathDeform, 1, "bend", tube, splines)
        check_raises("PathDeform wants a NodeData, not a ModelData", SystemError, None,
                     scene.PathDeform, s, "bend", model, splines)
        check_raises("PathDeform splines", TypeError, "PathDeform: Expected SplinesData not 'scene.NodeData'.",
                     scene.PathDeform, s, "bend", tube, paths)
        check_raises("PathDeform of a splines node", RuntimeError, "PathDeform: Node 'Paths' is not a model.",
                     scene.PathDeform, s, "bend", paths, splines)
        high = scene.PathDeform(s, "high", tube, splines)
        check_eq("PathDeform.getMaterial", type(high.getMaterial()).__name__, "Material")
        check_eq("setCurvePos above 1", high.setCurvePos(1.5), None)
        low = scene.PathDeform(s, "low", tube, splines)
        check_eq("setCurvePos below 0", low.setCurvePos(-2), None)
        middle = scene.PathDeform(s, "middle", tube, splines)
        check_eq("setCurvePos", middle.setCurvePos(0.25), None)
        NODES.update(high=high, low=low, middle=middle)

        # SplineGrow wants the ModelData and rejects a NodeData.
        check_raises("SplineGrow scene", TypeError, "SplineGrow: Expected SceneData not 'int'.", scene.SplineGrow, 1, "grow", model)
        check_raises("SplineGrow of a NodeData", TypeError, "SplineGrow: Expected ModelData not 'scene.NodeData'.",
                     scene.SplineGrow, s, "grow", tube)
        grow = scene.SplineGrow(s, "grow", model)
        check_eq("SplineGrow.getMaterial", type(grow.getMaterial()).__name__, "Material")
        check_eq("setTesselation", grow.setTesselation(6, 20), None)
        check_eq("a negative tessellation is refused", grow.setTesselation(-1, 5), None)
        check_raises("setTesselation format", TypeError, None, grow.setTesselation, 6)
        NODES.update(grow=grow)

        # Water.
        check_raises("Water scene", TypeError, "Water: Expected SceneData not 'NoneType'.", scene.Water, None, "sea", self.material)
        check_raises("Water material", TypeError, "Water: Expected MaterialData not 'float'.", scene.Water, s, "sea", 3.0)
        water = scene.Water(s, "sea", self.material)
        check_eq("Water.getMaterial", type(water.getMaterial()).__name__, "Material")
        check_eq("Water.getTexture", type(water.getTexture()).__name__, "Texture")
        check_eq("setAmplitude", water.setAmplitude(2.0), None)
        check_eq("setChoppiness", water.setChoppiness(0.5), None)
        check_eq("setChunkRadius", water.setChunkRadius(3), None)
        check_eq("setScale", water.setScale(1000), None)
        check_eq("setWind", water.setWind(10.0, 5.0), None)
        check_raises("setWind format", TypeError, "setWind() takes exactly 2 arguments (1 given)", water.setWind, 1.0)
        check_raises("setScale format", TypeError, None, water.setScale, "big")
        # The common methods on an effect node.
        check_eq("setPosition", water.setPosition((1.0, 2.0, 3.0)), None)
        check_eq("getPosition", water.getPosition(), (1.0, 2.0, 3.0))
        check_eq("setVisible", water.setVisible(0), None)
        water.setVisible(1)
        NODES.update(sea=water)

        self.camera = scene.Camera(s, "eye")
        self.camera.setPosition((0.0, -3000.0, 2000.0))
        self.camera.setTarget((0.0, 0.0, 0.0))

    def render(self, time, step):
        # Every node of the scene advanced and drawn through the camera.
        check_eq("Scene.advance", self.scene.advance(time, step), None)
        check_eq("Camera.render", self.camera.render(), None)


demo.registerEffect(Effects, "effects")
