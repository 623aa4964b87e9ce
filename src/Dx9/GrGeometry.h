// Gr::IGeometry: a triangle list in a described vertex format with optional
// indices, and the vertex-format description it is created from.
//
// A description is an array of int32 pairs (element type, usage) ended by the
// element type GR_VT_END. Elements follow each other without gaps; the usage
// index of an element counts the earlier elements with the same usage.
#pragma once

#include <cstdint>

#include "Rtl/RefObject.h"

namespace Gr {

enum EVertexType : int32_t {
    GR_VT_UBYTE4 = 0,
    GR_VT_UBYTE4N = 1,
    GR_VT_COLOR = 2,
    GR_VT_FLOAT1 = 3,
    GR_VT_FLOAT2 = 4,
    GR_VT_FLOAT3 = 5,
    GR_VT_FLOAT4 = 6,
    GR_VT_SHORT2N = 7,
    GR_VT_END = 8,
};

enum EVertexUsage : int32_t {
    GR_VU_POSITION = 0,
    GR_VU_BLENDWEIGHT = 1,
    GR_VU_BLENDINDICES = 2,
    GR_VU_COLOR = 3,
    GR_VU_NORMAL = 4,
    GR_VU_TANGENT = 5,
    GR_VU_BINORMAL = 6,
    GR_VU_TEXCOORD = 7,
};

// Creation flags and run-time flags of a geometry.
enum EGeometryFlags : uint32_t {
    GR_GEOM_INDEX32 = 1,          // 32-bit indices (static geometry only)
    GR_GEOM_DYNAMIC = 2,          // data in system memory, streamed at each draw
    GR_GEOM_INSTANCED = 4,        // drawn once per instance transform of its model
    GR_GEOM_INDICES_LOCKED = 8,
    GR_GEOM_VERTICES_LOCKED = 16,
};

class IGeometry : public CRefObject {
public:
    virtual uint32_t GetIndexCount() const = 0;
    virtual uint32_t GetVertexCount() const = 0;
    // Writable arrays of `count` indices (16-bit, or 32-bit with GR_GEOM_INDEX32)
    // or count x stride vertex bytes; null when the buffer cannot be made.
    virtual void* LockIndices(uint32_t count) = 0;
    virtual void* LockVertices(uint32_t count) = 0;
    virtual void UnlockIndices() = 0;
    virtual void UnlockVertices() = 0;
};

// The interface base every implementation derives from.
class CIGrGeometry : public IGeometry {};

} // namespace Gr
