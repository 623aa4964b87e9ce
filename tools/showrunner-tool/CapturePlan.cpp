// Chunk split and the replay plan of a capture.
#include "CapturePlan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool ParseChunk(const std::string& text, SChunk* chunk, std::string* error)
{
    // Only the first slash splits the text, so "1/2/3" leaves "2/3" as the count, which the digit
    // check rejects.
    const size_t slash = text.find('/');
    auto whole = [](const std::string& part, uint32_t* value) {
        // Digits only (no sign, space or point) and at most 9 of them, so the largest accepted
        // value, 999999999, fits in uint32_t.
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *value = static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 10));
        return true;
    };
    SChunk parsed;
    if (slash == std::string::npos || !whole(text.substr(0, slash), &parsed.index) ||
        !whole(text.substr(slash + 1), &parsed.count)) {
        *error = "--chunk needs I/N with whole numbers, not '" + text + "'";
        return false;
    }
    // Examples: "1/0" and "4/4" are refused here, while "3/4" passes.
    if (parsed.count == 0 || parsed.index >= parsed.count) {
        *error = "--chunk " + text + ": chunks of N are numbered 0 to N-1 (N at least 1)";
        return false;
    }
    *chunk = parsed;
    return true;
}

SChunkFrames ChunkFrames(uint32_t rangeFrames, const SChunk& chunk)
{
    // Example: 10 frames in 4 chunks gives base 2 and longer 2. Chunks 0 and 1 start at frames 0
    // and 3 with 3 frames each; chunks 2 and 3 start at 2*2+2 = 6 and 8 with 2 frames each.
    const uint32_t base = rangeFrames / chunk.count, longer = rangeFrames % chunk.count;
    SChunkFrames frames;
    frames.first = chunk.index * base + std::min(chunk.index, longer);
    frames.count = base + (chunk.index < longer ? 1 : 0);
    return frames;
}

std::vector<SPlanStep> PlanCapture(const SFrameRange& range, const SChunkFrames& frames, float prerollSeconds)
{
    // The grid reaches back to its first frame at or after time 0 (one whose
    // time rounds a hair below 0 counts: a seek takes it as 0).
    const float tolerance = -std::max(1e-3f / range.fps, std::fabs(range.start) * 1e-6f);
    // Starts from the rounded guess of how many grid steps separate time 0 from the range start,
    // then the two loops correct float error. Example: start 2 and fps 30 give -60, where
    // TimeOf(-60) = 0 and TimeOf(-61) < 0, so -60 stays.
    int64_t earliest = -static_cast<int64_t>(std::floor(std::max(range.start, 0.0f) * range.fps + 0.5f));
    while (range.TimeOf(earliest) < tolerance)
        ++earliest;
    while (range.TimeOf(earliest - 1) >= tolerance)
        --earliest;
    // With a negative start the loops move past frame 0. Example: start -1 at fps 30 reaches 30,
    // and the clamp brings it back to 0, so nothing before the range is replayed.
    earliest = std::min<int64_t>(earliest, 0);
    // Example: 2 seconds at 30 fps give 60 pre-roll frames.
    const int64_t prerollFrames = static_cast<int64_t>(std::ceil(std::max(prerollSeconds, 0.0f) * range.fps));
    std::vector<SPlanStep> plan;
    const int64_t first = frames.first;
    plan.reserve(static_cast<size_t>(first - earliest) + frames.count);
    // Example: earliest -60, first 90 and 60 pre-roll frames give Replay for -60..29 and Preroll
    // for 30..89; Output steps follow from 90.
    for (int64_t i = earliest; i < first; ++i)
        plan.push_back({i, i >= first - prerollFrames ? EStep::Preroll : EStep::Replay});
    for (int64_t i = first; i < first + frames.count; ++i)
        plan.push_back({i, EStep::Output});
    return plan;
}
