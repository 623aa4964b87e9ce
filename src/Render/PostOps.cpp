// The render module's post operations over PostRunTechnique.
#include "Render/PostOps.h"

#include "Dx9/GrDevice.h"
#include "Render/Post.h"

namespace {

// The source's texel size goes in the first two slots and w in the fourth; a 320-wide source gives
// 0.003125, and a zero size gives 0 rather than dividing by zero.
void SetSourceParameters(int source, float w)
{
    uint32_t width = 0, height = 0;
    PostSurfaceSize(source, &width, &height);
    PostSetParameter("blurparms", width ? 1.0f / float(width) : 0.0f, height ? 1.0f / float(height) : 0.0f, 0.0f, w);
}

// The parameters are set before the technique runs, so it draws with this source's values.
void Run(const char* technique, int source, int dest, float w)
{
    SetSourceParameters(source, w);
    PostRunTechnique(dest, technique, source);
}

} // namespace

void PostCopy(int source, int dest) { Run("copy", source, dest, 0.0f); }
void PostDownSample(int source, int dest) { Run("downsample", source, dest, 0.0f); }
void PostDownSampleIntensity(int source, int dest) { Run("idownsample", source, dest, 0.0f); }
void PostBlurHorizontal(int source, int dest, float radius) { Run("blurhorz", source, dest, radius); }
void PostBlurVertical(int source, int dest, float radius) { Run("blurvert", source, dest, radius); }
void PostAdd(int source, int dest, float amount) { Run("add", source, dest, amount); }
void PostAddSmooth(int source, int dest, float amount) { Run("addsmooth", source, dest, amount); }
void PostMod2x(int source, int dest, float amount) { Run("modx", source, dest, amount); }

void PostDistort(int source, int dest, float amplitude, float frequency, float time)
{
    // Distortion sets aft first, then blurparms, and draws the grid itself between begin and end
    // instead of going through PostRunTechnique.
    PostSetParameter("aft", amplitude, frequency, time, 0.0f);
    SetSourceParameters(source, 0.0f);
    // If the operation is refused, nothing is drawn and PostEndOperation is not called.
    if (!PostBeginOperation(dest, "distort", source))
        return;
    // Without a post camera the operation is still ended, with nothing drawn.
    if (Gr::ICamera* camera = PostCamera())
        PostDevice()->DrawScene(camera);
    PostEndOperation(dest);
}
