// Gr::ITexture: the texture interface of the graphics layer (images, cube maps,
// colour and depth render targets). Dx9/Dx9Texture.h implements it.
#pragma once

#include <cstdint>
#include <string>

#include "Rtl/RefObject.h"

namespace Gpu {
class CTexture;
}

namespace Gr {

// A locked top level: rows of `pitch` bytes in the texture's pixel format.
struct SLockedRect {
    int pitch = 0;
    void* bits = nullptr;
};

class ITexture : public CRefObject {
public:
    virtual void GetSize(int* width, int* height) const = 0;
    // The top level for writing (or reading back a render target); null on failure.
    virtual SLockedRect* Lock() = 0;
    virtual void Unlock() = 0;
    // Writes the texture; the format follows the extension (bmp, jpg, tga, png, dds, hdr).
    virtual bool SaveToFile(const std::string& path) = 0;
    virtual void OnLostDevice() = 0;
    virtual void OnResetDevice() = 0;
    // The GPU texture; null when there is none (failed load, depth target).
    virtual Gpu::CTexture* GetTexture() const = 0;
};

} // namespace Gr
