// Post-processing: five numbered surfaces (0 the back buffer, 1 and 2 quarter-
// size targets, 3 and 4 screen-size targets), the built-in post material, and
// the operations that compose a frame's final image.
//
// Order of use: PostInit (after the device exists) -> per frame:
// PostPrepareSurfaces (output size) -> PostSetTarget (3) -> draw effects ->
// "copy" or PostApplyFinalTint into the back buffer -> ... -> PostShutdown
// (before the device goes). The state is the post module's process-wide slot.
// Surface numbers outside 0..4, missing surfaces and the back buffer used as a
// source are refused with a logged message; nothing is drawn then.
#pragma once

#include <cstdint>

#include "Dx9/GrScene.h"
#include "Dx9/GrTexture.h"

namespace Gr {
class IDevice;
class IMaterial;
}

enum EPostSurface : int {
    POST_SURFACE_BACK_BUFFER = 0,
    POST_SURFACE_RT_QUARTER_A = 1,
    POST_SURFACE_RT_QUARTER_B = 2,
    POST_SURFACE_RT_SCREEN_A = 3,
    POST_SURFACE_RT_SCREEN_B = 4,
};
constexpr int kPostSurfaceCount = 5;

// Bits of the wanted surfaces.
enum EPostWanted : uint32_t {
    POST_WANT_QUARTER_A = 2,
    POST_WANT_QUARTER_B = 4,
    POST_WANT_SCREEN_A = 8,
    POST_WANT_SCREEN_B = 16,
    POST_WANT_ALL = 30,
};

// Creates the post material, the post camera and the distortion grid.
void PostInit(Gr::IDevice& device);
// Releases the surfaces, the camera, the material and the grid.
void PostShutdown();
// (Re)creates the surfaces when the size changed; false for a zero size.
bool PostPrepareSurfaces(uint32_t width, uint32_t height);
// Binds a surface as the render target (0: the back buffer) unless it is bound.
void PostSetTarget(int surface);
// Runs a technique of the post material from surface source into dest
// (centred and unscaled when dest is the back buffer).
void PostRunTechnique(int dest, const char* technique, int source);
// The two halves of PostRunTechnique, for operations that draw something else
// than the unit quad: Begin selects the technique, binds the source and the
// target (and the centred viewport for the back buffer); false when refused.
// End restores the full viewport after drawing into the back buffer.
bool PostBeginOperation(int dest, const char* technique, int source);
void PostEndOperation(int dest);
// The final tint from surface 3 into the back buffer.
void PostApplyFinalTint(const float* colour, float tintAmount, float saturation, float contrast);

// ---- state, for the render module and tests
Gr::IDevice* PostDevice();
uint32_t PostScreenWidth();
uint32_t PostScreenHeight();
uint32_t PostWantedSurfaces();
// The surface's texture (null for 0, out of range, or not made yet).
Gr::ITexture* PostSurface(int surface);
// Exchanges the textures of surfaces 3 and 4.
void PostSwapScreens();
Gr::IMaterial* PostMaterial();
Gr::ICamera* PostCamera();
Gr::IModel* PostGrid();
// Pixel size of a surface (quarter size for 1 and 2, screen size otherwise).
void PostSurfaceSize(int surface, uint32_t* width, uint32_t* height);
// Sets one of the post material's four-float parameters by name.
void PostSetParameter(const char* name, float x, float y, float z, float w);
