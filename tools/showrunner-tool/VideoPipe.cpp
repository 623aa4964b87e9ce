// Piping frames to ffmpeg: a child process started without a shell (the
// arguments are never interpreted), raw BGRA frames on its standard input.
#include "VideoPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Finds ffmpeg on PATH, builds its arguments from an SVideoRequest and spawns it with one pipe's
// read end as its standard input. Open must succeed before Write pushes frame bytes into the pipe.
// Close closes the write end so ffmpeg sees end of input, then waits for the child and reports its
// exit status. m_pid and m_input are -1 whenever nothing is open, and the destructor calls Close.
extern char** environ;

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    // Using <= also tests the last entry. For "/a:/b": begin 0 and colon 2 give "/a", begin 3 and
    // colon 5 give "/b", then begin 6 ends the loop.
    while (begin <= dirs.size()) {
        const size_t colon = std::min(dirs.find(':', begin), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(begin, colon - begin)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        begin = colon + 1;
    }
    return {};
}

namespace {

std::vector<std::string> FfmpegArguments(const std::string& program, const SVideoRequest& r)
{
    std::vector<std::string> args = {program, "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "bgra",
                                     "-s", std::to_string(r.width) + "x" + std::to_string(r.height),
                                     "-framerate", std::to_string(r.fps), "-i", "pipe:0"};
    // The music is input 1, and -ss placed before its -i seeks that input only. The maps take
    // video from the pipe and audio from the music.
    if (!r.music.empty())
        args.insert(args.end(), {"-ss", std::to_string(r.start), "-t", std::to_string(r.duration), "-i", r.music,
                                 "-map", "0:v:0", "-map", "1:a:0", "-c:a", "aac", "-b:a", "192k"});
    if (!r.chunkTag.empty())
        args.insert(args.end(), {"-movflags", "+use_metadata_tags", "-metadata", "showrunner_chunk=" + r.chunkTag});
    // The pad filter rounds odd sizes up to even ones, which yuv420p needs.
    args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-crf", "18",
                             "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", r.output});
    return args;
}

} // namespace

CVideoPipe::~CVideoPipe()
{
    Close();
}

bool CVideoPipe::Open(const SVideoRequest& request, std::string& error)
{
    const std::string program = FindProgram("ffmpeg");
    if (program.empty()) {
        error = kFfmpegMissing;
        return false;
    }
    int fds[2];
    // O_CLOEXEC keeps the write end out of ffmpeg. If ffmpeg held the write end, it would never
    // see end of input.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe to ffmpeg";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    const std::vector<std::string> args = FfmpegArguments(program, request);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // After this, only ffmpeg holds the read end, so its death makes writes fail.
    close(fds[0]);
    if (spawned != 0) {
        m_pid = -1;
        close(fds[1]);
        error = "cannot start ffmpeg";
        return false;
    }
    m_input = fds[1];
    // A dying ffmpeg must fail the write, not end this process.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool CVideoPipe::Write(const std::vector<uint8_t>& bgra)
{
    size_t done = 0;
    // Loops because write may accept only part of the frame.
    while (m_input >= 0 && done < bgra.size()) {
        const ssize_t wrote = write(m_input, bgra.data() + done, bgra.size() - done);
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return m_input >= 0;
}

bool CVideoPipe::Close()
{
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
    if (m_pid <= 0)
        return false;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
