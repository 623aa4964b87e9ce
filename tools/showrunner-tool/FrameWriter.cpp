// The frame writer's queue and workers.
#include "FrameWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Img/ImgPngFrame.h"
#include "ToolFrames.h"

namespace {

// Writes all of bytes to a new file; empty on success, else why not (the
// partial file is removed).
std::string WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::strerror(errno);
    size_t done = 0;
    std::string error;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            error = wrote < 0 ? std::strerror(errno) : "nothing written";
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    if (close(fd) != 0 && error.empty())
        error = std::strerror(errno);
    if (!error.empty())
        unlink(path.c_str());
    return error;
}

} // namespace

CFrameWriter::CFrameWriter(const SFrameWriterSettings& settings) : m_settings(settings)
{
    // A few frames per worker absorb the disk's hiccups; more only hold memory
    // (and fresh buffers, which cost page faults until they are recycled).
    const unsigned threads = std::max(settings.threads, 1u);
    const size_t frameBytes = std::max<size_t>(static_cast<size_t>(settings.width) * settings.height * 4, 1);
    m_capacity = std::clamp<size_t>(settings.queueBytes / frameBytes, 1, 2 * threads + 2);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

CFrameWriter::~CFrameWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

std::vector<uint8_t> CFrameWriter::TakeBuffer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_spare.empty())
        return {};
    std::vector<uint8_t> buffer = std::move(m_spare.back());
    m_spare.pop_back();
    return buffer;
}

bool CFrameWriter::Submit(std::vector<uint8_t>&& bgra, size_t number)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_room.wait(lock, [this] { return m_queue.size() < m_capacity || !m_error.empty(); });
    if (!m_error.empty())
        return false;
    m_queue.push_back({std::move(bgra), number});
    lock.unlock();
    m_wake.notify_one();
    return true;
}

bool CFrameWriter::Finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_room.wait(lock, [this] { return (m_queue.empty() && m_busy == 0) || !m_error.empty(); });
    // After a failure, frames already being written still finish (or fail) first.
    m_room.wait(lock, [this] { return m_busy == 0; });
    return m_error.empty();
}

size_t CFrameWriter::Written() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

std::string CFrameWriter::Error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void CFrameWriter::Work()
{
    std::vector<uint8_t> png;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || (!m_queue.empty() && m_error.empty()); });
        if (m_queue.empty() || !m_error.empty())
            return;
        SJob job = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        lock.unlock();
        m_room.notify_all();
        const std::string error = WriteFrame(job, png);
        lock.lock();
        --m_busy;
        if (error.empty())
            ++m_written;
        else if (m_error.empty())
            m_error = error;
        if (m_error.empty()) {
            m_spare.push_back(std::move(job.bgra));  // kept at its size: the next read fills it as it is
        } else {
            m_queue.clear();  // nothing after a failure is written
        }
        m_room.notify_all();
    }
}

std::string CFrameWriter::WriteFrame(const SJob& job, std::vector<uint8_t>& png) const
{
    const std::string file = ToolFrameFileName(m_settings.folder, job.number);
    const size_t pitch = static_cast<size_t>(m_settings.width) * 4;
    if (job.bgra.size() != pitch * m_settings.height ||
        !ImgEncodePngBgrx(job.bgra.data(), pitch, m_settings.width, m_settings.height, m_settings.pngLevel, png))
        return "cannot write '" + file + "': the frame cannot be encoded";
    // Complete files only under the frame's name: a failure leaves none.
    const std::string partial = file + ".part";
    std::string why = WriteWholeFile(partial, png);
    if (why.empty() && std::rename(partial.c_str(), file.c_str()) != 0) {
        why = std::strerror(errno);
        unlink(partial.c_str());
    }
    return why.empty() ? std::string() : "cannot write '" + file + "': " + why;
}
