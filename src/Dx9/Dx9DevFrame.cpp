// Frames of the device: frame begin, EndFrame with its statistics records and
// overlay, DrawText, and appending to the shared dynamic buffers.
#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Dx9/Dx9Dev.h"
#include "Log/Log.h"
#include "Rtl/Str.h"

namespace Dx9 {

uint32_t g_statDrawCalls = 0;
uint32_t g_statEffectBegins = 0;
uint32_t g_statPasses = 0;
uint32_t g_statTriangles = 0;
uint32_t g_statFrames = 0;

namespace {
constexpr uint32_t kSkipFrameSleepMs = 50;
constexpr uint64_t kStatisticsWindowMs = 1000;
constexpr size_t kMaxTextUnits = 255;  // a 256-unit buffer with its terminator
} // namespace

bool CDxDevice::BeginFrameIfNeeded()
{
    if (m_state & Gr::GR_STATE_IN_SCENE)
        return true;
    if (m_toggleRequested) {
        m_toggleRequested = false;
        ToggleFullScreen();
    }
    if ((m_state & Gr::GR_STATE_LOST) || !(m_state & Gr::GR_STATE_ACTIVE))
        SDL_Delay(kSkipFrameSleepMs);
    // OpenGL has no device loss: a lost device (failed reset) may always be reset again.
    if (m_state & Gr::GR_STATE_LOST)
        m_pending |= Gr::GR_PENDING_MODE;
    if (m_pending && !ApplySettings())
        return false;
    if (!m_gpu || !m_dynamicVertices || !m_dynamicIndices || !m_dynamicInstances)
        return false;
    // The dynamic buffers are not renewed here: appends run on through frames
    // and renew a buffer only when it is full (renewing all three every frame
    // made the driver allocate and clear 3 MB a frame).
    m_state |= Gr::GR_STATE_IN_SCENE;
    return true;
}

int32_t CDxDevice::EndFrame()
{
    if ((m_state & Gr::GR_STATE_LOST) || !m_gpu)
        return kDxErrDeviceLost;
    ++g_statFrames;
    const uint64_t now = SDL_GetTicks64();
    m_records.push_back({g_statDrawCalls, g_statEffectBegins, g_statPasses, g_statTriangles, g_statFrames, now});
    // The frame before the last stays however long ago it was: the last frame's
    // draws and triangles are counted from it.
    while (m_records.size() > 2 && m_records.front().timeMs + kStatisticsWindowMs < now)
        m_records.erase(m_records.begin());

    const uint64_t counter = SDL_GetPerformanceCounter();
    const double frameTime = static_cast<double>(counter - m_lastCounter) / static_cast<double>(SDL_GetPerformanceFrequency());
    m_lastCounter = counter;
    m_smoothedFrameTime += (frameTime - m_smoothedFrameTime) * 0.1;

    if (m_state & Gr::GR_STATE_IN_SCENE) {
        if (m_showStatistics)
            DrawStatistics();
        m_state &= ~Gr::GR_STATE_IN_SCENE;
    }
    m_gpu->Present();
    return kDxOk;
}

// "FPS: frames in the last second, Draw/Tris: of the last frame", right-aligned
// at the top right, black with a white copy one pixel up and left.
void CDxDevice::DrawStatistics()
{
    const SFrameRecord& last = m_records.back();
    const SFrameRecord* previous = m_records.size() > 1 ? &m_records[m_records.size() - 2] : nullptr;
    const uint32_t draws = last.drawCalls - (previous ? previous->drawCalls : 0);
    const uint32_t triangles = last.triangles - (previous ? previous->triangles : 0);
    const auto inWindow = std::count_if(m_records.begin(), m_records.end(), [&](const SFrameRecord& record) {
        return record.timeMs + kStatisticsWindowMs >= last.timeMs;
    });
    m_statisticsText = LogFormat("FPS: %u, Draw: %03u, Tris: %03u", static_cast<unsigned>(inWindow), draws, triangles);
    if (!m_font)
        return;
    const Gpu::SRect rect = {4, 4, m_targetWidth - 4, m_targetHeight - 4};
    m_font->Draw(m_statisticsText, rect, Gpu::EAlign::Right, 0xFF000000);
    m_font->Draw(m_statisticsText, {rect.left - 1, rect.top - 1, rect.right - 1, rect.bottom - 1}, Gpu::EAlign::Right,
                 0xFFFFFFFF);
    if (m_statisticsNote.empty())
        return;
    constexpr int kLineHeight = 14;
    const Gpu::SRect below = {rect.left, rect.top + kLineHeight, rect.right, rect.bottom};
    m_font->Draw(m_statisticsNote, below, Gpu::EAlign::Right, 0xFF000000);
    m_font->Draw(m_statisticsNote, {below.left - 1, below.top - 1, below.right - 1, below.bottom - 1},
                 Gpu::EAlign::Right, 0xFFFFFFFF);
}

float CDxDevice::DrawText(float x, float y, uint32_t argb, const char* format, ...)
{
    if (!BeginFrameIfNeeded())
        return 0.0f;
    va_list args;
    va_start(args, format);
    const std::string text = Str::TruncateUtf16(LogFormatV(format, args), kMaxTextUnits);
    va_end(args);
    return DrawTextLine(x, y, argb, text);
}

float CDxDevice::DrawTextLine(float x, float y, uint32_t argb, const std::string& text)
{
    const float w = static_cast<float>(m_targetWidth), h = static_cast<float>(m_targetHeight);
    const int left = static_cast<int>(w * (m_viewport.x0 + (m_viewport.x1 - m_viewport.x0) * x));
    const int top = static_cast<int>(h * (1.0f - (m_viewport.y0 + (m_viewport.y1 - m_viewport.y0) * y)));
    if (m_font)
        m_font->Draw(text, {left, top, m_targetWidth, m_targetHeight}, Gpu::EAlign::Left, argb);
    return 12.0f / h;
}

// ---------------------------------------------------------------- dynamic buffers

// Writes start at a multiple of `alignment`: vertices at a whole number of
// vertices, which the GPU device draws as a base vertex without moving its
// attribute pointers.
bool CDxDevice::AppendDynamic(Gpu::CBuffer* buffer, size_t* writeOffset, const void* data, size_t bytes,
                              size_t alignment, uint32_t* offset)
{
    if (!buffer || bytes > buffer->Size() || !alignment)
        return false;
    Gpu::EWrite mode = Gpu::EWrite::NoOverwrite;
    *writeOffset = (*writeOffset + alignment - 1) / alignment * alignment;
    if (*writeOffset > buffer->Size() || bytes > buffer->Size() - *writeOffset) {
        *writeOffset = 0;
        mode = Gpu::EWrite::Discard;
    }
    if (!buffer->Write(*writeOffset, data, bytes, mode))
        return false;
    *offset = static_cast<uint32_t>(*writeOffset);
    *writeOffset += bytes;
    return true;
}

bool CDxDevice::AppendVertices(const void* data, size_t bytes, unsigned stride, uint32_t* offset)
{
    if (!AppendDynamic(m_dynamicVertices.get(), &m_vertexOffset, data, bytes, stride ? stride : 1, offset))
        return false;
    m_gpu->SetVertexBuffer(0, m_dynamicVertices.get(), *offset, stride);
    return true;
}

bool CDxDevice::AppendIndices(const void* data, size_t bytes, uint32_t* offset)
{
    if (!AppendDynamic(m_dynamicIndices.get(), &m_indexOffset, data, bytes, sizeof(uint16_t), offset))
        return false;
    m_gpu->SetIndexBuffer(m_dynamicIndices.get());
    return true;
}

bool CDxDevice::AppendInstances(const void* data, size_t bytes, unsigned stride, uint32_t* offset)
{
    if (!AppendDynamic(m_dynamicInstances.get(), &m_instanceOffset, data, bytes, stride ? stride : 1, offset))
        return false;
    m_gpu->SetVertexBuffer(1, m_dynamicInstances.get(), *offset, stride);
    return true;
}

} // namespace Dx9
