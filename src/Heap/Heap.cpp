// The release heap over malloc, with the heap-naming header in front of each block.
#include "Heap/Heap.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "Heap/Fatal.h"

namespace {

void* BaseOf(const void* block)
{
    return static_cast<char*>(const_cast<void*>(block)) - kHeapHeaderSize;
}

void* Stamp(void* base, IHeap* heap)
{
    std::memcpy(base, &heap, sizeof heap);
    return static_cast<char*>(base) + kHeapHeaderSize;
}

size_t UsableBytes(const void* block)
{
    return malloc_usable_size(BaseOf(block)) - kHeapHeaderSize;
}

} // namespace

void* CHeapCliRelease::Alloc(size_t bytes, unsigned flags, const char* file, int line)
{
    if (bytes > SIZE_MAX - kHeapHeaderSize)
        FatalOutOfMemory(file, line);
    void* base = (flags & HEAP_ZERO) ? std::calloc(1, bytes + kHeapHeaderSize) : std::malloc(bytes + kHeapHeaderSize);
    if (!base)
        FatalOutOfMemory(file, line);
    return Stamp(base, this);
}

void CHeapCliRelease::Free(void* block)
{
    if (block)
        std::free(BaseOf(block));
}

size_t CHeapCliRelease::Size(const void* block)
{
    return block ? malloc_usable_size(BaseOf(block)) : 0;
}

void* CHeapCliRelease::Realloc(void* block, size_t bytes, unsigned flags, const char* file, int line)
{
    if (!block)
        return Alloc(bytes, flags & HEAP_ZERO, file, line);
    const size_t oldBytes = UsableBytes(block);
    if (flags & HEAP_IN_PLACE) {
        // malloc cannot resize in place on request; a size within the block's
        // usable bytes needs no move, anything larger cannot be done here.
        if (bytes > oldBytes)
            return nullptr;
        return block;
    }
    // A size whose header would wrap round is as impossible as one malloc refuses.
    void* base = bytes > SIZE_MAX - kHeapHeaderSize ? nullptr : std::realloc(BaseOf(block), bytes + kHeapHeaderSize);
    if (!base)
        FatalOutOfMemory(file, line);
    void* moved = Stamp(base, this);
    if ((flags & HEAP_ZERO) && bytes > oldBytes)
        std::memset(static_cast<char*>(moved) + oldBytes, 0, bytes - oldBytes);
    return moved;
}

IHeap& ProcessHeap()
{
    static CHeapCliRelease heap;
    return heap;
}

IHeap* HeapOfBlock(const void* block)
{
    IHeap* heap = nullptr;
    if (block)
        std::memcpy(&heap, BaseOf(block), sizeof heap);
    return heap;
}
