// Diffuse shadowed radiance transfer: Monte-Carlo integration over a
// Fibonacci sphere with Embree occlusion rays, then PCA (Jacobi eigenvectors
// of the covariance) per model.
#include "ScenePrt.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>

#include "Platform/Gpu/Math/D3dxSh.h"

namespace SceneImport {

namespace {

using namespace NScene;

constexpr double kPi = 3.14159265358979323846;

// One sample direction on the unit sphere, with the order² spherical-harmonic values that
// D3DXSHEvalDirection gives for it; VertexTransfer adds these, weighted by the cosine, for each
// unblocked sample.
struct Direction {
    float v[3];
    std::vector<float> sh;  // the basis at v
};

// Places kPrtSamples points in equal-area bands. z falls in equal steps from 1 − 1/S to −(1 −
// 1/S), and each point turns by the golden angle about z. For S = 512, sample 0 has z ≈ 0.998.
// Equal steps in z give equal areas, so each sample covers 4π/S of the sphere, which the scale in
// VertexTransfer relies on.
std::vector<Direction> SampleDirections(unsigned order)
{
    std::vector<Direction> out(kPrtSamples);
    const double golden = kPi * (3.0 - std::sqrt(5.0));
    for (unsigned s = 0; s < kPrtSamples; ++s) {
        const double z = 1.0 - (2.0 * s + 1.0) / kPrtSamples, r = std::sqrt(1.0 - z * z), phi = golden * s;
        out[s].v[0] = float(r * std::cos(phi));
        out[s].v[1] = float(r * std::sin(phi));
        out[s].v[2] = float(z);
        // Order 3 gives 9 coefficients per direction.
        out[s].sh.resize(order * order);
        const D3DXVECTOR3 dir{out[s].v[0], out[s].v[1], out[s].v[2]};
        D3DXSHEvalDirection(out[s].sh.data(), order, &dir);
    }
    return out;
}

// One model's triangles in one Embree scene.
class CRayScene {
public:
    // Builds a scene from only the listed meshes, at the positions stored in the meshes with no
    // node transform. Meshes with no vertices or no index triples are skipped. Each vertex gives
    // Embree only its first 12 bytes (the position), because the stride also covers the normal,
    // colour and coordinates. The indices are copied unchanged, so they must already be triangle
    // lists that index inside the mesh.
    CRayScene(RTCDevice device, const SceneData& scene, const std::vector<uint32_t>& meshes) : m_scene(rtcNewScene(device))
    {
        for (uint32_t m : meshes) {
            const SceneMeshData& mesh = scene.meshes[m];
            const unsigned stride = SceneVertexStride(mesh.vertexFlags);
            // Leftover indices beyond a multiple of three are dropped by the division.
            const uint32_t vertices = mesh.VertexCount(), triangles = uint32_t(mesh.indices.size() / 3);
            if (!vertices || !triangles)
                continue;
            RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
            auto* vb = static_cast<float*>(
                rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, vertices));
            auto* ib = static_cast<uint32_t*>(
                rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, triangles));
            for (uint32_t v = 0; v < vertices; ++v)
                std::memcpy(vb + 3 * v, &mesh.vertices[size_t(v) * stride], 12);
            std::memcpy(ib, mesh.indices.data(), size_t(triangles) * 12);
            rtcCommitGeometry(geometry);
            rtcAttachGeometry(m_scene, geometry);
            // The scene holds its own reference to the attached geometry, so this handle can be
            // released here.
            rtcReleaseGeometry(geometry);
        }
        // The scene must be committed before rtcOccluded1 can use it.
        rtcCommitScene(m_scene);
    }
    ~CRayScene() { rtcReleaseScene(m_scene); }
    CRayScene(const CRayScene&) = delete;
    CRayScene& operator=(const CRayScene&) = delete;

    // Embree sets tfar to −infinity when anything blocks the ray, so a negative tfar means
    // occluded. tnear makes the ray ignore hits closer than the bias, which skips the vertex's own
    // surface.
    bool Occluded(const float* origin, const float* dir, float tnear) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRay ray{};
        ray.org_x = origin[0];
        ray.org_y = origin[1];
        ray.org_z = origin[2];
        ray.dir_x = dir[0];
        ray.dir_y = dir[1];
        ray.dir_z = dir[2];
        ray.tnear = tnear;
        ray.tfar = INFINITY;
        ray.mask = 0xFFFFFFFFu;
        rtcOccluded1(m_scene, &context, &ray);
        return ray.tfar < 0;
    }

private:
    RTCScene m_scene;
};

// 3 x N² transfer floats (red run, green run, blue run) of every vertex of the meshes, in order.
std::vector<double> VertexTransfer(const SceneData& scene, const std::vector<uint32_t>& meshes, const CRayScene& rays,
                                   const std::vector<Direction>& directions, unsigned order)
{
    const unsigned n2 = order * order;
    std::vector<double> out;
    // Finds the largest absolute position coordinate over the model's meshes. It reads the three
    // floats at the start of each vertex and steps by the stride.
    float extent = 0;
    for (uint32_t m : meshes) {
        const SceneMeshData& mesh = scene.meshes[m];
        const unsigned stride = SceneVertexStride(mesh.vertexFlags);
        for (size_t at = 0; at + 12 <= mesh.vertices.size(); at += stride)
            for (int c = 0; c < 3; ++c) {
                float value;
                std::memcpy(&value, &mesh.vertices[at + 4 * size_t(c)], 4);
                extent = std::max(extent, std::fabs(value));
            }
    }
    // The self-shadow offset grows with the model's size and never goes below 1e-4. An extent of
    // 250 gives 0.025, and an extent of 0.5 gives 1e-4.
    const float bias = std::max(extent, 1.0f) * 1e-4f;
    for (uint32_t m : meshes) {
        const SceneMeshData& mesh = scene.meshes[m];
        const unsigned stride = SceneVertexStride(mesh.vertexFlags);
        // The colour bytes follow the 12-byte position and the 12-byte normal. When there is no
        // colour, the albedo stays white.
        const bool colour = mesh.vertexFlags & SCENE_VF_COLOR;
        for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
            const uint8_t* vertex = &mesh.vertices[size_t(v) * stride];
            float p[3], n[3], albedo[3] = {1, 1, 1};
            std::memcpy(p, vertex, 12);
            std::memcpy(n, vertex + 12, 12);
            if (colour) {  // B, G, R, A after position and normal
                albedo[0] = vertex[26] / 255.0f;
                albedo[1] = vertex[25] / 255.0f;
                albedo[2] = vertex[24] / 255.0f;
            }
            // A zero-length normal becomes all zeros. Every cosine is then 0, every sample is
            // skipped, and the vertex's transfer is all zeros.
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float& c : n)
                c = length > 0 ? c / length : 0;
            const float origin[3] = {p[0] + n[0] * bias, p[1] + n[1] * bias, p[2] + n[2] * bias};
            std::vector<double> t(n2, 0.0);
            for (const Direction& d : directions) {
                const float cosine = n[0] * d.v[0] + n[1] * d.v[1] + n[2] * d.v[2];
                // Directions below the surface are rejected before any ray is cast. Blocked
                // directions add nothing, and that is where the self-shadowing comes from.
                if (cosine <= 0 || rays.Occluded(origin, d.v, bias))
                    continue;
                for (unsigned j = 0; j < n2; ++j)
                    t[j] += cosine * d.sh[j];
            }
            // (1/π) ∫ V(ω) max(n·ω, 0) Y(ω) dω, each sample standing for 4π / S of the sphere.
            const double scale = 4.0 / directions.size();
            // Each vertex adds three runs of n2 values: red, green, then blue, each scaled by that
            // channel's albedo. Vertices follow the order of the meshes, then the order within
            // each mesh, and ModelTransfer slices the weights in that same order.
            for (unsigned c = 0; c < 3; ++c)
                for (unsigned j = 0; j < n2; ++j)
                    out.push_back(t[j] * scale * albedo[c]);
        }
    }
    return out;
}

// Eigenvectors of a symmetric D x D matrix by cyclic Jacobi rotations; columns of `vectors`, by descending value.
void Eigen(std::vector<double> a, unsigned d, std::vector<double>& values, std::vector<double>& vectors)
{
    vectors.assign(size_t(d) * d, 0.0);
    for (unsigned i = 0; i < d; ++i)
        vectors[size_t(i) * d + i] = 1;
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0;
        for (unsigned p = 0; p < d; ++p)
            for (unsigned q = p + 1; q < d; ++q)
                off += a[size_t(p) * d + q] * a[size_t(p) * d + q];
        if (off < 1e-22)
            break;
        for (unsigned p = 0; p < d; ++p)
            for (unsigned q = p + 1; q < d; ++q) {
                const double apq = a[size_t(p) * d + q];
                // Skipping near-zero entries avoids dividing by almost nothing in theta.
                if (std::fabs(apq) < 1e-300)
                    continue;
                const double theta = (a[size_t(q) * d + q] - a[size_t(p) * d + p]) / (2 * apq);
                // This is the smaller-magnitude root of t² + 2θt − 1 = 0, the tangent of the
                // rotation angle. c and s are its cosine and sine.
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (unsigned k = 0; k < d; ++k) {  // columns p and q
                    const double akp = a[size_t(k) * d + p], akq = a[size_t(k) * d + q];
                    a[size_t(k) * d + p] = c * akp - s * akq;
                    a[size_t(k) * d + q] = s * akp + c * akq;
                }
                for (unsigned k = 0; k < d; ++k) {  // rows p and q
                    const double apk = a[size_t(p) * d + k], aqk = a[size_t(q) * d + k];
                    a[size_t(p) * d + k] = c * apk - s * aqk;
                    a[size_t(q) * d + k] = s * apk + c * aqk;
                }
                for (unsigned k = 0; k < d; ++k) {
                    const double vkp = vectors[size_t(k) * d + p], vkq = vectors[size_t(k) * d + q];
                    vectors[size_t(k) * d + p] = c * vkp - s * vkq;
                    vectors[size_t(k) * d + q] = s * vkp + c * vkq;
                }
            }
    }
    // Sorts the indices by diagonal value, largest first, then moves the columns in that order.
    // Column 0 is then the direction of greatest variance.
    std::vector<unsigned> order(d);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](unsigned x, unsigned y) { return a[size_t(x) * d + x] > a[size_t(y) * d + y]; });
    std::vector<double> sorted(size_t(d) * d);
    values.resize(d);
    for (unsigned j = 0; j < d; ++j) {
        values[j] = a[size_t(order[j]) * d + order[j]];
        for (unsigned k = 0; k < d; ++k)
            sorted[size_t(k) * d + j] = vectors[size_t(k) * d + order[j]];
    }
    vectors = std::move(sorted);
}

// The mesh with its vertices rewritten: one texture-coordinate set (the
// first, or zeros), then the weights as sets from kPrtWeightSet on.
void AppendWeights(SceneMeshData& mesh, const double* weights, unsigned basis)
{
    // Every byte of the old vertex before its texture-coordinate sets is kept. Sets are taken to
    // be 8 bytes each and to come last. Only the first old set survives, or zeros if there was
    // none. After it come ceil(P/2) float2 sets of weights. For P = 3 there are 2 weight sets
    // holding {w0, w1, w2, 0}, which matches the w0.x, w0.y, w1.x reads in PrtEffectText.
    const unsigned oldStride = SceneVertexStride(mesh.vertexFlags);
    const unsigned sets = SceneTexCoordSets(mesh.vertexFlags);
    const unsigned head = oldStride - 8 * sets;  // bytes before the first set
    const unsigned weightSets = (basis + 1) / 2;
    const uint32_t flags = (mesh.vertexFlags & ~uint32_t(SCENE_VF_TEXCOORD_MASK)) | SceneTexCoordFlag(1 + weightSets);
    std::vector<uint8_t> out;
    const uint32_t count = mesh.VertexCount();
    out.reserve(size_t(count) * SceneVertexStride(flags));
    for (uint32_t v = 0; v < count; ++v) {
        const uint8_t* vertex = &mesh.vertices[size_t(v) * oldStride];
        out.insert(out.end(), vertex, vertex + head);
        float uv[2] = {0, 0};
        if (sets)
            std::memcpy(uv, vertex + head, 8);
        // The tail starts at zero, so an odd basis count leaves the final .y at 0.
        std::vector<float> tail(2 * weightSets, 0.0f);
        for (unsigned i = 0; i < basis; ++i)
            tail[i] = float(weights[size_t(v) * basis + i]);
        const auto* a = reinterpret_cast<const uint8_t*>(uv);
        out.insert(out.end(), a, a + 8);
        const auto* b = reinterpret_cast<const uint8_t*>(tail.data());
        out.insert(out.end(), b, b + tail.size() * 4);
    }
    mesh.vertexFlags = flags;
    mesh.vertices = std::move(out);
}

bool ModelTransfer(SceneData& scene, SceneNodeData& model, RTCDevice device, const std::vector<Direction>& directions,
                   unsigned order, unsigned basis, std::string* error)
{
    // Every mesh of the model is checked before any work begins, so a failure here leaves the
    // model and its meshes unchanged.
    for (uint32_t m : model.meshes)
        if (!(scene.meshes[m].vertexFlags & SCENE_VF_NORMAL) || !(scene.meshes[m].vertexFlags & SCENE_VF_POSITION)) {
            if (error)
                *error = "model '" + model.name + "' has a mesh without normals; transfer needs them";
            return false;
        }
    const CRayScene rays(device, scene, model.meshes);
    const std::vector<double> x = VertexTransfer(scene, model.meshes, rays, directions, order);
    const unsigned d = 3 * order * order;
    const size_t count = x.size() / d;
    // If the meshes have no vertices, the model gets no transfer record and its meshes are left as
    // they are.
    if (count == 0)
        return true;
    // The covariance is a sum that is never divided by the count. Scaling it does not change its
    // eigenvectors, and only the eigenvectors are used.
    std::vector<double> mean(d, 0.0), covariance(size_t(d) * d, 0.0);
    for (size_t v = 0; v < count; ++v)
        for (unsigned j = 0; j < d; ++j)
            mean[j] += x[v * d + j] / double(count);
    for (size_t v = 0; v < count; ++v)
        for (unsigned i = 0; i < d; ++i) {
            const double xi = x[v * d + i] - mean[i];
            // Only the upper triangle j ≥ i is summed; the loop below mirrors it.
            for (unsigned j = i; j < d; ++j)
                covariance[size_t(i) * d + j] += xi * (x[v * d + j] - mean[j]);
        }
    for (unsigned i = 0; i < d; ++i)
        for (unsigned j = 0; j < i; ++j)
            covariance[size_t(i) * d + j] = covariance[size_t(j) * d + i];
    std::vector<double> values, vectors;
    Eigen(covariance, d, values, vectors);

    SceneTransferData transfer;
    transfer.order = uint8_t(order);
    transfer.basisCount = uint8_t(basis);
    // The record holds d mean floats, then P vectors of d floats each. Order 3 with P = 4 gives 27
    // + 4·27 = 135 floats.
    transfer.floats.assign(mean.begin(), mean.end());
    for (unsigned b = 0; b < basis; ++b)
        for (unsigned k = 0; k < d; ++k)
            transfer.floats.push_back(float(vectors[size_t(k) * d + b]));
    // Each weight is the centred transfer row projected onto one of the first P eigenvectors. Mean
    // plus the weighted vectors gives back the row.
    std::vector<double> weights(count * basis, 0.0);
    for (size_t v = 0; v < count; ++v)
        for (unsigned b = 0; b < basis; ++b)
            for (unsigned k = 0; k < d; ++k)
                weights[v * basis + b] += (x[v * d + k] - mean[k]) * vectors[size_t(k) * d + b];
    // Each mesh receives its own slice of the weights, taken in the order VertexTransfer wrote the
    // vertices.
    size_t first = 0;
    for (uint32_t m : model.meshes) {
        AppendWeights(scene.meshes[m], &weights[first * basis], basis);
        first += scene.meshes[m].VertexCount();
    }
    model.transfer = std::move(transfer);
    return true;
}

// Every model node, depth first.
void Models(SceneNodeData& node, std::vector<SceneNodeData*>& out)
{
    // A model node with no meshes is left out, so it gets no transfer record. Nodes are visited
    // parent first, then children in order.
    if (node.type == SCENE_NODE_MODEL && !node.meshes.empty())
        out.push_back(&node);
    for (SceneNodeData& child : node.children)
        Models(child, out);
}

} // namespace

bool ComputeTransfer(SceneData& scene, unsigned order, unsigned basis, std::string* error)
{
    // The arguments are checked before the scene is touched. With no root there is nothing to
    // compute, and the call succeeds.
    if (order < D3DXSH_MINORDER || order > D3DXSH_MAXORDER || basis < 1 || basis > kMaxTransferBasis) {
        if (error)
            *error = "--prt takes an order from 2 to 6 and --basis from 1 to 8";
        return false;
    }
    if (!scene.root)
        return true;
    std::vector<SceneNodeData*> models;
    Models(*scene.root, models);
    // A mesh shared by several models is copied: each model gets its own weights.
    std::map<uint32_t, bool> taken;
    for (SceneNodeData* model : models)
        for (uint32_t& m : model->meshes) {
            if (taken[m]) {
                scene.meshes.push_back(scene.meshes[m]);
                m = uint32_t(scene.meshes.size() - 1);
            }
            taken[m] = true;
        }
    // One device and one set of directions serve every model. The loop stops at the first failure,
    // so models handled before it keep their new weights and records. The device is released
    // whether the loop succeeds or fails.
    RTCDevice device = rtcNewDevice("threads=1");
    const std::vector<Direction> directions = SampleDirections(order);
    bool ok = true;
    for (SceneNodeData* model : models)
        if (!(ok = ModelTransfer(scene, *model, device, directions, order, basis, error)))
            break;
    rtcReleaseDevice(device);
    return ok;
}

} // namespace SceneImport
