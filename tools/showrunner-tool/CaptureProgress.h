// capture's progress on standard error: at most one line a second, with the
// rate so far and the time left.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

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
