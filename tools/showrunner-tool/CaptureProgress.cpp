// Progress lines of capture.
#include "CaptureProgress.h"

#include <cstdio>
#include <cstring>

namespace {

std::string Duration(double seconds)
{
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole / 60 % 60);
    else if (whole >= 60)
        std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld s", whole);
    return text;
}

} // namespace

CCaptureProgress::CCaptureProgress(std::string prefix) : m_prefix(std::move(prefix)) {}

void CCaptureProgress::Report(const char* phase, size_t done, size_t total)
{
    const Clock::time_point now = Clock::now();
    if (m_phase != phase) {
        m_phase = phase;
        m_phaseStart = now;
        m_lastLine = now;
    }
    if (done < total && now - m_lastLine < std::chrono::seconds(1))
        return;
    m_lastLine = now;
    const double elapsed = std::chrono::duration<double>(now - m_phaseStart).count();
    const double rate = elapsed > 0.0 ? static_cast<double>(done) / elapsed : 0.0;
    std::string line = m_prefix + ": " + phase + " " + std::to_string(done) + " of " + std::to_string(total);
    if (rate > 0.0) {
        char figures[64];
        std::snprintf(figures, sizeof figures, ", %.1f a second", rate);
        line += figures;
        if (done < total)
            line += ", " + Duration(static_cast<double>(total - done) / rate) + " left";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}
