// capture's progress on standard error: at most one line a second, with the
// rate so far and the time left; with --jobs, one line for the whole range
// made from the chunks' own lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class CCaptureProgress {
public:
    // prefix starts every line ("capture" or "capture chunk 1/4").
    explicit CCaptureProgress(std::string prefix);
    // `done` of `total` steps of the phase named (the replay before the first
    // frame, or the frames); prints when a second has passed since the last
    // line or the phase ends.
    void Report(const char* phase, size_t done, size_t total);

private:
    using Clock = std::chrono::steady_clock;
    std::string m_prefix;
    std::string m_phase;
    Clock::time_point m_phaseStart;
    Clock::time_point m_lastLine;
};

// The progress of capture --jobs: reads each chunk process's progress lines
// (CCaptureProgress's) and prints one line for the range: frames done, chunks
// replaying and done, and the time left, which is the longest of the chunks'
// (they run side by side).
class CJobsProgress {
public:
    // The frames each chunk writes.
    explicit CJobsProgress(std::vector<size_t> chunkFrames);
    // A line chunk `chunk` printed: true when it was a progress line and is
    // taken in here, false for any other line (to be passed on).
    bool Take(size_t chunk, const std::string& line);
    void Finished(size_t chunk);
    // Prints the line when a second has passed since the last one, or always
    // when `now` is set.
    void Report(bool now = false);

private:
    using Clock = std::chrono::steady_clock;
    struct SChunkState {
        size_t frames = 0;           // to write
        size_t framesDone = 0;
        double frameRate = 0.0;      // frames a second, 0 while unknown
        size_t replayLeft = 0;       // frames before the first still to run
        double replayRate = 0.0;
        bool replaying = false;
        bool heard = false;          // a progress line came
        bool finished = false;
    };
    // Seconds chunk `c` still needs; negative while it cannot be told.
    double SecondsLeft(const SChunkState& c) const;

    std::vector<SChunkState> m_chunks;
    Clock::time_point m_lastLine;
};
