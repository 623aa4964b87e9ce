// Gr::ITexture: the texture interface of the graphics layer (images, cube maps,
// colour and depth render targets), and its read-back. Dx9/Dx9Texture.h
// implements it; the GPU texture behind one is the backend's business.
#pragma once

#include <cstdint>
#include <string>

#include "Rtl/RefObject.h"

class CImgMem;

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
};

// The texture as an image in its own pixel format, every level (and the six
// faces of a cube map); false when it has no image (failed load, depth target)
// or cannot be read back.
bool ReadTextureImage(const ITexture& texture, CImgMem& image);

} // namespace Gr
