// CRefObject: base of every reference-counted engine object, and TRef, the
// RAII holder that owns one reference.
//
// Objects start with a count of 1 (the creator's reference). Release drops one
// reference and destroys the object when the count reaches 0. The virtual
// order is fixed: destructor, Release, AddRef, GetRefCount.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

class CRefObject {
public:
    CRefObject() = default;
    CRefObject(const CRefObject&) = delete;
    CRefObject& operator=(const CRefObject&) = delete;

    virtual ~CRefObject() = default;

    // Drops one reference; the last one destroys the object. Returns the count left.
    virtual uint32_t Release();
    // Adds one reference and returns the new count.
    virtual uint32_t AddRef();
    virtual uint32_t GetRefCount() const;

private:
    std::atomic<uint32_t> m_refCount{1};
};

// Owns one reference on a CRefObject-derived object. Adopt() takes over a
// reference the caller already holds (a fresh object); Share() adds one.
template <class T>
class TRef {
public:
    TRef() = default;
    TRef(std::nullptr_t) {}
    ~TRef() { Reset(); }

    static TRef Adopt(T* object) { TRef ref; ref.m_object = object; return ref; }
    static TRef Share(T* object) { if (object) object->AddRef(); return Adopt(object); }

    TRef(const TRef& other) : m_object(other.m_object) { if (m_object) m_object->AddRef(); }
    TRef(TRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    TRef& operator=(TRef other) noexcept { std::swap(m_object, other.m_object); return *this; }

    void Reset() { if (T* object = std::exchange(m_object, nullptr)) object->Release(); }
    // Gives up ownership without releasing.
    T* Detach() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
