// Writing captured frames as PNG files on worker threads behind a bounded
// queue, so that rendering waits for encoding or the disk only when the
// queue is full.
//
// Use: TakeBuffer -> fill it with a frame's B, G, R, A bytes -> Submit with
// the frame's number -> ... -> Finish. A frame is written to a temporary
// name and renamed when complete, so every frame_NNNNNN.png in the folder is
// whole; the first failure (the file and why) stops further writes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SFrameWriterSettings {
    std::filesystem::path folder;
    uint32_t width = 0, height = 0;
    int pngLevel = 1;
    unsigned threads = 2;
    size_t queueBytes = size_t(256) << 20;  // frames waiting beyond the ones being encoded
};

class CFrameWriter {
public:
    explicit CFrameWriter(const SFrameWriterSettings& settings);
    ~CFrameWriter();
    CFrameWriter(const CFrameWriter&) = delete;
    CFrameWriter& operator=(const CFrameWriter&) = delete;

    // An empty buffer to read a frame into (a recycled one where there is one).
    std::vector<uint8_t> TakeBuffer();
    // Queues frame `number` (width x height x 4 bytes); waits while the queue
    // is full. False once a write has failed.
    bool Submit(std::vector<uint8_t>&& bgra, size_t number);
    // Waits for every queued frame; false when one could not be written.
    bool Finish();
    // Frames whose files are complete.
    size_t Written() const;
    // "cannot write 'FILE': why", empty while nothing failed.
    std::string Error() const;

private:
    struct SJob {
        std::vector<uint8_t> bgra;
        size_t number = 0;
    };

    void Work();
    // Empty when the frame's file is complete, else the reason.
    std::string WriteFrame(const SJob& job, std::vector<uint8_t>& png) const;

    SFrameWriterSettings m_settings;
    size_t m_capacity = 1;                 // jobs the queue holds
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;        // a job arrived, or the writer stops
    std::condition_variable m_room;        // a job left the queue, or one finished
    std::deque<SJob> m_queue;
    std::vector<std::vector<uint8_t>> m_spare;
    size_t m_busy = 0;                     // jobs being encoded
    size_t m_written = 0;
    std::string m_error;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
