// A video file written by Debian's ffmpeg from raw frames piped to it, with
// the demo's music muxed in over the same time range.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct SVideoRequest {
    std::string output;        // .mp4 (or any container ffmpeg knows by extension)
    uint32_t width = 0, height = 0;
    float fps = 30.0f;
    std::string music;         // empty: no sound track
    float start = 0.0f;        // music offset of the first frame
    float duration = 0.0f;     // seconds of music to mux
    std::string chunkTag;      // non-empty: stored as the file's chunk tag (VideoJoin.h)
};

class CVideoPipe {
public:
    CVideoPipe() = default;
    ~CVideoPipe();
    CVideoPipe(const CVideoPipe&) = delete;
    CVideoPipe& operator=(const CVideoPipe&) = delete;

    // Starts ffmpeg; false with the reason (ffmpeg missing, cannot start).
    bool Open(const SVideoRequest& request, std::string& error);
    // One frame of width x height B, G, R, A bytes, top row first.
    bool Write(const std::vector<uint8_t>& bgra);
    // Ends the input and waits for ffmpeg; true when it wrote the file.
    bool Close();

private:
    pid_t m_pid = -1;
    int m_input = -1;
};

// The absolute path of a program found on PATH, empty when there is none.
std::string FindProgram(const std::string& name);

// What to tell an author whose PATH has no ffmpeg.
inline const char kFfmpegMissing[] = "ffmpeg is not installed; install Debian's package 'ffmpeg' (apt-get install ffmpeg)";
