// Textures, render targets and depth targets over OpenGL texture and
// renderbuffer objects. Work on a texture binds it on a unit of its own
// (kWorkUnit) so that the device's bindings stay untouched.
#include "Platform/Gpu/Texture.h"

#include <epoxy/gl.h>

#include <cstring>

#include "Platform/Gpu/Device.h"

namespace Gpu {

namespace {

// The highest index of the 48 units OpenGL 3.3 guarantees.
constexpr GLenum kWorkUnit = GL_TEXTURE0 + 47;  // OpenGL 3.3 guarantees 48 units

// A4L4 bytes (alpha high nibble) -> A8L8 pairs (luminance, alpha).
std::vector<uint8_t> ExpandA4L4(const uint8_t* data, size_t rowPitch, int width, int height)
{
    std::vector<uint8_t> expanded(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t v = data[static_cast<size_t>(y) * rowPitch + static_cast<size_t>(x)];
            uint8_t* out = &expanded[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 2];
            // Times 17 spreads a nibble over 0..255 exactly: 0xF gives 255 and 0x8 gives 136.
            // ReadBack divides by 17 to get the nibble back.
            out[0] = static_cast<uint8_t>((v & 0x0F) * 17);
            out[1] = static_cast<uint8_t>((v >> 4) * 17);
        }
    return expanded;
}

// Copies rows of `rowBytes` from a pitched source into a tight buffer.
std::vector<uint8_t> TightRows(const uint8_t* data, size_t rowPitch, size_t rowBytes, int rows)
{
    // The row count comes from the caller (RowCount in Upload), so block formats copy rows of
    // blocks, not rows of texels.
    std::vector<uint8_t> tight(rowBytes * static_cast<size_t>(rows));
    for (int y = 0; y < rows; ++y)
        std::memcpy(&tight[static_cast<size_t>(y) * rowBytes], data + static_cast<size_t>(y) * rowPitch, rowBytes);
    return tight;
}

int MaxLevels(int width, int height)
{
    int levels = 1;
    // Counts halvings of the longer side down to 1. For 256 x 64 that gives 9 levels, and for 5 x
    // 3 it gives 3 (sides 5, 2, 1).
    for (int side = width > height ? width : height; side > 1; side >>= 1)
        ++levels;
    return levels;
}

// Returns false so callers can write `return ok || Fail(...)`.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

CTexture::CTexture(CDevice& device, ETextureKind kind, EFormat format, int width, int height, int levels,
                   uint32_t flags)
    : m_device(device), m_kind(kind), m_format(format), m_width(width), m_height(height), m_levels(levels),
      m_flags(flags)
{
}

std::unique_ptr<CTexture> CTexture::Create2D(CDevice& device, EFormat format, int width, int height, int levels,
                                             uint32_t flags, std::string* error)
{
    std::unique_ptr<CTexture> texture(new CTexture(device, ETextureKind::Tex2D, format, width, height, levels, flags));
    // When allocation fails the unique_ptr is dropped, so the destructor still runs on the
    // half-built object.
    return texture->Allocate(error) ? std::move(texture) : nullptr;
}

std::unique_ptr<CTexture> CTexture::CreateCube(CDevice& device, EFormat format, int size, int levels, std::string* error)
{
    std::unique_ptr<CTexture> texture(new CTexture(device, ETextureKind::Cube, format, size, size, levels, 0));
    return texture->Allocate(error) ? std::move(texture) : nullptr;
}

std::unique_ptr<CTexture> CTexture::CreateDepth(CDevice& device, int width, int height, std::string* error)
{
    std::unique_ptr<CTexture> texture(new CTexture(device, ETextureKind::Depth, EFormat::D24S8, width, height, 1, 0));
    return texture->Allocate(error) ? std::move(texture) : nullptr;
}

CTexture::~CTexture()
{
    m_device.ForgetTexture(this);
    // A depth target holds a renderbuffer name, the other kinds a texture name, so the matching
    // delete call is chosen by kind.
    if (m_kind == ETextureKind::Depth)
        glDeleteRenderbuffers(1, &m_texture);
    else
        glDeleteTextures(1, &m_texture);
}

unsigned CTexture::Target() const
{
    return m_kind == ETextureKind::Cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

bool CTexture::Allocate(std::string* error)
{
    // The smaller of the driver's limit and kMaxTextureSide; a driver reporting 8192 caps both
    // sides at 8192.
    const int limit = m_device.Caps().maxTextureSize < kMaxTextureSide ? m_device.Caps().maxTextureSize : kMaxTextureSide;
    if (m_width < 1 || m_height < 1 || m_width > limit || m_height > limit)
        return Fail(error, "size " + std::to_string(m_width) + " x " + std::to_string(m_height) + " is out of range");
    // Depth targets skip the format, level and flag checks below: they are always a single D24S8
    // renderbuffer.
    if (m_kind == ETextureKind::Depth) {
        glGenRenderbuffers(1, &m_texture);
        m_device.CountObjectCreation();
        glBindRenderbuffer(GL_RENDERBUFFER, m_texture);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_width, m_height);
        return glGetError() == GL_NO_ERROR || Fail(error, "the driver refused the depth target");
    }
    const SFormatInfo& info = FormatInfo(m_format);
    // D24S8 is refused here because only CreateDepth may use it, and that path returned above.
    if (m_format == EFormat::Unknown || m_format == EFormat::D24S8)
        return Fail(error, "no texture format");
    if (m_levels < 1 || m_levels > MaxLevels(m_width, m_height))
        return Fail(error, "bad level count");
    if ((m_flags & TEXTURE_RENDER_TARGET) && !info.renderable)
        return Fail(error, std::string("format ") + info.name + " cannot be a render target");
    if (info.compressed && !m_device.Caps().s3tc)
        return Fail(error, "the driver has no S3TC compression");
    glActiveTexture(kWorkUnit);
    glGenTextures(1, &m_texture);
    m_device.CountObjectCreation();
    const GLenum target = Target();
    glBindTexture(target, m_texture);
    // Limits the texture to the levels actually allocated. Under OpenGL's default maximum level a
    // texture with fewer levels is incomplete when sampled with a mip filter.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, m_levels - 1);
    // The format's swizzle decides which stored channels a shader sees in red, green, blue and
    // alpha.
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, info.swizzle);
    const int faces = m_kind == ETextureKind::Cube ? 6 : 1;
    std::vector<uint8_t> zeros;
    // One zeroed buffer of level-0 size serves every smaller level and every face, since those
    // need no more bytes.
    if (info.compressed)
        zeros.assign(LevelBytes(m_format, m_width, m_height), 0);
    for (int face = 0; face < faces; ++face) {
        // The cube face targets are consecutive enums from +X, so face 0..5 selects +X, -X, +Y,
        // -Y, +Z, -Z.
        const GLenum faceTarget = m_kind == ETextureKind::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        for (int level = 0; level < m_levels; ++level) {
            const int w = LevelSide(m_width, level), h = LevelSide(m_height, level);
            if (info.compressed)
                glCompressedTexImage2D(faceTarget, level, info.internalFormat, w, h, 0,
                                       static_cast<GLsizei>(LevelBytes(m_format, w, h)), zeros.data());
            else
                glTexImage2D(faceTarget, level, static_cast<GLint>(info.internalFormat), w, h, 0, info.format,
                             info.type, nullptr);
        }
    }
    glBindTexture(target, 0);
    // A single glGetError after the loop covers every level and face allocated above.
    return glGetError() == GL_NO_ERROR || Fail(error, "the driver refused the texture");
}

bool CTexture::Upload(int level, int face, const void* data, size_t rowPitch)
{
    if (m_kind == ETextureKind::Depth || level < 0 || level >= m_levels || face < 0 ||
        face >= (m_kind == ETextureKind::Cube ? 6 : 1) || !data)
        return false;
    const SFormatInfo& info = FormatInfo(m_format);
    const int w = LevelSide(m_width, level), h = LevelSide(m_height, level);
    const size_t rowBytes = RowPitch(m_format, w);
    // A pitch shorter than one row of the level is refused. A longer pitch is accepted and its
    // padding dropped below.
    if (rowPitch < rowBytes)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> converted;
    // A4L4 is always expanded, whatever the pitch, because the texture holds two bytes per texel
    // for it (see ReadBack).
    if (m_format == EFormat::A4L4) {
        converted = ExpandA4L4(bytes, rowPitch, w, h);
        bytes = converted.data();
    } else if (rowPitch != rowBytes) {
        // Other formats are copied only when the rows carry padding. Otherwise the caller's memory
        // goes to the driver directly.
        converted = TightRows(bytes, rowPitch, rowBytes, RowCount(m_format, h));
        bytes = converted.data();
    }
    const GLenum faceTarget = m_kind == ETextureKind::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    glActiveTexture(kWorkUnit);
    glBindTexture(Target(), m_texture);
    // Always replaces the whole level from offset 0,0.
    if (info.compressed)
        glCompressedTexSubImage2D(faceTarget, level, 0, 0, w, h, info.internalFormat,
                                  static_cast<GLsizei>(LevelBytes(m_format, w, h)), bytes);
    else
        glTexSubImage2D(faceTarget, level, 0, 0, w, h, info.format, info.type, bytes);
    glBindTexture(Target(), 0);
    return glGetError() == GL_NO_ERROR;
}

bool CTexture::ReadBack(std::vector<uint8_t>& pixels, int level, int face) const
{
    const SFormatInfo& info = FormatInfo(m_format);
    if (m_kind == ETextureKind::Depth || level < 0 || level >= m_levels || face < 0 ||
        face >= (m_kind == ETextureKind::Cube ? 6 : 1))
        return false;
    // Lower levels may be stale after InvalidateLowerLevels, so they are regenerated before one of
    // them is read.
    if (level > 0)
        RefreshLowerLevels();
    const int w = LevelSide(m_width, level), h = LevelSide(m_height, level);
    const GLenum faceTarget = m_kind == ETextureKind::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    const bool packed = m_format == EFormat::A4L4;
    // A4L4 is held as two bytes per texel, so the buffer is sized for the stored pairs, not for
    // the caller's one byte per texel.
    std::vector<uint8_t> stored(packed ? static_cast<size_t>(w) * static_cast<size_t>(h) * 2 : LevelBytes(m_format, w, h));
    glActiveTexture(kWorkUnit);
    glBindTexture(Target(), m_texture);
    if (info.compressed)
        glGetCompressedTexImage(faceTarget, level, stored.data());
    else
        glGetTexImage(faceTarget, level, info.format, info.type, stored.data());
    glBindTexture(Target(), 0);
    if (packed) {
        pixels.resize(stored.size() / 2);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(((stored[i * 2 + 1] / 17) << 4) | (stored[i * 2] / 17));
    } else {
        pixels = std::move(stored);
    }
    return glGetError() == GL_NO_ERROR;
}

void CTexture::GenerateMipmaps()
{
    // Marks the levels stale first so RefreshLowerLevels regenerates them even when nothing marked
    // them before.
    m_lowerLevelsStale = true;
    RefreshLowerLevels();
}

void CTexture::RefreshLowerLevels() const
{
    if (!m_lowerLevelsStale)
        return;
    // Cleared before the kind check, so depth and single-level textures are not looked at again
    // until marked anew.
    m_lowerLevelsStale = false;
    if (m_kind == ETextureKind::Depth || m_levels < 2)
        return;
    glActiveTexture(kWorkUnit);
    glBindTexture(Target(), m_texture);
    glGenerateMipmap(Target());
    glBindTexture(Target(), 0);
}

} // namespace Gpu
