// The shared-texture caches.
#include "Render/SharedTextures.h"

#include <cstring>
#include <map>
#include <string>

#include "Dx9/GrDevice.h"
#include "Dx9/GrTexture.h"
#include "Log/Log.h"
#include "Render/RenderDevice.h"
#include "Rtl/Package.h"
#include "Rtl/Str.h"

namespace {

// File-name part -> the table's reference.
using TextureTable = std::map<std::string, Gr::ITexture*, std::less<>>;
// Each entry holds one reference of its own to its texture.
TextureTable g_textures;
TextureTable g_cubeTextures;

// The table is swapped out first, so it is already empty while the releases run; null entries are
// skipped.
void ClearTable(TextureTable& table)
{
    TextureTable entries;
    entries.swap(table);
    for (auto& [name, texture] : entries)
        if (texture)
            texture->Release();
}

// The key is only the file-name part, so two paths with the same file name share one texture. A
// hit adds a reference for the caller.
Gr::ITexture* LoadThroughTable(TextureTable& table, std::string_view path, bool cube)
{
    Gr::IDevice* device = RenderDevice();
    if (!device)
        return nullptr;
    const std::string_view name = Str::FileNamePart(path);
    if (auto found = table.find(name); found != table.end()) {
        found->second->AddRef();
        return found->second;
    }
    std::string bytes;
    Gr::ITexture* texture = nullptr;
    if (ReadDemoFile(bytes, path)) {
        const auto size = static_cast<uint32_t>(bytes.size());
        texture = cube ? device->CreateCubeTexture(size, bytes.data()) : device->CreateTextureFromMemory(size, bytes.data());
    }
    // A failed load is not cached, so the next call tries the file again; the caller gets a fresh
    // white texture, or null if even that fails.
    if (!texture) {
        LogPrint(LOG_ERROR, "Error loading texture '%S'", std::string(path).c_str());
        return CreateWhiteTexture();
    }
    // The reference from creation stays with the table, and AddRef gives the caller a second one.
    table.emplace(std::string(name), texture);
    texture->AddRef();
    return texture;
}

} // namespace

// The texture is 4 x 4; each row is 16 bytes of 0xFF, four pixels of four bytes. Rows step by
// pitch, which can exceed 16. If Lock fails, the texture is returned unfilled.
Gr::ITexture* CreateWhiteTexture()
{
    Gr::IDevice* device = RenderDevice();
    Gr::ITexture* texture = device ? device->CreateTexture(4, 4, 0, 0) : nullptr;
    if (!texture)
        return nullptr;
    if (Gr::SLockedRect* locked = texture->Lock()) {
        for (int row = 0; row < 4; ++row)
            std::memset(static_cast<uint8_t*>(locked->bits) + row * locked->pitch, 0xFF, 16);
        texture->Unlock();
    }
    return texture;
}

Gr::ITexture* LoadSharedTexture(std::string_view path)
{
    return LoadThroughTable(g_textures, path, false);
}

Gr::ITexture* LoadSharedCubeTexture(std::string_view path)
{
    return LoadThroughTable(g_cubeTextures, path, true);
}

void ClearSharedTextures()
{
    ClearTable(g_textures);
    ClearTable(g_cubeTextures);
}
