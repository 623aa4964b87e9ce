// Preparing the device's materials for drawing at the end of loading, so
// that no program is linked or compiled inside a frame.
#include <vector>

#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9Material.h"

namespace Dx9 {

size_t CDxDevice::PrepareMaterials(const std::function<void(size_t done, size_t total)>& progress)
{
    std::vector<CDxMaterial*> pending;
    for (CDxMaterial* material : m_materials)
        if (!material->IsPreparedForDrawing())
            pending.push_back(material);
    for (size_t i = 0; i < pending.size(); ++i) {
        pending[i]->PrepareForDrawing();
        if (progress)
            progress(i + 1, pending.size());
    }
    return pending.size();
}

} // namespace Dx9
