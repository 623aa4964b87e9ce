// showrunner-tool capture: renders chosen frames of a demo headless and
// writes them as PNG files, frame-exactly: each frame seeks to its time and
// runs one Update with a tick of 1/fps, as live playback would. The music is
// decoded (it drives the clock and the spectrum) but never heard.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "Demo/Demo.h"
#include "Dx9/Dx9Dev.h"
#include "Platform/Audio/Audio.h"
#include "Rtl/File.h"
#include "ToolDemo.h"
#include "VideoPipe.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool capture DEMO (--times T1,T2,... | [--start S] --frames N)\n"
    "                               [--fps F] [--size WxH] [--aspect 4:3|16:10|16:9]\n"
    "                               (--out DIR | --video OUT.mp4)\n"
    "\n"
    "Renders frames of DEMO without a display or sound card and writes them to\n"
    "DIR/frame_000000.png, DIR/frame_000001.png, ... in output order (the back\n"
    "buffer as shown). DEMO is a package (.dat; its music is looked for in the\n"
    "package's directory) or a script.xml (a loose demo directory).\n"
    "  --times T1,T2,...  the frames' times in seconds, in output order\n"
    "  --start S          time of the first of --frames (default 0)\n"
    "  --frames N         N frames, 1/F seconds apart\n"
    "  --fps F            frame rate: the tick each Update gets (default 30)\n"
    "  --size WxH         back-buffer size (default 1024x768)\n"
    "  --aspect A         the display's aspect ratio (default 4:3)\n"
    "  --out DIR          created when missing\n"
    "  --video OUT.mp4    also (or instead) pipe the frames to ffmpeg (Debian's\n"
    "                     package 'ffmpeg') with the music of the same time range\n"
    "                     muxed in; needs --frames (frames 1/F s apart)\n"
    "Each frame seeks to its time and runs one Update, unpaused, so commands fire\n"
    "as in live playback. Progress goes to standard error; the last line on\n"
    "standard output is 'frames: N, mean X ms, max Y ms', a frame's time running\n"
    "from the start of its Update to the end of its read-back (PNG encoding\n"
    "excluded). A demo with music can be captured up to the music's length; a\n"
    "later time is refused before any frame is written (without music any time\n"
    "renders). Exits 1 when the demo cannot be opened, a time lies beyond the\n"
    "music or a frame cannot be written, 2 on wrong arguments.\n";

struct SOptions {
    std::string demo, out, video;
    std::vector<float> times;
    bool haveTimes = false, haveFrames = false;
    float start = 0.0f;
    uint32_t frames = 0;
    float fps = 30.0f;
    uint32_t width = 1024, height = 768;
    float aspect = 4.0f / 3.0f;
};

constexpr uint32_t kMaxFrames = 10000000;

// Empty on success, else what was wrong.
std::string ParseArgs(const ToolArgs& args, SOptions& o)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg.size() > 1 && arg[0] == '-' && !hasValue)
            return arg + " needs a value";
        if (arg == "--times") {
            o.haveTimes = true;
            if (!ToolParseFloatList(args[++i], o.times))
                return "--times needs numbers separated by commas";
        } else if (arg == "--start") {
            if (!ToolParseFloat(args[++i], &o.start))
                return "--start needs a number";
        } else if (arg == "--frames") {
            o.haveFrames = true;
            float frames = 0.0f;
            if (!ToolParseFloat(args[++i], &frames) || frames < 1.0f || frames > kMaxFrames || frames != std::floor(frames))
                return "--frames needs a whole number from 1";
            o.frames = static_cast<uint32_t>(frames);
        } else if (arg == "--fps") {
            if (!ToolParseFloat(args[++i], &o.fps) || o.fps <= 0.0f || o.fps > 10000.0f)
                return "--fps needs a positive number";
        } else if (arg == "--size") {
            if (!ToolParseSize(args[++i], &o.width, &o.height))
                return "--size needs WxH";
        } else if (arg == "--aspect") {
            if (!ToolParseAspect(args[++i], &o.aspect))
                return "--aspect needs 4:3, 16:10 or 16:9";
        } else if (arg == "--out") {
            o.out = args[++i];
        } else if (arg == "--video") {
            o.video = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1)
        return "needs one DEMO";
    o.demo = positional[0];
    if (o.haveTimes == o.haveFrames)
        return "needs either --times or --frames";
    if (o.out.empty() && o.video.empty())
        return "needs --out DIR or --video FILE";
    if (!o.video.empty() && !o.haveFrames)
        return "--video needs --frames";
    if (o.haveFrames)
        for (uint32_t i = 0; i < o.frames; ++i)
            o.times.push_back(o.start + static_cast<float>(i) / o.fps);
    return {};
}

// The music as a file ffmpeg can open, empty without one.
std::string MusicPath(const CDemo& demo)
{
    std::error_code code;
    const std::string& music = demo.GetMusicFile();
    if (music.empty())
        return {};
    const std::string native = IFile::FullPath(music);
    return std::filesystem::is_regular_file(native, code) ? native : std::string();
}

// With music the clock is the music: a time past its end cannot be shown
// (the stream would stay wherever it was), so such times are refused before
// any frame is written. Without music the stored clock takes any time.
std::string TimesBeyondTheMusic(CDemo& demo, const std::vector<float>& times)
{
    const float length = demo.Music().GetLength();
    if (length <= 0.0f)
        return {};
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] > length) {
            char text[160];
            std::snprintf(text, sizeof text, "frame %zu at t = %g s is beyond the end of the music (%g s long)", i,
                          static_cast<double>(times[i]), static_cast<double>(length));
            return text + std::string(", '") + demo.GetMusicFile() + "'; ask for times up to its length";
        }
    return {};
}

int Capture(CDemo& demo, const SOptions& o, const std::filesystem::path& outDir)
{
    if (const std::string beyond = TimesBeyondTheMusic(demo, o.times); !beyond.empty())
        return ToolFail("capture: " + beyond);
    auto* device = Dx9::CDxDevice::Instance();
    const uint32_t width = device->GetCurrentSetting(Gr::GR_SET_WIDTH);
    const uint32_t height = device->GetCurrentSetting(Gr::GR_SET_HEIGHT);
    // The demo runs unpaused, but its output stays silent and still: each
    // frame's time comes from the seek alone.
    demo.SetPaused(false);
    Audio::Pause();
    const float tick = 1.0f / o.fps;
    CVideoPipe video;
    if (!o.video.empty()) {
        std::string error;
        const SVideoRequest request{o.video, width, height, o.fps, MusicPath(demo), o.start,
                                    static_cast<float>(o.times.size()) / o.fps};
        if (!video.Open(request, error))
            return ToolFail("capture: " + error);
    }
    double totalMs = 0.0, maxMs = 0.0;
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < o.times.size(); ++i) {
        demo.Seek(o.times[i]);
        const auto begin = std::chrono::steady_clock::now();
        demo.Update(tick);
        const bool read = ToolReadBackBuffer(pixels);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        if (!read || pixels.size() != static_cast<size_t>(width) * height * 4)
            return ToolFail("capture: cannot read frame " + std::to_string(i) + " back");
        totalMs += ms;
        maxMs = std::max(maxMs, ms);
        if (!o.out.empty()) {
            const std::string file = ToolFrameFileName(outDir, i);
            if (!ToolWriteFrame(file, pixels, width, height))
                return ToolFail("capture: cannot write '" + file + "'");
        }
        if (!o.video.empty() && !video.Write(pixels))
            return ToolFail("capture: ffmpeg stopped taking frames for '" + o.video + "'");
        std::fprintf(stderr, "capture: frame %zu of %zu (t = %g s)\n", i + 1, o.times.size(),
                     static_cast<double>(o.times[i]));
    }
    if (!o.video.empty() && !video.Close())
        return ToolFail("capture: ffmpeg could not write '" + o.video + "'");
    std::printf("frames: %zu, mean %.3f ms, max %.3f ms\n", o.times.size(),
                totalMs / static_cast<double>(o.times.size()), maxMs);
    return 0;
}

} // namespace

int CmdCapture(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    SOptions options;
    const std::string problem = ParseArgs(args, options);
    if (!problem.empty()) {
        std::fputs(kUsage, stderr);
        return ToolFail("capture: " + problem, 2);
    }
    std::filesystem::path outDir;
    if (!options.out.empty() && !ToolMakeFramesFolder(options.out, outDir))
        return ToolFail("capture: cannot create the folder '" + options.out + "'");
    if (!options.video.empty()) {
        std::error_code code;
        options.video = std::filesystem::absolute(options.video, code).string();
    }
    ToolUseHeadlessDrivers();
    std::string error;
    CDemo* demo = ToolOpenDemo(options.demo, options.width, options.height, options.aspect, error);
    if (!demo)
        return ToolFail("capture: " + error);
    const int result = Capture(*demo, options, outDir);
    demo->Destroy();
    return result;
}
