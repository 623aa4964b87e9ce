// Which Updates a capture of a frame range makes and which of them it draws
// and writes: the split of a range into chunks (--chunk I/N, --jobs N), the
// replay from time 0 up to a chunk's first frame, and the drawn pre-roll
// before it. Capturing a chunk so makes exactly the calls a capture of the
// whole range makes, which is what gives it the same frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Frames i = 0..count-1 of a range at time start + i / fps each.
struct SFrameRange {
    float start = 0.0f;
    float fps = 30.0f;
    uint32_t count = 0;

    // Time of frame i of the range; negative i are the frames before it.
    float TimeOf(int64_t i) const { return start + static_cast<float>(i) / fps; }
};

// Chunk `index` of `count` (from 0).
struct SChunk {
    uint32_t index = 0;
    uint32_t count = 1;
};

// "I/N" with whole numbers 0 <= I < N; false with the reason otherwise.
bool ParseChunk(const std::string& text, SChunk* chunk, std::string* error);

// The frames of the range that chunk I of N renders: [first, first + count),
// split as evenly as they go (the first count % N chunks one frame longer).
struct SChunkFrames {
    uint32_t first = 0;
    uint32_t count = 0;
};
SChunkFrames ChunkFrames(uint32_t rangeFrames, const SChunk& chunk);

// What one Update of the plan does.
enum class EStep : uint8_t {
    Replay,   // run without drawing (the device's dry run)
    Preroll,  // drawn, not written
    Output,   // drawn and written as frame `frame` of the range
};
struct SPlanStep {
    int64_t frame = 0;  // frame number in the range (negative: before it)
    EStep step = EStep::Output;
};

// The Updates a capture of frames [first, first + count) of the range makes,
// in order: every frame of the range's grid from the first one at or after
// time 0 up to `first`, the last `prerollSeconds` of them drawn, the rest
// replayed; then the output frames.
std::vector<SPlanStep> PlanCapture(const SFrameRange& range, const SChunkFrames& frames, float prerollSeconds);
