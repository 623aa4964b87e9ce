// Dx9::CDxTexture and its three kinds: 2D textures (images, lockable textures,
// colour render targets), cube maps and depth targets. Every texture is on a
// process-wide list so that the device can tell each of a reset; render
// targets, dynamic textures and depth targets drop their GPU storage at the
// loss and get new (undefined) storage at the reset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dx9/GrTexture.h"
#include "Platform/Gpu/Texture.h"

namespace Dx9 {

class CDxDevice;

enum ETextureKind : uint32_t { DX_TEX_2D = 0, DX_TEX_CUBE = 1, DX_TEX_DEPTH = 2 };

// Flags of 2D textures.
enum ETextureFlags : uint32_t {
    DX_TEXF_AUTOMIP = 1,       // automatic mipmaps (targets) or a single level (lockable)
    DX_TEXF_DYNAMIC = 2,
    DX_TEXF_LOCKED = 4,
    DX_TEXF_RENDER_TARGET = 8,
};

// Pixel-format index of the image library ("ARGB 8888" = 0 ... 22 = none).
constexpr int kNoPixelFormat = 22;
Gpu::EFormat GpuFormatOfIndex(int formatIndex);
// Level count of a lockable texture whose larger side is `side`.
int LockableLevelCount(int side);

class CDxTexture : public Gr::ITexture {
public:
    ~CDxTexture() override;
    // The GPU texture; null when there is none (failed load, depth target).
    virtual Gpu::CTexture* GetTexture() const = 0;
    uint32_t Kind() const { return m_kind; }
    uint32_t Flags() const { return m_flags; }
    // Frees the GPU storage for good (the device is going away).
    virtual void DropStorage() = 0;

    // Calls fn on every live texture, in creation order.
    template <class F>
    static void ForEach(F&& fn)
    {
        for (CDxTexture* t = s_first; t;) {
            CDxTexture* next = t->m_next;
            fn(*t);
            t = next;
        }
    }
    static size_t LiveCount();

protected:
    CDxTexture(CDxDevice& device, uint32_t kind, uint32_t flags);
    Gpu::CDevice* Gpu() const;

    CDxDevice& m_device;
    uint32_t m_kind;
    uint32_t m_flags;

private:
    static CDxTexture* s_first;  // the process-wide list
    CDxTexture* m_prev = nullptr;
    CDxTexture* m_next = nullptr;
};

// The GPU texture behind a graphics-layer texture (this backend makes every
// one); null for none.
Gpu::CTexture* GpuTextureOf(const Gr::ITexture* texture);

class CDxTexture2d : public CDxTexture {
public:
    // A lockable texture (CreateTexture) or a colour target (CreateRenderTarget).
    static CDxTexture2d* CreateLockable(CDxDevice& device, int width, int height, uint32_t flags, int formatIndex);
    static CDxTexture2d* CreateTarget(CDxDevice& device, int width, int height, uint32_t flags, int formatIndex,
                                      uint32_t value = 0);
    // From an image file; width and height stay 0 unless fromMemory records them.
    static CDxTexture2d* CreateFromFile(CDxDevice& device, const void* data, size_t size, bool recordSize);

    void GetSize(int* width, int* height) const override;
    Gr::SLockedRect* Lock() override;
    void Unlock() override;
    bool SaveToFile(const std::string& path) override;
    void OnLostDevice() override;
    void OnResetDevice() override;
    Gpu::CTexture* GetTexture() const override { return m_texture.get(); }
    void DropStorage() override { m_texture.reset(); }

    int GetLevelCount() const { return m_levels; }
    int GetFormatIndex() const { return m_format; }

private:
    CDxTexture2d(CDxDevice& device, uint32_t flags) : CDxTexture(device, DX_TEX_2D, flags) {}
    bool TakesPartInReset() const { return m_flags & (DX_TEXF_RENDER_TARGET | DX_TEXF_DYNAMIC); }
    void CreateStorage();

    int m_width = 0;
    int m_height = 0;
    int m_format = kNoPixelFormat;
    int m_levels = 0;
    uint32_t m_value = 0;
    std::vector<uint8_t> m_lockCopy;  // the locked top level
    Gr::SLockedRect m_locked;
    std::unique_ptr<Gpu::CTexture> m_texture;
};

class CDxTextureCube : public CDxTexture {
public:
    static CDxTextureCube* CreateFromFile(CDxDevice& device, const void* data, size_t size);
    void GetSize(int* width, int* height) const override;
    Gr::SLockedRect* Lock() override { return nullptr; }
    void Unlock() override {}
    bool SaveToFile(const std::string& path) override;
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    Gpu::CTexture* GetTexture() const override { return m_texture.get(); }
    void DropStorage() override { m_texture.reset(); }

private:
    explicit CDxTextureCube(CDxDevice& device) : CDxTexture(device, DX_TEX_CUBE, 0) {}
    std::unique_ptr<Gpu::CTexture> m_texture;
};

class CDxTextureDepth : public CDxTexture {
public:
    static CDxTextureDepth* Create(CDxDevice& device, int width, int height, uint32_t value = 0);
    void GetSize(int* width, int* height) const override;
    Gr::SLockedRect* Lock() override { return nullptr; }
    void Unlock() override {}
    bool SaveToFile(const std::string&) override { return false; }
    void OnLostDevice() override { m_surface.reset(); }
    void OnResetDevice() override;
    Gpu::CTexture* GetTexture() const override { return nullptr; }
    void DropStorage() override { m_surface.reset(); }
    // The depth-stencil surface bound by SetRenderTargets.
    Gpu::CTexture* GetSurface() const { return m_surface.get(); }

private:
    explicit CDxTextureDepth(CDxDevice& device) : CDxTexture(device, DX_TEX_DEPTH, 0) {}
    int m_width = 0;
    int m_height = 0;
    uint32_t m_value = 0;
    std::unique_ptr<Gpu::CTexture> m_surface;
};

// The image file format chosen by a path's extension; false (and the logged
// message) for any other extension.
bool ImageFileFormatOf(const std::string& path, int* format);

} // namespace Dx9
