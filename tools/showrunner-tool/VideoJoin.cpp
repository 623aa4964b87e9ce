// Checking and joining chunk videos with ffprobe and ffmpeg.
#include "VideoJoin.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "VideoPipe.h"

namespace {

std::string FloatText(float value)
{
    char text[32];
    // %.9g keeps enough digits to read the same float back, so a tag written with it and re-read
    // with strtof compares equal. For example, 30 gives "30" and 0.1f gives "0.100000001".
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// One chunk as ffprobe describes it.
struct SProbed {
    std::string file;
    SChunkTag tag;
    // frames is ffprobe's packet count of the first video stream; the sizes are the stream's own,
    // read apart from the tag.
    uint32_t width = 0, height = 0, frames = 0;
};

bool Probe(const std::string& ffprobe, const std::string& file, SProbed* probed, std::string* error)
{
    std::error_code code;
    if (!std::filesystem::is_regular_file(file, code)) {
        *error = "cannot read the chunk '" + file + "'";
        return false;
    }
    std::string output;
    // Asks ffprobe for the first video stream's width, height and counted packets, plus the
    // format's chunk tag, as bare key=value lines.
    const int status = ChildRun({ffprobe, "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                                 "stream=width,height,nb_read_packets:format_tags=" + std::string(kChunkTagKey), "-of",
                                 "default=nw=1", file},
                                &output);
    if (status != 0) {
        *error = "'" + file + "' is not a video ffprobe can read";
        return false;
    }
    probed->file = file;
    bool tagged = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        // strtoul gives 0 for unreadable text, which the later checks then refuse.
        if (key == "width")
            probed->width = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "height")
            probed->height = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "nb_read_packets")
            probed->frames = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == std::string("TAG:") + kChunkTagKey)
            tagged = ParseChunkTag(value, &probed->tag);
    }
    if (!tagged) {
        *error = "'" + file + "' is not a chunk video of showrunner-tool capture --chunk (it has no chunk tag)";
        return false;
    }
    // A chunk whose packet count differs from the count its tag states is refused.
    if (probed->frames != probed->tag.count) {
        *error = "'" + file + "' holds " + std::to_string(probed->frames) + " frames, its tag says " +
                 std::to_string(probed->tag.count) + " (an unfinished chunk?)";
        return false;
    }
    return true;
}

std::string FramesText(uint32_t first, uint32_t end)
{
    // end is exclusive: (5, 6) gives "frame 5", and (5, 9) gives "frames 5 to 8".
    return end - first == 1 ? "frame " + std::to_string(first)
                            : "frames " + std::to_string(first) + " to " + std::to_string(end - 1);
}

// The chunks in range order; false when they are not one range filled exactly once.
bool CheckCover(std::vector<SProbed>& chunks, std::string* error)
{
    // Each chunk is checked against the first; the first is also compared with itself and passes.
    // The caller guarantees chunks is not empty.
    const SChunkTag& a = chunks.front().tag;
    for (const SProbed& chunk : chunks) {
        const SChunkTag& b = chunk.tag;
        const std::string pair = "'" + chunk.file + "' and '" + chunks.front().file + "'";
        if (b.demo != a.demo) {
            *error = pair + " are chunks of different demos (" + b.demo + ", " + a.demo + ")";
            return false;
        }
        // The size is checked in two ways: each tag against the first tag, and each chunk's probed
        // size against its own tag.
        if (b.width != a.width || b.height != a.height || chunk.width != b.width || chunk.height != b.height) {
            *error = pair + " differ in size (" + std::to_string(chunk.width) + "x" + std::to_string(chunk.height) +
                     ", " + std::to_string(a.width) + "x" + std::to_string(a.height) + ")";
            return false;
        }
        // The exact float comparison holds because every tag's fps was written with the same
        // formatting.
        if (b.fps != a.fps) {
            *error = pair + " differ in frame rate (" + FloatText(b.fps) + ", " + FloatText(a.fps) + ")";
            return false;
        }
        if (b.start != a.start || b.rangeFrames != a.rangeFrames) {
            *error = pair + " are chunks of different ranges";
            return false;
        }
    }
    // After sorting, `a` refers to the tag of whichever chunk is now first. Every field read from
    // it below was just shown to be equal across all chunks.
    std::sort(chunks.begin(), chunks.end(), [](const SProbed& x, const SProbed& y) {
        return x.tag.first != y.tag.first ? x.tag.first < y.tag.first : x.tag.count < y.tag.count;
    });
    uint32_t next = 0;
    const SProbed* previous = nullptr;
    // next is the first frame not yet covered. For a range of 100 with chunks 0+40 and 40+60, next
    // goes 40, then 100. With 0+40 and 50+50, frames 40 to 49 are reported missing. With 0+40 and
    // 30+70, the overlap reported is frames 30 to 39.
    for (const SProbed& chunk : chunks) {
        if (chunk.tag.first > next) {
            *error = FramesText(next, chunk.tag.first) + " of the range are missing (no chunk holds them)";
            return false;
        }
        // previous is set by this point, because on the first pass next is 0 and an unsigned first
        // cannot be below it.
        if (chunk.tag.first < next) {
            *error = "'" + chunk.file + "' overlaps '" + previous->file + "' (" +
                     FramesText(chunk.tag.first, std::min(next, chunk.tag.first + chunk.tag.count)) + ")";
            return false;
        }
        next = chunk.tag.first + chunk.tag.count;
        previous = &chunk;
    }
    // Covers a gap at the end of the range, after the last chunk.
    if (next != a.rangeFrames) {
        *error = FramesText(next, a.rangeFrames) + " of the range are missing (no chunk holds them)";
        return false;
    }
    return true;
}

// The concat demuxer's list: one quoted absolute path a line.
bool WriteList(const std::filesystem::path& list, const std::vector<SProbed>& chunks)
{
    std::ofstream out(list);
    for (const SProbed& chunk : chunks) {
        std::string path = std::filesystem::absolute(chunk.file).string(), quoted;
        // Each single quote becomes '\'' (close the quote, an escaped quote, reopen it): it's.mp4
        // is written as 'it'\''s.mp4'.
        for (char c : path)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out << "file '" << quoted << "'\n";
    }
    // The flush result reports a failure to open the list or to write it.
    return static_cast<bool>(out.flush());
}

} // namespace

std::string FormatChunkTag(const SChunkTag& t)
{
    // The fields come in a fixed order, with music last, because ParseChunkTag lets music run to
    // the end of the text.
    return "demo=" + t.demo + ";size=" + std::to_string(t.width) + "x" + std::to_string(t.height) +
           ";fps=" + FloatText(t.fps) + ";start=" + FloatText(t.start) + ";range=" + std::to_string(t.rangeFrames) +
           ";first=" + std::to_string(t.first) + ";count=" + std::to_string(t.count) + ";music=" + t.music;
}

bool ParseChunkTag(const std::string& text, SChunkTag* tag)
{
    SChunkTag t;
    int fields = 0;
    size_t begin = 0;
    while (begin < text.size()) {
        // The music path comes last and may hold ';'.
        const bool last = text.compare(begin, 6, "music=") == 0;
        // music= takes the rest of the text; every other item ends at the next ';'.
        const size_t end = last ? text.size() : std::min(text.find(';', begin), text.size());
        const std::string item = text.substr(begin, end - begin);
        const size_t equals = item.find('=');
        // An item without '=' gets the whole item as its key and an empty value; unless that key
        // is known, the tag is refused.
        const std::string key = item.substr(0, equals), value = equals == std::string::npos ? "" : item.substr(equals + 1);
        unsigned w = 0, h = 0;
        // A size that does not scan as WxH falls through to the else and refuses the whole tag.
        if (key == "demo")
            t.demo = value;
        else if (key == "size" && std::sscanf(value.c_str(), "%ux%u", &w, &h) == 2)
            t.width = w, t.height = h;
        else if (key == "fps")
            t.fps = std::strtof(value.c_str(), nullptr);
        else if (key == "start")
            t.start = std::strtof(value.c_str(), nullptr);
        else if (key == "range")
            t.rangeFrames = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "first")
            t.first = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "count")
            t.count = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "music")
            t.music = value;
        else
            return false;
        ++fields;
        begin = end + 1;
    }
    // fields counts items read, so exactly eight are needed. A chunk must also fit inside its
    // range: with range 100, first 60 with count 40 passes, and count 41 is refused.
    if (fields != 8 || t.fps <= 0.0f || t.count == 0 || t.first + t.count > t.rangeFrames)
        return false;
    *tag = t;
    return true;
}

std::string DemoIdentity(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives an empty identity.
    if (!in)
        return {};
    // These are FNV-1a's 64-bit offset basis and prime; each byte is XORed in, then multiplied.
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    char buffer[65536];
    // The gcount test lets the last, partial block be hashed after read reports failure.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            hash = (hash ^ static_cast<uint8_t>(buffer[i])) * 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    // For example, "demo.dat#" followed by 16 hex digits of the hash, so files with the same name
    // but different contents get different identities.
    return std::filesystem::path(path).filename().string() + "#" + text;
}

bool JoinChunkVideos(const SJoinRequest& request, std::string* error, SJoinResult* result)
{
    const std::string ffmpeg = FindProgram("ffmpeg"), ffprobe = FindProgram("ffprobe");
    if (ffmpeg.empty() || ffprobe.empty()) {
        *error = kFfmpegMissing;
        return false;
    }
    std::error_code code;
    // A music file given explicitly is checked before any chunk is probed.
    if (!request.music.empty() && !std::filesystem::is_regular_file(request.music, code)) {
        *error = "cannot read the music '" + request.music + "'";
        return false;
    }
    if (request.chunks.empty()) {
        *error = "no chunk videos to join";
        return false;
    }
    std::vector<SProbed> chunks(request.chunks.size());
    // The first chunk that fails its probe ends the join, with that chunk's error.
    for (size_t i = 0; i < chunks.size(); ++i)
        if (!Probe(ffprobe, request.chunks[i], &chunks[i], error))
            return false;
    if (!CheckCover(chunks, error))
        return false;
    // After CheckCover the chunks are sorted and agree on every range field, so the first one
    // stands for all of them.
    const SChunkTag& range = chunks.front().tag;
    // The list is written beside the output and removed after ffmpeg runs, whether or not ffmpeg
    // succeeded.
    const std::filesystem::path list = request.output + ".join-list.txt";
    if (!WriteList(list, chunks)) {
        *error = "cannot write '" + list.string() + "'";
        return false;
    }
    // -safe 0 allows the absolute paths the list holds.
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0",
                                     "-i", list.string()};
    std::string music = request.musicFromChunks ? range.music : request.music;
    // Music named in the chunks that cannot be read here is only a warning: the video is still
    // joined, without sound.
    if (request.musicFromChunks && !music.empty() && !std::filesystem::is_regular_file(music, code)) {
        std::fprintf(stderr, "showrunner-tool: warning: the chunks' music '%s' cannot be read here; '%s' has no sound "
                             "(give --music FILE)\n", music.c_str(), request.output.c_str());
        music.clear();
    }
    if (!music.empty()) {
        // -ss before the music input seeks into it, and -t cuts it to the range's length, for
        // example 600 frames at 60 fps gives "10". Video comes from input 0 and audio from input
        // 1, encoded as AAC at 192k.
        const float start = request.haveMusicStart ? request.musicStart : range.start;
        args.insert(args.end(), {"-ss", FloatText(start), "-t", FloatText(static_cast<float>(range.rangeFrames) / range.fps),
                                 "-i", music, "-map", "0:v:0", "-map", "1:a:0", "-c:a", "aac", "-b:a", "192k"});
    }
    // The video stream is copied, not re-encoded.
    args.insert(args.end(), {"-c:v", "copy", request.output});
    std::string ignored;
    const int status = ChildRun(args, &ignored);
    std::filesystem::remove(list);
    if (status != 0) {
        *error = "ffmpeg could not join the chunks into '" + request.output + "'";
        return false;
    }
    // result is optional; when it is given, it receives the range's frame count.
    if (result)
        result->frames = range.rangeFrames;
    return true;
}
