// CMaterialResource: an effect file (type "material", "*.fx") compiled into
// one material when the resource is made and again at each Reload. A file
// that cannot be read gives the default material (a texture "base" drawn
// with technique "regular"), silently; compile errors are the device's to report.
#pragma once

#include <string_view>

#include "Demo/Resource.h"

namespace Gr {
class IMaterial;
}

class CMaterialResource final : public CDemoResource {
public:
    explicit CMaterialResource(std::string_view fileName);
    ~CMaterialResource() override;
    void Reload() override;
    // Into the package being written: the effect compiled, or its source when it does not compile.
    void Export(ExportMisses& misses) override;
    // The compiled material (the resource keeps its reference); null without a device.
    Gr::IMaterial* GetMaterial() const { return m_material; }

private:
    Gr::IMaterial* m_material = nullptr;
};

// The "material" resource type's factory.
IResource* CreateMaterialResource(std::string_view fileName);
// A new material compiled from the default material text (null without a device).
Gr::IMaterial* CreateDefaultMaterial();
