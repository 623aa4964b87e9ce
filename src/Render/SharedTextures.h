// The process-wide shared-texture caches (plain and cube textures, keyed by
// the file-name part of their path, case-sensitive), through which image
// resources and scene materials load textures, so that one file gives one
// texture. The demo empties both when it is cleared and when it reloads its
// resources. A file that cannot be read gives the white 4 x 4 texture (not
// cached) and "Error loading texture '%S'" in the error log. Main thread only.
#pragma once

#include <string_view>

namespace Gr {
class ITexture;
}

// A 2D texture for the path with one reference for the caller; null only
// without a device.
Gr::ITexture* LoadSharedTexture(std::string_view path);
// The same from the cube-texture table, made with the device's cube-texture creation.
Gr::ITexture* LoadSharedCubeTexture(std::string_view path);
// A new opaque white 4 x 4 texture (null without a device or on failure).
Gr::ITexture* CreateWhiteTexture();
// Releases every cached texture and empties both caches.
void ClearSharedTextures();
