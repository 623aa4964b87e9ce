// Gr::IMaterial: one compiled effect whose constants, techniques and textures
// are bound by name token (Dx9/GrToken.h). Dx9::CDxMaterial implements it;
// materials are made by the device's CreateMaterial and LoadMaterial.
#pragma once

#include <cstdint>

#include "Dx9/GrTexture.h"
#include "Rtl/RefObject.h"

namespace Gr {

class IMaterial : public CRefObject {
public:
    virtual uint32_t GetTechniqueCount() const = 0;
    virtual uint32_t GetTechniqueToken(uint32_t index) const = 0;
    virtual uint32_t GetTextureCount() const = 0;
    virtual uint32_t GetTextureToken(uint32_t index) const = 0;
    // Four floats into the constant with this token.
    virtual void SetConstant(uint32_t token, const float* vector) = 0;
    // count vectors of four floats into the constant array with this token.
    virtual void SetConstantArray(uint32_t token, uint32_t count, const float* vectors) = 0;
    virtual void SetTechnique(uint32_t token) = 0;
    // Binds a texture (or none) to the texture parameter with this token.
    virtual void SetTexture(uint32_t token, ITexture* texture) = 0;
};

// The interface base every implementation derives from.
class CIGrMaterial : public IMaterial {};

} // namespace Gr
