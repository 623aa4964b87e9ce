// The shared device of the GPU tests and their small programs.
#include "Platform/Gpu/GpuFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace GpuTest {

namespace {

// The vertex stage adds TexelOffset to the coordinates, which lets a test add a half-texel term;
// both stages declare the same _Global block with the same members in the same order, so its
// std140 offsets agree.
const char* kTexturedVertex = R"(#version 330
layout(std140) uniform _Global {
    layout(row_major) mat4 World;
    vec4 Color;
    vec4 TexelOffset;
} g;
layout(location = 0) in vec4 pos;
layout(location = 8) in vec2 uv;
out vec2 v_uv;
void main() { gl_Position = g.World * pos; v_uv = uv + g.TexelOffset.xy; }
)";
const char* kTexturedFragment = R"(#version 330
layout(std140) uniform _Global {
    layout(row_major) mat4 World;
    vec4 Color;
    vec4 TexelOffset;
} g;
uniform sampler2D Tex;
in vec2 v_uv;
layout(location = 0) out vec4 color;
void main() { color = texture(Tex, v_uv) * g.Color; }
)";
// The block has no instance name here, so World and Color are used directly.
const char* kSolidVertex = R"(#version 330
layout(std140) uniform _Global { layout(row_major) mat4 World; vec4 Color; };
layout(location = 0) in vec4 pos;
void main() { gl_Position = World * pos; }
)";
const char* kSolidFragment = R"(#version 330
layout(std140) uniform _Global { layout(row_major) mat4 World; vec4 Color; };
layout(location = 0) out vec4 color;
void main() { color = Color; }
)";

// MakeProgram sets World to this, so a new program draws the quad's positions untransformed.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Holds the one window, device, vertex layout and quad for the whole run; Get makes them on first
// use, and gtest calls TearDown after every test has run.
class CGpuEnvironment : public testing::Environment {
public:
    void SetUp() override {}
    void TearDown() override
    {
        // Objects made with the device go before the device, and the device before the window it
        // was created on.
        quad.reset();
        layout.reset();
        device.reset();
        if (window)
            SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    Gpu::CDevice* Get()
    {
        // tried makes a failed attempt final: later calls return null at once instead of setting
        // up SDL and a window again.
        if (!device && !tried) {
            tried = true;
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return nullptr;
            // Runs before SDL_CreateWindow, so whatever it sets applies to the OpenGL window made
            // next.
            Gpu::CDevice::PrepareWindowAttributes();
            window = SDL_CreateWindow("gpu test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window)
                device = Gpu::CDevice::Create(window, 64, 64, false);
            if (device) {
                // Position is three floats at byte 0 and the texture coordinate two floats at byte
                // 12, a vertex of 20 bytes, the stride DrawFullQuad passes.
                layout = std::make_unique<Gpu::CVertexLayout>(std::vector<Gpu::SVertexElement>{
                    {0, 0, Gpu::EDeclType::Float3, Gpu::EUsage::Position, 0},
                    {0, 12, Gpu::EDeclType::Float2, Gpu::EUsage::TexCoord, 0}});
                // Vertices as x, y, z, u, v: top left (-1, 1) with uv (0, 0), top right (1, 1)
                // with (1, 0), bottom left with (0, 1), bottom right with (1, 1); as a strip they
                // cover clip space.
                const float vertices[] = {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, -1, 0, 1, 1};
                quad = Gpu::CBuffer::Create(*device, Gpu::EBufferKind::Vertex, sizeof vertices, false);
                std::memcpy(quad->Lock(), vertices, sizeof vertices);
                quad->Unlock();
            }
        }
        return device.get();
    }

    bool tried = false;
    SDL_Window* window = nullptr;
    std::unique_ptr<Gpu::CDevice> device;
    std::unique_ptr<Gpu::CVertexLayout> layout;
    std::unique_ptr<Gpu::CBuffer> quad;
};

// Registering at static initialisation gives the environment to gtest before the tests run; gtest
// owns it, and the raw pointer stays valid for the run.
CGpuEnvironment* g_environment =
    static_cast<CGpuEnvironment*>(testing::AddGlobalTestEnvironment(new CGpuEnvironment));

// A creation failure is recorded against the calling test and returns null; otherwise World starts
// at identity and Color at white, when the program has them, so a texture's colour passes
// unchanged.
std::unique_ptr<Gpu::CProgram> MakeProgram(const char* vertex, const char* fragment)
{
    std::string errors;
    auto program = Gpu::CProgram::Create(Device(), {vertex, fragment, {}, "_Global"}, &errors);
    EXPECT_TRUE(program) << errors;
    if (!program)
        return nullptr;
    if (const Gpu::SConstant* world = program->FindConstant("World"))
        program->SetMatrix(*world, 0, kIdentity);
    const float white[4] = {1, 1, 1, 1};
    if (const Gpu::SConstant* color = program->FindConstant("Color"))
        program->SetFloats(*color, 0, white, 1);
    return program;
}

} // namespace

Gpu::CDevice& Device()
{
    Gpu::CDevice* device = g_environment->Get();
    // Every test needs the device, so no device ends the whole run rather than failing each test
    // in turn.
    if (!device) {
        ADD_FAILURE() << "no GPU device: " << SDL_GetError();
        std::abort();
    }
    // Each call resets size, render state, scissor, clip planes and program, so settings left by
    // one test do not reach the next.
    device->Reset(64, 64, false);
    device->SetRenderState(Gpu::SRenderState());
    device->SetScissor({}, false);
    device->SetClipPlanes(0, nullptr);
    device->SetProgram(nullptr);
    return *device;
}

std::unique_ptr<Gpu::CProgram> TexturedProgram()
{
    return MakeProgram(kTexturedVertex, kTexturedFragment);
}

std::unique_ptr<Gpu::CProgram> SolidProgram()
{
    return MakeProgram(kSolidVertex, kSolidFragment);
}

void DrawFullQuad(Gpu::CDevice& device)
{
    device.SetVertexLayout(g_environment->layout.get());
    // 20 bytes per vertex; two strip triangles over the four vertices.
    device.SetVertexBuffer(0, g_environment->quad.get(), 0, 20);
    device.Draw(Gpu::EPrimitive::TriangleStrip, 0, 2);
}

uint32_t Pixel(const std::vector<uint8_t>& bgra, int width, int x, int y)
{
    // Four bytes per pixel, rows width pixels long: (x 1, y 2, width 64) starts at (2 * 64 + 1) *
    // 4 = 516. The bytes are B, G, R, A, so blue lands in the low byte and alpha in the high one.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return static_cast<uint32_t>(bgra[at]) | static_cast<uint32_t>(bgra[at + 1]) << 8 |
           static_cast<uint32_t>(bgra[at + 2]) << 16 | static_cast<uint32_t>(bgra[at + 3]) << 24;
}

} // namespace GpuTest
