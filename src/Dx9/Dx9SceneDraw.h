// Drawing with materials: a camera's scene (cull, queue, draw opaque then
// translucent parts with the shared parameters) and the unit quad. These are
// the bodies of the device's DrawScene and DrawQuad.
#pragma once

#include "Dx9/Dx9Dev.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrScene.h"

namespace Dx9 {

// Draws the camera's area; 0 (also when the frame is skipped).
int DrawSceneWith(CDxDevice& device, Gr::ICamera* camera);
// Draws the unit quad (0,0)-(1,1) with every pass of the material's current
// technique; with a camera its matrices and eye are set on the material first.
int DrawQuadWith(CDxDevice& device, Gr::IMaterial* material, Gr::ICamera* camera);
// The unit quad's vertex format description (position only).
extern const int32_t kQuadVertexFormat[3];

} // namespace Dx9
