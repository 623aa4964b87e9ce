// IResource: one file the demo loaded (an image, a material, a scene, a
// script, the music), and CDemoResource, the base of every resource class; a
// plain CDemoResource is what an unknown type yields: a resource nothing uses.
// CMusicResource is the "mp3" type: the demo opens it as the music when it is
// added, and it stays out of packages.
//
// Ownership: the demo owns its resources and calls Release; effects only
// point at them. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A file the package being written should hold but does not: the file as
// the demo names it, and why it is missing.
struct SExportMiss {
    std::string file;
    std::string reason;
};
using ExportMisses = std::vector<SExportMiss>;

class IResource {
public:
    virtual const std::string& GetFileName() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual const std::string& GetType() const = 0;
    virtual void Release() = 0;
    virtual void SetName(std::string_view name) = 0;
    virtual ~IResource() = default;
    // Called right after the demo added the resource / before it takes it out.
    virtual void OnAdd() = 0;
    virtual void OnRemove() = 0;
    // Adds the resource's file(s) to the package being written; each one
    // that cannot be added goes into misses.
    virtual void Export(ExportMisses& misses) = 0;
    // Re-creates device objects (the demo's ReloadResources).
    virtual void Reload() = 0;
};

class CDemoResource : public IResource {
public:
    explicit CDemoResource(std::string_view fileName) : m_fileName(fileName) {}
    CDemoResource(const CDemoResource&) = delete;
    CDemoResource& operator=(const CDemoResource&) = delete;

    const std::string& GetFileName() const override { return m_fileName; }
    const std::string& GetName() const override { return m_name; }
    const std::string& GetType() const override { return m_typeName; }
    void Release() override { delete this; }
    void SetName(std::string_view name) override { m_name = name; }
    void OnAdd() override {}
    void OnRemove() override {}
    void Export(ExportMisses& misses) override;
    void Reload() override {}

    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    void SetType(std::string_view typeName) { m_typeName = typeName; }

private:
    std::string m_fileName;
    int32_t m_id = -1;
    std::string m_name;
    std::string m_typeName;
};

class CMusicResource final : public CDemoResource {
public:
    using CDemoResource::CDemoResource;
    // The music is always read from disk beside the package.
    void Export(ExportMisses&) override {}
};

// The factory of the "mp3" type.
IResource* CreateMusicResource(std::string_view fileName);
