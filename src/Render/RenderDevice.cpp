// The drawing device's lookup.
#include "Render/RenderDevice.h"

#include "Dx9/GrDevice.h"
#include "Render/Post.h"

// The post device wins when both exist; the result is null only when neither does.
Gr::IDevice* RenderDevice()
{
    if (Gr::IDevice* device = PostDevice())
        return device;
    return Gr::CurrentDevice();
}
