// NScene::ISceneAssets: what a node built from a scene file's records needs
// from the file it came from: the checked image, shared geometry made from
// mesh records, materials made from material records, and the switch into
// the file's directory so that effect and texture names resolve. The scene
// resource implements it for the demo; tools and tests supply their own.
#pragma once

#include <string>
#include <unordered_map>

#include "Scene/SceneImage.h"

namespace Gr {
class IDevice;
class IGeometry;
class IMaterial;
class ITexture;
}

namespace NScene {

class ISceneAssets {
public:
    virtual const CSceneImage& GetImage() const = 0;
    virtual Gr::IDevice& GetDevice() const = 0;
    // A referenced geometry for the mesh record (the same one for the same
    // record) and, when radius is given, the largest distance of a vertex
    // position from the origin.
    virtual Gr::IGeometry* MakeGeometry(SceneMesh mesh, float* radius) = 0;
    // A referenced material for the material record, textures bound.
    virtual Gr::IMaterial* MakeMaterial(SceneMaterial material) = 0;
    // Makes the scene file's directory current when no package is open.
    virtual void EnterSceneDirectory() = 0;

protected:
    ~ISceneAssets() = default;
};

// The assets of one installed image whose file lies in `directory`: geometry
// is cached by mesh record (one geometry per record, the cache holding one
// reference); effect and texture files are read through the demo's file
// layer, named relative to the scene file's directory. A missing effect file
// is reported as "Error loading material %S" and replaced by the default
// material; a missing texture is reported as "Error loading texture '%S'".
// Textures come from the device, or from `loadTexture` when given (the demo
// passes its shared-texture tables, so that one file gives one texture).
class CSceneAssets final : public ISceneAssets {
public:
    // A referenced texture for a path (a cube texture when cube is set), or null.
    using TextureLoader = Gr::ITexture* (*)(const std::string& path, bool cube);

    CSceneAssets(Gr::IDevice& device, const CSceneImage& image, std::string directory,
                 TextureLoader loadTexture = nullptr);
    ~CSceneAssets();
    CSceneAssets(const CSceneAssets&) = delete;
    CSceneAssets& operator=(const CSceneAssets&) = delete;

    const CSceneImage& GetImage() const override { return m_image; }
    Gr::IDevice& GetDevice() const override { return m_device; }
    Gr::IGeometry* MakeGeometry(SceneMesh mesh, float* radius) override;
    Gr::IMaterial* MakeMaterial(SceneMaterial material) override;
    void EnterSceneDirectory() override;

private:
    struct SCached {
        Gr::IGeometry* geometry;  // one reference
        float radius;
    };
    std::string PathOf(const char* name) const;

    Gr::IDevice& m_device;
    const CSceneImage& m_image;
    std::string m_directory;
    TextureLoader m_loadTexture;
    std::unordered_map<const uint8_t*, SCached> m_geometry;
};

} // namespace NScene
