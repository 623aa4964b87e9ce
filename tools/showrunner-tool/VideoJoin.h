// Chunk videos of one capture range and their joining: what a chunk video
// records about itself (a metadata tag: which demo, size, rate, range and
// frames), and the join that checks that the chunks fill the range exactly
// once, concatenates them without re-encoding (ffmpeg's concat demuxer) and
// muxes the music once over the whole range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tag's key in the video file's metadata.
constexpr const char* kChunkTagKey = "showrunner_chunk";

struct SChunkTag {
    std::string demo;           // the demo's file name and a hash of its bytes
    uint32_t width = 0, height = 0;
    float fps = 0.0f;
    float start = 0.0f;         // time of the range's frame 0
    uint32_t rangeFrames = 0;   // frames of the whole range
    uint32_t first = 0, count = 0;  // this chunk's frames of the range
    std::string music;          // the music file the chunk was made with, empty without
};

std::string FormatChunkTag(const SChunkTag& tag);
bool ParseChunkTag(const std::string& text, SChunkTag* tag);
// "NAME#HASH" of a demo file (a package or a script.xml); empty when unreadable.
std::string DemoIdentity(const std::string& path);

struct SJoinRequest {
    std::string output;
    std::vector<std::string> chunks;
    std::string music;          // empty: no sound track
    bool musicFromChunks = false;  // the music the chunks were made with (capture --jobs)
    bool haveMusicStart = false;
    float musicStart = 0.0f;    // default: the range's start
};

struct SJoinResult {
    uint32_t frames = 0;  // of the joined range
};

// Checks the chunks and writes the joined video; false with the reason
// (a missing or foreign chunk, a gap, an overlap, another demo, size or rate,
// ffmpeg missing or failing).
bool JoinChunkVideos(const SJoinRequest& request, std::string* error, SJoinResult* result = nullptr);
