// Shared parameters of the effects created with one pool.
#include "Platform/Gpu/Effect/EffectPool.h"

namespace Gpu {

SEffectValue* CEffectPool::Share(const GpuFx::FxParameter& parameter)
{
    const size_t size = parameter.defaults.size();
    auto& slot = m_slots[parameter.name];
    if (!slot) {
        slot = std::make_unique<SSlot>(SSlot{parameter.type, parameter.cls, size, SEffectValue{parameter.defaults}});
        return &slot->value;
    }
    if (slot->type != parameter.type || slot->size != size)
        return nullptr;
    return &slot->value;
}

} // namespace Gpu
