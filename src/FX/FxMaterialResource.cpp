// Material resources and the default material.
#include "FX/FxMaterialResource.h"

#include <string>

#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "FX/FxEffectExport.h"
#include "Render/BuiltinMaterials.h"
#include "Render/RenderDevice.h"
#include "Rtl/Package.h"

Gr::IMaterial* CreateDefaultMaterial()
{
    // Without a render device the caller gets null instead of a material.
    Gr::IDevice* device = RenderDevice();
    return device ? device->CreateMaterial(kDefaultMaterialSize, kDefaultMaterialText) : nullptr;
}

CMaterialResource::CMaterialResource(std::string_view fileName) : CDemoResource(fileName)
{
    Reload();
}

CMaterialResource::~CMaterialResource()
{
    if (m_material)
        m_material->Release();
}

void CMaterialResource::Reload()
{
    if (m_material)
        m_material->Release();
    // Cleared before the device check, so a Reload without a device leaves null rather than the
    // pointer just released.
    m_material = nullptr;
    Gr::IDevice* device = RenderDevice();
    if (!device)
        return;
    std::string bytes;
    // Readable bytes are compiled together with the file's demo name; a file that cannot be read
    // falls back to the default material, with no log line.
    if (ReadDemoFile(bytes, GetFileName()))
        m_material = device->CreateMaterial(static_cast<uint32_t>(bytes.size()), bytes.data(), DemoFileName(GetFileName()));
    else
        m_material = CreateDefaultMaterial();
}

void CMaterialResource::Export(ExportMisses& misses)
{
    // The result is ignored: a source that could not be stored is recorded in misses by
    // ExportEffectFile itself.
    ExportEffectFile(GetFileName(), &misses);
}

IResource* CreateMaterialResource(std::string_view fileName)
{
    auto* resource = new CMaterialResource(fileName);
    resource->SetType("material");
    return resource;
}
