// Read-only views of the records of a scene image (SceneFormat.h): each view
// is one pointer to a record inside an image that CSceneImage has checked, so
// every offset a view follows was proven to stay inside the image. A view made
// from anything else is undefined; an empty view (null record) reads as absent
// and its accessors return zeros. Views stay valid while their image lives.
//
//   CSceneImage image; image.Install(bytes, name);
//   for (SceneNode n = image.Root(); ...) n.Name(), n.PositionTrack().KeyCount() ...
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "Scene/SceneFormat.h"

namespace NScene {

// Reads a packed little-endian value (records have no alignment).
template <typename T>
inline T ReadLe(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The target of the self-relative offset stored at `field`; null when 0.
inline const uint8_t* FollowOffset(const uint8_t* field)
{
    const int32_t offset = ReadLe<int32_t>(field);
    return offset ? field + offset : nullptr;
}

// The NUL-terminated string an offset designates; "" when absent.
inline const char* FollowString(const uint8_t* field)
{
    const uint8_t* text = FollowOffset(field);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Base of every view: the record pointer and its field readers.
class SceneRecordView {
public:
    SceneRecordView() = default;
    explicit SceneRecordView(const uint8_t* record) : m_record(record) {}
    explicit operator bool() const { return m_record != nullptr; }
    const uint8_t* Record() const { return m_record; }
    bool operator==(const SceneRecordView& other) const { return m_record == other.m_record; }

protected:
    uint32_t U32(size_t at) const { return m_record ? ReadLe<uint32_t>(m_record + at) : 0; }
    float F32(size_t at) const { return m_record ? ReadLe<float>(m_record + at) : 0.0f; }
    const uint8_t* Ref(size_t at) const { return m_record ? FollowOffset(m_record + at) : nullptr; }
    const char* Str(size_t at) const { return m_record ? FollowString(m_record + at) : ""; }

    const uint8_t* m_record = nullptr;
};

// One animation channel: ascending key times and values of a fixed size.
class SceneTrack : public SceneRecordView {
public:
    using SceneRecordView::SceneRecordView;
    uint32_t KeyCount() const { return U32(TrackRec::kKeyCount); }
    float Time(uint32_t key) const { return key < KeyCount() ? ReadLe<float>(Ref(TrackRec::kTimes) + 4 * key) : 0.0f; }
    // Component c of key `key`, for values of `components` floats each.
    float Value(uint32_t key, unsigned components, unsigned c) const
    {
        return key < KeyCount() && c < components
                   ? ReadLe<float>(Ref(TrackRec::kValues) + 4 * (size_t(key) * components + c))
                   : 0.0f;
    }
};

class SceneTexture : public SceneRecordView {
public:
    using SceneRecordView::SceneRecordView;
    const char* FileName() const { return Str(TextureRec::kName); }
    bool IsCube() const { return m_record && (m_record[TextureRec::kFlags] & TextureRec::kCubeFlag); }
};

class SceneMaterial : public SceneRecordView {
public:
    using SceneRecordView::SceneRecordView;
    const char* Name() const { return Str(MaterialRec::kName); }
    const char* EffectFile() const { return Str(MaterialRec::kEffect); }
    uint32_t TextureCount() const { return U32(MaterialRec::kTextureCount); }
    // Index into the texture table of the material's i-th texture.
    uint32_t TextureIndex(uint32_t i) const
    {
        return i < TextureCount() ? ReadLe<uint32_t>(Ref(MaterialRec::kTextures) + 4 * size_t(i)) : 0;
    }
};

class SceneMesh : public SceneRecordView {
public:
    using SceneRecordView::SceneRecordView;
    uint32_t VertexFlags() const { return U32(MeshRec::kFlags); }
    uint32_t IndexCount() const { return U32(MeshRec::kIndexCount); }
    uint32_t VertexCount() const { return U32(MeshRec::kVertexCount); }
    uint32_t MaterialIndex() const { return U32(MeshRec::kMaterial); }
    unsigned Stride() const { return SceneVertexStride(VertexFlags()); }
    bool Has32BitIndices() const { return VertexCount() >= kIndex32VertexCount; }
    // Packed index bytes (IndexCount() x 2 or x 4) and vertex bytes (VertexCount() x Stride()).
    const uint8_t* IndexData() const { return IndexCount() ? Ref(MeshRec::kIndices) : nullptr; }
    const uint8_t* VertexData() const { return VertexCount() ? Ref(MeshRec::kVertices) : nullptr; }
    uint32_t Index(uint32_t i) const
    {
        if (i >= IndexCount())
            return 0;
        return Has32BitIndices() ? ReadLe<uint32_t>(IndexData() + 4 * size_t(i))
                                 : ReadLe<uint16_t>(IndexData() + 2 * size_t(i));
    }
    // Component c of the first three floats of vertex v (the position when bit 0 is set).
    float Lead(uint32_t v, unsigned c) const
    {
        return v < VertexCount() && c < 3 && Stride() >= 12 ? ReadLe<float>(VertexData() + size_t(v) * Stride() + 4 * c)
                                                           : 0.0f;
    }
};

class SceneSpline : public SceneRecordView {
public:
    using SceneRecordView::SceneRecordView;
    bool IsClosed() const { return m_record && ReadLe<uint16_t>(m_record + SplineRec::kClosed) != 0; }
    uint32_t KnotCount() const { return m_record ? ReadLe<uint16_t>(m_record + SplineRec::kKnotCount) : 0; }
    float Knot(uint32_t knot, unsigned c) const
    {
        return knot < KnotCount() && c < 3 ? ReadLe<float>(Ref(SplineRec::kKnots) + 12 * size_t(knot) + 4 * c) : 0.0f;
    }
};

// Spherical-harmonic transfer data: (1 + P) blocks of three channel runs of N x N floats.
class SceneTransfer : public SceneRecordView {
public:
    using SceneRecordView::SceneRecordView;
    unsigned Order() const { return m_record ? m_record[TransferRec::kOrder] : 0; }
    unsigned BasisCount() const { return m_record ? m_record[TransferRec::kBasisCount] : 0; }
    uint32_t FloatCount() const { return U32(TransferRec::kFloatCount); }
    // The floats the blocks need: (1 + P) x 3 x N x N (never more than FloatCount()).
    uint32_t UsedFloatCount() const { return (1 + BasisCount()) * 3 * Order() * Order(); }
    float Float(uint32_t i) const { return i < FloatCount() ? ReadLe<float>(Ref(TransferRec::kFloats) + 4 * size_t(i)) : 0.0f; }
};

class SceneNode : public SceneRecordView {
public:
    using SceneRecordView::SceneRecordView;
    unsigned Type() const { return m_record ? m_record[NodeRec::kType] : 0; }
    const char* Name() const { return Str(NodeRec::kName); }
    SceneTrack PositionTrack() const { return SceneTrack(Ref(NodeRec::kPosition)); }
    SceneTrack RotationTrack() const { return SceneTrack(Ref(NodeRec::kRotation)); }
    SceneTrack ScaleTrack() const { return SceneTrack(Ref(NodeRec::kScale)); }
    uint32_t ChildCount() const { return U32(NodeRec::kChildCount); }
    SceneNode Child(uint32_t i) const
    {
        return i < ChildCount() ? SceneNode(FollowOffset(Ref(NodeRec::kChildren) + 4 * size_t(i))) : SceneNode();
    }

    // Camera part (zeros and an empty track for other types).
    bool IsCamera() const { return m_record && Type() == SCENE_NODE_CAMERA; }
    float NearClip() const { return IsCamera() ? F32(NodeRec::kNear) : 0.0f; }
    float FarClip() const { return IsCamera() ? F32(NodeRec::kFar) : 0.0f; }
    SceneTrack FovTrack() const { return IsCamera() ? SceneTrack(Ref(NodeRec::kFov)) : SceneTrack(); }

    // Model part.
    bool IsModel() const { return m_record && Type() == SCENE_NODE_MODEL; }
    uint32_t MeshCount() const { return IsModel() ? U32(NodeRec::kMeshCount) : 0; }
    // Index into the mesh table of the model's i-th mesh.
    uint32_t MeshIndex(uint32_t i) const
    {
        return i < MeshCount() ? ReadLe<uint32_t>(Ref(NodeRec::kMeshes) + 4 * size_t(i)) : 0;
    }
    SceneTransfer Transfer() const { return IsModel() ? SceneTransfer(Ref(NodeRec::kTransfer)) : SceneTransfer(); }

    // Splines part.
    bool IsSplines() const { return m_record && Type() == SCENE_NODE_SPLINES; }
    uint32_t SplineCount() const { return IsSplines() ? U32(NodeRec::kSplineCount) : 0; }
    SceneSpline Spline(uint32_t i) const
    {
        return i < SplineCount() ? SceneSpline(FollowOffset(Ref(NodeRec::kSplines) + 4 * size_t(i))) : SceneSpline();
    }
};

} // namespace NScene
