// The GPU device over OpenGL 3.3 core: context, back buffer, targets and the
// Direct3D 9 conventions of viewport, scissor, clear and culling.
//
// Sections: creation | back buffer and present | targets | viewport, scissor,
// clip planes, clear | read-back and copies
#include "Platform/Gpu/Device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace Gpu {

// ---------------------------------------------------------------- creation

void CDevice::PrepareWindowAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window gets no depth or stencil: drawing goes to the off-screen back framebuffer with
    // its own depth renderbuffer, and the window only receives the blit in Present.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

std::unique_ptr<CDevice> CDevice::Create(SDL_Window* window, int width, int height, bool vsync,
                                         std::string* error)
{
    // When Init fails the device is dropped here, and its destructor releases whatever Init had
    // made, or nothing when no context exists.
    std::unique_ptr<CDevice> device(new CDevice());
    if (!device->Init(window, width, height, vsync, error))
        return nullptr;
    return device;
}

bool CDevice::Init(SDL_Window* window, int width, int height, bool vsync, std::string* error)
{
    m_window = window;
    PrepareWindowAttributes();
    // A null window yields no context and is reported the same way as a refused one.
    m_context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!m_context) {
        if (error)
            *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, m_context);
    ReadCaps();
    // The version is compared as major * 10 + minor, so 4.6 gives 46 and passes while 3.2 gives 32
    // and fails.
    if (m_caps.glMajor * 10 + m_caps.glMinor < 33) {
        if (error)
            *error = "OpenGL 3.3 is needed, the driver offers " + m_caps.version;
        return false;
    }
    // Clip-space depth of 0 to 1, as Direct3D has it, with the GL lower-left origin kept; without
    // clip control GL's default range stays.
    if (m_caps.clipControl)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // A core profile draws only with a vertex array object bound, so one is created and bound
    // here.
    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glGenFramebuffers(1, &m_targetFramebuffer);
    glGenFramebuffers(1, &m_scratchFramebuffer);
    CountObjectCreation(3);
    // Alignment 1 packs and unpacks rows of any width without padding: a 5-pixel row of 3 bytes
    // each is 15 bytes, not 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ApplyRenderState(m_renderState, true);
    // Reset creates the back buffer at the requested size and sets the swap interval; its result
    // is Init's result.
    return Reset(width, height, vsync);
}

void CDevice::ReadCaps()
{
    auto text = [](GLenum name) {
        // glGetString may return null, which becomes an empty string.
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value ? value : "");
    };
    m_caps.renderer = text(GL_RENDERER);
    m_caps.vendor = text(GL_VENDOR);
    m_caps.version = text(GL_VERSION);
    // epoxy gives the version as major * 10 + minor, 33 for 3.3.
    const int version = epoxy_gl_version();
    m_caps.glMajor = version / 10;
    m_caps.glMinor = version % 10;
    // Clip control is core from 4.5, anisotropic filtering from 4.6; older versions need one of
    // the extensions.
    m_caps.clipControl = version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    m_caps.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    m_caps.anisotropic = version >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                         epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    // Present uses this marker when nothing is swapped.
    m_caps.frameMarker = epoxy_has_gl_extension("GL_GREMEDY_frame_terminator");
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_caps.maxTextureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &m_caps.maxRenderbufferSize);
    GLint viewport[2] = {0, 0};
    // GL_MAX_VIEWPORT_DIMS writes two values, the width limit and then the height limit.
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    m_caps.maxViewportWidth = viewport[0];
    m_caps.maxViewportHeight = viewport[1];
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &m_caps.maxColorTargets);
    glGetIntegerv(GL_MAX_CLIP_DISTANCES, &m_caps.maxClipPlanes);
    // Queried only with anisotropic support, since the enum is not valid without it.
    if (m_caps.anisotropic)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &m_caps.maxAnisotropy);
}

CDevice::~CDevice()
{
    // Without a context Init failed before any GL object existed, so there is nothing to release.
    if (!m_context)
        return;
    // GL deletions act on the current context, so it is made current before anything is deleted
    // and released only afterwards.
    SDL_GL_MakeCurrent(m_window, m_context);
    DestroyWarmTarget();
    DestroyBackBuffer();
    for (const SCachedSampler& cached : m_samplerCache)
        glDeleteSamplers(1, &cached.sampler);
    if (m_targetFramebuffer)
        glDeleteFramebuffers(1, &m_targetFramebuffer);
    if (m_scratchFramebuffer)
        glDeleteFramebuffers(1, &m_scratchFramebuffer);
    if (m_vertexArray)
        glDeleteVertexArrays(1, &m_vertexArray);
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
}

void CDevice::RebindProgram()
{
    glUseProgram(m_program ? m_program->Handle() : 0);
}

void CDevice::ForgetTexture(const CTexture* texture)
{
    // Every texture unit and colour target that points at the texture is cleared so no slot keeps
    // a pointer to it.
    for (const CTexture*& bound : m_textures)
        if (bound == texture)
            bound = nullptr;
    bool wasTarget = false;
    for (CTexture*& target : m_colorTargets)
        if (target == texture) {
            target = nullptr;
            wasTarget = true;
        }
    // The slot is already null when SetRenderTargets runs, so its mipmap pass skips the texture,
    // and drawing returns to the back buffer.
    if (wasTarget)
        SetRenderTargets(0, nullptr, nullptr);
}

void CDevice::ForgetBuffer(const CBuffer* buffer)
{
    for (SStream& stream : m_streams)
        if (stream.buffer == buffer) {
            stream.buffer = nullptr;
            // The vertex input is flagged so it is set up again without the buffer.
            m_vertexInputDirty = true;
        }
    if (m_indexBuffer == buffer)
        m_indexBuffer = nullptr;
}

void CDevice::ForgetProgram(const CProgram* program)
{
    if (m_program == program) {
        m_program = nullptr;
        // The program is unbound in GL too, not only in the device's record.
        glUseProgram(0);
    }
}

// ---------------------------------------------------------------- back buffer and present

bool CDevice::CreateBackBuffer(std::string* error)
{
    glGenRenderbuffers(1, &m_backColor);
    glBindRenderbuffer(GL_RENDERBUFFER, m_backColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_backWidth, m_backHeight);
    glGenFramebuffers(1, &m_backFramebuffer);
    CountObjectCreation(3);
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    // glBindFramebuffer was called directly, so the cached binding is updated by hand.
    m_boundFramebuffer = m_backFramebuffer;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_backColor);
    // MakeDefaultDepth ends in ClearDefaultDepth, which may bind the target framebuffer when
    // targets are still recorded; the back framebuffer is bound again so the completeness check
    // reads it.
    const bool depthMade = MakeDefaultDepth(m_backWidth, m_backHeight);
    BindFramebuffer(m_backFramebuffer);
    // Success needs both the depth allocation and a complete framebuffer.
    if (depthMade && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    if (error)
        *error = "the back buffer cannot be created";
    return false;
}

// A new default depth buffer of the size, attached to the back buffer and
// cleared (depth 1, stencil 0): what a target sees before its first depth clear.
bool CDevice::MakeDefaultDepth(int width, int height)
{
    if (m_backDepth)
        glDeleteRenderbuffers(1, &m_backDepth);
    // Up to 8 pending errors are drained so the glGetError after the allocation reports only this
    // allocation.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
        // earlier errors must not count as this allocation's
    }
    glGenRenderbuffers(1, &m_backDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_backDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    // The recorded size is what GrowDefaultDepth compares against.
    m_depthWidth = width;
    m_depthHeight = height;
    BindFramebuffer(m_backFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
    const bool made = glGetError() == GL_NO_ERROR;
    ClearDefaultDepth(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, 1.0f, 0);
    return made;
}

// Clears all of the default depth buffer, also where it reaches past the
// bound target (a framebuffer is cleared only where all its attachments
// reach), through the scratch framebuffer holding it alone.
void CDevice::ClearDefaultDepth(unsigned mask, float depth, uint8_t stencil)
{
    // The scratch framebuffer holding only the depth renderbuffer is complete with no colour
    // buffer, so the clear covers the depth buffer's full size.
    glBindFramebuffer(GL_FRAMEBUFFER, m_scratchFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    // Scissor off and depth and stencil masks open, so the whole buffer clears whatever the render
    // state says.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepth(depth);
    glClearStencil(stencil);
    glClear(mask);
    // Detaching leaves the scratch framebuffer empty for CopyBackBuffer, and colour attachment 0
    // is made its draw and read buffer again for that blit.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The scratch bind bypassed the cache, so the cache is invalidated to force the rebind below.
    m_boundFramebuffer = ~0u;
    BindFramebuffer(m_colorTargetCount ? m_targetFramebuffer : m_backFramebuffer);
    ApplyScissor();
    // The scissor and the masks changed above are put back from the stored state.
    ApplyRenderState(m_renderState, true);
}

// Direct3D 9 keeps its default depth surface bound with every colour target
// set without one, and a target larger than it could not be depth-tested:
// here the default depth buffer grows to cover the target instead (its
// content is lost once, when it grows).
bool CDevice::GrowDefaultDepth(int width, int height)
{
    if (width <= m_depthWidth && height <= m_depthHeight)
        return true;
    // Each side grows only as far as needed: depth 1024x768 with a 2048x512 target becomes
    // 2048x768.
    return MakeDefaultDepth(std::max(width, m_depthWidth), std::max(height, m_depthHeight));
}

void CDevice::DestroyBackBuffer()
{
    if (m_backFramebuffer)
        glDeleteFramebuffers(1, &m_backFramebuffer);
    if (m_backColor)
        glDeleteRenderbuffers(1, &m_backColor);
    if (m_backDepth)
        glDeleteRenderbuffers(1, &m_backDepth);
    m_backFramebuffer = m_backColor = m_backDepth = 0;
    // A 1x1 placeholder until MakeDefaultDepth records a real size.
    m_depthWidth = m_depthHeight = 1;
    // The framebuffer just deleted may have been the bound one, so the cache no longer holds.
    m_boundFramebuffer = ~0u;
}

void CDevice::MakeCurrent()
{
    if (m_context)
        SDL_GL_MakeCurrent(m_window, m_context);
}

bool CDevice::Reset(int width, int height, bool vsync)
{
    SDL_GL_MakeCurrent(m_window, m_context);
    // Sizes the device cannot draw are refused before the old back buffer is destroyed, so a
    // failed check keeps it; sizes below 1 become 1.
    if (!TargetSizeProblem(std::max(width, 1), std::max(height, 1)).empty())
        return false;
    DestroyBackBuffer();
    m_backWidth = std::max(width, 1);
    m_backHeight = std::max(height, 1);
    if (!CreateBackBuffer(nullptr))
        return false;
    // Adaptive or not, a refused interval is not an error: presentation still works.
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    // Returning to the back buffer also sets the viewport to its full new size.
    return SetRenderTargets(0, nullptr, nullptr);
}

void CDevice::Present()
{
    // The frame counter advances also in dry runs, since clear tracking and earlier-frame checks
    // compare against it.
    ++m_frame;
    if (m_dryRun)
        return;
    if (!m_windowPresent) {
        // Nothing is swapped: a tracer recording this run learns where each frame ends from the marker.
        if (m_caps.frameMarker)
            glFrameTerminatorGREMEDY();
        return;
    }
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(m_window, &windowWidth, &windowHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // The destination rows run from windowHeight down to 0, flipping the top-first rows for the
    // window, and the image is scaled to the drawable with linear filtering.
    glBlitFramebuffer(0, 0, m_backWidth, m_backHeight, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    SDL_GL_SwapWindow(m_window);
    // The read and draw binds above bypassed the cache, so it is invalidated before the current
    // target is bound again.
    m_boundFramebuffer = ~0u;
    BindFramebuffer(m_colorTargetCount ? m_targetFramebuffer : m_backFramebuffer);
    ApplyScissor();
}

// ---------------------------------------------------------------- targets

void CDevice::BindFramebuffer(unsigned framebuffer)
{
    // Binding is skipped when the cached framebuffer is already bound; code that binds GL directly
    // sets the cache to ~0u so the next call goes through.
    if (m_boundFramebuffer == framebuffer)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    m_boundFramebuffer = framebuffer;
}

// Targets with automatic mipmaps get their lower levels when drawing into them ends.
void CDevice::RegenerateTargetMipmaps()
{
    if (m_dryRun)
        return;
    for (int i = 0; i < m_colorTargetCount; ++i)
        if (m_colorTargets[i] && (m_colorTargets[i]->Flags() & TEXTURE_AUTO_MIPMAP))
            m_colorTargets[i]->GenerateMipmaps();
}

bool CDevice::SetRenderTargets(int count, CTexture* const* colors, CTexture* depth)
{
    // The targets being replaced get their mipmaps before they are dropped.
    RegenerateTargetMipmaps();
    count = std::clamp(count, 0, kMaxColorTargets);
    // Any null or non-2D colour sets count to 0, so the call falls back to the back buffer.
    for (int i = 0; i < count; ++i)
        if (!colors[i] || colors[i]->Kind() != ETextureKind::Tex2D)
            count = 0;
    std::fill(std::begin(m_colorTargets), std::end(m_colorTargets), nullptr);
    m_colorTargetCount = count;
    // A depth target is kept only together with colour targets and only when it is of the depth
    // kind.
    m_depthTarget = count && depth && depth->Kind() == ETextureKind::Depth ? depth : nullptr;
    bool complete = true;
    if (count == 0) {
        BindFramebuffer(m_backFramebuffer);
        m_targetWidth = m_backWidth;
        m_targetHeight = m_backHeight;
    } else {
        BindFramebuffer(m_targetFramebuffer);
        GLenum drawBuffers[kMaxColorTargets] = {};
        // All kMaxColorTargets attachments are written, unused ones with 0, so attachments from an
        // earlier call do not linger.
        for (int i = 0; i < kMaxColorTargets; ++i) {
            const GLuint texture = i < count ? colors[i]->Handle() : 0;
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, texture, 0);
            drawBuffers[i] = i < count ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
            if (i < count)
                m_colorTargets[i] = colors[i];
        }
        glDrawBuffers(kMaxColorTargets, drawBuffers);
        const bool ownDepth = depth && depth->Kind() == ETextureKind::Depth;
        if (!ownDepth) {
            // Without a depth target the default depth buffer grows to the first colour target;
            // growing binds other framebuffers, hence the rebind.
            complete = GrowDefaultDepth(colors[0]->Width(), colors[0]->Height());
            BindFramebuffer(m_targetFramebuffer);
        }
        // The depth target's handle is attached as a renderbuffer.
        const GLuint depthBuffer = ownDepth ? depth->Handle() : m_backDepth;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        // An incomplete framebuffer makes the call return false, but the targets stay recorded.
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The target size comes from the first colour target, at least 1 each way.
        m_targetWidth = std::max(colors[0]->Width(), 1);
        m_targetHeight = std::max(colors[0]->Height(), 1);
    }
    // The viewport is reset to the whole new target.
    SetViewport({0, 0, m_targetWidth, m_targetHeight});
    return complete;
}

// An empty string means the size fits; otherwise the text names the first limit exceeded.
std::string CDevice::TargetSizeProblem(int width, int height) const
{
    const struct {
        int limit;
        const char* name;
    } limits[] = {
        {m_caps.maxTextureSize, "GL_MAX_TEXTURE_SIZE"},
        {m_caps.maxRenderbufferSize, "GL_MAX_RENDERBUFFER_SIZE"},
        {std::min(m_caps.maxViewportWidth, m_caps.maxViewportHeight), "GL_MAX_VIEWPORT_DIMS"},
        {kMaxTextureSide, "the largest side this player makes"},
    };
    if (width < 1 || height < 1)
        return "a target needs at least one pixel each way";
    for (const auto& limit : limits)
        if (limit.limit > 0 && (width > limit.limit || height > limit.limit))
            return "the graphics device (" + m_caps.renderer + ") draws into at most " + std::to_string(limit.limit) +
                   " pixels a side (" + limit.name + ")";
    return {};
}

// ---------------------------------------------------------------- viewport, scissor, clip planes, clear

void CDevice::SetViewport(const SRect& rect)
{
    m_viewport = rect;
    ApplyViewport();
}

void CDevice::ApplyViewport()
{
    // Rows are stored top first, so the top of a rectangle is its GL y.
    glViewport(m_viewport.left, m_viewport.top, std::max(m_viewport.right - m_viewport.left, 0),
               std::max(m_viewport.bottom - m_viewport.top, 0));
}

void CDevice::SetScissor(const SRect& rect, bool enable)
{
    m_scissor = rect;
    m_scissorEnabled = enable;
    ApplyScissor();
}

void CDevice::ApplyScissor()
{
    if (!m_scissorEnabled) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_scissor.left, m_scissor.top, std::max(m_scissor.right - m_scissor.left, 0),
              std::max(m_scissor.bottom - m_scissor.top, 0));
}

// Scenes set their planes at every draw of a scene: only a change is sent to the programs.
void CDevice::SetClipPlanes(int count, const float (*planes)[4])
{
    m_clipPlaneCount = std::clamp(count, 0, kMaxClipPlanes);
    // Unused planes are zeroed so the comparison covers every slot, not just the count given.
    float wanted[kMaxClipPlanes][4];
    for (int i = 0; i < kMaxClipPlanes; ++i)
        for (int c = 0; c < 4; ++c)
            wanted[i][c] = i < m_clipPlaneCount ? planes[i][c] : 0.0f;
    if (std::memcmp(wanted, m_clipPlanes, sizeof wanted) != 0) {
        std::memcpy(m_clipPlanes, wanted, sizeof wanted);
        // Programs see a change through the serial, which moves only when a plane value differs.
        ++m_clipPlaneSerial;
    }
    ApplyClipEnables();
}

void CDevice::ApplyClipEnables()
{
    for (int i = 0; i < kMaxClipPlanes; ++i) {
        const bool wanted = i < m_clipPlaneCount;
        // m_enabledClipPlanes mirrors GL's enables bit by bit, so only planes whose state changes
        // are sent.
        const bool enabled = (m_enabledClipPlanes >> i) & 1;
        if (wanted == enabled)
            continue;
        if (wanted)
            glEnable(GL_CLIP_DISTANCE0 + i);
        else
            glDisable(GL_CLIP_DISTANCE0 + i);
        m_enabledClipPlanes ^= 1 << i;
    }
}

// Clears like Direct3D: within the viewport (and the scissor when on), whatever
// the write masks of the current pass say.
void CDevice::Clear(uint32_t flags, uint32_t argb, float depth, uint8_t stencil)
{
    // The cleared area is the viewport, cut to the scissor when the scissor is on.
    SRect area = m_viewport;
    if (m_scissorEnabled) {
        area.left = std::max(area.left, m_scissor.left);
        area.top = std::max(area.top, m_scissor.top);
        area.right = std::min(area.right, m_scissor.right);
        area.bottom = std::min(area.bottom, m_scissor.bottom);
    }
    // Clears are noted before the dry-run return, so frame tracking works in dry runs too.
    NoteClear(flags, area);
    if (m_dryRun)
        return;
    // The scissor is always on here, with the area, so the clear stays inside it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.left, area.top, std::max(area.right - area.left, 0), std::max(area.bottom - area.top, 0));
    GLbitfield mask = 0;
    if (flags & CLEAR_COLOR) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // ARGB is unpacked by byte: 0x80FF0000 gives red 1, green 0, blue 0, alpha about 0.502.
        glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                     ((argb >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_DEPTH) {
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & CLEAR_STENCIL) {
        glStencilMask(0xFF);
        glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        glClear(mask);
    // The scissor and the masks opened above are put back from the stored state.
    ApplyScissor();
    ApplyRenderState(m_renderState, true);
    // The frame's depth clear on the whole back buffer holds for every target
    // drawn with the default depth buffer, those larger than the back buffer too.
    const GLbitfield depthMask = mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const bool wholeBackBuffer = m_colorTargetCount == 0 && area.left <= 0 && area.top <= 0 &&
                                 area.right >= m_backWidth && area.bottom >= m_backHeight;
    // A back framebuffer clears only within its smallest attachment, so with back 800x600 and
    // depth grown to 1024x1024 the glClear covered 800x600 and ClearDefaultDepth clears the rest.
    if (depthMask && wholeBackBuffer && (m_depthWidth > m_backWidth || m_depthHeight > m_backHeight))
        ClearDefaultDepth(depthMask, depth, stencil);
}

// Whole-target clears start a target's content afresh in this frame.
void CDevice::NoteClear(uint32_t flags, const SRect& area)
{
    // Only a clear covering the whole current target counts.
    if (area.left > 0 || area.top > 0 || area.right < m_targetWidth || area.bottom < m_targetHeight)
        return;
    if (flags & CLEAR_COLOR) {
        if (m_colorTargetCount == 0)
            m_backClearedFrame = m_frame;
        for (int i = 0; i < m_colorTargetCount; ++i)
            if (m_colorTargets[i])
                m_colorTargets[i]->clearedFrame = m_frame;
    }
    if (flags & CLEAR_DEPTH) {
        // With colour targets but no depth target nothing is recorded; CheckEarlierFrameReads
        // treats that case as cleared in this frame.
        if (m_colorTargetCount == 0)
            m_backDepthClearedFrame = m_frame;
        else if (m_depthTarget)
            m_depthTarget->clearedFrame = m_frame;
    }
}

void CDevice::CheckEarlierFrameReads()
{
    // The flag is sticky: once an earlier-frame read is found, later checks return at once.
    if (!m_watchReads || m_earlierFrameRead)
        return;
    if (m_program)
        for (const SSampler& sampler : m_program->Samplers()) {
            // Units outside 0..kMaxTextureUnits read as no texture.
            const CTexture* texture = sampler.unit >= 0 && sampler.unit < kMaxTextureUnits ? m_textures[sampler.unit] : nullptr;
            // A render-target texture sampled without a whole clear in this frame still holds
            // content from an earlier frame.
            if (texture && (texture->Flags() & TEXTURE_RENDER_TARGET) && texture->clearedFrame != m_frame)
                m_earlierFrameRead = true;
        }
    // A depth test reads the depth buffer, so an uncleared depth buffer counts too.
    if (m_renderState.zEnable) {
        const uint64_t depthCleared = m_colorTargetCount == 0 ? m_backDepthClearedFrame
                                      : m_depthTarget        ? m_depthTarget->clearedFrame
                                                             : m_frame;
        if (depthCleared != m_frame)
            m_earlierFrameRead = true;
    }
}

// ---------------------------------------------------------------- read-back and copies

bool CDevice::CopyBackBuffer(CTexture& target)
{
    // Only 2D textures of a renderable format can be blitted into.
    if (target.Kind() != ETextureKind::Tex2D || !FormatInfo(target.Format()).renderable)
        return false;
    // Copying a back buffer not cleared in this frame reads an earlier frame's pixels.
    if (m_watchReads && m_backClearedFrame != m_frame)
        m_earlierFrameRead = true;
    if (m_dryRun)
        return true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.Handle(), 0);
    glDisable(GL_SCISSOR_TEST);
    // The blit scales to the target size with nearest filtering and no flip, since both keep rows
    // in the same order.
    glBlitFramebuffer(0, 0, m_backWidth, m_backHeight, 0, 0, target.Width(), target.Height(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Detaching leaves the scratch framebuffer empty for ClearDefaultDepth.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_boundFramebuffer = ~0u;
    BindFramebuffer(m_colorTargetCount ? m_targetFramebuffer : m_backFramebuffer);
    ApplyScissor();
    // Automatic mipmaps are rebuilt from the new level 0.
    if (target.Flags() & TEXTURE_AUTO_MIPMAP)
        target.GenerateMipmaps();
    return true;
}

bool CDevice::ReadBackBuffer(std::vector<uint8_t>& pixels)
{
    // The buffer is sized to width * height * 4 bytes even in a dry run, where the call then
    // returns false.
    pixels.resize(static_cast<size_t>(m_backWidth) * static_cast<size_t>(m_backHeight) * 4);
    if (m_dryRun)
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, m_backWidth, m_backHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    m_boundFramebuffer = ~0u;
    BindFramebuffer(m_colorTargetCount ? m_targetFramebuffer : m_backFramebuffer);
    // The result reports any GL error still pending after the read.
    return glGetError() == GL_NO_ERROR;
}

bool CDevice::PackBackBuffer(unsigned packBuffer)
{
    if (m_dryRun || !packBuffer)
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    // With a pack buffer bound, the null pointer is offset 0 in that buffer and the pixels go
    // there, not to client memory.
    glReadPixels(0, 0, m_backWidth, m_backHeight, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // The pack buffer is unbound so later reads go to client memory again.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    m_boundFramebuffer = ~0u;
    BindFramebuffer(m_colorTargetCount ? m_targetFramebuffer : m_backFramebuffer);
    return glGetError() == GL_NO_ERROR;
}

} // namespace Gpu
