// Geometry and materials made from the records of a scene image.
#include "Scene/SceneAssets.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Log/Log.h"
#include "Render/BuiltinMaterials.h"
#include "Rtl/Package.h"

namespace NScene {

namespace {

// Copies the mesh's vertices and indices into the geometry.
void FillGeometry(Gr::IGeometry& geometry, const SceneMesh& mesh)
{
    // A zero count skips locking that buffer. A failed lock leaves the buffer unfilled and reports
    // nothing.
    const uint32_t vertices = mesh.VertexCount(), indices = mesh.IndexCount();
    if (vertices) {
        if (void* to = geometry.LockVertices(vertices)) {
            // Vertex data is copied as stored: the count times the record's stride, in bytes.
            std::memcpy(to, mesh.VertexData(), size_t(vertices) * mesh.Stride());
            geometry.UnlockVertices();
        }
    }
    if (indices) {
        if (void* to = geometry.LockIndices(indices)) {
            // 32-bit indices are copied verbatim. Otherwise each index is narrowed to 16 bits, one
            // at a time, through Index.
            if (mesh.Has32BitIndices()) {
                std::memcpy(to, mesh.IndexData(), size_t(indices) * 4);
            } else {
                auto* out = static_cast<uint16_t*>(to);
                for (uint32_t i = 0; i < indices; ++i)
                    out[i] = uint16_t(mesh.Index(i));
            }
            geometry.UnlockIndices();
        }
    }
}

float BoundingRadius(const SceneMesh& mesh)
{
    // Keeps the largest squared length and takes a single square root at the end. Lead components
    // 0 to 2 serve as the position, and a mesh with no vertices gets radius 0.
    float largest = 0.0f;
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
        const float x = mesh.Lead(v, 0), y = mesh.Lead(v, 1), z = mesh.Lead(v, 2);
        largest = std::fmax(largest, x * x + y * y + z * z);
    }
    return std::sqrt(largest);
}

// The scene's directory made absolute: entering it changes the current
// directory, after which a relative one would no longer lead to its files.
std::string AbsoluteDirectory(std::string directory)
{
    // The error_code overload of absolute does not throw. On failure, or for an empty directory,
    // the name is kept as given.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(directory, error);
    return directory.empty() || error ? directory : absolute.string();
}

} // namespace

// The directory is made absolute here, before EnterSceneDirectory can change the current
// directory.
CSceneAssets::CSceneAssets(Gr::IDevice& device, const CSceneImage& image, std::string directory,
                           TextureLoader loadTexture)
    : m_device(device), m_image(image), m_directory(AbsoluteDirectory(std::move(directory))), m_loadTexture(loadTexture)
{
}

CSceneAssets::~CSceneAssets()
{
    // Drops the one reference the cache holds on each geometry. References handed out by
    // MakeGeometry belong to their callers.
    for (auto& [record, cached] : m_geometry)
        cached.geometry->Release();
}

std::string CSceneAssets::PathOf(const char* name) const
{
    // With a package mounted, or no directory, names are passed on exactly as stored in the image.
    if (m_directory.empty() || PackageIsMounted())
        return name;
    return (std::filesystem::path(m_directory) / name).string();
}

Gr::IGeometry* CSceneAssets::MakeGeometry(SceneMesh mesh, float* radius)
{
    // The cache key is the mesh record's address in the image, so models naming the same mesh
    // share one geometry and one radius.
    if (auto found = m_geometry.find(mesh.Record()); found != m_geometry.end()) {
        if (radius)
            *radius = found->second.radius;
        // Every return gives the caller a reference of its own, on top of the one the cache keeps.
        found->second.geometry->AddRef();
        return found->second.geometry;
    }
    int32_t description[kMaxSceneVertexDescription];
    SceneVertexDescription(mesh.VertexFlags(), description);
    // The vertex layout comes from the record's flags. The index-size flag decides whether
    // FillGeometry copies 32-bit indices or narrows them to 16 bits.
    Gr::IGeometry* geometry = m_device.CreateGeometry(description, 0, mesh.Has32BitIndices() ? uint32_t(Gr::GR_GEOM_INDEX32) : 0u);
    FillGeometry(*geometry, mesh);
    const float r = BoundingRadius(mesh);
    m_geometry.emplace(mesh.Record(), SCached{geometry, r});
    if (radius)
        *radius = r;
    geometry->AddRef();
    return geometry;
}

Gr::IMaterial* CSceneAssets::MakeMaterial(SceneMaterial material)
{
    std::vector<uint8_t> text;
    Gr::IMaterial* made = nullptr;
    const std::string effectFile = PathOf(material.EffectFile());
    // When the effect file cannot be read, the built-in default material is made instead, so a
    // material is returned either way.
    if (ReadDemoFile(text, effectFile)) {
        made = m_device.CreateMaterial(uint32_t(text.size()), text.data(), DemoFileName(effectFile));
    } else {
        LogPrintW(LOG_ERROR, "Error loading material %S", material.EffectFile());
        made = m_device.CreateMaterial(kDefaultMaterialSize, kDefaultMaterialText);
    }
    // Binds only as many textures as both the record lists and the effect exposes. A record with 3
    // textures on an effect with 2 slots binds the first 2.
    const uint32_t count = std::min(material.TextureCount(), made->GetTextureCount());
    for (uint32_t i = 0; i < count; ++i) {
        const SceneTexture texture = m_image.Texture(material.TextureIndex(i));
        const std::string path = PathOf(texture.FileName());
        // A supplied loader takes precedence. Without one, the device loads a cube or flat texture
        // according to the record's flag.
        Gr::ITexture* loaded = m_loadTexture         ? m_loadTexture(path, texture.IsCube())
                               : texture.IsCube() ? m_device.LoadCubeTexture(path)
                                                  : m_device.LoadTexture(path);
        // A texture that fails to load leaves its slot unbound here, and the remaining textures
        // are still bound.
        if (!loaded)
            continue;
        made->SetTexture(made->GetTextureToken(i), loaded);
        // The local reference from the loader is released once the texture has been handed to the
        // material.
        loaded->Release();
    }
    return made;
}

void CSceneAssets::EnterSceneDirectory()
{
    // The directory is not entered when a package is mounted, matching PathOf, which ignores the
    // directory then. A failed chdir is only logged.
    if (!PackageIsMounted() && !m_directory.empty() && chdir(m_directory.c_str()) != 0)
        LogPrint(LOG_ERROR, "Cannot enter the scene directory '%s'", m_directory.c_str());
}

} // namespace NScene
