# The sample demo's 2D effects: a title, rotating tiles, glowing sprites, a
# bloom pass, a ripple and echo pass and a colour grade. Each class declares
# its parameters and resource slots in create, reacts to the timeline's
# commands in executeCommand and draws in render. Materials and pictures are
# found through the demo's resources, so the same code runs from loose files
# and from the package.
import math

import demo
import demoMath
import render


def sprite_material():
    return demo.findResource("sprite.fx")


class Title:
    """The title: our lettering faded in over the sky, a flash on command."""

    def create(self):
        demo.addFloatParam(self, "fade", 0.0, 0.0, 1.0)
        demo.addFloatParam(self, "scale", 0.8, 0.1, 2.0)
        demo.addResource(self, "logo", "image")
        self.material = sprite_material()
        self.logo = None
        self.technique = "regular"
        self.flash = 0.0

    def setResource(self, name):
        if name == "logo":
            self.logo = demo.getResource(self, "logo")
            # Pictures with an alpha channel blend; others cover what is there.
            blended = self.logo is not None and self.logo.getFilename().lower().endswith(".png")
            techniques = self.material.getTechniques() if self.material is not None else []
            self.technique = "blend" if blended and "blend" in techniques else "regular"

    def executeCommand(self, command):
        if command == "flash":
            self.flash = 1.0

    def render(self, time, step):
        if self.logo is None or self.material is None:
            return
        width, height = self.logo.getDims()
        scale = demo.getParam(self, "scale")
        fade = demo.getParam(self, "fade")
        glow = 1.0 + self.flash
        self.flash = max(0.0, self.flash - step * 1.5)
        self.material.setTechnique(self.technique)
        self.material.setTexture("base", self.logo)
        self.material.setConstant("tint", (glow, glow, glow, fade))
        # A slight sway; the height follows the picture's proportions, and
        # the title stays inside the picture whatever its aspect ratio.
        scale = min(scale, 0.9 * demo.getAspectRatio() * width / height / 4.0)
        render.drawQuad(0.0, 0.05 * math.sin(time * 0.8), scale, scale * height / width, self.material)


# Tile colours by palette name; the string parameter "palette" picks one.
PALETTES = {
    "warm": [(1.0, 0.55, 0.2), (0.95, 0.3, 0.35), (1.0, 0.85, 0.35)],
    "cool": [(0.25, 0.6, 1.0), (0.3, 0.95, 0.8), (0.6, 0.45, 1.0)],
}


class Tiles:
    """A field of textured tiles in one of three layouts, turning with "spin"."""

    def create(self):
        demo.addEnumParam(self, "layout", 0, ["grid", "ring", "spiral"])
        demo.addParam(self, "spin", "float")
        demo.setParamRange(self, "spin", -720.0, 720.0)
        demo.addParam(self, "pulse", "bool")
        demo.addParam(self, "palette", "string")
        demo.addFloatParam(self, "size", 0.08, 0.01, 0.5)
        demo.addResource(self, "texture", "image")
        demo.addResource(self, "material", "material")
        self.texture = None
        self.material = None
        self.layout = None
        # Each tile gets its own small offset, the same every run.
        demoMath.randSeed(7)
        self.jitter = [(demoMath.randFloat() - 0.5, demoMath.randInt() % 3) for _ in range(64)]

    def setResource(self, name):
        if name == "texture":
            self.texture = demo.getResource(self, "texture")
        elif name == "material":
            self.material = demo.getResource(self, "material")

    def executeCommand(self, command):
        # "layout NAME" overrides the parameter; "palette NAME" sets it.
        words = command.split()
        if len(words) == 2 and words[0] == "layout":
            self.layout = ["grid", "ring", "spiral"].index(words[1])
        elif len(words) == 2 and words[0] == "palette":
            demo.setParam(self, "palette", words[1])
        elif command == "pulse":
            demo.setParam(self, "pulse", 1)

    def positions(self, layout, time):
        if layout == 0:
            return [(-0.7 + 0.2 * (i % 8), -0.35 + 0.2 * (i // 8)) for i in range(32)]
        if layout == 1:
            return [(0.55 * math.cos(i * math.pi / 12 + time * 0.3), 0.55 * math.sin(i * math.pi / 12 + time * 0.3))
                    for i in range(24)]
        return [(0.03 * i * math.cos(i * 0.5 + time), 0.03 * i * math.sin(i * 0.5 + time)) for i in range(1, 33)]

    def render(self, time, step):
        if self.material is None:
            return
        layout = self.layout if self.layout is not None else demo.getParam(self, "layout")
        palette = PALETTES.get(demo.getParam(self, "palette"), PALETTES["warm"])
        spin = demo.getParam(self, "spin")
        size = demo.getParam(self, "size")
        if demo.getParam(self, "pulse"):
            size *= 1.0 + 0.25 * abs(math.sin(time * math.pi * 2.0))
        self.material.setTechnique("regular")
        if self.texture is not None:
            self.material.setTexture("base", self.texture)
        for i, (x, y) in enumerate(self.positions(layout, time)):
            offset, colour = self.jitter[i % len(self.jitter)]
            r, g, b = palette[colour]
            self.material.setConstant("tint", (r, g, b, 1.0))
            render.drawQuad(x, y, size, size, self.material, spin + offset * 40.0)


class Sprites:
    """Soft lights on Lissajous paths, added to the picture."""

    def create(self):
        demo.addFloatParam(self, "count", 12.0, 1.0, 48.0)
        demo.addFloatParam(self, "brightness", 0.8, 0.0, 4.0)
        demo.addResource(self, "glow", "image")
        self.glow = None
        self.material = sprite_material()

    def setResource(self, name):
        if name == "glow":
            self.glow = demo.getResource(self, "glow")

    def executeCommand(self, command):
        pass

    def render(self, time, step):
        if self.glow is None or self.material is None:
            return
        count = int(demo.getParam(self, "count"))
        brightness = demo.getParam(self, "brightness")
        # Sprites are 160 pixels wide at the base resolution.
        size = 160.0 / demo.getBaseRes()[0]
        self.material.setTechnique("glow")
        self.material.setTexture("base", self.glow)
        for i in range(count):
            # Spread along a figure of eight that turns as it goes.
            phase = i * 2.0 * math.pi / count
            x = 0.8 * math.sin(phase + time * 0.5)
            y = 0.4 * math.sin(2.0 * phase + time * 0.9)
            hue = (i % 3)
            colour = [(1.0, 0.6, 0.3), (0.4, 0.8, 1.0), (1.0, 0.9, 0.6)][hue]
            self.material.setConstant("tint", (colour[0] * brightness, colour[1] * brightness,
                                               colour[2] * brightness, 1.0))
            render.drawQuad(x, y, size, size, self.material)


class Bloom:
    """Glow around bright areas: intensity to a quarter surface, blurred both
    ways, added back; "smooth" switches to the soft add."""

    def create(self):
        demo.addFloatParam(self, "amount", 1.0, 0.0, 4.0)
        demo.addFloatParam(self, "radius", 2.0, 0.0, 8.0)
        demo.addParam(self, "smooth", "bool")

    def setResource(self, name):
        pass

    def executeCommand(self, command):
        if command in ("smooth", "sharp"):
            demo.setParam(self, "smooth", command == "smooth")

    def render(self, time, step):
        amount = demo.getParam(self, "amount")
        radius = demo.getParam(self, "radius")
        screen, qa, qb = render.POST_SURFACE_RT_SCREEN_A, render.POST_SURFACE_RT_QUARTER_A, render.POST_SURFACE_RT_QUARTER_B
        render.postDownSampleIntensity(screen, qa)
        render.postBlurHorizontal(qa, qb, radius)
        render.postBlurVertical(qb, qa, radius)
        # A second, plain downsample of the colours tints the glow.
        render.postDownSample(screen, qb)
        render.postMod2x(qb, qa, 0.5)
        if demo.getParam(self, "smooth"):
            render.postAddSmooth(qa, screen, amount)
        else:
            render.postAdd(qa, screen, amount)


class Ripple:
    """Waves through the picture (the distortion grid), an echo of the frame
    before the waves laid over it, and an inset that shows the plain frame
    through a clipped viewport."""

    def create(self):
        demo.addFloatParam(self, "amplitude", 0.05, 0.0, 0.5)
        demo.addFloatParam(self, "frequency", 12.0, 0.0, 64.0)
        demo.addFloatParam(self, "echo", 0.4, 0.0, 1.0)
        demo.addResource(self, "echo", "material")
        self.echo = None
        self.inset = True

    def setResource(self, name):
        if name == "echo":
            self.echo = demo.getResource(self, "echo")

    def executeCommand(self, command):
        if command in ("inset on", "inset off"):
            self.inset = command == "inset on"

    def render(self, time, step):
        screen, other = render.POST_SURFACE_RT_SCREEN_A, render.POST_SURFACE_RT_SCREEN_B
        amplitude = demo.getParam(self, "amplitude")
        frequency = demo.getParam(self, "frequency")
        # The frame as drawn so far goes to B; then distort it back into A.
        render.postCopy(screen, other)
        render.postDistort(other, screen, amplitude, frequency, time * 4.0)
        if self.echo is None:
            return
        # The undistorted frame, zoomed, laid over the waves.
        plain = render.postGetSurface(other)
        self.echo.setTexture("base", plain)
        self.echo.setConstant("fade", demo.getParam(self, "echo"))
        self.echo.setConstant("zoom", 0.85 + 0.05 * math.sin(time))
        self.echo.setConstant("tint", (0.6, 0.9, 1.0, 1.0))
        render.postSetTarget(screen)
        render.postRender(self.echo)
        if self.inset:
            # The plain frame again, small, in the top-right corner, framed.
            render.setScissorRect(0.65, 0.02, 0.32, 0.34)
            render.clear(render.CLEAR_COLOR_BUFFER, (1.0, 1.0, 1.0, 1.0))
            render.setViewport(0.66, 0.04, 0.3, 0.3)
            render.setScissorRect(0.66, 0.04, 0.3, 0.3)
            self.echo.setConstant("fade", 1.0)
            self.echo.setConstant("zoom", 1.0)
            self.echo.setConstant("tint", (1.0, 1.0, 1.0, 1.0))
            render.postRender(self.echo)
            render.setViewport(0.0, 0.0, 1.0, 1.0)
            render.setScissorRect(0.0, 0.0, 1.0, 1.0)


class Swap:
    """Motion trails: the new frame is laid over the last one in the second
    screen surface, and the two screen surfaces change places, so the blend
    is shown and the plain frame is kept for the next one."""

    def create(self):
        demo.addFloatParam(self, "trail", 0.5, 0.0, 1.0)
        self.material = demo.findResource("echo.fx")

    def setResource(self, name):
        pass

    def executeCommand(self, command):
        pass

    def render(self, time, step):
        if self.material is None:
            return
        screen, other = render.POST_SURFACE_RT_SCREEN_A, render.POST_SURFACE_RT_SCREEN_B
        self.material.setTexture("base", render.postGetSurface(screen))
        self.material.setConstant("fade", 1.0 - demo.getParam(self, "trail"))
        self.material.setConstant("zoom", 1.0)
        self.material.setConstant("tint", (1.0, 1.0, 1.0, 1.0))
        render.postSetTarget(other)
        render.postRender(self.material)
        render.postSwapScreens()
        render.postSetTarget(screen)


class Grade:
    """The final colour grade: saturation, contrast and a tint colour."""

    def create(self):
        demo.addFloatParam(self, "saturation", 1.0, 0.0, 2.0)
        demo.addFloatParam(self, "contrast", 1.0, 0.0, 2.0)
        demo.addFloatParam(self, "tint", 0.0, 0.0, 1.0)
        demo.addFloatParam(self, "tint_r", 1.0, 0.0, 1.0)
        demo.addFloatParam(self, "tint_g", 0.8, 0.0, 1.0)
        demo.addFloatParam(self, "tint_b", 0.5, 0.0, 1.0)

    def setResource(self, name):
        pass

    def executeCommand(self, command):
        pass

    def render(self, time, step):
        get = lambda name: demo.getParam(self, name)
        demo.setFinalTint(get("saturation"), get("contrast"), get("tint"), get("tint_r"), get("tint_g"), get("tint_b"))


class Clip:
    """Clears the depth buffer and draws its tiles cut by a turning clip plane."""

    def create(self):
        demo.addFloatParam(self, "angle", 0.0, -360.0, 360.0)
        demo.addResource(self, "texture", "image")
        self.texture = None
        self.material = sprite_material()

    def setResource(self, name):
        if name == "texture":
            self.texture = demo.getResource(self, "texture")

    def executeCommand(self, command):
        pass

    def render(self, time, step):
        if self.material is None or self.texture is None:
            return
        render.clear(render.CLEAR_DEPTH_BUFFER, (0.0, 0.0, 0.0, 0.0))
        a = math.radians(demo.getParam(self, "angle"))
        render.setClipPlane((math.cos(a), math.sin(a), 0.0, 0.0))
        self.material.setTechnique("blend")
        self.material.setTexture("base", self.texture)
        self.material.setConstant("tint", (1.0, 1.0, 1.0, 0.85))
        render.drawQuad(0.0, 0.0, 0.5, 0.5, self.material, demo.getParam(self, "angle"))
        render.resetClipPlane()


demo.registerEffect(Title, "title")
demo.registerEffect(Tiles, "tiles")
demo.registerEffect(Sprites, "sprites")
demo.registerEffect(Bloom, "bloom")
demo.registerEffect(Ripple, "ripple")
demo.registerEffect(Swap, "swap")
demo.registerEffect(Grade, "grade")
demo.registerEffect(Clip, "clip")
