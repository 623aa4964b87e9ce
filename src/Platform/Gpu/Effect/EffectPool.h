// An effect pool: the store of the parameters declared `shared`. Every effect
// created with the same pool reads and writes one value per shared name, so a
// value set once through any of them reaches all. Reference-counted, like the
// pool object it replaces; each effect created with it holds a reference.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileModel.h"
#include "Rtl/RefObject.h"

namespace Gpu {

class CTexture;

// The value of one effect parameter.
struct SEffectValue {
    std::vector<float> numbers;       // numeric parameters: rows*columns per element, row by row
    const CTexture* texture = nullptr;  // texture (and sampler) parameters
};

class CEffectPool : public CRefObject {
public:
    // The shared value for a parameter; created from its defaults the first
    // time the name is seen. Null when an earlier effect shared the name with
    // a different type or size (the parameter then stays the effect's own).
    SEffectValue* Share(const GpuFx::FxParameter& parameter);
    size_t SharedCount() const { return m_slots.size(); }

private:
    struct SSlot {
        GpuFx::FxType type;
        GpuFx::FxClass cls;
        size_t size;
        SEffectValue value;
    };
    std::map<std::string, std::unique_ptr<SSlot>> m_slots;
};

} // namespace Gpu
