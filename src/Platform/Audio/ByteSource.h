// Byte sources the audio decoders read from: a file on disk, streamed (never
// read whole), or a block of memory the caller keeps alive (fuzzing, tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Audio {

class CByteSource {
public:
    virtual ~CByteSource() = default;
    // Reads up to size bytes; returns the count read, 0 at the end or on error.
    virtual size_t Read(void* buffer, size_t size) = 0;
    // Moves the read position like lseek (SEEK_SET, SEEK_CUR, SEEK_END);
    // returns the new position or -1 when it would leave 0..size.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    virtual int64_t Tell() const = 0;
};

// Opens a native path for reading; null when it cannot be opened.
std::unique_ptr<CByteSource> OpenFileSource(const std::string& path);
// A source over memory that must outlive it.
std::unique_ptr<CByteSource> MemorySource(const uint8_t* data, size_t size);

} // namespace Audio
