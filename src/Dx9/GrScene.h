// The scene interfaces of the graphics layer: models (parts drawn with
// materials under one transform), areas (ordered lists of models), cameras
// (view, projection and the area they show) and the skin source a skinned
// model's creator supplies. Dx9/Dx9Model.h and Dx9/Dx9Camera.h implement them.
//
// Transforms are 12 floats: the three columns of a 4 x 3 row-vector matrix,
// each column as (m0c, m1c, m2c, m3c). The identity is
// (1,0,0,0, 0,1,0,0, 0,0,1,0).
#pragma once

#include <cstdint>

#include "Rtl/Array.h"
#include "Rtl/RefObject.h"

namespace Dx9 {
struct SDxPart;
}

namespace Gr {

class ICamera;
class IGeometry;
class IMaterial;
class IModel;

// The two draw queues a camera is drawn with: 0 opaque, 1 translucent, each the
// parts in the order they were queued.
struct SDrawQueues {
    static constexpr int kCount = 2;
    TArray<Dx9::SDxPart*> queue[kCount] = {TArray<Dx9::SDxPart*>(64), TArray<Dx9::SDxPart*>(64)};
};

constexpr int kTransformFloats = 12;
extern const float kIdentityTransform[kTransformFloats];

// Supplied by the creator of a skinned model.
class ISkinSource {
public:
    virtual ~ISkinSource() = default;
    // Writes boneCount matrices of 3 x 4 floats (the three columns of each
    // 4 x 3 bone transform) for one part into `matrices`.
    virtual void WriteBoneMatrices(uint32_t partIndex, uint32_t boneCount, float* matrices) = 0;
    // Called when the model is queued for a camera.
    virtual void Prepare() = 0;
};

// Model flags beside the creation flags.
enum EModelFlags : uint32_t {
    GR_MODEL_INSTANCES_LOCKED = 2,
    GR_MODEL_IDENTITY = 4,
};

class IModel : public CRefObject {
public:
    virtual bool IsPartVisible(uint32_t index) const = 0;
    // An array of `count` 4 x 4 instance matrices (row by row) to fill.
    virtual float* LockInstances(uint32_t count) = 0;
    virtual void UnlockInstances() = 0;
    // Sphere centred on the model's origin with radius r * sqrt(3).
    virtual void SetBoundingRadius(float radius) = 0;
    virtual void SetPartGeometry(uint32_t index, IGeometry* geometry) = 0;
    virtual void SetPartMaterial(uint32_t index, IMaterial* material) = 0;
    virtual void SetMaterial(IMaterial* material) = 0;
    virtual void SetPartVisible(uint32_t index, bool visible) = 0;
    // Stores the transform; true when it is the identity.
    virtual bool SetTransform(const float* transform) = 0;
    virtual void RemoveFromArea() = 0;
    // Appends the visible parts to the camera's opaque or translucent queue
    // unless the bounding sphere is outside the camera.
    virtual void Enqueue(ICamera* camera, SDrawQueues& queues) = 0;
};

class IArea : public CRefObject {
public:
    virtual void Reserved() {}
    // Moves the model to the end of this area (out of any area it was in).
    virtual void Add(IModel* model) = 0;
    virtual void Remove(IModel* model) = 0;
};

class ICamera : public CRefObject {
public:
    virtual IArea* GetArea() const = 0;
    virtual void SetArea(IArea* area) = 0;
    // The eye, three floats.
    virtual const float* GetPosition() const = 0;
    // World-space direction through screen point (x, y), both 0..1 with y up.
    virtual void GetRayDirection(float x, float y, float* direction) const = 0;
    // The view matrix in the 12-float layout.
    virtual void GetViewTransform(float* transform) const = 0;
    // Normalised device x and y of a world point.
    virtual void Project(const float* point, float* xy) const = 0;
    // rect = (left, bottom, right, top).
    virtual void SetOrthographic(const float* eye, const float* target, const float* up, const float* rect,
                                 float zNear, float zFar) = 0;
    virtual void SetPerspective(const float* eye, const float* target, const float* up, float fovY, float aspect,
                                float zNear, float zFar) = 0;
};

class CIGrModel : public IModel {};
class CIGrCamera : public ICamera {};

} // namespace Gr
