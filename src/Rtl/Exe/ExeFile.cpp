// The file registry: entries keyed by full path (ASCII case ignored), their
// whole-file buffers, and the one lock that guards both.
#include "Rtl/Exe/ExeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace IExeFile {

namespace {

using CRegistry = THashTable<CBaseFile, THashKeyStrCmpI>;

// Built on first call and never destroyed; RegistryOpen and RegistryRelease use it with FileLock
// held, and RegistryCount takes that lock itself.
CRegistry& Registry()
{
    static CRegistry registry(256);
    return registry;
}

// Counted in both size checks: Create adds it to the total and StartRead subtracts it from
// SIZE_MAX.
constexpr size_t kTerminatorBytes = 2;

} // namespace

std::mutex& FileLock()
{
    static std::mutex lock;
    return lock;
}

std::condition_variable& ReadFinished()
{
    static std::condition_variable signal;
    return signal;
}

// ---------------------------------------------------------------- CFileBuffer

CFileBuffer* CFileBuffer::Create(size_t size)
{
    const size_t total = sizeof(CFileBuffer) + size + kTerminatorBytes;
    // Overflow check: a size near SIZE_MAX makes the sum wrap. For example, size = SIZE_MAX - 1
    // gives a total of sizeof(CFileBuffer), which is below size.
    if (total < size)
        return nullptr;
    // The aligned form matches alignas(16), and Release frees with the same alignment. The nothrow
    // form yields null instead of throwing.
    void* block = ::operator new(total, std::align_val_t(alignof(CFileBuffer)), std::nothrow);
    if (!block)
        return nullptr;
    CFileBuffer* buffer = new (block) CFileBuffer();
    buffer->m_size = size;
    // Zeroing the content too means bytes a short read never reaches stay zero.
    std::memset(buffer->Data(), 0, size + kTerminatorBytes);
    return buffer;
}

CFileBuffer* CFileBuffer::FromData(const void* data)
{
    // The header sits directly before the bytes, so one header step back finds the block; this
    // holds only for pointers that came from Data().
    return reinterpret_cast<CFileBuffer*>(const_cast<void*>(data)) - 1;
}

void CFileBuffer::Shrink(size_t size)
{
    if (size >= m_size)
        return;
    // The cut-off tail becomes zeros, so the two bytes at the new size still terminate the
    // content.
    std::memset(Data() + size, 0, m_size - size);
    m_size = size;
}

void CFileBuffer::Release()
{
    if (--m_refCount)
        return;
    // An explicit destructor call is paired with the aligned delete, because Create used placement
    // new on raw aligned memory.
    this->~CFileBuffer();
    ::operator delete(this, std::align_val_t(alignof(CFileBuffer)));
}

// ------------------------------------------------------------ CStandaloneFile

CStandaloneFile::~CStandaloneFile()
{
    // Drops only this entry's reference; the buffer lives on while uses are open.
    if (m_buffer)
        m_buffer->Release();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CStandaloneFile::Open(uint32_t /*flags: nothing on this system matches the system bit*/)
{
    const std::string& path = GetKey();
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block the open
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info {};
    // Directories, FIFOs and devices are refused, and their descriptor is closed.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(info.st_size);
    m_open = true;
    return true;
}

bool CStandaloneFile::StartRead()
{
    // Refuses a second read. The bound matches Create's total, so the cast to size_t cannot
    // truncate.
    if (m_buffer || m_size > SIZE_MAX - sizeof(CFileBuffer) - kTerminatorBytes)
        return false;
    m_buffer = CFileBuffer::Create(static_cast<size_t>(m_size));
    if (!m_buffer)
        return false;
    // An empty file has nothing to wait for.
    m_buffer->SetState(m_size == 0 ? CFileBuffer::READ_DONE : CFileBuffer::READ_PENDING);
    // True only when FinishRead has bytes to fetch.
    return m_size != 0;
}

void CStandaloneFile::FinishRead()
{
    // The buffer stays alive: this entry owns it and the caller holds a
    // reference on this entry while the read runs.
    CFileBuffer* buffer = m_buffer;
    size_t done = 0;
    bool failed = false;
    while (done < buffer->Size()) {
        // pread at offset done leaves the descriptor's offset alone and loops over short reads.
        const ssize_t got = ::pread(m_fd, buffer->Data() + done, buffer->Size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;  // the file shrank since it was opened
        done += static_cast<size_t>(got);
    }
    {
        // State changes happen under the lock, so waiters in FileReadAll see them consistently.
        std::lock_guard<std::mutex> guard(FileLock());
        if (failed) {
            std::memset(buffer->Data(), 0, buffer->Size());
            buffer->SetState(CFileBuffer::READ_FAILED);
        } else {
            buffer->Shrink(done);
            buffer->SetState(CFileBuffer::READ_DONE);
        }
    }
    // Notifies after the lock is released.
    ReadFinished().notify_all();
}

// ------------------------------------------------------------------- Registry

CBaseFile* RegistryOpen(std::string_view fullPath, uint32_t flags)
{
    // A case-insensitive match reuses the entry and adds a reference.
    if (CBaseFile* entry = Registry().Find(fullPath)) {
        entry->AddRef();
        return entry;
    }
    auto* entry = new CStandaloneFile(fullPath);
    // An entry that failed to open is never registered.
    if (!entry->Open(flags)) {
        delete entry;
        return nullptr;
    }
    Registry().Insert(entry);
    return entry;
}

void RegistryRelease(CBaseFile* entry)
{
    // Null is ignored. Only the last reference unregisters and deletes the entry.
    if (!entry || !entry->DropRef())
        return;
    Registry().Remove(entry);
    delete entry;
}

size_t RegistryCount()
{
    std::lock_guard<std::mutex> guard(FileLock());
    return Registry().Count();
}

} // namespace IExeFile
