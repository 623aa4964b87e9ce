// The file registry behind IFile: one entry per open file, keyed by its full
// path without regard to ASCII case, each with at most one whole-file buffer.
//
// Order of calls: RegistryOpen gives an entry with one reference taken (the
// same entry for the same path); EntryReadWhole fills its buffer once;
// BufferAcquire/BufferRelease bracket every use of the bytes; RegistryRelease
// drops the reference and closes the file with the last one. A buffer lives
// on after its entry while some use of it is still open. Everything here is
// guarded by the one file-layer lock (FileLock).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "Rtl/HashKeyStr.h"

namespace IExeFile {

// A reference-counted block holding a whole file: this header, then the
// bytes, then two zero bytes, so the content ends as a narrow and as a wide
// string. Allocated in one piece by Create.
class alignas(16) CFileBuffer {
public:
    enum ReadState : uint32_t {
        READ_PENDING = 0,  // a read into the block is under way
        READ_DONE = 1,     // the bytes are valid
        READ_FAILED = 2,   // the read failed; the bytes are zeros
    };

    // A block of `size` zeroed bytes plus the two terminators, reference count 1.
    static CFileBuffer* Create(size_t size);
    // The block whose bytes start at `data` (a pointer given out by Data()).
    static CFileBuffer* FromData(const void* data);

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    size_t Size() const { return m_size; }
    // Shortens the content (a file that shrank while read); terminators follow.
    void Shrink(size_t size);

    // Caller holds the file-layer lock for all of these.
    void AddRef() { ++m_refCount; }
    void Release();
    uint32_t UseCount() const { return m_useCount; }
    void BeginUse() { ++m_useCount; AddRef(); }
    void EndUse() { --m_useCount; Release(); }
    ReadState State() const { return m_state; }
    void SetState(ReadState state) { m_state = state; }

private:
    CFileBuffer() = default;

    uint32_t m_refCount = 1;          // owners: the entry and every open use
    uint32_t m_useCount = 0;          // FileReadAll calls not yet released
    size_t m_size = 0;                // bytes of content
    ReadState m_state = READ_PENDING;
};
static_assert(sizeof(CFileBuffer) % 16 == 0, "the bytes after the header stay 16-byte aligned");

// An entry of the registry: the key is the full path; holds the size, the
// open state and the reference count (guarded by the file-layer lock).
class CBaseFile : public THashKeyStr {
public:
    explicit CBaseFile(std::string_view fullPath) : THashKeyStr(fullPath) {}
    ~CBaseFile() override = default;

    uint64_t Size() const { return m_size; }
    bool IsOpen() const { return m_open; }
    uint32_t RefCount() const { return m_refCount; }
    void AddRef() { ++m_refCount; }
    // Drops one reference; true when it was the last.
    bool DropRef() { return --m_refCount == 0; }

    // The whole-file buffer, or null when none was made yet.
    virtual CFileBuffer* Buffer() const = 0;
    // Caller holds the lock: makes the buffer and marks its read pending;
    // false when there is nothing to read now (a buffer already exists, the
    // file is empty and its buffer complete at once, or no memory).
    virtual bool StartRead() = 0;
    // Caller does NOT hold the lock and StartRead returned true: reads the
    // whole file into the buffer, then marks it done (or failed) under the
    // lock and wakes every waiter.
    virtual void FinishRead() = 0;

protected:
    uint64_t m_size = 0;
    bool m_open = false;

private:
    uint32_t m_refCount = 1;
};

// An entry for a file on disk: the open descriptor, the pending read and the
// whole-file buffer.
class CStandaloneFile : public CBaseFile {
public:
    explicit CStandaloneFile(std::string_view fullPath) : CBaseFile(fullPath) {}
    ~CStandaloneFile() override;

    // Opens the file read-only; false when it is missing or not a regular file.
    bool Open(uint32_t flags);
    CFileBuffer* Buffer() const override { return m_buffer; }
    bool StartRead() override;
    void FinishRead() override;

private:
    int m_fd = -1;
    CFileBuffer* m_buffer = nullptr;
};

// The one process-wide lock of the file layer, and the signal a finished
// read raises for those waiting in FileReadAll.
std::mutex& FileLock();
std::condition_variable& ReadFinished();

// Caller holds the lock. The entry registered for fullPath, with one more
// reference, or a new open entry (reference count 1); null when the file
// cannot be opened.
CBaseFile* RegistryOpen(std::string_view fullPath, uint32_t flags);
// Caller holds the lock. Drops one reference; the last one unregisters,
// closes and destroys the entry.
void RegistryRelease(CBaseFile* entry);
// Number of registered entries; takes the lock itself (for tests).
size_t RegistryCount();

} // namespace IExeFile
