// The end of loading: building ahead what the first frame of each part would
// otherwise build (post surfaces, linked and compiled programs), so that
// playback and seeks do not stall on it.
#include "Demo/Demo.h"
#include "Dx9/GrDevice.h"
#include "Render/Post.h"

void CDemo::PrepareForPlayback()
{
    if (!m_device)
        return;
    uint32_t width = 0, height = 0;
    OutputSize(m_device->GetCurrentSetting(Gr::GR_SET_WIDTH), m_device->GetCurrentSetting(Gr::GR_SET_HEIGHT), &width,
               &height);
    PostPrepareSurfaces(width, height);
    // The bar stays full while the programs are compiled; the screen is drawn
    // again every few materials so that the window keeps answering.
    Gr::PrepareMaterials(*m_device, [this](size_t done, size_t total) {
        if (done % 4 == 0 || done == total)
            DrawLoadingScreen(1.0f);
    });
}
