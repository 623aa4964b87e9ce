// showrunner-tool capture: renders frames of a demo headless and writes them
// as PNG files or a video, frame-exactly: each frame seeks to its time and
// runs one Update with a tick of 1/fps, as live playback would. A frame range
// is captured the same whether whole or in chunks (CapturePlan.h); PNG files
// are encoded and written on worker threads (FrameWriter.h). The music is
// decoded (it drives the clock and the spectrum) but never heard.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CaptureJobs.h"
#include "CapturePlan.h"
#include "CaptureProgress.h"
#include "CaptureStop.h"
#include "Commands.h"
#include "Demo/Demo.h"
#include "Dx9/Dx9Dev.h"
#include "FrameWriter.h"
#include "Img/ImgPngFrame.h"
#include "FrameReduce.h"
#include "Platform/Audio/Audio.h"
#include "Platform/Gpu/ReadBack.h"
#include "Rtl/File.h"
#include "ToolDemo.h"
#include "ToolFrames.h"
#include "ToolOptions.h"
#include "ToolRunner.h"
#include "VideoJoin.h"
#include "ToolSandbox.h"
#include "VideoPipe.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool capture DEMO (--times T1,T2,... | [--start S] --frames N)\n"
    "                               [--fps F] [--size WxH] [--aspect 4:3|16:10|16:9]\n"
    "                               [--supersample N] [--preroll P] [--chunk I/N | --jobs N]\n"
    "                               [--png-level L] (--out DIR | --video OUT.mp4)\n"
    "\n"
    "Renders frames of DEMO without a display or sound card and writes them to\n"
    "DIR/frame_000000.png, DIR/frame_000001.png, ... (the back buffer as shown).\n"
    "DEMO is a package (.dat; its music is looked for in the package's\n"
    "directory) or a script.xml (a loose demo directory).\n"
    "  --times T1,T2,...  the frames' times in seconds, in output order; each is\n"
    "                     rendered on its own (no replay, see below)\n"
    "  --start S          time of the range's frame 0 (default 0)\n"
    "  --frames N         a range of N frames, 1/F seconds apart\n"
    "  --fps F            frame rate: the tick each Update gets (default 30)\n"
    "  --size WxH         frame size in pixels, exactly, whatever the display\n"
    "                     (default 1024x768)\n"
    "  --aspect A         aspect ratio of the screen the frames are meant for\n"
    "                     (default: the frame's own, W:H, so pixels are square)\n"
    "  --supersample N    render N times the size each way and average each N x N\n"
    "                     block into one pixel: smooth edges (1 to 4, default 1)\n"
    "  --preroll P        at most P seconds drawn before the first frame written\n"
    "                     (default 2)\n"
    "  --chunk I/N        only chunk I (0 to N-1) of N equal parts of the range;\n"
    "                     its files keep their numbers in the whole range, so the\n"
    "                     chunks of one range fill one folder; with --video the\n"
    "                     chunk's video is silent and tagged for 'video join'\n"
    "  --jobs N           the range in N chunks on N processes of this machine,\n"
    "                     joined: PNG numbered as one run, one video with the\n"
    "                     music muxed once (chunk videos concatenated unchanged)\n"
    "  --png-level L      zlib level of the PNG files, 0 (fastest, largest) to 9\n"
    "                     (smallest, slowest); default 1\n"
    "  --out DIR          created when missing\n"
    "  --video OUT.mp4    also (or instead) pipe the frames to ffmpeg (Debian's\n"
    "                     package 'ffmpeg') with the music of the same time range\n"
    "                     muxed in; needs --frames (frames 1/F s apart)\n"
    TOOL_SANDBOX_USAGE
    "\n"
    "A range is exact: before its first frame, capture runs the range's frames\n"
    "from time 0 on (one seek and one Update each, as a whole run makes them)\n"
    "without drawing: scripts, scenes, simulations, uploads and random numbers\n"
    "run; draws, clears and copies do not. Of the last P seconds, the last two\n"
    "frames are drawn, and every frame after one that reads what an earlier\n"
    "frame drew (trails, feedback), so that such effects have settled. Frames\n"
    "of a chunk equal the same frames of a whole run of the range: byte for\n"
    "byte where no effect reads an earlier frame, else after the pre-roll.\n"
    "Frames of --times are not replayed: each shows its time after one Update.\n"
    "\n"
    "Progress, with the time left, goes to standard error (with --jobs one line\n"
    "for the whole range); the last line on standard output is 'frames: N, mean\n"
    "X ms, max Y ms', a frame's time running from the start of its Update to its\n"
    "read-back (PNG encoding excluded). A frame's file appears only when it is\n"
    "complete: a failed chunk is finished by running it again. SIGINT or SIGTERM\n"
    "stops between frames (passed on to the chunks of --jobs, the incomplete ones\n"
    "named), exit code 128 + the signal. A demo with music can be captured up\n"
    "to the music's length; a later time is refused before any frame is written\n"
    "(without music any time renders). Exits 1 when the demo cannot be opened,\n"
    "the graphics device cannot render that size (the limit is named, before any\n"
    "frame is written), a time lies beyond the music or a frame cannot be written\n"
    "(the file is named), 2 on wrong arguments.\n";

// The settings of one capture, filled by ParseArgs. jobs 0 means no --jobs. Without --chunk,
// `chunk` keeps its default 0/1, which is the whole range.
struct SOptions {
    std::string demo, out, video;
    std::vector<float> times;
    bool haveTimes = false, haveFrames = false, noSandbox = false;
    SFrameRange range;
    uint32_t width = 1024, height = 768;
    float aspect = 0.0f;  // the frame's own
    uint32_t supersample = 1;
    float preroll = 2.0f;
    bool haveChunk = false;
    SChunk chunk;
    uint32_t jobs = 0;
    int pngLevel = 1;
};

// Below 2^24, so every whole number up to it is exact in the float that ParseWhole reads.
constexpr uint32_t kMaxFrames = 10000000;
constexpr uint32_t kMaxJobs = 256;
// The number of last pre-roll frames drawn whatever the frames before them did.
constexpr size_t kAlwaysDrawnPreroll = 2;

// Reads a float and accepts it only when it lies in [low, high] and has no fractional part.
// Example: "2.0" gives 2, while "2.5" is refused.
bool ParseWhole(const std::string& text, uint32_t low, uint32_t high, uint32_t* value)
{
    float number = 0.0f;
    if (!ToolParseFloat(text, &number) || number < static_cast<float>(low) || number > static_cast<float>(high) ||
        number != std::floor(number))
        return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

// Empty on success, else what was wrong.
std::string ParseArgs(const ToolArgs& args, SOptions& o)
{
    std::vector<std::string> positional;
    const std::vector<SToolOption> options = {
        {"--no-sandbox", true, [&](const std::string&) { o.noSandbox = true; return std::string(); }},
        {"--times", false, [&](const std::string& v) {
             o.haveTimes = true;
             return ToolProblemUnless(ToolParseFloatList(v, o.times), "--times needs numbers separated by commas");
         }},
        {"--start", false,
         [&](const std::string& v) { return ToolProblemUnless(ToolParseFloat(v, &o.range.start), "--start needs a number"); }},
        {"--frames", false, [&](const std::string& v) {
             o.haveFrames = true;
             return ToolProblemUnless(ParseWhole(v, 1, kMaxFrames, &o.range.count), "--frames needs a whole number from 1");
         }},
        {"--fps", false, [&](const std::string& v) {
             return ToolProblemUnless(ToolParseFloat(v, &o.range.fps) && o.range.fps > 0.0f && o.range.fps <= 10000.0f,
                                      "--fps needs a positive number");
         }},
        {"--size", false,
         [&](const std::string& v) { return ToolProblemUnless(ToolParseSize(v, &o.width, &o.height), "--size needs WxH"); }},
        {"--aspect", false, [&](const std::string& v) {
             return ToolProblemUnless(ToolParseAspect(v, &o.aspect), "--aspect needs 4:3, 16:10 or 16:9");
         }},
        {"--preroll", false, [&](const std::string& v) {
             return ToolProblemUnless(ToolParseFloat(v, &o.preroll) && o.preroll >= 0.0f && o.preroll <= 3600.0f,
                                      "--preroll needs seconds from 0 to 3600");
         }},
        {"--chunk", false, [&](const std::string& v) {
             std::string error;
             o.haveChunk = true;
             return ParseChunk(v, &o.chunk, &error) ? std::string() : error;
         }},
        {"--jobs", false, [&](const std::string& v) {
             return ToolProblemUnless(ParseWhole(v, 1, kMaxJobs, &o.jobs),
                                      "--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs));
         }},
        {"--png-level", false, [&](const std::string& v) {
             uint32_t level = 0;
             if (!ParseWhole(v, kPngFastestLevel, kPngSmallestLevel, &level))
                 return std::string("--png-level needs a whole number from 0 to 9");
             o.pngLevel = static_cast<int>(level);
             return std::string();
         }},
        {"--supersample", false, [&](const std::string& n) {
             // A single digit from 1 up to kMaxSupersample; "10" or "0" is refused.
             if (n.size() != 1 || n[0] < '1' || n[0] > char('0' + kMaxSupersample))
                 return "--supersample needs a whole number from 1 to " + std::to_string(kMaxSupersample);
             o.supersample = static_cast<uint32_t>(n[0] - '0');
             return std::string();
         }},
        {"--out", false, [&](const std::string& v) { o.out = v; return std::string(); }},
        {"--video", false, [&](const std::string& v) { o.video = v; return std::string(); }},
    };
    if (const std::string problem = ToolReadOptions(args, options, positional); !problem.empty())
        return problem;
    if (positional.size() != 1)
        return "needs one DEMO";
    o.demo = positional[0];
    // Equality catches both cases: neither option given, or both given.
    if (o.haveTimes == o.haveFrames)
        return "needs either --times or --frames";
    if (o.out.empty() && o.video.empty())
        return "needs --out DIR or --video FILE";
    // A video needs frames spaced 1/fps apart, which only a range provides.
    if (!o.video.empty() && !o.haveFrames)
        return "--video needs --frames";
    if ((o.haveChunk || o.jobs) && !o.haveFrames)
        return "--chunk and --jobs need --frames";
    if (o.haveChunk && o.jobs)
        return "--chunk and --jobs do not go together";
    return {};
}

// The music as a file ffmpeg can open, empty without one.
std::string MusicPath(const CDemo& demo)
{
    std::error_code code;
    const std::string& music = demo.GetMusicFile();
    if (music.empty())
        return {};
    // The path is handed over only if it points to a regular file; otherwise the video is made
    // without music.
    const std::string native = IFile::FullPath(music);
    return std::filesystem::is_regular_file(native, code) ? native : std::string();
}

// With music the clock is the music: a time past its end cannot be shown
// (the stream would stay wherever it was), so such times are refused before
// any frame is written. Without music the stored clock takes any time. A
// range is checked whole, so that every chunk of it refuses alike.
std::string TimesBeyondTheMusic(CDemo& demo, const SOptions& o)
{
    const float length = demo.Music().GetLength();
    // A length of 0 or less means there is no music, and any time is allowed.
    if (length <= 0.0f)
        return {};
    // The whole range is checked even for a chunk, so every chunk of a range refuses alike.
    // Example: start 10, fps 30 and music 12 s long: frame 60 at 12.0 s passes, and frame 61 at
    // 12.033 s is refused.
    const size_t count = o.haveTimes ? o.times.size() : o.range.count;
    for (size_t i = 0; i < count; ++i) {
        const float time = o.haveTimes ? o.times[i] : o.range.TimeOf(static_cast<int64_t>(i));
        if (time > length) {
            char text[160];
            std::snprintf(text, sizeof text, "frame %zu at t = %g s is beyond the end of the music (%g s long)", i,
                          static_cast<double>(time), static_cast<double>(length));
            return text + std::string(", '") + demo.GetMusicFile() + "'; ask for times up to its length";
        }
    }
    return {};
}

// The Updates to make: a range's plan, or each of --times on its own.
std::vector<SPlanStep> MakePlan(const SOptions& o)
{
    std::vector<SPlanStep> plan;
    if (o.haveTimes) {
        // Each time is an Output step whose frame is its index in o.times; Capture seeks to
        // o.times[frame].
        for (size_t i = 0; i < o.times.size(); ++i)
            plan.push_back({static_cast<int64_t>(i), EStep::Output});
        return plan;
    }
    // Without --chunk, the default SChunk (0 of 1) covers the whole range.
    const SChunkFrames frames = ChunkFrames(o.range.count, o.haveChunk ? o.chunk : SChunk());
    return PlanCapture(o.range, frames, o.preroll);
}

// Where the frames read back go: the PNG writer and the video pipe.
class CFrameSink {
public:
    // A PNG writer exists only with --out, and uses one thread per hardware thread;
    // hardware_concurrency may report 0, so at least 1.
    CFrameSink(const SOptions& o, const std::filesystem::path& outDir, uint32_t width, uint32_t height)
    {
        if (!o.out.empty()) {
            SFrameWriterSettings settings;
            settings.folder = outDir;
            settings.width = width;
            settings.height = height;
            settings.pngLevel = o.pngLevel;
            settings.threads = std::max(std::thread::hardware_concurrency(), 1u);
            m_writer = std::make_unique<CFrameWriter>(settings);
        }
    }
    bool OpenVideo(const SVideoRequest& request, std::string* error)
    {
        m_haveVideo = m_video.Open(request, *error);
        return m_haveVideo;
    }
    // Buffers come back from the writer for reuse. Without a writer, the one buffer Deliver keeps
    // in m_scratch is handed out again.
    std::vector<uint8_t> Buffer() { return m_writer ? m_writer->TakeBuffer() : std::move(m_scratch); }
    // Empty on success, else what failed.
    std::string Deliver(std::vector<uint8_t>&& pixels, size_t number, const std::string& videoPath)
    {
        // The video gets the pixels first, because the writer then takes them over by move.
        if (m_haveVideo && !m_video.Write(pixels))
            return "ffmpeg stopped taking frames for '" + videoPath + "'";
        if (m_writer && !m_writer->Submit(std::move(pixels), number))
            return m_writer->Error();
        if (!m_writer)
            m_scratch = std::move(pixels);
        return {};
    }
    std::string Finish(const std::string& videoPath)
    {
        // Queued PNG files are written before the video pipe closes; the first failure is the one
        // reported.
        if (m_writer && !m_writer->Finish())
            return m_writer->Error();
        if (m_haveVideo && !m_video.Close())
            return "ffmpeg could not write '" + videoPath + "'";
        return {};
    }
    size_t Written() const { return m_writer ? m_writer->Written() : 0; }

private:
    std::unique_ptr<CFrameWriter> m_writer;
    CVideoPipe m_video;
    bool m_haveVideo = false;
    std::vector<uint8_t> m_scratch;
};

SVideoRequest VideoRequest(const SOptions& o, const CDemo& demo, uint32_t width, uint32_t height)
{
    const SChunkFrames frames = ChunkFrames(o.range.count, o.haveChunk ? o.chunk : SChunk());
    // The video covers count / fps seconds from the range start, the same time span as the music.
    SVideoRequest request{o.video, width, height, o.range.fps, MusicPath(demo), o.range.start,
                          static_cast<float>(o.range.count) / o.range.fps, {}};
    if (o.haveChunk) {
        // Chunk videos stay silent: the join lays the music over the whole range once.
        SChunkTag tag{DemoIdentity(o.demo), width, height, o.range.fps, o.range.start, o.range.count,
                      frames.first, frames.count, request.music};
        // The music path moves into the tag, and the chunk's own video is made without music.
        request.music.clear();
        request.chunkTag = FormatChunkTag(tag);
    }
    return request;
}

int Capture(CDemo& demo, const SOptions& o, const std::filesystem::path& outDir, const CCaptureStop& stop)
{
    // Refused before the device is touched or any output file is made.
    if (const std::string beyond = TimesBeyondTheMusic(demo, o); !beyond.empty())
        return ToolFail("capture: " + beyond);
    auto* device = Dx9::CDxDevice::Instance();
    Gpu::CDevice* gpu = device->GetGpu();
    gpu->SetWindowPresent(false);  // nobody looks at the hidden window
    // Frames are the size asked; the back buffer is supersample times larger each way.
    const uint32_t width = o.width, height = o.height;
    std::vector<uint8_t> rendered;
    // The demo runs unpaused, but its output stays silent and still: each
    // frame's time comes from the seek alone.
    demo.SetPaused(false);
    // Time comes only from the Seek of each step, so output is neither heard nor advanced by the
    // audio clock.
    Audio::Pause();
    const float tick = 1.0f / o.range.fps;
    CFrameSink sink(o, outDir, width, height);
    if (!o.video.empty()) {
        std::string error;
        if (!sink.OpenVideo(VideoRequest(o, demo, width, height), &error))
            return ToolFail("capture: " + error);
    }
    const std::vector<SPlanStep> plan = MakePlan(o);
    // Replay and Preroll steps both count as replays for the "frames before the first" phase.
    size_t outputs = 0, replays = 0;
    for (const SPlanStep& step : plan)
        (step.step == EStep::Output ? outputs : replays) += 1;
    // The "capture chunk I/N" prefix is what CJobsProgress's pattern expects in the --jobs
    // coordinator.
    CCaptureProgress progress(o.haveChunk ? "capture chunk " + std::to_string(o.chunk.index) + "/" +
                                                std::to_string(o.chunk.count)
                                          : std::string("capture"));
    Gpu::CBackBufferReader reader(*gpu);
    // A failure is reported once the frames being written have landed, with how many did.
    auto fail = [&](const std::string& error, int exitCode = 1) {
        gpu->SetDryRun(false);
        sink.Finish(o.video);
        std::error_code code;
        if (!o.video.empty())
            std::filesystem::remove(o.video, code);  // an unfinished video is not left to pass for a whole one
        std::string written;
        if (!o.out.empty())
            written = " (" + std::to_string(sink.Written()) + " frames were written to '" + outDir.string() + "')";
        return ToolFail("capture: " + error + written, exitCode);
    };
    // FIFO of frames whose read-back has started; each holds the milliseconds from the start of
    // its Update to the start of the read-back.
    std::deque<std::pair<size_t, double>> reading;  // frame numbers read and their time so far
    double totalMs = 0.0, maxMs = 0.0;
    size_t taken = 0, replayed = 0;
    // 4 bytes a pixel at the output size; a supersampled frame must reduce to exactly this.
    const size_t expected = static_cast<size_t>(width) * height * 4;
    // Completes the oldest read-back. With supersampling, the larger buffer is read into
    // `rendered` and averaged down into `pixels`. The frame's time is its Update-to-Start time
    // plus this take. The frame is then handed to the sink.
    auto takeOne = [&]() -> std::string {
        const auto begin = std::chrono::steady_clock::now();
        std::vector<uint8_t> pixels = sink.Buffer();
        bool read = false;
        if (o.supersample > 1) {
            read = reader.Take(rendered);
            if (read)
                ToolReduceFrame(rendered, width * o.supersample, height * o.supersample, o.supersample, pixels);
        } else {
            read = reader.Take(pixels);
        }
        // Popped before the check, so the failure message names the frame whose read failed.
        const auto [number, soFar] = reading.front();
        reading.pop_front();
        if (!read || pixels.size() != expected)
            return "cannot read frame " + std::to_string(number) + " back";
        const double ms = soFar + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        totalMs += ms;
        maxMs = std::max(maxMs, ms);
        ++taken;
        return sink.Deliver(std::move(pixels), number, o.video);
    };
    // The pre-roll is drawn only once its frames read what earlier frames
    // drew (and always its last frames, which an effect starting there reads).
    gpu->WatchEarlierFrameReads(true);
    // Once any pre-roll frame reads an earlier frame, every later pre-roll frame is drawn.
    bool windowReads = false;
    // prerollLeft counts the Preroll steps still ahead. It is decremented after each one, so with
    // 60 pre-roll steps the two drawn unconditionally are those run while it is 2 and 1.
    size_t prerollLeft = 0, drawnPreroll = 0;
    for (const SPlanStep& step : plan)
        prerollLeft += step.step == EStep::Preroll;
    for (const SPlanStep& step : plan) {
        // Checked between steps only, so a step's Update is never cut short.
        if (const int signal = stop.Signal())
            return fail("stopped by " + CCaptureStop::Name(signal) + "; every frame file left is whole, run the "
                        "same command again to render them all",
                        CCaptureStop::ExitCode(signal));
        const bool draw = step.step == EStep::Output ||
                          (step.step == EStep::Preroll && (windowReads || prerollLeft <= kAlwaysDrawnPreroll));
        // A dry run still runs scripts and simulations, but the device skips drawing.
        gpu->SetDryRun(!draw);
        // A range step uses its grid time, negative for frames before the range; a --times step
        // indexes the list.
        demo.Seek(o.haveTimes ? o.times[static_cast<size_t>(step.frame)] : o.range.TimeOf(step.frame));
        const auto begin = std::chrono::steady_clock::now();
        demo.Update(tick);
        const bool readEarlier = gpu->TakeEarlierFrameRead();
        if (step.step != EStep::Output) {
            if (step.step == EStep::Preroll) {
                // Only pre-roll steps decide whether reads of earlier frames switch on drawing.
                windowReads |= readEarlier;
                --prerollLeft;
                drawnPreroll += draw;
            }
            progress.Report("frames before the first,", ++replayed, replays);
            continue;
        }
        // Read-backs are started here and completed later. Up to kSlots stay in flight, so reading
        // overlaps the next Updates.
        if (!reader.Start())
            return fail("cannot read frame " + std::to_string(step.frame) + " back");
        reading.emplace_back(static_cast<size_t>(step.frame),
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        // A frame is taken only when every slot is busy; the loop after the plan drains the rest.
        if (reader.Pending() == Gpu::CBackBufferReader::kSlots)
            if (const std::string error = takeOne(); !error.empty())
                return fail(error);
        progress.Report("frame", taken, outputs);
    }
    // Restored before the drain and the sink's finish, which then run with drawing on and the
    // watch off.
    gpu->SetDryRun(false);
    gpu->WatchEarlierFrameReads(false);
    // drawnPreroll counts the drawn Preroll steps, so replays minus it is the number run without
    // drawing.
    if (replays)
        std::fprintf(stderr, "capture: %zu frames before the first run without drawing, %zu drawn as pre-roll\n",
                     replays - drawnPreroll, drawnPreroll);
    while (reader.Pending())
        if (const std::string error = takeOne(); !error.empty())
            return fail(error);
    if (const std::string error = sink.Finish(o.video); !error.empty())
        return fail(error);
    // taken now equals outputs, so this last call always prints.
    progress.Report("frame", taken, outputs);
    // Standard output gets only this line; progress went to standard error.
    std::printf("frames: %zu, mean %.3f ms, max %.3f ms\n", taken, taken ? totalMs / static_cast<double>(taken) : 0.0,
                maxMs);
    return 0;
}

// After the options have been read.
int RunCommand(const ToolArgs& args, SOptions& options)
{
    // From here on SIGINT and SIGTERM stop the capture between frames.
    const CCaptureStop stop;
    std::filesystem::path outDir;
    if (!options.out.empty() && !ToolMakeFramesFolder(options.out, outDir))
        return ToolFail("capture: cannot create the folder '" + options.out + "'");
    std::error_code code;
    // Made absolute before anything can change the current directory, for the same reason as the
    // demo below.
    if (!options.video.empty())
        options.video = std::filesystem::absolute(options.video, code).string();
    // A package changes the current directory: the demo's own path is kept absolute.
    options.demo = std::filesystem::absolute(options.demo, code).string();
    // The coordinator returns before the sandbox, the headless drivers and any demo or device;
    // each chunk process does those steps itself.
    if (options.jobs)
        return RunCaptureJobs(args, options.jobs, options.range.count, options.video, stop);
    // Looked up only when a video is asked for.
    const std::string ffmpeg = options.video.empty() ? std::string() : FindProgram("ffmpeg");
    if (!options.video.empty()) {
        // Told before the output file is made, so a failed run leaves nothing behind.
        if (ffmpeg.empty())
            return ToolFail(std::string("capture: ") + kFfmpegMissing);
        // Makes the output file exist before the sandbox is entered. Append mode leaves the bytes
        // of an existing file as they are.
        std::FILE* created = std::fopen(options.video.c_str(), "ab");  // ffmpeg's output: its one file to write
        if (created)
            std::fclose(created);
    }
    // Built from the demo path, the two outputs and ffmpeg, and entered before the demo is opened.
    const SToolFence fence{options.noSandbox, {options.demo}, {outDir, options.video}, {ffmpeg}};
    if (!ToolEnterSandbox("capture", fence))
        return 1;
    ToolUseHeadlessDrivers();
    std::string error;
    const uint32_t n = options.supersample;
    // The back buffer is supersample times the frame size each way. The display aspect comes from
    // --aspect, or from W:H when that was not given.
    CDemo* demo = ToolOpenDemo(options.demo, options.width * n, options.height * n,
                               ToolDisplayAspect(options.aspect, options.width, options.height), true, error);
    if (!demo)
        return ToolFail("capture: " + error);
    const int result = Capture(*demo, options, outDir, stop);
    // The demo is destroyed whether the capture succeeded or failed.
    demo->Destroy();
    return result;
}

} // namespace

int CmdCapture(const ToolArgs& args)
{
    // Gives the subcommand's name and usage text, and the two steps: ParseArgs to read the
    // options, then RunCommand to run.
    return ToolRunSubcommand(args, "capture", kUsage, ParseArgs, RunCommand);
}
