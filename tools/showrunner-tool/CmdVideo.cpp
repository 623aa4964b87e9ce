// showrunner-tool video join: assembles the chunk videos of one capture range
// (capture --chunk I/N --video ...) into one video, checked and without
// re-encoding, with the music laid over the whole range once.
#include <cstdio>
#include <string>

#include "Commands.h"
#include "ToolOptions.h"
#include "VideoJoin.h"

namespace {

// Printed to standard output for --help and to standard error before each argument error, so a
// wrong call always shows the usage as well.
const char kUsage[] =
    "usage: showrunner-tool video join OUT.mp4 CHUNK.mp4... [--music FILE [--start S]]\n"
    "\n"
    "Joins the chunk videos that 'showrunner-tool capture ... --chunk I/N --video\n"
    "CHUNK.mp4' wrote, in any order, into OUT.mp4 without re-encoding them\n"
    "(ffmpeg's concat, Debian's package 'ffmpeg'). The chunks must fill their\n"
    "range exactly once: a missing chunk (a gap), an overlap, or chunks of\n"
    "different demos, sizes, rates or ranges are refused, naming the files.\n"
    "  --music FILE   the sound track, muxed once over the whole range (default:\n"
    "                 the music the chunks were rendered with, when it is here)\n"
    "  --start S      where in FILE the range begins (default: the range's start)\n"
    "Prints 'joined: N chunks, F frames' and exits 0 when OUT.mp4 is written;\n"
    "1 when the chunks do not fit or ffmpeg fails, 2 on wrong arguments.\n";

// Empty on success, else what was wrong.
std::string ParseJoin(const ToolArgs& args, SJoinRequest& request)
{
    // Every argument that is not an option lands here in order: the first becomes OUT.mp4 and the
    // rest are the chunks.
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The value is checked before args[++i] reads it, so the index never runs past the end;
        // for example {"join", "a.mp4", "--music"} returns "--music needs a value".
        if ((arg == "--music" || arg == "--start") && i + 1 >= args.size())
            return arg + " needs a value";
        if (arg == "--music") {
            request.music = args[++i];
        } else if (arg == "--start") {
            request.haveMusicStart = true;
            // Negative offsets are refused, and so is text that ToolParseFloat rejects; "0" is
            // accepted.
            if (!ToolParseFloat(args[++i], &request.musicStart) || request.musicStart < 0.0f)
                return "--start needs a number of seconds from 0";
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else {
            files.push_back(arg);
        }
    }
    // At least two positional arguments are needed: "join OUT.mp4" alone gives one file and is
    // refused.
    if (files.size() < 2)
        return "needs OUT.mp4 and at least one chunk video";
    // --start only places the file given with --music, so it cannot stand alone.
    if (request.haveMusicStart && request.music.empty())
        return "--start needs --music";
    // This records that no --music was given, which lets JoinChunkVideos fall back to the chunks'
    // own music.
    request.musicFromChunks = request.music.empty();
    request.output = files[0];
    request.chunks.assign(files.begin() + 1, files.end());
    return {};
}

} // namespace

int CmdVideo(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.empty() || args[0] != "join") {
        std::fputs(kUsage, stderr);
        // A missing or unknown subcommand exits 2, like any other argument error.
        return ToolFail(args.empty() ? "video: needs a subcommand (join)" : "video: unknown subcommand '" + args[0] + "'", 2);
    }
    SJoinRequest request;
    const std::string problem = ParseJoin(args, request);
    if (!problem.empty()) {
        std::fputs(kUsage, stderr);
        return ToolFail("video join: " + problem, 2);
    }
    std::string error;
    SJoinResult result;
    // A failed join exits with ToolFail's default code 1, matching the usage text.
    if (!JoinChunkVideos(request, &error, &result))
        return ToolFail("video join: " + error);
    std::printf("joined: %zu chunks, %u frames\n", request.chunks.size(), result.frames);
    return 0;
}
