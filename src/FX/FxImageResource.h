// CImageResource: an image file (type "image", "*.dds;*.jpg;*.png;*.tga")
// loaded as a texture through the shared-texture table, so two resources
// whose paths end in the same file name share the first one's texture; a
// missing file gives the white 4 x 4 texture and a logged error.
#pragma once

#include <string_view>

#include "Demo/Resource.h"

namespace Gr {
class ITexture;
}

class CImageResource final : public CDemoResource {
public:
    explicit CImageResource(std::string_view fileName);
    ~CImageResource() override;
    void Reload() override;
    // The texture (the resource keeps its reference); null without a device.
    Gr::ITexture* GetTexture() const { return m_texture; }

private:
    Gr::ITexture* m_texture = nullptr;
};

// The "image" resource type's factory.
IResource* CreateImageResource(std::string_view fileName);
