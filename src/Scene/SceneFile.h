// The stored form of a scene file: the plain image (signature first), or the
// image's size as a 32-bit word followed by one compressed block (Rtl/Cmp.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Scene/SceneImage.h"

namespace NScene {

// Largest plain size a compressed file may announce; a larger one is taken as
// a failed decompression (and so reported as a wrong signature).
constexpr uint32_t kMaxScenePlainSize = 1u << 30;

// The plain image of a stored file. A compressed file whose block does not
// decompress to its announced size gives back the stored bytes themselves,
// which then fail the signature test.
std::vector<uint8_t> SceneDecodeFile(std::vector<uint8_t> stored);
// True when the stored bytes are in the compressed form (no signature first).
bool SceneFileIsCompressed(const std::vector<uint8_t>& stored);
// The stored form of an image: as it is, or compressed behind its size.
std::vector<uint8_t> SceneEncodeFile(const std::vector<uint8_t>& image, bool compress);
// Decodes and installs a stored file (messages as CSceneImage::Install).
bool SceneLoadFile(CSceneImage& image, std::vector<uint8_t> stored, std::string_view fileName);

} // namespace NScene
