// showrunner-tool play: the author's player. Plays a package or a loose
// script.xml in a window without the launch dialog and keeps running at the
// end; keys for pausing, seeking, speed and reloading; with --watch, a saved
// change to a file the demo uses reloads it in place, clock kept.
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Commands.h"
#include "Demo/Demo.h"
#include "Platform/Os/RedrawGate.h"
#include "Dx9/Dx9Dev.h"
#include "FX/FxScriptSyntax.h"
#include "FileWatch.h"
#include "Log/Log.h"
#include "Rtl/File.h"
#include "Rtl/Package.h"
#include "Rtl/Str.h"
#include "ToolDemo.h"
#include "ToolFrames.h"
#include "ToolOptions.h"
#include "ToolRunner.h"
#include "ToolSandbox.h"
#include "xml/Xml.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool play DEMO [--size WxH] [--start S] [--loop A,B] [--speed X] [--watch]\n"
    "                               [--paused] [--stats]\n"
    "\n"
    "Plays DEMO (a package, its music beside it, or a loose script.xml) in a\n"
    "window, without the launch dialog, and keeps running after the end.\n"
    "  --size WxH     picture size: exactly WxH pixels, shown scaled down when the\n"
    "                 display is smaller (default: a 1024x768 window, as the\n"
    "                 display allows)\n"
    "  --start S      start at S seconds (default 0)\n"
    "  --loop A,B     jump back to A whenever the clock reaches B\n"
    "  --speed X      playback speed (default 1)\n"
    "  --watch        reload the demo when a file it uses changes on disk (its\n"
    "                 script.xml, resources, and the scripts and effect files they\n"
    "                 read; other files in its folders do not count), once a burst\n"
    "                 of saves has settled: the time, pause state and speed are\n"
    "                 kept; a script.xml that does not parse or a Python file that\n"
    "                 does not compile leaves the running demo as it is (the error\n"
    "                 is logged with its file and line)\n"
    "  --paused       start paused\n"
    "  --stats        show the statistics overlay: frames per second, draw calls\n"
    "                 and triangles of the last frame, and the demo time\n"
    TOOL_SANDBOX_USAGE
    "Keys: Escape quits, Space pauses, Left and Right seek one second, Home goes\n"
    "to the start (or A), [ and ] halve and double the speed, F5 reloads, F3\n"
    "shows or hides the statistics. While paused the frame is drawn again only\n"
    "when something changes (a key, the window, a reload).\n"
    "When the demo has loaded, 'play: playing' is written to the error output.\n"
    "For tests: --frames N --out DIR writes each of the first N frames to\n"
    "DIR/frame_000000.png ... and then quits.\n";

// sized records whether --size was given, since width and height always hold defaults. loop
// becomes true only after a valid --loop.
struct SOptions {
    std::string demo, out;
    uint32_t width = 1024, height = 768;
    float start = 0.0f, loopA = 0.0f, loopB = 0.0f, speed = 1.0f;
    bool loop = false, watch = false, paused = false, stats = false, sized = false, noSandbox = false;
    uint32_t frames = 0;  // 0: until quit
};

// Needs at least one character read, nothing left over and a finite result. For example, "1.5"
// passes, while "", "2s" and "inf" fail. *value is written even when the text is rejected.
bool ParseNumber(const std::string& text, float* value)
{
    char* end = nullptr;
    *value = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(*value);
}

// Returns the problem as text, empty when the arguments are usable.
std::string ParseArgs(const ToolArgs& args, SOptions& o)
{
    std::vector<std::string> positional;
    // Makes the handler of a flag option: it sets the referenced member of o, which outlives the
    // option table.
    const auto set = [](bool& flag) { return [&flag](const std::string&) { flag = true; return std::string(); }; };
    // In this table, flag options are marked true and options that take a value are marked false.
    // Each handler returns an empty string or the problem.
    const std::vector<SToolOption> options = {
        {"--watch", true, set(o.watch)},
        {"--paused", true, set(o.paused)},
        {"--stats", true, set(o.stats)},
        {"--no-sandbox", true, set(o.noSandbox)},
        {"--size", false, [&](const std::string& v) {
             if (!ToolParseSize(v, &o.width, &o.height))
                 return std::string("--size needs WxH");
             o.sized = true;
             return std::string();
         }},
        {"--start", false,
         [&](const std::string& v) { return ToolProblemUnless(ParseNumber(v, &o.start), "--start needs a number"); }},
        {"--speed", false, [&](const std::string& v) {
             // Speed must be above zero, so 0 and negative values are refused.
             return ToolProblemUnless(ParseNumber(v, &o.speed) && o.speed > 0.0f, "--speed needs a positive number");
         }},
        {"--loop", false, [&](const std::string& text) {
             const size_t comma = text.find(',');
             // "5,10" gives A=5 and B=10. "10,5" and "5,5" fail the A < B test, and "5" fails for
             // lack of a comma.
             if (comma == std::string::npos || !ParseNumber(text.substr(0, comma), &o.loopA) ||
                 !ParseNumber(text.substr(comma + 1), &o.loopB) || o.loopB <= o.loopA)
                 return std::string("--loop needs A,B with A < B");
             o.loop = true;
             return std::string();
         }},
        {"--frames", false, [&](const std::string& v) {
             float number = 0.0f;
             // Read as a float and truncated, so "2.9" gives 2 frames and "1e3" gives 1000. The
             // range check keeps the value from 1 up to 1e7.
             if (!ParseNumber(v, &number) || number < 1.0f || number > 1e7f)
                 return std::string("--frames needs a whole number from 1");
             o.frames = static_cast<uint32_t>(number);
             return std::string();
         }},
        {"--out", false, [&](const std::string& v) { o.out = v; return std::string(); }},
    };
    if (const std::string problem = ToolReadOptions(args, options, positional); !problem.empty())
        return problem;
    if (positional.size() != 1)
        return "needs one DEMO";
    o.demo = positional[0];
    // Both must be given or neither: a frame count without a folder, or a folder without a count,
    // is refused.
    if ((o.frames != 0) != !o.out.empty())
        return "--frames and --out go together";
    return {};
}

// The comparison ignores case, so "A.XML" matches ".xml".
bool HasExtension(const std::string& path, std::string_view extension)
{
    return path.size() >= extension.size() &&
           Str::EqualsNoCase(std::string_view(path).substr(path.size() - extension.size()), extension);
}

bool IsScriptFile(const std::string& path)
{
    return HasExtension(path, ".xml");
}

// Runs the window's frame loop for an open demo. It keeps references to the demo, options and
// recorder, so all three must outlive it; RunCommand uses it as a temporary.
class CPlayer {
public:
    // `reads` lists the files the demo has read from disk since before it was opened.
    CPlayer(CDemo& demo, const SOptions& options, std::string path, const CDemoFileRecorder& reads)
        : m_demo(demo), m_options(options), m_path(std::move(path)), m_isScript(IsScriptFile(m_path)), m_reads(reads)
    {
    }

    int Run()
    {
        // Speed, start time and pause state are applied before the first frame. The watch is set
        // up once before the loop and renewed after reloads and new reads.
        m_demo.SetSpeed(m_options.speed);
        m_demo.Seek(m_options.start);
        m_demo.SetPaused(m_options.paused);
        ShowStatistics(m_options.stats);
        if (m_options.watch)
            Watch();
        std::fputs("play: playing\n", stderr);
        auto last = std::chrono::steady_clock::now();
        for (uint32_t frame = 0; !m_quit;) {
            HandleEvents();
            if (m_options.watch)
                FollowFiles();
            const auto now = std::chrono::steady_clock::now();
            // tick is the real time since the previous pass, including any idle wait; the demo
            // scales it by its own speed.
            const float tick = std::chrono::duration<float>(now - last).count();
            last = now;
            // Checked on every pass: with A=2 and B=5, reaching 5.01 jumps back to 2.
            if (m_options.loop && m_demo.GetTime() >= m_options.loopB)
                m_demo.Seek(m_options.loopA);
            // When no redraw is needed, this waits for an event or the idle timeout. The null
            // argument leaves the event queued for HandleEvents on the next pass.
            if (!m_redraw.ShouldDraw(m_demo.IsPaused(), m_demo.GetTime())) {
                SDL_WaitEventTimeout(nullptr, static_cast<int>(m_redraw.IdleWaitMs(true)));
                continue;
            }
            // The note is set before Update, so the overlay shows the current time.
            if (m_stats)
                m_stats->SetStatisticsNote(StatisticsNote());
            m_demo.Update(tick);
            // With --frames 3, frames 0, 1 and 2 are written and the loop then ends. Passes that
            // skip drawing do not advance the counter.
            if (m_options.frames && !WriteFrame(frame))
                return 1;
            if (m_options.frames && frame + 1 >= m_options.frames)
                break;
            ++frame;
        }
        return 0;
    }

private:
    // Drains the whole queue on each pass. Any window event forces a redraw, since a paused
    // picture may have been uncovered or resized.
    void HandleEvents()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                m_quit = true;
            else if (event.type == SDL_KEYDOWN)
                OnKey(event.key.keysym.sym);
            else if (event.type == SDL_WINDOWEVENT)
                m_redraw.Invalidate();
        }
    }

    // Without a device nothing changes. m_stats doubles as the on/off state that F3 toggles.
    void ShowStatistics(bool show)
    {
        Dx9::CDxDevice* device = Dx9::CDxDevice::Instance();
        if (!device)
            return;
        device->ShowStatistics(show);
        device->SetStatisticsNote({});
        m_stats = show ? device : nullptr;
    }

    // snprintf truncates the note to the 64-byte buffer.
    std::string StatisticsNote() const
    {
        char text[64];
        std::snprintf(text, sizeof text, "Time: %.2f s%s", static_cast<double>(m_demo.GetTime()),
                      m_demo.IsPaused() ? " (paused)" : "");
        return text;
    }

    void OnKey(SDL_Keycode key)
    {
        // Every key forces a redraw, including keys that do nothing.
        m_redraw.Invalidate();
        switch (key) {
        case SDLK_ESCAPE: m_quit = true; break;
        case SDLK_SPACE: m_demo.SetPaused(!m_demo.IsPaused()); break;
        // Seeks by one second of demo time, whatever the speed.
        case SDLK_LEFT: m_demo.Seek(m_demo.GetTime() - 1.0f); break;
        case SDLK_RIGHT: m_demo.Seek(m_demo.GetTime() + 1.0f); break;
        case SDLK_HOME: m_demo.Seek(m_options.loop ? m_options.loopA : 0.0f); break;
        // Each press halves or doubles the speed: 1, 0.5, 0.25, and so on.
        case SDLK_LEFTBRACKET: m_demo.SetSpeed(m_demo.GetSpeed() * 0.5f); break;
        case SDLK_RIGHTBRACKET: m_demo.SetSpeed(m_demo.GetSpeed() * 2.0f); break;
        case SDLK_F5: Reload(); break;
        case SDLK_F3: ShowStatistics(m_stats == nullptr); break;
        default: break;
        }
    }

    // The script of the demo: from disk, or from the package.
    XmlNodePtr ReadScript()
    {
        // A loose script is parsed from disk. A package is mounted and its script.xml is read from
        // it; the package stays mounted so that Reload loads the resources from it before
        // unmounting.
        if (m_isScript)
            return XmlLoadFile(m_path);
        if (!PackageMount(m_path)) {
            LogPrint(2, "play: cannot open the package '%s'", m_path.c_str());
            return nullptr;
        }
        std::vector<uint8_t> bytes;
        XmlNodePtr root;
        if (ReadDemoFile(bytes, "script.xml"))
            root = XmlParseBuffer(bytes.data(), bytes.size());
        if (!root)
            LogPrint(2, "play: the package '%s' holds no readable script.xml", m_path.c_str());
        return root;
    }

    // With --watch: scripts may read files while they draw, so the watch
    // follows what was read; a settled change reloads.
    void FollowFiles()
    {
        // Only the number of recorded reads is compared; the watch is renewed when scripts have
        // read new files since the last Watch.
        if (m_reads.Files().size() != m_watchedReads)
            Watch();
        if (const auto changed = m_watch.SettledChanges(CFileWatch::Clock::now()))
            Reload(&*changed);
    }

    // The first Python file the demo runs (or of those that changed) that
    // does not compile, as "file:line: error"; empty when all do. Read from
    // the package while one is mounted, as loading would.
    std::string BrokenScript(const std::set<std::string>* changed) const
    {
        // Script resources are checked first, then any changed .py files, and the first syntax
        // error found is returned.
        std::vector<std::string> scripts;
        for (uint32_t i = 0; i < m_demo.GetResourceCount(); ++i)
            if (IResource* resource = m_demo.GetResource(i); Str::EqualsNoCase(resource->GetType(), "script"))
                scripts.push_back(resource->GetFileName());
        if (changed)
            for (const std::string& file : *changed)
                if (HasExtension(file, ".py"))
                    scripts.push_back(file);
        for (const std::string& script : scripts)
            if (std::string error = ScriptSyntaxError(script); !error.empty())
                return error;
        return {};
    }

    // Loads the script again (every resource reloads, scripts run again) with
    // the clock kept. `changed`: the files whose change asked for it (null for F5).
    void Reload(const std::set<std::string>* changed = nullptr)
    {
        m_watch.Discard();  // what changed up to now is read anew here
        m_redraw.Invalidate();
        XmlNodePtr root = ReadScript();
        // Scripts are checked only when the XML parsed, so a broken script.xml and a broken script
        // both keep the running demo.
        const std::string broken = root ? BrokenScript(changed) : std::string();
        if (!broken.empty())
            std::fprintf(stderr, "play: %s\n", broken.c_str());
        if (root && broken.empty()) {
            // Time, speed and pause state are captured before loading and set again afterwards.
            // Speed is set before the seek, and pause state last.
            const float time = m_demo.GetTime(), speed = m_demo.GetSpeed();
            const bool paused = m_demo.IsPaused();
            // A loose script loads relative to its folder, given with a trailing slash. A package
            // gets an empty folder and loads from the mounted package.
            const std::string dir = m_isScript ? std::filesystem::path(m_path).parent_path().string() + "/" : "";
            m_demo.LoadScriptTree(*root, dir);
            m_demo.SetSpeed(speed);
            m_demo.Seek(time);
            m_demo.SetPaused(paused);
            std::fprintf(stderr, "play: reloaded at %.3f s\n", static_cast<double>(time));
        } else {
            std::fprintf(stderr, "play: the demo was not reloaded; the running one is kept\n");
        }
        // Unmounted after loading, whether the reload succeeded or not.
        if (PackageIsMounted())
            PackageUnmount();
        // The watch is renewed, since the reloaded resources may name other files.
        if (m_options.watch)
            Watch();
    }

    // Watches the files the demo uses: a package is one file; a loose demo
    // is its script, its resources and every file read from disk so far.
    void Watch()
    {
        // Paths are made full, so the same file reached by different paths is watched once.
        std::set<std::string> files = {IFile::FullPath(m_path)};
        if (m_isScript) {
            files.insert(m_reads.Files().begin(), m_reads.Files().end());
            for (uint32_t i = 0; i < m_demo.GetResourceCount(); ++i)
                if (std::string file = IFile::FullPath(m_demo.GetResource(i)->GetFileName()); !file.empty())
                    files.insert(std::move(file));
        }
        m_watch.WatchFiles(files);
        // Remembers how many reads the watch covers, for the comparison in FollowFiles.
        m_watchedReads = m_reads.Files().size();
    }

    bool WriteFrame(uint32_t frame)
    {
        std::vector<uint8_t> pixels;
        Dx9::CDxDevice* device = Dx9::CDxDevice::Instance();
        // The frame size comes from the device's current settings, which are not necessarily the
        // requested --size.
        const uint32_t w = device->GetCurrentSetting(Gr::GR_SET_WIDTH), h = device->GetCurrentSetting(Gr::GR_SET_HEIGHT);
        const std::string file = ToolFrameFileName(m_options.out, frame);
        if (ToolReadBackBuffer(pixels) && ToolWriteFrame(file, pixels, w, h))
            return true;
        ToolFail("play: cannot write '" + file + "'");
        return false;
    }

    CDemo& m_demo;
    const SOptions& m_options;
    std::string m_path;
    bool m_isScript;
    const CDemoFileRecorder& m_reads;
    // Number of recorded reads the current watch covers.
    size_t m_watchedReads = 0;
    bool m_quit = false;
    CFileWatch m_watch;
    CRedrawGate m_redraw;                 // a paused demo is drawn again only after a change
    Dx9::CDxDevice* m_stats = nullptr;    // the device while its overlay is on
};

// After the options have been read.
int RunCommand(const ToolArgs&, SOptions& options)
{
    // The frames folder is made and resolved before the sandbox is entered, so its resolved path
    // can be handed to the sandbox.
    std::filesystem::path outDir;
    if (!options.out.empty()) {
        if (!ToolMakeFramesFolder(options.out, outDir))
            return ToolFail("play: cannot create the folder '" + options.out + "'");
        options.out = outDir.string();
    }
    std::error_code code;
    // Made absolute before entering the sandbox; the error code is not examined.
    const std::string path = std::filesystem::absolute(options.demo, code).string();
    // Hands the sandbox the demo's path and the frames folder.
    if (!ToolEnterSandbox("play", {options.noSandbox, {path}, {outDir}, {}}))
        return 1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return ToolFail(std::string("play: no display (") + SDL_GetError() +
                        "); render frames with 'showrunner-tool capture' instead");
    CDemoFileRecorder reads;  // from the first load on: --watch follows these files
    std::string error;
    CDemo* demo = ToolOpenDemo(path, options.width, options.height, ToolDisplayAspect(0.0f, options.width, options.height),
                               options.sized, error);
    if (!demo)
        return ToolFail("play: " + error);
    // The player runs until quit or until the last frame is written, and the demo is destroyed
    // after it returns, whatever the result.
    const int result = CPlayer(*demo, options, path, reads).Run();
    demo->Destroy();
    return result;
}

} // namespace

// ToolRunSubcommand calls ParseArgs and then RunCommand with the options filled in.
int CmdPlay(const ToolArgs& args)
{
    return ToolRunSubcommand(args, "play", kUsage, ParseArgs, RunCommand);
}
