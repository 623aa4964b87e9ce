// The GPU device: an OpenGL 3.3 core context on an SDL window that behaves like
// a Direct3D 9 device (the replacement the Dx9 layer is built on).
//
// Order of use: Create (window and back-buffer size) -> per frame: targets,
// viewport, state, program, textures, buffers, draws -> Present. Reset changes
// the back-buffer size or vertical sync. Everything created from the device
// (programs, buffers, textures) must be destroyed before it.
//
// Conventions hidden here: the back buffer is an offscreen colour + depth
// target of the requested size, drawn to the window at Present; its depth
// buffer is the default one, kept bound with every colour target drawn
// without a depth target of its own (grown to the largest such target), so
// that all drawing is depth-tested and a depth clear works on each; every target is
// stored top row first (clip-space y is flipped in the vertex epilogue and the
// cull mode with it); depth runs 0..1 (glClipControl, or emulated); pixel
// centres follow Direct3D 9 (the half-pixel shift of the epilogue); viewport
// and scissor rectangles are in pixels from the top-left corner of the target.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gpu/Buffer.h"
#include "Platform/Gpu/Program.h"
#include "Platform/Gpu/RenderState.h"
#include "Platform/Gpu/Texture.h"
#include "Platform/Gpu/VertexLayout.h"

namespace Gpu {

// What the driver offers.
struct SCaps {
    std::string renderer;
    std::string vendor;
    std::string version;      // GL_VERSION text
    int glMajor = 0;
    int glMinor = 0;
    bool clipControl = false; // glClipControl: depth 0..1 without emulation
    bool s3tc = false;        // DXT1/3/5 upload as they are
    bool anisotropic = false;
    bool frameMarker = false; // glFrameTerminatorGREMEDY: offered by GL tracers, which split frames at it
    int maxTextureSize = 0;
    int maxRenderbufferSize = 0;
    int maxViewportWidth = 0;
    int maxViewportHeight = 0;
    int maxColorTargets = 0;
    int maxClipPlanes = 0;
    float maxAnisotropy = 1.0f;
};

// A rectangle in pixels from the top-left corner (right and bottom exclusive).
struct SRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum EClearFlags : uint32_t { CLEAR_COLOR = 1, CLEAR_DEPTH = 2, CLEAR_STENCIL = 4 };
enum class EPrimitive : uint8_t { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip };

// What the device has built and created since it was made. Once a demo has
// loaded, the frame path should add nothing here (builds and creations stall
// a frame: llvmpipe compiles at link and at the first draw).
struct SDeviceCounters {
    uint64_t programBuilds = 0;    // programs compiled and linked (each attempt)
    uint64_t objectCreations = 0;  // GL objects: programs, shaders, buffers, textures,
                                   // renderbuffers, framebuffers, samplers, vertex arrays
};

constexpr int kMaxColorTargets = 4;
constexpr int kMaxClipPlanes = 6;
constexpr int kMaxTextureUnits = 16;

class CDevice {
public:
    // Makes a GL context current on the window; null with *error on failure.
    static std::unique_ptr<CDevice> Create(SDL_Window* window, int width, int height, bool vsync,
                                           std::string* error = nullptr);
    ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    const SCaps& Caps() const { return m_caps; }
    // Replaces what the driver offers (tests take the paths of weaker drivers).
    void OverrideCaps(const SCaps& caps) { m_caps = caps; }
    SDL_Window* Window() const { return m_window; }

    // New back-buffer size (sides below 1 become 1) and swap interval.
    bool Reset(int width, int height, bool vsync);
    // Makes this device's context the current one (a process with two devices, as tests have).
    void MakeCurrent();
    int BackBufferWidth() const { return m_backWidth; }
    int BackBufferHeight() const { return m_backHeight; }
    // Draws the back buffer to the window and swaps (ends the frame either way).
    void Present();
    // Off: Present leaves the window alone, for tools that only read the back
    // buffer (the blit and swap cost as much as a full-screen draw).
    void SetWindowPresent(bool on) { m_windowPresent = on; }

    // Targets. Count 0 binds the back buffer with the default depth buffer;
    // otherwise colors[0..count-1] (2D render targets) and depth, or the
    // default depth buffer when none is given (grown first when colors[0] is
    // larger than it; a new one is cleared to depth 1, stencil 0).
    bool SetRenderTargets(int count, CTexture* const* colors, CTexture* depth);
    // Size of the default depth buffer (at least the back buffer's).
    int DefaultDepthWidth() const { return m_depthWidth; }
    int DefaultDepthHeight() const { return m_depthHeight; }
    // Empty when a width x height colour target (and a back buffer) can be
    // made on this device, else what stands in the way, naming the limit
    // (for a message that names the size itself).
    std::string TargetSizeProblem(int width, int height) const;
    int TargetWidth() const { return m_targetWidth; }
    int TargetHeight() const { return m_targetHeight; }
    void SetViewport(const SRect& rect);
    void SetScissor(const SRect& rect, bool enable);
    const SRect& Viewport() const { return m_viewport; }
    bool ScissorEnabled() const { return m_scissorEnabled; }
    // Planes in clip space (a, b, c, d); a point is kept where dot >= 0.
    void SetClipPlanes(int count, const float (*planes)[4]);
    int GetClipPlaneCount() const { return m_clipPlaneCount; }
    // Clears the bound targets within the viewport (colour ARGB, depth, stencil);
    // depth and stencil cleared on the whole back buffer are cleared on all of
    // the default depth buffer.
    void Clear(uint32_t flags, uint32_t argb, float depth, uint8_t stencil);

    // Pipeline state.
    void SetRenderState(const SRenderState& state);
    // The state in force (handed to an effect's Begin, so End puts it back).
    const SRenderState& RenderState() const { return m_renderState; }
    void SetProgram(CProgram* program);
    void SetTexture(int unit, const CTexture* texture);
    void SetSamplerState(int unit, const SSamplerState& state);

    // Input assembly. Stream 1 with a frequency divisor carries instance data.
    void SetVertexLayout(const CVertexLayout* layout);
    void SetVertexBuffer(int stream, const CBuffer* buffer, size_t offset, unsigned stride);
    void SetStreamDivisor(int stream, unsigned divisor);
    void SetIndexBuffer(const CBuffer* buffer);

    // Draws. Counts are primitives, as in Direct3D.
    void Draw(EPrimitive primitive, unsigned startVertex, unsigned primitiveCount, unsigned instances = 1);
    void DrawIndexed(EPrimitive primitive, unsigned startIndex, unsigned primitiveCount,
                     unsigned instances = 1);

    // Has the driver turn the program into machine code now, as its first draw
    // would (llvmpipe compiles at the first draw for each state it meets): one
    // draw that covers no pixel, into a target of the layer's own, with the
    // pass state and, when given, the vertex layout the program will be fed
    // with; 2D samplers see a small texture. Every binding of the device is as
    // it was afterwards. For loading, so that first frames do not stall.
    void WarmProgram(CProgram& program, const SRenderState& state, const CVertexLayout* layout = nullptr);

    // Copies the back buffer into level 0 of a 2D colour texture, stretched
    // without filtering when the sizes differ.
    bool CopyBackBuffer(CTexture& target);
    // Reads the back buffer as A8R8G8B8 (B, G, R, A bytes), top row first.
    bool ReadBackBuffer(std::vector<uint8_t>& pixels);
    // Starts the same read into a pixel-pack buffer of at least the back
    // buffer's size without waiting for it (CBackBufferReader takes it out).
    bool PackBackBuffer(unsigned packBuffer);

    // Dry run: draws, clears, copies, mipmap builds of targets, read-back and
    // presents are skipped; uploads, state, programs and everything above the
    // device run as always. A frame's CPU side then runs unchanged at a
    // fraction of its cost (capture replays the frames before its first one so).
    void SetDryRun(bool on) { m_dryRun = on; }
    bool DryRun() const { return m_dryRun; }
    // Watch for frames that read what earlier frames drew: a draw that samples
    // a colour target, or depth-tests against a depth buffer, not cleared
    // whole since the last Present (trails, feedback). Conservative: a target
    // filled by a draw rather than a clear counts as earlier content. Works in
    // dry runs too (clears are noted, not made).
    void WatchEarlierFrameReads(bool on) { m_watchReads = on; }
    // Whether such a read happened since the last call.
    bool TakeEarlierFrameRead()
    {
        const bool read = m_earlierFrameRead;
        m_earlierFrameRead = false;
        return read;
    }

    const SDeviceCounters& Counters() const { return m_counters; }

    // Used by the layer's own objects.
    void CountProgramBuild() { ++m_counters.programBuilds; }
    void CountObjectCreation(unsigned count = 1) { m_counters.objectCreations += count; }
    void RebindProgram();
    void ForgetTexture(const CTexture* texture);
    void ForgetBuffer(const CBuffer* buffer);
    void ForgetProgram(const CProgram* program);
    // Sets the GL attributes (3.3 core) that windows made for a device need;
    // call before SDL_CreateWindow.
    static void PrepareWindowAttributes();

private:
    CDevice() = default;
    bool Init(SDL_Window* window, int width, int height, bool vsync, std::string* error);
    void ReadCaps();
    bool CreateBackBuffer(std::string* error);
    void DestroyBackBuffer();
    bool MakeDefaultDepth(int width, int height);
    bool GrowDefaultDepth(int width, int height);
    void ClearDefaultDepth(unsigned mask, float depth, uint8_t stencil);
    void BindFramebuffer(unsigned framebuffer);
    void ApplyViewport();
    void ApplyVertexInput();
    unsigned BaseVertex() const;
    void ApplyProgramUniforms();
    void RefreshSampledLevels();
    void ApplyClipEnables();
    void ApplyScissor();
    void ApplyRenderState(const SRenderState& state, bool force);
    void RegenerateTargetMipmaps();
    void BindDrawTarget(unsigned framebuffer);
    void NoteClear(uint32_t flags, const SRect& area);
    void CheckEarlierFrameReads();
    unsigned SamplerObject(const SSamplerState& state);
    bool CreateWarmTarget();
    void DestroyWarmTarget();

    struct SStream {
        const CBuffer* buffer = nullptr;
        size_t offset = 0;
        unsigned stride = 0;
        unsigned divisor = 0;
    };
    struct SCachedSampler {
        SSamplerState state;
        unsigned sampler = 0;
    };

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    SCaps m_caps;
    SDeviceCounters m_counters;
    unsigned m_vertexArray = 0;

    int m_backWidth = 1;
    int m_backHeight = 1;
    unsigned m_backFramebuffer = 0;
    unsigned m_backColor = 0;   // renderbuffer
    unsigned m_backDepth = 0;   // renderbuffer: the default depth buffer
    int m_depthWidth = 1;
    int m_depthHeight = 1;
    unsigned m_targetFramebuffer = 0;
    unsigned m_scratchFramebuffer = 0;
    unsigned m_boundFramebuffer = ~0u;
    int m_targetWidth = 1;
    int m_targetHeight = 1;
    int m_colorTargetCount = 0;

    SRect m_viewport;
    SRect m_scissor;
    bool m_scissorEnabled = false;
    CTexture* m_colorTargets[kMaxColorTargets] = {};
    SRenderState m_renderState;
    CProgram* m_program = nullptr;
    const CTexture* m_textures[kMaxTextureUnits] = {};
    unsigned m_samplers[kMaxTextureUnits] = {};
    bool m_samplerMipmapped[kMaxTextureUnits] = {};  // the unit's sampler reads lower levels
    std::vector<SCachedSampler> m_samplerCache;

    const CVertexLayout* m_layout = nullptr;
    SStream m_streams[kMaxStreams];
    const CBuffer* m_indexBuffer = nullptr;
    bool m_vertexInputDirty = true;  // forces the attribute pointers to be specified again
    // What the attribute pointers were last specified with (stream 0's offset
    // less the base vertex), and the base vertex the draws add.
    const CVertexLayout* m_appliedLayout = nullptr;
    SStream m_appliedStreams[kMaxStreams];
    unsigned m_baseVertex = 0;
    uint32_t m_enabledAttributes = 0;

    // WarmProgram's own target, vertex input and sampled texture (made on first use).
    unsigned m_warmFramebuffer = 0;
    unsigned m_warmColor = 0;        // renderbuffer
    unsigned m_warmDepth = 0;        // renderbuffer
    unsigned m_warmVertexArray = 0;
    unsigned m_warmVertices = 0;     // buffer of zeros
    std::unique_ptr<CTexture> m_warmTexture;

    float m_clipPlanes[kMaxClipPlanes][4] = {};
    int m_clipPlaneCount = 0;
    int m_enabledClipPlanes = 0;
    uint32_t m_clipPlaneSerial = 0;
    bool m_dryRun = false;
    bool m_windowPresent = true;
    bool m_watchReads = false;
    bool m_earlierFrameRead = false;
    uint64_t m_frame = 0;                // Presents so far
    uint64_t m_backClearedFrame = ~uint64_t(0);
    uint64_t m_backDepthClearedFrame = ~uint64_t(0);
    CTexture* m_depthTarget = nullptr;
};

} // namespace Gpu
