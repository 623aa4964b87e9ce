// Running capture's chunks as child processes and joining them.
#include "CaptureJobs.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "CapturePlan.h"
#include "CaptureProgress.h"
#include "ChildProcess.h"
#include "Commands.h"
#include "VideoJoin.h"
#include "VideoPipe.h"

namespace {

// The chunk's command: capture's arguments without --jobs, with --chunk I/N
// and, for a video, the chunk's own file.
std::vector<std::string> ChunkCommand(const std::string& self, const ToolArgs& args, uint32_t index, uint32_t jobs,
                                      const std::string& chunkVideo)
{
    // self is this program's absolute path, which Spawn needs because posix_spawn does not search
    // PATH; each chunk runs as "self capture" followed by the filtered arguments.
    std::vector<std::string> command = {self, "capture"};
    for (size_t i = 0; i < args.size(); ++i) {
        // --jobs and --video are dropped together with the value after them. A chunk gets --chunk
        // in place of --jobs, since the two are refused together, and its own video in place of
        // the joined one. Example: "d.dat --frames 300 --jobs 4 --video /v/o.mp4" for chunk 1
        // becomes "self capture d.dat --frames 300 --chunk 1/4 --video
        // /v/o.mp4.chunks/chunk_1_of_4.mp4".
        if ((args[i] == "--jobs" || args[i] == "--video") && i + 1 < args.size()) {
            ++i;
            continue;
        }
        command.push_back(args[i]);
    }
    command.insert(command.end(), {"--chunk", std::to_string(index) + "/" + std::to_string(jobs)});
    if (!chunkVideo.empty())
        command.insert(command.end(), {"--video", chunkVideo});
    return command;
}

// Builds one line to paste into a POSIX shell. An argument with none of space, quotes, backslash,
// $ or backtick goes in as it is. Any other argument, including an empty one, is put in single
// quotes, and each ' inside becomes '\'' (close, escaped quote, reopen). Example: it's becomes
// 'it'\''s', and an empty argument becomes ''.
std::string Quoted(const std::vector<std::string>& command)
{
    std::string text;
    for (const std::string& arg : command) {
        text += text.empty() ? "" : " ";
        if (arg.find_first_of(" '\"\\$`") == std::string::npos && !arg.empty()) {
            text += arg;
            continue;
        }
        text += "'";
        for (char c : arg)
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += "'";
    }
    return text;
}

// A chunk process: its command, and its standard error read here.
struct SChunkRun {
    // Printed in the chunk's messages and matches the "I/N" given to --chunk.
    std::string label;  // "I/N"
    std::vector<std::string> command;
    // Stays -1 when the chunk could not start; its pipe then stays -1 too, so it is never watched
    // or waited for.
    pid_t pid = -1;
    int errors = -1;     // reading end of its standard error, -1 once it closed
    std::string pending; // an unfinished line
    // Set only once the chunk has been waited for; the -1 left by a chunk that never started marks
    // it incomplete.
    int exitCode = -1;
};

// Takes chunk `index`'s complete lines: progress lines into `progress`,
// others to our standard error under the chunk's name.
void TakeLines(SChunkRun& run, size_t index, CJobsProgress& progress)
{
    // Only complete lines leave `pending`; a partial line waits for the next read. `index` is the
    // chunk's position in CJobsProgress, the same as its position in `runs`.
    size_t end = 0;
    while ((end = run.pending.find('\n')) != std::string::npos) {
        const std::string line = run.pending.substr(0, end);
        run.pending.erase(0, end + 1);
        if (!progress.Take(index, line))
            std::fprintf(stderr, "[chunk %s] %s\n", run.label.c_str(), line.c_str());
    }
}

// Reads the chunks' standard error until every chunk has closed it, then
// waits for them. SIGINT or SIGTERM to this process is passed on to the
// chunks, which stop between frames; the signal is returned (0 without one).
int FollowChunks(std::vector<SChunkRun>& runs, CJobsProgress& progress, const CCaptureStop& stop)
{
    // Holds the first signal passed on; later signals are not passed on again.
    int forwarded = 0;
    for (;;) {
        // Checked on every round, so at least every 250 ms because of the poll timeout, even while
        // no chunk prints.
        if (const int signal = stop.Signal(); signal && !forwarded) {
            forwarded = signal;
            for (const SChunkRun& run : runs)
                if (run.pid > 0)
                    kill(run.pid, signal);
        }
        // Rebuilt each round from the chunks whose pipe is still open; owners[w] is the index in
        // `runs` of watched[w].
        std::vector<pollfd> watched;
        std::vector<size_t> owners;
        for (size_t i = 0; i < runs.size(); ++i)
            if (runs[i].errors >= 0) {
                watched.push_back({runs[i].errors, POLLIN, 0});
                owners.push_back(i);
            }
        // Every pipe has closed and every chunk has been waited for.
        if (watched.empty())
            break;
        // A timeout, or a failure such as a signal interrupting poll (CCaptureStop installs
        // without SA_RESTART), only leads on to the stop check and the report.
        if (poll(watched.data(), watched.size(), 250) > 0)
            for (size_t w = 0; w < watched.size(); ++w) {
                // A set revents may be POLLHUP without data; the read then returns 0 and the chunk
                // is closed below.
                if (!watched[w].revents)
                    continue;
                SChunkRun& run = runs[owners[w]];
                char buffer[4096];
                const ssize_t got = read(run.errors, buffer, sizeof buffer);
                // An interrupted read is retried on a later round, because poll reports the
                // descriptor again.
                if (got < 0 && errno == EINTR)
                    continue;
                if (got > 0) {
                    run.pending.append(buffer, static_cast<size_t>(got));
                    TakeLines(run, owners[w], progress);
                    continue;
                }
                // End of stream, or any read failure other than EINTR. A trailing unfinished line
                // gets a newline so that TakeLines passes it on. ChildWait then blocks until that
                // chunk exits.
                close(run.errors);
                run.errors = -1;
                if (!run.pending.empty())
                    run.pending += '\n';
                TakeLines(run, owners[w], progress);
                run.exitCode = ChildWait(run.pid);
                // Only a chunk that exits with 0 counts as done in the progress line.
                if (run.exitCode == 0)
                    progress.Finished(owners[w]);
            }
        // CJobsProgress limits itself to one line a second and stays silent until some chunk has
        // printed progress.
        progress.Report();
    }
    // A signal that arrives after the last chunk closed its pipe is still reported, so the exit
    // code reflects it.
    return forwarded ? forwarded : stop.Signal();
}

} // namespace

int RunCaptureJobs(const ToolArgs& args, uint32_t jobs, uint32_t rangeFrames, const std::string& video,
                   const CCaptureStop& stop)
{
    const std::string self = ChildSelfPath();
    std::filesystem::path chunkFolder;
    std::vector<std::string> chunkVideos;
    if (!video.empty()) {
        // Checked before any chunk starts, so a missing ffmpeg leaves no folder and no processes
        // behind.
        if (FindProgram("ffmpeg").empty())
            return ToolFail(std::string("capture: ") + kFfmpegMissing);
        // Kept when a chunk fails, so that running it again completes the set.
        chunkFolder = video + ".chunks";
        std::error_code code;
        std::filesystem::create_directories(chunkFolder, code);
        if (code) {
            std::fprintf(stderr, "showrunner-tool: capture: cannot create the folder '%s'\n", chunkFolder.c_str());
            return 1;
        }
        // Names depend only on the index and the job count, so a chunk run again with its printed
        // command writes the same file the join message globs for.
        for (uint32_t i = 0; i < jobs; ++i)
            chunkVideos.push_back((chunkFolder / ("chunk_" + std::to_string(i) + "_of_" + std::to_string(jobs) + ".mp4")).string());
    }
    std::vector<SChunkRun> runs;
    std::vector<size_t> chunkFrames;
    // Every chunk is started before any output is read; they run side by side.
    for (uint32_t i = 0; i < jobs; ++i) {
        SChunkRun run;
        run.label = std::to_string(i) + "/" + std::to_string(jobs);
        run.command = ChunkCommand(self, args, i, jobs, video.empty() ? std::string() : chunkVideos[i]);
        // On failure the pid is -1 and run.errors keeps -1, so FollowChunks skips the chunk and it
        // is listed as incomplete.
        run.pid = ChildStartWithErrorPipe(run.command, &run.errors);
        runs.push_back(std::move(run));
        // The same split that a chunk process makes from --chunk I/N (MakePlan in CmdCapture.cpp),
        // so that each chunk's "of TOTAL" lines match these counts.
        chunkFrames.push_back(ChunkFrames(rangeFrames, SChunk{i, jobs}).count);
    }
    CJobsProgress progress(chunkFrames);
    const int signal = FollowChunks(runs, progress, stop);
    // Anything but exit code 0 counts as incomplete: a failure, 128 + signal from ChildWait, or
    // never started (-1).
    std::vector<uint32_t> incomplete;
    for (uint32_t i = 0; i < jobs; ++i)
        if (runs[i].exitCode != 0)
            incomplete.push_back(i);
    // The forced final line is printed only when every chunk finished; otherwise the messages
    // below take its place.
    if (incomplete.empty())
        progress.Report(true);
    for (uint32_t i : incomplete)
        std::fprintf(stderr, "showrunner-tool: capture: chunk %u/%u is incomplete (%s); to finish it, run: %s\n", i,
                     jobs, signal ? ("stopped by " + CCaptureStop::Name(signal)).c_str() : "it failed",
                     Quoted(runs[i].command).c_str());
    if (!incomplete.empty()) {
        if (!video.empty())
            std::fprintf(stderr, "showrunner-tool: capture: then join the chunk videos in '%s' with: %s video join "
                                 "'%s' %s/chunk_*_of_%u.mp4\n",
                         chunkFolder.c_str(), self.c_str(), video.c_str(), chunkFolder.c_str(), jobs);
        // A stop yields 128 + signal, as a single capture would; any other failure yields 1.
        return signal ? CCaptureStop::ExitCode(signal) : 1;
    }
    if (!video.empty()) {
        // The chunk videos are silent; VideoRequest in CmdCapture.cpp clears their music and puts
        // its path in each chunk's tag instead.
        SJoinRequest join;
        join.output = video;
        join.chunks = chunkVideos;
        join.musicFromChunks = true;
        std::string error;
        if (!JoinChunkVideos(join, &error)) {
            std::fprintf(stderr, "showrunner-tool: capture: %s\n", error.c_str());
            return 1;
        }
        std::error_code code;
        // The chunk files are removed only after a successful join; a failure to remove them does
        // not change the result.
        std::filesystem::remove_all(chunkFolder, code);
    }
    std::printf("chunks: %u joined\n", jobs);
    return 0;
}
