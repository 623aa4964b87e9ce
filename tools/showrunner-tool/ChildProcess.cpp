// Child processes through posix_spawn.
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

extern char** environ;

namespace {

// Starts argv with `fd` as its descriptor `as` (none when fd < 0).
pid_t Spawn(const std::vector<std::string>& argv, int fd, int as)
{
    // Returns the same -1 as a failed spawn.
    if (argv.empty())
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 in the child places fd at `as`. The new descriptor does not carry the close-on-exec
    // flag of fd, so it stays open across the exec.
    if (fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, fd, as);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp, so argv[0] must be a path. The child gets this process's
    // environment.
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Starts argv with its descriptor `as` writing into a pipe whose reading end
// is put in *readEnd.
pid_t SpawnIntoPipe(const std::vector<std::string>& argv, int as, int* readEnd)
{
    int fds[2];
    // Both ends are close-on-exec, so the child keeps only the end copied to `as`, and other
    // children started later inherit neither end.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = Spawn(argv, fds[1], as);
    // The parent's copy of the writing end is closed so that the reading end sees end of file once
    // the child's copy closes.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    *readEnd = fds[0];
    return pid;
}

} // namespace

pid_t ChildStartWithErrorPipe(const std::vector<std::string>& argv, int* errors)
{
    return SpawnIntoPipe(argv, 2, errors);
}

int ChildWait(pid_t pid)
{
    int status = 0;
    // Retried when a signal interrupts the wait; any other waitpid failure gives -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Example: a child ended by SIGTERM (15) gives 143, matching CCaptureStop::ExitCode.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int ChildRun(const std::vector<std::string>& argv, std::string* output)
{
    int fd = -1;
    const pid_t pid = SpawnIntoPipe(argv, 1, &fd);
    if (pid < 0)
        return -1;
    char buffer[4096];
    // The pipe is read to its end before waiting, so a child that fills the pipe is never blocked
    // while this process waits for it.
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output->append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return ChildWait(pid);
}

std::string ChildSelfPath()
{
    std::error_code code;
    // Linux's link to the running executable; an empty string when it cannot be read.
    return std::filesystem::read_symlink("/proc/self/exe", code).string();
}
