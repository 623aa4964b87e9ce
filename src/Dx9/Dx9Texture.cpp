// Textures of the device: creation rules, locking, saving by extension, and
// the process-wide list the device walks around a reset.
#include "Dx9/Dx9Texture.h"

#include "Dx9/Dx9Dev.h"
#include "Log/Log.h"
#include "Platform/Gpu/TextureIo.h"
#include "Rtl/Str.h"

namespace Dx9 {

// Head of the list of every live texture. The constructor appends at the tail and the destructor
// unlinks, so ForEach visits textures in creation order.
CDxTexture* CDxTexture::s_first = nullptr;

// ---------------------------------------------------------------- formats and levels

Gpu::EFormat GpuFormatOfIndex(int formatIndex)
{
    // Maps the image library's format index to a GPU format by position. Entries of Unknown leave
    // that index without a GPU format, and the bounds check below also gives Unknown for
    // kNoPixelFormat (22) or any negative index.
    static const Gpu::EFormat kFormats[] = {
        Gpu::EFormat::A8R8G8B8, Gpu::EFormat::X8R8G8B8, Gpu::EFormat::A4R4G4B4, Gpu::EFormat::A1R5G5B5,
        Gpu::EFormat::A2R10G10B10, Gpu::EFormat::R8G8B8, Gpu::EFormat::R5G6B5, Gpu::EFormat::X1R5G5B5,
        Gpu::EFormat::R32F, Gpu::EFormat::A8L8, Gpu::EFormat::A4L4, Gpu::EFormat::Unknown,
        Gpu::EFormat::L8, Gpu::EFormat::A8, Gpu::EFormat::Unknown, Gpu::EFormat::V8U8,
        Gpu::EFormat::DXT1, Gpu::EFormat::DXT3, Gpu::EFormat::DXT5, Gpu::EFormat::Unknown,
        Gpu::EFormat::DXT5, Gpu::EFormat::DXT5};
    return formatIndex >= 0 && formatIndex < 22 ? kFormats[formatIndex] : Gpu::EFormat::Unknown;
}

// Counts levels as the position of the highest set bit plus one, adding one more when the side is
// not a power of two and the next bit down is also set. Side 256 gives 9; side 384 (bits 8 and 7)
// gives 10; side 320 (bits 8 and 6) gives 9. Sides below 1 give a single level.
int LockableLevelCount(int side)
{
    if (side < 1)
        return 1;
    const auto m = static_cast<uint32_t>(side);
    int highest = 31;
    // Cannot run past bit 0, because the check above ensures side is at least 1 and so has a set
    // bit.
    while (!((m >> highest) & 1))
        --highest;
    int levels = highest + 1;
    const bool powerOfTwo = (m & (m - 1)) == 0;
    if (!powerOfTwo && highest > 0 && ((m >> (highest - 1)) & 1))
        ++levels;
    return levels;
}

namespace {

// The GPU layer allocates no more levels than a full chain has.
int AllocatedLevels(int levels, int width, int height)
{
    // The full chain counts halvings of the larger side down to 1. For a 384 side the loop sees
    // 384, 192, 96, 48, 24, 12, 6 and 3, so full is 9. A lockable request of 10 levels, or the 99
    // used for automatic mipmaps, is therefore cut to 9.
    int full = 1;
    for (int side = width > height ? width : height; side > 1; side >>= 1)
        ++full;
    return levels < full ? levels : full;
}

std::string Extension(const std::string& path)
{
    const std::string_view name = Str::FileNamePart(path);
    const size_t dot = name.rfind('.');
    // With no dot in the file name the whole path comes back, which then matches no known
    // extension.
    return dot == std::string_view::npos ? path : std::string(name.substr(dot + 1));
}

bool SaveGpuTexture(const Gpu::CTexture* texture, const std::string& path)
{
    int format = 0;
    // The extension is checked before the texture, so an unsupported extension is logged even when
    // the texture is null.
    if (!ImageFileFormatOf(path, &format) || !texture)
        return false;
    std::string error;
    // The index found in kExtensions is cast straight to EImageFileFormat, so that table's order
    // has to follow the enum's order.
    if (Gpu::SaveTextureToFile(*texture, path, static_cast<Gpu::EImageFileFormat>(format), &error))
        return true;
    LogPrint(LOG_ERROR, "Unable to save texture %s: %s", path.c_str(), error.c_str());
    return false;
}

} // namespace

bool ImageFileFormatOf(const std::string& path, int* format)
{
    // Compared without case, so "PNG" and "png" both give format 3.
    static const char* const kExtensions[] = {"bmp", "jpg", "tga", "png", "dds", "hdr"};
    const std::string extension = Extension(path);
    for (int i = 0; i < 6; ++i)
        if (Str::EqualsNoCase(extension, kExtensions[i])) {
            *format = i;
            return true;
        }
    LogPrintW(LOG_ERROR, "Unsupported file extension '%S'", extension.c_str());
    return false;
}

// ---------------------------------------------------------------- the list

CDxTexture::CDxTexture(CDxDevice& device, uint32_t kind, uint32_t flags) : m_device(device), m_kind(kind), m_flags(flags)
{
    // Walks to the tail so the new texture is appended. m_prev ends as the last node passed, or
    // stays null when the list was empty. Each creation costs time linear in the number of live
    // textures.
    CDxTexture** link = &s_first;
    while (*link) {
        m_prev = *link;
        link = &(*link)->m_next;
    }
    *link = this;
}

CDxTexture::~CDxTexture()
{
    (m_prev ? m_prev->m_next : s_first) = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
}

size_t CDxTexture::LiveCount()
{
    size_t count = 0;
    ForEach([&](CDxTexture&) { ++count; });
    return count;
}

Gpu::CDevice* CDxTexture::Gpu() const
{
    return m_device.GetGpu();
}

Gpu::CTexture* GpuTextureOf(const Gr::ITexture* texture)
{
    // The static cast relies on every Gr::ITexture passed in being a CDxTexture; a null texture
    // gives null.
    return texture ? static_cast<const CDxTexture*>(texture)->GetTexture() : nullptr;
}

// ---------------------------------------------------------------- 2D textures

CDxTexture2d* CDxTexture2d::CreateLockable(CDxDevice& device, int width, int height, uint32_t flags, int formatIndex)
{
    // Only AUTOMIP and DYNAMIC are kept from the caller's flags, so a lockable texture never
    // starts as a render target or locked. With AUTOMIP it records one level, but CreateStorage
    // still allocates the full chain.
    auto* texture = new CDxTexture2d(device, flags & (DX_TEXF_AUTOMIP | DX_TEXF_DYNAMIC));
    texture->m_width = width;
    texture->m_height = height;
    texture->m_format = formatIndex;
    texture->m_levels = (flags & DX_TEXF_AUTOMIP) ? 1 : LockableLevelCount(width > height ? width : height);
    texture->CreateStorage();
    return texture;
}

CDxTexture2d* CDxTexture2d::CreateTarget(CDxDevice& device, int width, int height, uint32_t flags, int formatIndex,
                                         uint32_t value)
{
    // RENDER_TARGET is always added. This makes the texture take part in reset, makes Lock read it
    // back, and makes Unlock skip the upload.
    auto* texture = new CDxTexture2d(device, flags | DX_TEXF_RENDER_TARGET);
    texture->m_width = width;
    texture->m_height = height;
    texture->m_format = formatIndex;
    texture->m_levels = 1;
    texture->m_value = value;
    texture->CreateStorage();
    return texture;
}

void CDxTexture2d::CreateStorage()
{
    // Any previous storage is dropped first, so with no GPU device, or after a logged failure, the
    // texture is left with none.
    m_texture.reset();
    Gpu::CDevice* gpu = Gpu();
    if (!gpu)
        return;
    const bool autoMip = m_flags & DX_TEXF_AUTOMIP;
    uint32_t gpuFlags = autoMip ? static_cast<uint32_t>(Gpu::TEXTURE_AUTO_MIPMAP) : 0u;
    if (m_flags & DX_TEXF_RENDER_TARGET)
        gpuFlags |= Gpu::TEXTURE_RENDER_TARGET;
    // Automatic mipmaps need the whole chain below the one visible level.
    const int levels = autoMip ? AllocatedLevels(99, m_width, m_height) : AllocatedLevels(m_levels, m_width, m_height);
    std::string error;
    m_texture = Gpu::CTexture::Create2D(*gpu, GpuFormatOfIndex(m_format), m_width, m_height, levels, gpuFlags, &error);
    if (!m_texture)
        LogPrint(LOG_ERROR, "Unable to create texture %d x %d: %s", m_width, m_height, error.c_str());
}

CDxTexture2d* CDxTexture2d::CreateFromFile(CDxDevice& device, const void* data, size_t size, bool recordSize)
{
    // Flags are 0, so this texture never takes part in reset. It is returned even when loading
    // fails, with a null GetTexture.
    auto* texture = new CDxTexture2d(device, 0);
    Gpu::CDevice* gpu = device.GetGpu();
    Gpu::SImageInfo info;
    std::string error;
    if (gpu)
        texture->m_texture = Gpu::CreateTextureFromFileInMemory(*gpu, data, size, false, &info, &error);
    if (!texture->m_texture) {
        LogPrint(LOG_DEBUG, "Texture not loaded: %s", error.c_str());
        return texture;
    }
    texture->m_levels = texture->m_texture->Levels();
    // Without recordSize, width and height stay 0 and GetSize reports 0 x 0.
    if (recordSize) {
        texture->m_width = info.width;
        texture->m_height = info.height;
    }
    return texture;
}

void CDxTexture2d::GetSize(int* width, int* height) const
{
    *width = m_width;
    *height = m_height;
}

Gr::SLockedRect* CDxTexture2d::Lock()
{
    // The flag is set before the attempt and cleared on failure, so an Unlock after a failed Lock
    // returns at once.
    m_flags |= DX_TEXF_LOCKED;
    // Render targets are read back; managed textures keep what they hold;
    // dynamic ones are discarded.
    const bool readBack = !(m_flags & DX_TEXF_DYNAMIC) || (m_flags & DX_TEXF_RENDER_TARGET);
    if (!m_texture || (readBack && !m_texture->ReadBack(m_lockCopy))) {
        m_flags &= ~DX_TEXF_LOCKED;
        return nullptr;
    }
    if (!readBack)
        m_lockCopy.assign(Gpu::LevelBytes(m_texture->Format(), m_texture->Width(), m_texture->Height()), 0);
    // The pitch comes from the GPU texture's own format and width, so it matches the buffer
    // copied.
    m_locked.pitch = static_cast<int>(Gpu::RowPitch(m_texture->Format(), m_texture->Width()));
    m_locked.bits = m_lockCopy.data();
    return &m_locked;
}

void CDxTexture2d::Unlock()
{
    if (!(m_flags & DX_TEXF_LOCKED))
        return;
    m_flags &= ~DX_TEXF_LOCKED;
    // Only textures that are not render targets have the copy written back; writes into a locked
    // target's copy are dropped.
    if (m_texture && !(m_flags & DX_TEXF_RENDER_TARGET)) {
        m_texture->Upload(0, 0, m_lockCopy.data(), static_cast<size_t>(m_locked.pitch));
        if (m_flags & DX_TEXF_AUTOMIP)
            m_texture->InvalidateLowerLevels();
    }
    // Swapping with an empty vector frees the buffer's memory, not just its contents.
    std::vector<uint8_t>().swap(m_lockCopy);
    m_locked = {};
}

bool CDxTexture2d::SaveToFile(const std::string& path)
{
    return SaveGpuTexture(m_texture.get(), path);
}

void CDxTexture2d::OnLostDevice()
{
    // Managed textures keep their storage through a loss; only targets and dynamic textures drop
    // it.
    if (TakesPartInReset())
        m_texture.reset();
}

void CDxTexture2d::OnResetDevice()
{
    // The null check makes a second reset without a loss do nothing. Storage made here starts with
    // undefined contents.
    if (TakesPartInReset() && !m_texture)
        CreateStorage();
}

// ---------------------------------------------------------------- cube and depth

CDxTextureCube* CDxTextureCube::CreateFromFile(CDxDevice& device, const void* data, size_t size)
{
    // As with 2D files, the object is returned even when loading fails, with a null GetTexture.
    auto* texture = new CDxTextureCube(device);
    std::string error;
    if (Gpu::CDevice* gpu = device.GetGpu())
        texture->m_texture = Gpu::CreateTextureFromFileInMemory(*gpu, data, size, true, nullptr, &error);
    if (!texture->m_texture)
        LogPrint(LOG_DEBUG, "Cube texture not loaded: %s", error.c_str());
    return texture;
}

// A cube texture always reports 0 x 0.
void CDxTextureCube::GetSize(int* width, int* height) const
{
    *width = 0;
    *height = 0;
}

bool CDxTextureCube::SaveToFile(const std::string& path)
{
    return SaveGpuTexture(m_texture.get(), path);
}

CDxTextureDepth* CDxTextureDepth::Create(CDxDevice& device, int width, int height, uint32_t value)
{
    auto* texture = new CDxTextureDepth(device);
    texture->m_width = width;
    texture->m_height = height;
    texture->m_value = value;
    // The first allocation goes through OnResetDevice, so creation and recreation after a loss
    // share one path.
    texture->OnResetDevice();
    return texture;
}

void CDxTextureDepth::GetSize(int* width, int* height) const
{
    *width = m_width;
    *height = m_height;
}

void CDxTextureDepth::OnResetDevice()
{
    Gpu::CDevice* gpu = Gpu();
    // An existing surface is kept, so repeated resets do not reallocate. With no GPU device the
    // texture stays without a surface.
    if (!gpu || m_surface)
        return;
    std::string error;
    m_surface = Gpu::CTexture::CreateDepth(*gpu, m_width, m_height, &error);
    if (!m_surface)
        LogPrint(LOG_ERROR, "Unable to create depth target %d x %d: %s", m_width, m_height, error.c_str());
}

} // namespace Dx9

namespace Gr {

bool ReadTextureImage(const ITexture& texture, CImgMem& image)
{
    const Gpu::CTexture* gpu = Dx9::GpuTextureOf(&texture);
    // False for a texture with no GPU texture, such as a failed load or a depth target.
    return gpu && Gpu::ReadTextureImage(*gpu, image);
}

} // namespace Gr
