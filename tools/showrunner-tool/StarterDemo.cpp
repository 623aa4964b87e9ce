// The starter demo's files.
#include "StarterDemo.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Img/ImgMem.h"
#include "Img/ImgWrite.h"

namespace {

const char kScript[] = R"(<script>
    <config name="First Effect" aspectRatio="4:3" baseResolution="1024x768"/>
    <resources>
        <resource type="script" file="first.py"/>
        <resource type="material" file="quad.fx"/>
        <resource type="image" file="picture.png"/>
    </resources>
    <timeline>
        <effect id="0" type="colorClear" name="background" start="0" length="20" layer="0">
            <param name="color_b" value="96"/>
        </effect>
        <effect id="1" type="picture" name="picture" start="1" length="19" layer="1">
            <param name="size" value="0.25"/>
            <param name="x" value="0" curve="0"/>
            <resource name="material" id="1"/>
            <resource name="picture" id="2"/>
        </effect>
    </timeline>
    <modifiers>
        <commandSets>
            <commands effect="1">
                <command time="4" value="turn 45"/>
            </commands>
        </commandSets>
        <curves>
            <curve type="Linear">
                <keys><key time="0" value="-0.5"/><key time="10" value="0.5"/></keys>
            </curve>
        </curves>
    </modifiers>
</script>
)";

// first.py. It asks for technique "plain" and texture "picture", which are names quad.fx declares.
// render returns early until setResource has bound both the material and the picture.
const char kEffect[] = R"(# A first effect: draws the picture bound to its "picture" slot as a square
# with the material bound to its "material" slot. "x" moves it across the
# screen; the command "turn DEGREES" turns it.
import demo
import render


class Picture:
    def create(self):
        demo.addResource(self, "material", "material")
        demo.addResource(self, "picture", "image")
        demo.addFloatParam(self, "size", 0.25, 0.0, 1.0)
        demo.addFloatParam(self, "x", 0.0, -1.0, 1.0)
        self.material = None
        self.picture = None
        self.angle = 0.0

    def setResource(self, name):
        if name == "material":
            self.material = demo.getResource(self, "material")
        elif name == "picture":
            self.picture = demo.getResource(self, "picture")

    def executeCommand(self, command):
        words = command.split()
        if len(words) == 2 and words[0] == "turn":
            self.angle = float(words[1])

    def render(self, time, step):
        if self.material is None or self.picture is None:
            return
        size = demo.getParam(self, "size")
        self.material.setTechnique("plain")
        self.material.setTexture("picture", self.picture)
        render.drawQuad(demo.getParam(self, "x"), 0.0, size, size, self.material, self.angle)


demo.registerEffect(Picture, "picture")
)";

// quad.fx: a single pass that samples the picture with clamped linear filtering, with culling,
// depth and blending all off.
const char kMaterial[] = R"(// Draws a picture as it is. Every effect file that draws quads or scenes
// declares the engine's camera matrix under this name, "shared".
shared float4x4 WorldViewProjection;

texture picture;
sampler pictureSampler = sampler_state
{
    Texture = <picture>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VsOut
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

// The quad's corners come in as POSITION (x, y, 0) and TEXCOORD0 (u, v).
VsOut QuadVS(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VsOut o;
    o.position = mul(position, WorldViewProjection);
    o.uv = uv;
    return o;
}

float4 QuadPS(float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(pictureSampler, uv);
}

technique plain
{
    pass P0
    {
        CullMode = None;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 QuadPS();
    }
}
)";

} // namespace

// This must equal the image file named in kScript's resources.
const char kStarterPictureName[] = "picture.png";

const std::vector<SStarterFile>& StarterTextFiles()
{
    // A function-local static, built once on first call. Its order (script.xml, first.py, quad.fx)
    // is the one the header promises.
    static const std::vector<SStarterFile> files = {
        {"script.xml", kScript},
        {"first.py", kEffect},
        {"quad.fx", kMaterial},
    };
    return files;
}

uint32_t StarterPicturePixel(int x, int y)
{
    // The picture splits at half the side, 32. At (10, 10) both tests are true, so they are equal
    // and the pixel is orange; at (40, 10) they differ and the pixel takes the other colour. In
    // ARGB8888 these are the picture's exact pixel values.
    const bool orange = (x < kStarterPictureSize / 2) == (y < kStarterPictureSize / 2);
    return orange ? 0xFFFF8000u : 0xFFFFDC00u;
}

std::string WriteStarterDemo(const std::string& folder)
{
    namespace fs = std::filesystem;
    // Files are opened in binary mode so each text lands byte for byte. A stream that failed to
    // open stays failed, so the flush check below also catches it.
    for (const SStarterFile& file : StarterTextFiles()) {
        const fs::path path = fs::path(folder) / file.name;
        std::ofstream out(path, std::ios::binary);
        out << file.text;
        if (!out.flush())
            return "cannot write '" + path.string() + "'";
    }
    CImgMem picture;
    // ARGB8888 matches the 0xAARRGGBB values from StarterPicturePixel, so words are stored
    // unconverted.
    if (!picture.Create(GR_FMT_ARGB8888, kStarterPictureSize, kStarterPictureSize))
        return "cannot make the picture";
    for (int y = 0; y < kStarterPictureSize; ++y) {
        // Rows are found through Pitch, since a row may be longer than 64 * 4 bytes. The size_t
        // product keeps the offset from being computed in int.
        auto* row = reinterpret_cast<uint32_t*>(picture.Pixels() + static_cast<size_t>(y) * picture.Pitch(0));
        for (int x = 0; x < kStarterPictureSize; ++x)
            row[x] = StarterPicturePixel(x, y);
    }
    const std::string path = (fs::path(folder) / kStarterPictureName).string();
    if (!GrImageWriteFile(path, picture))
        return "cannot write '" + path + "'";
    // An empty string means success; every failure returns a message at once.
    return {};
}
