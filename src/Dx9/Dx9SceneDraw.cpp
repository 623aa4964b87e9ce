// DrawScene and DrawQuad: queue building, clip planes, shared parameters and
// the three ways a part is drawn (plain, instanced by the GPU, instanced one
// draw at a time).
#include "Dx9/Dx9SceneDraw.h"

#include <algorithm>
#include <vector>

#include "Dx9/Dx9Camera.h"
#include "Dx9/Dx9Geometry.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/Dx9Model.h"
#include "Dx9/Dx9SharedParams.h"
#include "Dx9/Dx9VertexFormat.h"

namespace Dx9 {

namespace {

// Bytes of one instance: the first three columns of its matrix.
constexpr unsigned kInstanceStride = 48;

// Assumes triangle lists: 36 indices give 12 triangles, and with no indices 9 vertices give 3.
uint32_t TrianglesOf(const CDxGeometry& geometry)
{
    return (geometry.GetIndexCount() ? geometry.GetIndexCount() : geometry.GetVertexCount()) / 3;
}

// User clip planes (world space) moved into clip space; none disables clipping.
void SetClipPlanes(CDxDevice& device, const D3DXMATRIX& viewProjection)
{
    // Planes transform by the inverse transpose of the matrix that moves points; a singular
    // view-projection passes the planes through unchanged.
    D3DXMATRIX inverse, inverseTranspose;
    if (!D3DXMatrixInverse(&inverse, nullptr, &viewProjection))
        D3DXMatrixIdentity(&inverse);
    D3DXMatrixTranspose(&inverseTranspose, &inverse);
    // Planes beyond the GPU limit are dropped; a count of 0 turns clipping off.
    const uint32_t count = std::min<uint32_t>(device.GetClipPlaneCount(), Gpu::kMaxClipPlanes);
    float planes[Gpu::kMaxClipPlanes][4];
    for (uint32_t i = 0; i < count; ++i) {
        const Gr::SPlane& p = device.GetClipPlanes()[i];
        const D3DXVECTOR4 plane{p.a, p.b, p.c, p.d};
        D3DXVECTOR4 clip;
        D3DXVec4Transform(&clip, &plane, &inverseTranspose);
        planes[i][0] = clip.x;
        planes[i][1] = clip.y;
        planes[i][2] = clip.z;
        planes[i][3] = clip.w;
    }
    device.GetGpu()->SetClipPlanes(static_cast<int>(count), planes);
}

// Each pass draws the geometry once, counting one pass and its triangles.
void DrawPlain(Gpu::CEffect& effect, unsigned passes, CDxGeometry& geometry, uint32_t indexOffset)
{
    for (unsigned pass = 0; pass < passes; ++pass) {
        effect.BeginPass(pass);
        geometry.Draw(indexOffset);
        ++g_statPasses;
        g_statTriangles += TrianglesOf(geometry);
        effect.EndPass();
    }
}

void DrawInstancedByGpu(CDxDevice& device, Gpu::CEffect& effect, unsigned passes, CDxGeometry& geometry,
                        uint32_t indexOffset, const CDxModel& model)
{
    const uint32_t count = model.GetInstanceCount();
    // Each instance gives the first three columns of its matrix, 12 floats or 48 bytes, which is
    // kInstanceStride; this is the same column layout as a model transform.
    std::vector<float> columns(static_cast<size_t>(count) * 12);
    for (uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r)
                columns[i * 12 + c * 4 + r] = model.GetInstances()[i].m[r][c];
    uint32_t instanceOffset = 0;
    Gpu::CDevice* gpu = device.GetGpu();
    // When the instance data cannot be appended, nothing is drawn; the caller still ends the
    // effect.
    if (!device.AppendInstances(columns.data(), columns.size() * sizeof(float), kInstanceStride, &instanceOffset))
        return;
    // Stream 1 advances one record per instance, not per vertex.
    gpu->SetStreamDivisor(1, 1);
    gpu->SetVertexLayout(&geometry.GetFormat()->InstancedLayout());
    for (unsigned pass = 0; pass < passes; ++pass) {
        effect.BeginPass(pass);
        geometry.Draw(indexOffset, count);
        ++g_statPasses;
        g_statTriangles += count * TrianglesOf(geometry);
        effect.EndPass();
    }
    // Unbinding stream 1, resetting its divisor and restoring the plain layout keeps the next
    // parts from being drawn as instanced.
    gpu->SetVertexBuffer(1, nullptr, 0, 0);
    gpu->SetStreamDivisor(1, 0);
    gpu->SetVertexLayout(&geometry.GetFormat()->Layout());
}

// Without GPU instancing, each instance's matrix goes into the material's World and is committed
// before its own draw call within the pass.
void DrawInstancedOneByOne(Gpu::CEffect& effect, Gpu::FXHANDLE world, unsigned passes, CDxGeometry& geometry,
                           uint32_t indexOffset, const CDxModel& model)
{
    const uint32_t count = model.GetInstanceCount();
    for (unsigned pass = 0; pass < passes; ++pass) {
        effect.BeginPass(pass);
        for (uint32_t i = 0; i < count; ++i) {
            effect.SetMatrix(world, &model.GetInstances()[i]);
            effect.CommitChanges();
            geometry.Draw(indexOffset);
        }
        // Counted once per pass, with every instance's triangles.
        ++g_statPasses;
        g_statTriangles += count * TrianglesOf(geometry);
        effect.EndPass();
    }
}

// Parts without a material or effect are skipped; geometry is not null here because Enqueue queues
// only parts that have some.
void DrawPart(CDxDevice& device, SDxPart& part, const CDxCamera& camera, const D3DXMATRIX& viewProjection)
{
    CDxMaterial* material = part.material;
    Gpu::CEffect* effect = material ? material->GetEffect() : nullptr;
    if (!effect)
        return;
    CDxGeometry& geometry = *part.geometry;
    const CDxModel& model = *part.model;
    uint32_t indexOffset = 0, vertexOffset = 0;
    // A geometry that cannot be made ready is skipped; only the index offset is used below.
    if (!geometry.Prepare(&indexOffset, &vertexOffset))
        return;
    // Bones and the shared world matrices are set before Begin, so every pass sees them.
    if (geometry.GetBoneCount() > 0)
        material->Skin(model.GetSkinSource(), part.index, geometry.GetBoneCount());
    CDxSharedParameters::Get().SetWorld(model.GetWorld(), model.IsIdentity(), camera.GetView(), viewProjection);

    ++g_statEffectBegins;
    unsigned passes = 0;
    if (!effect->Begin(&passes, 0, device.GetGpu()->RenderState()))
        return;
    // Instanced geometry takes the GPU path when the device has instancing and the one-by-one path
    // otherwise.
    if (!(geometry.GetFlags() & Gr::GR_GEOM_INSTANCED))
        DrawPlain(*effect, passes, geometry, indexOffset);
    else if (device.GetCaps() & Gr::GR_CAPS_INSTANCING)
        DrawInstancedByGpu(device, *effect, passes, geometry, indexOffset, model);
    else
        DrawInstancedOneByOne(*effect, material->GetWorldHandle(), passes, geometry, indexOffset, model);
    effect->End();
}

} // namespace

// Returns 0 in every case, also for a null camera or a frame that cannot start.
int DrawSceneWith(CDxDevice& device, Gr::ICamera* camera)
{
    if (!camera || !device.BeginFrameIfNeeded())
        return 0;
    auto* dxCamera = static_cast<CDxCamera*>(camera);
    Gr::SDrawQueues& queues = dxCamera->Queues();
    // A camera without an area draws only what is already in its queues.
    if (auto* area = static_cast<Gr::CArea*>(dxCamera->GetArea()))
        for (CDxModel* model = area->First(); model; model = model->NextInArea())
            model->Enqueue(camera, queues);

    D3DXMATRIX viewProjection;
    // View times projection, in the row-vector order of D3DX matrices.
    D3DXMatrixMultiply(&viewProjection, &dxCamera->GetView(), &dxCamera->GetProjection());
    // Clip planes and camera values are set once for the whole scene, before any part.
    SetClipPlanes(device, viewProjection);
    const float* eye = dxCamera->GetPosition();
    CDxSharedParameters::Get().SetCamera(D3DXVECTOR3{eye[0], eye[1], eye[2]}, dxCamera->GetView(), viewProjection);

    // Queues are drawn in index order, opaque (0) then translucent (1), each in area order and
    // part order, and cleared so the next scene starts empty.
    for (TArray<SDxPart*>& queue : queues.queue) {
        for (SDxPart* part : queue)
            DrawPart(device, *part, *dxCamera, viewProjection);
        queue.Clear();
    }
    return 0;
}

// One float3 position followed by the end marker.
const int32_t kQuadVertexFormat[3] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_END};

int DrawQuadWith(CDxDevice& device, Gr::IMaterial* material, Gr::ICamera* camera)
{
    auto* dxMaterial = static_cast<CDxMaterial*>(material);
    Gpu::CEffect* effect = dxMaterial ? dxMaterial->GetEffect() : nullptr;
    if (!effect || !device.BeginFrameIfNeeded())
        return 0;
    // The quad has no world transform, so WorldViewProjection gets the plain view-projection;
    // handles the material lacks are kNoHandle.
    if (camera) {
        const auto* dxCamera = static_cast<const CDxCamera*>(camera);
        D3DXMATRIX viewProjection;
        D3DXMatrixMultiply(&viewProjection, &dxCamera->GetView(), &dxCamera->GetProjection());
        const float* eye = dxCamera->GetPosition();
        const D3DXVECTOR4 position{eye[0], eye[1], eye[2], 0.0f};
        const SQuadCameraHandles& handles = dxMaterial->GetQuadCameraHandles();
        effect->SetMatrix(handles.view, &dxCamera->GetView());
        effect->SetMatrix(handles.worldViewProjection, &viewProjection);
        effect->SetMatrix(handles.viewProjection, &viewProjection);
        effect->SetVector(handles.cameraPosition, &position);
    }
    // Corners (0,0), (1,0), (0,1), (1,1) at z 0, drawn as two triangles sharing the 1-2 edge.
    static const float kVertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    static const uint16_t kIndices[] = {0, 1, 2, 2, 1, 3};
    CDxVertexFormat* format = device.VertexFormats().Find(kQuadVertexFormat);
    Gpu::CDevice* gpu = device.GetGpu();
    uint32_t vertexOffset = 0, indexOffset = 0;
    // Vertices and indices are appended anew on every call; a missing format or a failed append
    // draws nothing.
    if (!format || !device.AppendVertices(kVertices, sizeof(kVertices), format->Stride(), &vertexOffset) ||
        !device.AppendIndices(kIndices, sizeof(kIndices), &indexOffset))
        return 0;
    gpu->SetVertexLayout(&format->Layout());
    // User clip planes belong to scene drawing; the planes the last scene set
    // must not cut post passes and screen quads.
    if (gpu->GetClipPlaneCount())
        gpu->SetClipPlanes(0, nullptr);

    ++g_statEffectBegins;
    unsigned passes = 0;
    if (!effect->Begin(&passes, 0, gpu->RenderState()))
        return 0;
    for (unsigned pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        // The offset counts bytes of 16-bit indices, so 24 becomes start index 12.
        gpu->DrawIndexed(Gpu::EPrimitive::TriangleList, indexOffset / 2, 2);
        ++g_statPasses;
        ++g_statDrawCalls;
        g_statTriangles += 2;
        effect->EndPass();
    }
    effect->End();
    return 0;
}

} // namespace Dx9
