// Image resources.
#include "FX/FxImageResource.h"

#include "Dx9/GrTexture.h"
#include "Render/SharedTextures.h"

CImageResource::CImageResource(std::string_view fileName) : CDemoResource(fileName)
{
    // Loading here means a texture, or null without a device, is ready as soon as the resource
    // exists.
    Reload();
}

CImageResource::~CImageResource()
{
    if (m_texture)
        m_texture->Release();
}

void CImageResource::Reload()
{
    // The old reference is dropped before a new one comes from the shared table, so repeated
    // Reloads hold only one.
    if (m_texture)
        m_texture->Release();
    m_texture = LoadSharedTexture(GetFileName());
}

IResource* CreateImageResource(std::string_view fileName)
{
    auto* resource = new CImageResource(fileName);
    resource->SetType("image");
    return resource;
}
