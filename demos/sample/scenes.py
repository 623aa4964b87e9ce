# The sample demo's scene effects: scenes imported from our own models
# (make_models.py, showrunner-tool scene import), their cameras flown by the
# animation in the scene files, models lit with spherical-harmonic light, and
# the built-in scene effects. Each effect takes its scene file through the
# resource slot "scene" and builds its scene once, when the slot is bound.
import math

import demo
import render
import scene


def clear_depth():
    render.clear(render.CLEAR_DEPTH_BUFFER, (0.0, 0.0, 0.0, 0.0))


def spin_z(angle):
    """Rotation quaternion (x, y, z, w) about the scene's up axis."""
    return (0.0, 0.0, math.sin(angle / 2.0), math.cos(angle / 2.0))


class SceneEffect:
    """Shared ground: the scene file, a scene and its animated camera "cam"."""

    LOOP = 16.0  # seconds of camera animation in our scene files

    def create(self):
        demo.addResource(self, "scene", "scene")
        self.resource = None
        self.scene = None
        self.camera = None
        self.cameraData = None

    def setResource(self, name):
        if name != "scene":
            return
        self.resource = demo.getResource(self, "scene")
        if self.resource is None or self.resource.getRoot() is None:
            return
        self.scene = scene.Scene()
        self.camera = scene.Camera(self.scene, "cam")
        self.cameraData = self.resource.getNode("cam")
        self.build(self.resource)

    def build(self, resource):
        pass

    def executeCommand(self, command):
        pass

    def animate(self, time, step):
        pass

    def render(self, time, step):
        if self.scene is None:
            return
        self.animate(time, step)
        self.scene.advance(time, step)
        if self.cameraData is not None:
            self.camera.set(self.cameraData, time % self.LOOP)
        clear_depth()
        self.camera.render()


class Flight(SceneEffect):
    """The camera flies around the hall; the statue turns and bobs."""

    def build(self, resource):
        self.models = {}
        for name in ("floor", "pillars", "statue"):
            data = resource.getNode(name)
            if data is not None and data.getType() == "Model":
                self.models[name] = scene.Model(self.scene, name, data)

    def executeCommand(self, command):
        # "hide NAME" and "show NAME" for the hall's models.
        words = command.split()
        if len(words) == 2 and words[1] in self.models:
            self.models[words[1]].setVisible(words[0] == "show")

    def animate(self, time, step):
        statue = self.models.get("statue")
        if statue is not None:
            statue.setRotation(spin_z(time * 0.6))
            statue.setPosition((0.0, 0.0, 12.0 * math.sin(time * 1.5)))


class Relic(SceneEffect):
    """The crown, lit by precomputed transfer: a warm key light and a
    sky-to-ground fill turn around it, brighter on the beat (curve "light")."""

    def create(self):
        SceneEffect.create(self)
        demo.addFloatParam(self, "light", 1.0, 0.0, 4.0)
        self.base = render.Sh(3)
        self.base.zero()
        self.base.addDirLight((0.4, -0.3, 0.85), (1.6, 1.2, 0.8))
        self.base.addHemiLight((0.0, 0.0, 1.0), (0.25, 0.35, 0.6), (0.12, 0.08, 0.05))
        # A touch of blue in the constant term of the blue channel.
        coeff = self.base.getCoeff()
        coeff[2 * 9] += 0.15
        self.base.setCoeff(coeff)
        self.light = render.Sh(3)
        self.model = None

    def build(self, resource):
        data = resource.getNode("relic")
        if data is not None:
            self.model = scene.Model(self.scene, "relic", data)

    def animate(self, time, step):
        if self.model is None:
            return
        self.light.assign(self.base)
        self.light.rotate((0.0, 0.0, 1.0), time * 40.0)
        self.light.scale(demo.getParam(self, "light"))
        self.light.apply(self.model)


demo.registerEffect(Flight, "flight")
demo.registerEffect(Relic, "relic")


# The built-in scene effects, where this build of the player has them.
if hasattr(scene, "Water"):

    class Ocean(SceneEffect):
        """The ocean surface under a gliding camera; its wave normals shown in a
        small inset through a material of ours."""

        def create(self):
            SceneEffect.create(self)
            demo.addFloatParam(self, "wind", 20.0, 0.0, 60.0)
            self.water = None
            self.inset = demo.findResource("sprite.fx")

        def build(self, resource):
            material = resource.getMaterial("water")
            if material is None:
                return
            self.water = scene.Water(self.scene, "sea", material)
            # Three by three chunks of 2048 units around the camera.
            self.water.setChunkRadius(1)
            self.water.setScale(2048.0)
            self.water.setAmplitude(1.5)
            self.water.setChoppiness(0.8)

        def animate(self, time, step):
            if self.water is not None:
                self.water.setWind(demo.getParam(self, "wind"), 6.0)

        def render(self, time, step):
            SceneEffect.render(self, time, step)
            if self.water is None or self.inset is None:
                return
            self.inset.setTechnique("regular")
            self.inset.setTexture("base", self.water.getTexture())
            self.inset.setConstant("tint", (1.0, 1.0, 1.0, 1.0))
            render.drawQuad(-0.82, 0.36, 0.12, 0.12, self.inset)

    demo.registerEffect(Ocean, "ocean")

if hasattr(scene, "ParticleField") and hasattr(scene, "ParticleFlow"):

    class Sparks(SceneEffect):
        """A drifting field of motes (field.ds2) and sparks streaming along
        three splines (slot "flows", flow.ds2)."""

        def create(self):
            SceneEffect.create(self)
            demo.addResource(self, "flows", "scene")
            self.field = None
            self.flow = None
            self.last = -1.0

        def build(self, resource):
            material = resource.getMaterial("field")
            if material is not None:
                self.field = scene.ParticleField(self.scene, "motes", material)
                self.field.setDensity(48)
                self.motes = self.field.getMaterial()
                self.motes.setConstant("spriteSize", 7.0)

        def setResource(self, name):
            SceneEffect.setResource(self, name)
            if name != "flows" or self.scene is None:
                return
            flows = demo.getResource(self, "flows")
            material = flows.getMaterial("flow") if flows is not None else None
            splinesNode = flows.getNode("flows") if flows is not None else None
            if material is None or splinesNode is None:
                return
            self.flow = scene.ParticleFlow(self.scene, "sparks", material)
            # The camera circles the flows; the field wraps around it wherever it is.
            if flows.getNode("cam") is not None:
                self.cameraData = flows.getNode("cam")
            splines = splinesNode.asSplines()
            for i in range(splines.getCount()):
                self.flow.addFlow(splines.get(i))
            self.flow.setColorRamp([(0.0, 0xFFFFE0A0), (1.5, 0xFFFF8030), (3.0, 0x00802000)])
            self.flow.setScaleRamp([(0.0, 36.0), (3.0, 12.0)])
            self.flow.setLifeTime(2.0, 3.0)
            self.flow.setPeriod(0.02)
            self.flow.setSort(1)

        def executeCommand(self, command):
            if command == "burst" and self.flow is not None:
                self.flow.clear()

        def animate(self, time, step):
            if self.field is not None:
                self.motes.setConstant("time", time)
            # After a jump in time (a seek, the first frame) the sparks of the
            # last three seconds are made again, so the stream is never empty.
            if self.flow is not None and abs(time - step - self.last) > 0.25:
                self.flow.clear()
                t = max(0.0, time - 3.0)
                while t < time - step:
                    self.flow.advance(t, 1.0 / 30.0)
                    t += 1.0 / 30.0
            self.last = time

    demo.registerEffect(Sparks, "sparks")

if hasattr(scene, "PathDeform") and hasattr(scene, "SplineGrow"):

    class Ribbons(SceneEffect):
        """A band sliding along a closed path (ribbon.ds2) and tendrils growing
        up along splines (slot "vine", vine.ds2)."""

        def create(self):
            SceneEffect.create(self)
            demo.addResource(self, "vine", "scene")
            demo.addFloatParam(self, "grow", 0.0, 0.0, 1.0)
            self.band = None
            self.vine = None

        def build(self, resource):
            model, path = resource.getNode("ribbon"), resource.getNode("path")
            if model is not None and path is not None:
                self.band = scene.PathDeform(self.scene, "band", model, path.asSplines())

        def setResource(self, name):
            SceneEffect.setResource(self, name)
            if name != "vine" or self.scene is None:
                return
            vine = demo.getResource(self, "vine")
            # The model is the file's top node (a search by name starts below it).
            node = (vine.getNode("vine") or vine.getRoot()) if vine is not None else None
            if node is not None:
                self.vine = scene.SplineGrow(self.scene, "tendrils", node.asModel())
                self.vine.setTesselation(6, 96)

        def animate(self, time, step):
            if self.band is not None:
                self.band.setCurvePos((time * 0.06) % 1.0)
            if self.vine is not None:
                self.vine.getMaterial().setConstant("grow", demo.getParam(self, "grow"))

    demo.registerEffect(Ribbons, "ribbons")
