// The program heap. Every block starts with a header naming the heap that
// allocated it (16 bytes on 64-bit, for alignment), so Free, Size and
// Realloc work on any block whatever heap it came from. Allocation never
// returns null: running out of memory ends the process (Heap/Fatal.h).
// Ordinary C++ allocation stays with new/delete; the heap serves code that
// needs these exact block semantics.
#pragma once

#include <cstddef>

// Flags of Alloc and Realloc.
enum HeapFlags : unsigned {
    HEAP_IN_PLACE = 1,  // Realloc only: resize where the block is, or return null
    HEAP_ZERO = 2,      // fill new bytes with zero
};

constexpr size_t kHeapHeaderSize = 16;

// Called once per block by EnumBlocks: address, size, source file and line.
using HeapBlockCallback = void (*)(void* context, void* block, size_t size, const char* file, int line);

class IHeap {
public:
    virtual ~IHeap() = default;
    virtual int Validate(const void* block) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void EnumBlocks(HeapBlockCallback callback, void* context) = 0;
    virtual void EnumBlocks2(void* first, void* second) = 0;
    virtual void* Alloc(size_t bytes, unsigned flags, const char* file, int line) = 0;
    virtual void Free(void* block) = 0;
    // Size of the underlying run-time block, header included.
    virtual size_t Size(const void* block) = 0;
    virtual void* Realloc(void* block, size_t bytes, unsigned flags, const char* file, int line) = 0;
};

// The release heap: the run-time heap with the header in front, no block list.
class CHeapCliRelease final : public IHeap {
public:
    int Validate(const void*) override { return 0; }
    void Lock() override {}
    void Unlock() override {}
    void EnumBlocks(HeapBlockCallback, void*) override {}
    void EnumBlocks2(void*, void*) override {}
    void* Alloc(size_t bytes, unsigned flags, const char* file, int line) override;
    void Free(void* block) override;
    size_t Size(const void* block) override;
    void* Realloc(void* block, size_t bytes, unsigned flags, const char* file, int line) override;
};

// The process heap (a CHeapCliRelease unless another was installed).
IHeap& ProcessHeap();
// Which heap allocated a block (read from its header).
IHeap* HeapOfBlock(const void* block);

#define HEAP_ALLOC(bytes, flags) ProcessHeap().Alloc((bytes), (flags), __FILE__, __LINE__)
#define HEAP_REALLOC(block, bytes, flags) ProcessHeap().Realloc((block), (bytes), (flags), __FILE__, __LINE__)
#define HEAP_FREE(block) ProcessHeap().Free(block)
