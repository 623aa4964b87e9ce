# One effect per scene-effect node, each shown alone by its own demo file in
# this directory (water.xml, particlefield.xml, particleflow.xml,
# pathdeform.xml, splinegrow.xml; see docs/scene-effects.md). Each effect builds a scene
# from its scene file beside it (the strip "Tube" with its S-shaped path
# "Tube_lines", material "Flat" naming that node's effect, the cameras "Eye"
# and "High"), sees it through one of the camera records and draws it every
# frame at the effect's local time.
import demo
import render
import scene


class NodeView:
    """Builds the scene, its camera and (through make) the node; draws it."""
    scene_file = None
    camera_record = "Eye"
    background = (0.05, 0.05, 0.08, 1.0)

    def create(self):
        resource = demo.findResource(self.scene_file)
        self.world = scene.Scene()
        self.camera = scene.Camera(self.world, "eye")
        self.camera.set(resource.getNode(self.camera_record), 0.0)
        self.node = self.make(resource)
        self.last = 0.0

    def render(self, time, step):
        render.clear(render.CLEAR_COLOR_BUFFER | render.CLEAR_DEPTH_BUFFER, self.background)
        self.update(time)
        # Seeking may jump back: advance by the time since the last frame, never less than 0.
        elapsed = max(time - self.last, 0.0)
        self.last = time
        self.world.advance(time, elapsed)
        self.camera.render()

    def update(self, time):
        pass


class WaterNode(NodeView):
    scene_file = "water.ds2"
    camera_record = "High"
    background = (0.55, 0.72, 0.9, 1.0)

    def make(self, resource):
        water = scene.Water(self.world, "sea", resource.getMaterial("Flat"))
        water.setChoppiness(0.5)
        return water


class ParticleFieldNode(NodeView):
    scene_file = "particlefield.ds2"

    def make(self, resource):
        field = scene.ParticleField(self.world, "dust", resource.getMaterial("Flat"))
        self.material = field.getMaterial()
        return field

    def update(self, time):
        self.material.setConstant("time", time)


class ParticleFlowNode(NodeView):
    scene_file = "particleflow.ds2"

    def make(self, resource):
        flow = scene.ParticleFlow(self.world, "sparks", resource.getMaterial("Flat"))
        flow.addFlow(resource.getNode("Tube_lines").asSplines().get(0))
        flow.setLifeTime(6.0, 8.0)
        flow.setPeriod(0.02)
        flow.setColorRamp([(0.0, 0xFFFFE080), (4.0, 0xFFFF6020), (8.0, 0x00200000)])
        flow.setScaleRamp([(0.0, 40.0), (8.0, 10.0)])
        flow.setSort(1)
        return flow


class PathDeformNode(NodeView):
    scene_file = "pathdeform.ds2"

    def make(self, resource):
        paths = resource.getNode("Tube_lines").asSplines()
        return scene.PathDeform(self.world, "bend", resource.getNode("Tube"), paths)

    def update(self, time):
        # The strip slides along its path and back, every ten seconds.
        phase = (time % 10.0) / 5.0
        self.node.setCurvePos(phase if phase <= 1.0 else 2.0 - phase)


class SplineGrowNode(NodeView):
    scene_file = "splinegrow.ds2"

    def make(self, resource):
        grow = scene.SplineGrow(self.world, "vine", resource.getNode("Tube").asModel())
        grow.setTesselation(8, 96)
        self.material = grow.getMaterial()
        return grow

    def update(self, time):
        # The tube grows along its path over five seconds.
        self.material.setConstant("grow", min(time / 5.0, 1.0))


demo.registerEffect(WaterNode, "waterNode")
demo.registerEffect(ParticleFieldNode, "particleFieldNode")
demo.registerEffect(ParticleFlowNode, "particleFlowNode")
demo.registerEffect(PathDeformNode, "pathDeformNode")
demo.registerEffect(SplineGrowNode, "splineGrowNode")
