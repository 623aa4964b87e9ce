// Storage of an XML tree: every node, string and array of one tree lives in a
// single arena that the root owns, so parsing a large document costs a few
// big allocations instead of one per node, and destroying the root releases
// the whole tree at once. Arena objects are trivially destructible; memory an
// edit replaces stays in the arena until the tree is destroyed. Strings are
// zero-terminated: a zero byte inside input text ends the string there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Heap/Fatal.h"

namespace IXml {

// A bump allocator: hands out memory from big blocks, frees all at once.
class CXmlArena {
public:
    explicit CXmlArena(size_t firstBlock) : m_nextBlockSize(firstBlock) {}
    CXmlArena(const CXmlArena&) = delete;
    CXmlArena& operator=(const CXmlArena&) = delete;

    // bytes aligned to align (a power of two, at most 16)
    void* allocate(size_t bytes, size_t align)
    {
        const uintptr_t start = (m_next + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
        if (start > m_limit || m_limit - start < bytes)
            return AllocateBlock(bytes);
        m_next = start + bytes;
        return reinterpret_cast<void*>(start);
    }

private:
    // Starts a new block that holds at least bytes; after the first (sized by
    // the owner) blocks double from 4 KiB up to 1 MiB.
    void* AllocateBlock(size_t bytes)
    {
        const size_t size = std::max(m_nextBlockSize, bytes);
        m_nextBlockSize = m_blocks.empty() ? 4096 : std::min<size_t>(m_nextBlockSize * 2, 1 << 20);
        std::byte* block = m_blocks.emplace_back(std::make_unique_for_overwrite<std::byte[]>(size)).get();
        m_next = reinterpret_cast<uintptr_t>(block) + bytes;
        m_limit = reinterpret_cast<uintptr_t>(block) + size;
        return block;
    }

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    uintptr_t m_next = 0;
    uintptr_t m_limit = 0;
    size_t m_nextBlockSize;
};

// Copies text into the arena as a zero-terminated string.
inline const char* XmlCopyString(CXmlArena& arena, std::string_view text)
{
    char* copy = static_cast<char*>(arena.allocate(text.size() + 1, 1));
    if (!text.empty())
        std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// An array of trivially copyable items in the arena; grows by doubling.
// Sizes are 32-bit to keep nodes small (the parser refuses inputs of 4 GiB or more).
template <class T>
class TXmlArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    T* begin() const { return m_items; }
    T* end() const { return m_items + m_size; }
    uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t index) const { return m_items[index]; }

    // Replaces the content with exactly these items.
    void Assign(CXmlArena& arena, std::span<const T> items)
    {
        SR_ASSERT(items.size() <= UINT32_MAX);
        m_items = Allocate(arena, items.size());
        if (!items.empty())
            std::memcpy(static_cast<void*>(m_items), items.data(), items.size() * sizeof(T));
        m_size = m_capacity = static_cast<uint32_t>(items.size());
    }

    // Inserts value before position index (index <= size()).
    void Insert(CXmlArena& arena, size_t index, const T& value)
    {
        if (m_size == m_capacity) {
            SR_ASSERT(m_capacity <= UINT32_MAX / 2);
            const uint32_t capacity = m_capacity ? m_capacity * 2 : 4;
            T* grown = Allocate(arena, capacity);
            if (m_size)
                std::memcpy(static_cast<void*>(grown), m_items, m_size * sizeof(T));
            m_items = grown;
            m_capacity = capacity;
        }
        std::memmove(static_cast<void*>(m_items + index + 1), m_items + index, (m_size - index) * sizeof(T));
        m_items[index] = value;
        ++m_size;
    }

private:
    static T* Allocate(CXmlArena& arena, size_t count)
    {
        return count ? static_cast<T*>(arena.allocate(count * sizeof(T), alignof(T))) : nullptr;
    }

    T* m_items = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

} // namespace IXml
