// Reference counting of CRefObject.
#include "Rtl/RefObject.h"

uint32_t CRefObject::Release()
{
    // fetch_sub returns the count before the decrement. acq_rel makes other holders' writes
    // visible before the delete.
    const uint32_t left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

uint32_t CRefObject::AddRef()
{
    // Relaxed is enough because the caller already holds a reference.
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CRefObject::GetRefCount() const
{
    return m_refCount.load(std::memory_order_acquire);
}
