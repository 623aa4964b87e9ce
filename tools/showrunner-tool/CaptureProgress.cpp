// Progress lines of capture.
#include "CaptureProgress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace {

std::string Duration(double seconds)
{
    // Rounds to whole seconds before splitting them up. Example: 3725.4 s gives "1 h 02 min", 125
    // s gives "2 min 05 s" and 42 s gives "42 s".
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
    // A new phase restarts the rate clock and the one-second wait, so the rate does not mix the
    // replay's speed with the drawing speed.
    if (m_phase != phase) {
        m_phase = phase;
        m_phaseStart = now;
        m_lastLine = now;
    }
    // A line is printed at the phase's last step whatever the time, so the final count always
    // appears.
    if (done < total && now - m_lastLine < std::chrono::seconds(1))
        return;
    m_lastLine = now;
    const double elapsed = std::chrono::duration<double>(now - m_phaseStart).count();
    // The rate is the mean since the phase began. Example: 300 done in 10 s gives 30 a second;
    // with 900 in total, 600 / 30 = 20 s left.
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

CJobsProgress::CJobsProgress(std::vector<size_t> chunkFrames) : m_lastLine(Clock::now())
{
    for (size_t frames : chunkFrames) {
        m_chunks.emplace_back();
        m_chunks.back().frames = frames;
    }
}

bool CJobsProgress::Take(size_t chunk, const std::string& line)
{
    // "capture chunk I/N: PHASE DONE of TOTAL[, R a second][, T left]", as CCaptureProgress prints it.
    static const std::regex kLine(R"(^capture chunk \d+/\d+: (frames before the first,|frame) (\d+) of (\d+)(, ([0-9.]+) a second)?)");
    std::smatch match;
    if (chunk >= m_chunks.size() || !std::regex_search(line, match, kLine))
        return false;
    SChunkState& c = m_chunks[chunk];
    const size_t done = std::strtoull(match[2].str().c_str(), nullptr, 10);
    const size_t total = std::strtoull(match[3].str().c_str(), nullptr, 10);
    // A line without a rate (the first of a phase) keeps the rate heard before.
    const double rate = match[5].matched ? std::strtod(match[5].str().c_str(), nullptr) : 0.0;
    c.heard = true;
    c.replaying = match[1].str() != "frame";
    if (c.replaying) {
        // The remaining replay is the distance from done to total, never below zero.
        c.replayLeft = total > done ? total - done : 0;
        c.replayRate = rate > 0.0 ? rate : c.replayRate;
    } else {
        c.replayLeft = 0;
        // Clamped, so a chunk can never count more frames than it was given.
        c.framesDone = std::min(done, c.frames);
        c.frameRate = rate > 0.0 ? rate : c.frameRate;
    }
    return true;
}

void CJobsProgress::Finished(size_t chunk)
{
    if (chunk < m_chunks.size())
        m_chunks[chunk].finished = true;
}

double CJobsProgress::SecondsLeft(const SChunkState& c) const
{
    if (c.finished)
        return 0.0;
    if (!c.heard)
        return -1.0;
    // A chunk still replaying draws at the rate the others draw at, once one does.
    double frameRate = c.frameRate;
    // Keeps its own drawing rate if known, else takes the first positive rate of the chunks in
    // order; a chunk still replaying expects to draw at that speed.
    for (const SChunkState& other : m_chunks)
        frameRate = frameRate > 0.0 ? frameRate : other.frameRate;
    frameRate = frameRate > 0.0 ? frameRate : c.replayRate;
    // Time left is unknown without any rate, or while frames remain to replay at an unknown replay
    // rate.
    if (frameRate <= 0.0 || (c.replayLeft && c.replayRate <= 0.0))
        return -1.0;
    const double replay = c.replayLeft ? static_cast<double>(c.replayLeft) / c.replayRate : 0.0;
    // Example: 300 frames still to replay at 100 a second and 250 frames to draw at 25 a second
    // give 3 + 10 = 13 s.
    return replay + static_cast<double>(c.frames - c.framesDone) / frameRate;
}

void CJobsProgress::Report(bool now)
{
    const Clock::time_point time = Clock::now();
    const bool heard = std::any_of(m_chunks.begin(), m_chunks.end(), [](const SChunkState& c) { return c.heard; });
    // No line is printed before any chunk has reported progress, unless forced.
    if (!now && (!heard || time - m_lastLine < std::chrono::seconds(1)))
        return;
    m_lastLine = time;
    size_t frames = 0, framesDone = 0, replaying = 0, finished = 0;
    double left = 0.0;
    for (const SChunkState& c : m_chunks) {
        frames += c.frames;
        // A finished chunk counts all its frames, even if its last progress line showed fewer.
        framesDone += c.finished ? c.frames : c.framesDone;
        replaying += !c.finished && c.replaying;
        finished += c.finished;
        const double seconds = SecondsLeft(c);
        // The chunks run side by side, so the time left is the longest of theirs. Once one chunk's
        // time is unknown (-1), the total stays -1 for this line.
        left = left < 0.0 || seconds < 0.0 ? -1.0 : std::max(left, seconds);
    }
    std::string text = "capture: " + std::to_string(framesDone) + " of " + std::to_string(frames) + " frames; chunks: " +
                       std::to_string(finished) + " of " + std::to_string(m_chunks.size()) + " done";
    if (replaying)
        text += ", " + std::to_string(replaying) + " running the frames before their first";
    if (finished < m_chunks.size())
        text += left < 0.0 ? std::string(", time left not known yet") : ", " + Duration(left) + " left";
    std::fprintf(stderr, "%s\n", text.c_str());
}
