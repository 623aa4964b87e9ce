# The render module and its types as scripts see them: constants, docstrings,
# argument formats, every message of render.Material and drawQuad, the
# material constructor, and what may only happen inside render.
import os
import tempfile

SCRATCH = tempfile.mkdtemp(prefix="showrunner-render-")
MATERIAL = os.path.join(SCRATCH, "flat.fx")
with open(MATERIAL, "w") as f:
    f.write("""shared float4x4 WorldViewProjection;
float4 tint = {1, 1, 1, 1};
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1.0), WorldViewProjection); }
float4 PS() : COLOR0 { return tint; }
technique glow { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
technique regular { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
""")
RESOURCES.append(("material", MATERIAL))

check_eq("constants", [render.POST_SURFACE_BACK_BUFFER, render.POST_SURFACE_RT_QUARTER_A, render.POST_SURFACE_RT_QUARTER_B,
                       render.POST_SURFACE_RT_SCREEN_A, render.POST_SURFACE_RT_SCREEN_B, render.CLEAR_COLOR_BUFFER,
                       render.CLEAR_DEPTH_BUFFER], [0, 1, 2, 3, 4, 1, 2])
check_eq("module docstring", render.__doc__, "Render module.")
check_eq("drawQuad docstring", render.drawQuad.__doc__, "drawQuad(x, y, scaleX, scaleY, material, angle=0)\n\nDraw quad")
check_eq("setScissorRect docstring", render.setScissorRect.__doc__,
         "setScissorRect(x, y, width, height)\n\nSets the scissor rectangle.  Any pixels outside this rectangle are not drawn.")
check_eq("type names", [t.__name__ for t in (render.Image, render.Material, render.Texture)], ["Image", "Material", "Texture"])
check_eq("type docstrings", [t.__doc__ for t in (render.Image, render.Material, render.Texture)],
         ["Image objects", "Material objects", "Texture objects"])
check_eq("setTexture docstring", render.Material.setTexture.__doc__,
         "setTexture(name, image)\n\nBinds image resource to a named texture slot.\nEx: material.setTexture(\"base\", image)")
check_raises("Material cannot be subclassed", TypeError, None, type, "Mine", (render.Material,), {})
check_raises("Image is not made by scripts", TypeError, None, render.Image)

material = render.Material(MATERIAL)
check_eq("techniques in the file's order", material.getTechniques(), ["glow", "regular"])
default = render.Material.__new__(render.Material)
check_eq("the default material", default.getTechniques(), ["regular"])
check_raises("a missing file", SystemError, "Material: Could not find material '%s'" % os.path.join(SCRATCH, "missing.fx"),
             render.Material, os.path.join(SCRATCH, "missing.fx"))
check_raises("constructor format", TypeError, "Material() takes exactly 1 argument (0 given)", render.Material)

# setConstant
check_eq("setConstant float", material.setConstant("tint", 0.75), None)
check_eq("setConstant tuple", material.setConstant("tint", (1, 0, 0, 1)), None)
check_raises("setConstant int", TypeError, "setConstant does not accept type 'int'.", material.setConstant, "tint", 1)
check_raises("setConstant short tuple", TypeError, "setConstant does not accept type 'tuple'.",
             material.setConstant, "tint", (1.0, 2.0, 3.0))
check_raises("setConstant list", TypeError, "setConstant does not accept type 'list'.", material.setConstant, "tint", [1, 2, 3, 4])
check_raises("setConstant string item", TypeError, "setConstant tuple item 2 is not a float.",
             material.setConstant, "tint", (1.0, 0.0, "x", 1.0))
check_raises("setConstant format", TypeError, "setConstant() takes exactly 2 arguments (1 given)", material.setConstant, "tint")
# setTechnique
check_eq("setTechnique", material.setTechnique("glow"), None)
check_raises("setTechnique number", TypeError, "setTechnique() argument 1 must be str, not int", material.setTechnique, 3)
check_raises("setTechnique nothing", TypeError, "setTechnique() takes exactly 1 argument (0 given)", material.setTechnique)
# setTexture
check_raises("setTexture missing file", OSError, "setTexture: Error loading texture 'nowhere.png'", material.setTexture, "base", "nowhere.png")
check_raises("setTexture number", TypeError, "setTexture must be given a texture, filename, or image resource.",
             material.setTexture, "base", 5)
check_raises("setTexture material", TypeError, "setTexture must be given a texture, filename, or image resource.",
             material.setTexture, "base", default)
# drawing outside render
check_raises("drawQuad outside render", RuntimeError, "drawQuad can only be called from render!",
             render.drawQuad, 0.0, 0.0, 1.0, 1.0, material)
check_raises("drawQuad not a material", TypeError, "drawQuad: Expected material object not 'str'",
             render.drawQuad, 0.0, 0.0, 1.0, 1.0, "material")
check_raises("drawQuad format", TypeError, "drawQuad() takes at least 5 arguments (4 given)", render.drawQuad, 0.0, 0.0, 1.0, 1.0)
check_raises("clear format", TypeError, None, render.clear, 1, (1.0, 0.0, 0.0))
check_raises("setClipPlane format", TypeError, None, render.setClipPlane, 0.0, 0.0, 1.0, 0.0)
check_eq("setClipPlane", render.setClipPlane((0.0, 0.0, 1.0, 0.0)), None)
check_eq("resetClipPlane ignores arguments", render.resetClipPlane(1, 2), None)
check_raises("postDistort names its format", TypeError, "postDistort() takes exactly 5 arguments (3 given)",
             render.postDistort, 3, 4, 1.0)


class Drawer:
    def create(self):
        self.material = demo.findResource("FLAT.fx")

    def render(self, time, step):
        check_eq("a material resource", type(self.material).__name__, "Material")
        check_eq("its techniques", self.material.getTechniques(), ["glow", "regular"])
        check_eq("drawQuad in render", render.drawQuad(0.0, 0.0, 0.5, 0.5, self.material), None)
        check_eq("drawQuad with an angle", render.drawQuad(0.0, 0.0, 0.5, 0.5, self.material, 45.0), None)
        check_raises("drawQuad with a texture", TypeError, "drawQuad: Expected material object not 'render.Texture'",
                     render.drawQuad, 0.0, 0.0, 1.0, 1.0, render.postGetSurface(3))
        texture = render.postGetSurface(1)
        check_eq("postGetSurface", type(texture).__name__, "Texture")
        check_eq("setTexture with a texture", self.material.setTexture("base", texture), None)
        check_eq("setViewport", render.setViewport(0.25, 0.25, 0.5, 0.5), None)
        check_eq("setScissorRect", render.setScissorRect(0.0, 0.0, 0.5, 0.5), None)


demo.registerEffect(Drawer, "drawer")


def finish():
    import shutil
    shutil.rmtree(SCRATCH, ignore_errors=True)
