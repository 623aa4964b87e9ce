// File and memory byte sources for the audio decoders.
#include "Platform/Audio/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Audio {

namespace {

class CFileSource final : public CByteSource {
public:
    explicit CFileSource(int fd) : m_fd(fd) {}
    ~CFileSource() override { close(m_fd); }

    // Retries a read cut short by a signal (EINTR); any other failure returns 0, which callers
    // cannot tell apart from the end of the file.
    size_t Read(void* buffer, size_t size) override
    {
        for (;;) {
            const ssize_t got = read(m_fd, buffer, size);
            if (got >= 0)
                return static_cast<size_t>(got);
            if (errno != EINTR)
                return 0;
        }
    }
    // lseek's -1 on failure is the interface's -1; Tell is a SEEK_CUR move by zero, so it changes
    // nothing.
    int64_t Seek(int64_t offset, int whence) override { return lseek(m_fd, offset, whence); }
    int64_t Tell() const override { return lseek(m_fd, 0, SEEK_CUR); }

private:
    int m_fd;
};

class CMemorySource final : public CByteSource {
public:
    CMemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(static_cast<int64_t>(size)) {}

    size_t Read(void* buffer, size_t size) override
    {
        // Seek keeps m_pos within 0..m_size, so left cannot wrap: with size 100 and position 90, a
        // read of 32 copies 10 and returns 10, and the next read returns 0.
        const size_t left = static_cast<size_t>(m_size - m_pos);
        const size_t count = size < left ? size : left;
        if (count)
            std::memcpy(buffer, m_data + m_pos, count);
        m_pos += static_cast<int64_t>(count);
        return count;
    }
    int64_t Seek(int64_t offset, int whence) override
    {
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m_pos : m_size;
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
            return -1;
        // Offset is compared with the room on each side instead of forming base + offset first:
        // with size 100 and SEEK_CUR at 40, offset 60 lands on the end and is allowed, while 61 or
        // -41 return -1 and leave the position as it was.
        if ((offset > 0 && offset > m_size - base) || (offset < 0 && -offset > base))
            return -1;
        m_pos = base + offset;
        return m_pos;
    }
    int64_t Tell() const override { return m_pos; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_pos = 0;
};

} // namespace

std::unique_ptr<CByteSource> OpenFileSource(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // Anything but a regular file, such as a directory or a pipe, is closed and refused like a
    // path that will not open.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    // The source owns the descriptor from here and closes it when destroyed.
    return std::make_unique<CFileSource>(fd);
}

std::unique_ptr<CByteSource> MemorySource(const uint8_t* data, size_t size)
{
    return std::make_unique<CMemorySource>(data, size);
}

} // namespace Audio
