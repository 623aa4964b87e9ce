// CSceneResource: a scene file (type "scene", "*.ds2") held as one checked
// image that nodes and script objects read in place, with lookups by name and
// the device objects made from its records (geometry shared per mesh record,
// materials with their textures from the shared-texture tables).
//
// The image and the geometry made from it live in a CSceneContent that the
// resource shares: script data objects and scenes whose nodes are bound to
// records hold the content they point into. Loading again (Reload) installs a
// new content; the old one lives on, unchanged, until its last holder lets
// go, so nothing that still points into the old image is left dangling, and
// geometry of the old image is never found through the new one's cache.
//
//   auto* scene = static_cast<CSceneResource*>(CreateSceneResource("a.ds2"));
//   NScene::SceneNode camera = scene->FindNode("camera01");
//   std::shared_ptr<CSceneContent> keep = scene->GetContent();
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Demo/Resource.h"
#include "Scene/SceneAssets.h"
#include "Scene/SceneImage.h"

// One installed image and the device objects made from its records.
class CSceneContent final : public NScene::ISceneAssets {
public:
    // An empty image (43 zero bytes) whose files lie in `directory`; without
    // a device nothing can be made from it.
    CSceneContent(Gr::IDevice* device, std::string directory);
    ~CSceneContent();
    CSceneContent(const CSceneContent&) = delete;
    CSceneContent& operator=(const CSceneContent&) = delete;

    // Decodes a stored file (plain or compressed) and installs it; messages
    // as CSceneImage::Install with `fileName`.
    bool Load(std::vector<uint8_t> stored, std::string_view fileName);

    bool HasDevice() const { return m_device != nullptr; }
    const NScene::CSceneImage& GetImage() const override { return m_image; }
    // Only with a device (HasDevice).
    Gr::IDevice& GetDevice() const override { return *m_device; }
    // Null without a device.
    Gr::IGeometry* MakeGeometry(NScene::SceneMesh mesh, float* radius) override;
    Gr::IMaterial* MakeMaterial(NScene::SceneMaterial material) override;
    void EnterSceneDirectory() override;

    // True when the record lies inside this content's image.
    bool Holds(const uint8_t* record) const;

private:
    NScene::CSceneImage m_image;
    Gr::IDevice* m_device;
    std::string m_directory;
    std::unique_ptr<NScene::CSceneAssets> m_assets;  // with a device
};

class CSceneResource final : public CDemoResource, public NScene::ISceneAssets {
public:
    // Loads the file at once.
    explicit CSceneResource(std::string_view fileName);

    // Loads the file again into a new content (see above).
    void Reload() override { Load(); }
    // Into the package being written: the file as stored, its textures and
    // its materials' effects; each one missing goes into misses.
    void Export(ExportMisses& misses) override;

    // Lookups in the current image; empty views when nothing matches.
    NScene::SceneMaterial FindMaterial(std::string_view name) const { return m_content->GetImage().FindMaterial(name); }
    NScene::SceneNode FindNode(std::string_view name) const { return m_content->GetImage().FindNode(name); }
    NScene::SceneNode Root() const { return m_content->GetImage().Root(); }

    // The current image with its device objects, for holders that point into it.
    const std::shared_ptr<CSceneContent>& GetContent() const { return m_content; }

    // The current content's assets.
    const NScene::CSceneImage& GetImage() const override { return m_content->GetImage(); }
    Gr::IDevice& GetDevice() const override { return m_content->GetDevice(); }
    Gr::IGeometry* MakeGeometry(NScene::SceneMesh mesh, float* radius) override
    {
        return m_content->MakeGeometry(mesh, radius);
    }
    Gr::IMaterial* MakeMaterial(NScene::SceneMaterial material) override { return m_content->MakeMaterial(material); }
    void EnterSceneDirectory() override { m_content->EnterSceneDirectory(); }

private:
    void Load();

    std::shared_ptr<CSceneContent> m_content;
};

// The "scene" resource type's factory.
IResource* CreateSceneResource(std::string_view fileName);
