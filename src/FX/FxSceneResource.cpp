// Scene resources: loading, the shared content, and export into a package.
#include "FX/FxSceneResource.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Dx9/GrTexture.h"
#include "FX/FxEffectExport.h"
#include "Log/Log.h"
#include "Render/RenderDevice.h"
#include "Render/SharedTextures.h"
#include "Rtl/File.h"
#include "Rtl/Package.h"
#include "Rtl/Str.h"
#include "Scene/SceneFile.h"

namespace {

Gr::ITexture* LoadSceneTexture(const std::string& path, bool cube)
{
    return cube ? LoadSharedCubeTexture(path) : LoadSharedTexture(path);
}

// The directory a scene file's effect and texture names are relative to.
std::string SceneDirectory(std::string_view fileName)
{
    return std::filesystem::path(IFile::NativePath(fileName)).parent_path().string();
}

// A whole file from disk (names resolved without regard to ASCII case).
bool ReadDiskFile(std::string_view path, std::vector<uint8_t>& bytes)
{
    return IFile::ReadWholeFile(IFile::FullPath(path), bytes);
}

// The current directory; empty (and reported) when it cannot be read.
std::string CurrentDirectory()
{
    std::error_code code;
    const std::filesystem::path here = std::filesystem::current_path(code);
    if (code) {
        LogPrintW(LOG_ERROR, "GetDir() failed %#x", static_cast<unsigned>(code.value()));
        return {};
    }
    return here.string();
}

// A file name of a scene (relative to the scene's directory) as the demo sees it.
std::string InDirectory(const std::string& directory, std::string_view name)
{
    if (directory.empty() || name.empty() || name.front() == '/' || name.front() == '\\')
        return std::string(name);
    return (std::filesystem::path(directory) / IFile::NativePath(name)).string();
}

// Writes each texture file of the image under its stream name. A texture
// that cannot be read is reported and left out; the others still go in, so
// one missing file costs the package only that file.
void ExportTextures(const NScene::CSceneImage& image, ExportMisses& misses)
{
    for (uint32_t i = 0; i < image.TextureCount(); ++i) {
        const char* name = image.Texture(i).FileName();
        std::vector<uint8_t> bytes;
        std::string problem;
        if (!ReadDiskFile(name, bytes)) {
            LogPrintW(LOG_ERROR, "Unable to open texture '%S'", name);
            misses.push_back({name, "cannot open the texture"});
        } else if (!PackageWriteFile(PackageStreamName(name), bytes.data(), bytes.size(), &problem)) {
            misses.push_back({name, problem});
        }
    }
}

} // namespace

// ---------------------------------------------------------------- content

CSceneContent::CSceneContent(Gr::IDevice* device, std::string directory)
    : m_device(device), m_directory(std::move(directory))
{
    if (m_device)
        m_assets = std::make_unique<NScene::CSceneAssets>(*m_device, m_image, m_directory, LoadSceneTexture);
}

CSceneContent::~CSceneContent() = default;

bool CSceneContent::Load(std::vector<uint8_t> stored, std::string_view fileName)
{
    return NScene::SceneLoadFile(m_image, std::move(stored), fileName);
}

Gr::IGeometry* CSceneContent::MakeGeometry(NScene::SceneMesh mesh, float* radius)
{
    if (radius)
        *radius = 0.0f;
    return m_assets && Holds(mesh.Record()) ? m_assets->MakeGeometry(mesh, radius) : nullptr;
}

Gr::IMaterial* CSceneContent::MakeMaterial(NScene::SceneMaterial material)
{
    return m_assets && Holds(material.Record()) ? m_assets->MakeMaterial(material) : nullptr;
}

void CSceneContent::EnterSceneDirectory()
{
    if (m_assets) {
        m_assets->EnterSceneDirectory();
    } else if (!PackageIsMounted() && !m_directory.empty() && chdir(m_directory.c_str()) != 0) {
        LogPrint(LOG_ERROR, "Cannot enter the scene directory '%s'", m_directory.c_str());
    }
}

bool CSceneContent::Holds(const uint8_t* record) const
{
    const std::vector<uint8_t>& bytes = m_image.Bytes();
    return record && record >= bytes.data() && record < bytes.data() + bytes.size();
}

// ---------------------------------------------------------------- resource

CSceneResource::CSceneResource(std::string_view fileName) : CDemoResource(fileName)
{
    Load();
}

void CSceneResource::Load()
{
    auto content = std::make_shared<CSceneContent>(RenderDevice(), SceneDirectory(GetFileName()));
    std::vector<uint8_t> stored;
    errno = 0;  // a stream missing from a package sets none: no stale cause is shown then
    if (ReadDemoFile(stored, GetFileName()))
        content->Load(std::move(stored), GetFileName());
    else  // a file outside the demo's folder is refused by the sandbox: the reason says so
        LogPrint(LOG_ERROR, "Cannot read the scene file '%s': %s", DemoFileName(GetFileName()).c_str(),
                 errno ? std::strerror(errno) : "not in the demo");
    m_content = std::move(content);
}

void CSceneResource::Export(ExportMisses& misses)
{
    std::vector<uint8_t> stored;
    if (!ReadDiskFile(GetFileName(), stored)) {
        misses.push_back({GetFileName(), "cannot open the scene file"});
        return;
    }
    const std::string remembered = CurrentDirectory();
    const std::string directory = SceneDirectory(GetFileName());
    if (!directory.empty() && chdir(IFile::FullPath(directory).c_str()) != 0)
        LogPrint(LOG_ERROR, "Cannot enter the scene directory '%s'", directory.c_str());
    std::string problem;
    if (!PackageWriteFile(Str::FileNamePart(GetFileName()), stored.data(), stored.size(), &problem))
        misses.push_back({GetFileName(), problem});

    const std::vector<uint8_t> plain = NScene::SceneDecodeFile(std::move(stored));
    NScene::CSceneImage image;
    const char* unread = nullptr;
    if (plain.size() < 8 || NScene::ReadLe<uint32_t>(plain.data()) != NScene::kSceneSignature) {
        LogPrintW(LOG_ERROR, "Scene signature does not match, invalid scene file!");
        unread = "not a scene file (its signature does not match)";
    } else if (NScene::ReadLe<uint32_t>(plain.data() + 4) != NScene::kSceneVersion) {
        LogPrintW(LOG_ERROR, "Scene version does not match, invalid scene file!");
        unread = "a scene file of another version";
    } else if (!image.Install(plain, GetFileName())) {
        unread = "a damaged scene file";
    }
    if (unread) {
        misses.push_back({GetFileName(), std::string(unread) + ": its textures and effect files cannot be added"});
    } else {
        // The files a scene names are listed as the demo sees them, with the scene that names them.
        ExportMisses dependents;
        ExportTextures(image, dependents);
        for (uint32_t i = 0; i < image.MaterialCount(); ++i)
            ExportEffectFile(image.Material(i).EffectFile(), &dependents);
        for (SExportMiss& miss : dependents)
            misses.push_back({InDirectory(directory, miss.file),
                              miss.reason + " (named by the scene '" + GetFileName() + "')"});
    }
    if (!remembered.empty() && chdir(remembered.c_str()) != 0)
        LogPrint(LOG_ERROR, "Cannot return to the directory '%s'", remembered.c_str());
}

IResource* CreateSceneResource(std::string_view fileName)
{
    auto* resource = new CSceneResource(fileName);
    resource->SetType("scene");
    return resource;
}
