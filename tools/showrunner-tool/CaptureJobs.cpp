// Running capture's chunks as child processes and joining them.
#include "CaptureJobs.h"

#include <cstdio>
#include <filesystem>
#include <vector>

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
    std::vector<std::string> command = {self, "capture"};
    for (size_t i = 0; i < args.size(); ++i) {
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

} // namespace

int RunCaptureJobs(const ToolArgs& args, uint32_t jobs, const std::string& video)
{
    const std::string self = ChildSelfPath();
    std::filesystem::path chunkFolder;
    std::vector<std::string> chunkVideos;
    if (!video.empty()) {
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
        for (uint32_t i = 0; i < jobs; ++i)
            chunkVideos.push_back((chunkFolder / ("chunk_" + std::to_string(i) + "_of_" + std::to_string(jobs) + ".mp4")).string());
    }
    std::vector<std::vector<std::string>> commands;
    std::vector<pid_t> children;
    for (uint32_t i = 0; i < jobs; ++i) {
        commands.push_back(ChunkCommand(self, args, i, jobs, video.empty() ? std::string() : chunkVideos[i]));
        children.push_back(ChildStart(commands.back()));
    }
    std::vector<uint32_t> failed;
    for (uint32_t i = 0; i < jobs; ++i)
        if (children[i] < 0 || ChildWait(children[i]) != 0)
            failed.push_back(i);
    for (uint32_t i : failed)
        std::fprintf(stderr, "showrunner-tool: capture: chunk %u/%u failed; to finish it, run: %s\n", i, jobs,
                     Quoted(commands[i]).c_str());
    if (!failed.empty()) {
        if (!video.empty())
            std::fprintf(stderr, "showrunner-tool: capture: then join the chunk videos in '%s' with: %s video join "
                                 "'%s' %s/chunk_*_of_%u.mp4\n",
                         chunkFolder.c_str(), self.c_str(), video.c_str(), chunkFolder.c_str(), jobs);
        return 1;
    }
    if (!video.empty()) {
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
        std::filesystem::remove_all(chunkFolder, code);
    }
    std::printf("chunks: %u joined\n", jobs);
    return 0;
}
