// Plain and compressed scene files.
#include "Scene/SceneFile.h"

#include <cstring>

#include "Rtl/Cmp.h"

namespace NScene {

// Converts between a scene image and its stored form. SceneEncodeFile returns the image as it is,
// or puts the image's 32-bit size in front of one compressed block. SceneDecodeFile undoes this
// whenever the first word is not the signature, and SceneLoadFile passes the result to
// CSceneImage::Install. Any decode failure returns the stored bytes, so Install's signature check
// reports it.
bool SceneFileIsCompressed(const std::vector<uint8_t>& stored)
{
    return stored.size() < 4 || ReadLe<uint32_t>(stored.data()) != kSceneSignature;
}

std::vector<uint8_t> SceneDecodeFile(std::vector<uint8_t> stored)
{
    if (!SceneFileIsCompressed(stored) || stored.size() < 4)
        return stored;
    const uint32_t plainSize = ReadLe<uint32_t>(stored.data());
    // Every size accepted here is below the signature's word value, so a compressed file is never
    // read as a plain one.
    if (plainSize > kMaxScenePlainSize)
        return stored;
    std::vector<uint8_t> plain(plainSize);
    if (!CmpDecompress(stored.data() + 4, stored.size() - 4, plain.data(), plain.size()))
        return stored;
    return plain;
}

std::vector<uint8_t> SceneEncodeFile(const std::vector<uint8_t>& image, bool compress)
{
    if (!compress)
        return image;
    const std::vector<uint8_t> block = CmpCompress(image.data(), image.size());
    std::vector<uint8_t> stored(4 + block.size());
    const uint32_t size = uint32_t(image.size());
    std::memcpy(stored.data(), &size, 4);
    std::memcpy(stored.data() + 4, block.data(), block.size());
    return stored;
}

bool SceneLoadFile(CSceneImage& image, std::vector<uint8_t> stored, std::string_view fileName)
{
    return image.Install(SceneDecodeFile(std::move(stored)), fileName);
}

} // namespace NScene
