// Test helpers: paths, temporary folders, child processes.
#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// Passed to posix_spawnp so that a child inherits this process's environment, including what main
// sets before the tests run.
extern char** environ;

namespace TestSupport {

namespace fs = std::filesystem;

fs::path SourceDir()
{
    // The environment variable, when set, wins over the path compiled into the test program.
    const char* dir = std::getenv("SHOWRUNNER_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(SHOWRUNNER_TEST_SOURCE_DIR);
}

fs::path BinaryDir()
{
    const char* dir = std::getenv("SHOWRUNNER_BINARY_DIR");
    return dir ? fs::path(dir) : fs::path(SHOWRUNNER_TEST_BINARY_DIR);
}

fs::path CorpusDir()
{
    // Beside the checkout; a worktree one level deeper finds the shared folder
    // of the machine's set-up instead.
    for (const fs::path& corpus : {SourceDir() / ".." / "shared" / "corpus", fs::path("/work/shared/corpus")}) {
        // The error_code forms keep a missing or unreadable candidate from throwing; the loop then
        // tries the next one.
        std::error_code ec;
        if (fs::is_directory(corpus, ec))
            return fs::canonical(corpus, ec);
    }
    return {};
}

TempDir::TempDir()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    // Each attempt draws a new random name; create_directory returns false when the name already
    // exists, so a clash just retries, and only 100 failures in a row throw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("showrunner-test-" + std::to_string(random()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps removal errors from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

namespace {

// Sends the signal a watch asks for, at most once.
void WatchChild(pid_t pid, const CommandWatch& watch, std::chrono::steady_clock::time_point deadline,
                CommandResult& result, bool& signalled)
{
    if (signalled)
        return;
    // The search covers all of standard error read so far, so an awaited line split across two
    // reads still matches once both halves have arrived.
    if (!watch.await.empty() && result.errors.find(watch.await) != std::string::npos) {
        result.sawLine = true;
        kill(pid, SIGTERM);
        signalled = true;
    } else if (watch.deadline.count() > 0 && std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        signalled = true;
    }
}

} // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const CommandWatch& watch)
{
    CommandResult result;
    int out[2], err[2];
    // On a pipe failure the result keeps exitCode -1, empty output and sawLine false.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the write ends as its descriptors 1 and 2; O_CLOEXEC closes the original pipe
    // descriptors at exec, so the child holds only the duplicates.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Standard input reads /dev/null, so a program that waits for input sees end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends; while any writer stays open, the reads below would never
    // see end of file.
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        result.errors = "cannot start " + argv[0];
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + watch.deadline;
    const bool watched = !watch.await.empty() || watch.deadline.count() > 0;
    bool signalled = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0) {
        WatchChild(pid, watch, deadline, result, signalled);
        // When a watch is set, poll wakes at least every 200 ms so WatchChild can check the
        // deadline even while the child is silent; otherwise it waits until data or a hang-up
        // arrives.
        if (poll(fds, 2, watched ? 200 : -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too: the read then returns 0 and that stream is closed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by SIGTERM (15) reports 143, one ended by SIGKILL (9) reports 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Without an awaited text sawLine is set, so callers can check it the same way in every case.
    if (watch.await.empty())
        result.sawLine = true;
    return result;
}

std::string DebianPython()
{
    return "/usr/bin/python3";
}

std::string BuiltProgram(const std::string& name)
{
    // The tools folder is tried before src; when neither has the program, the binary folder's own
    // path is returned even if nothing is there.
    for (const fs::path& candidate : {BinaryDir() / "tools" / name, BinaryDir() / "src" / name})
        if (fs::exists(candidate))
            return candidate.string();
    return (BinaryDir() / name).string();
}

CommandResult RunTool(const std::vector<std::string>& args, LeakCheck leaks)
{
    std::vector<std::string> argv;
    // With leaks off the tool runs through env with ASAN_OPTIONS extended: "a=1" becomes
    // "a=1:detect_leaks=0", and an unset or empty value gives just "detect_leaks=0".
    if (leaks == LeakCheck::Off) {
        const char* inherited = std::getenv("ASAN_OPTIONS");
        argv = {"/usr/bin/env", "ASAN_OPTIONS=" + std::string(inherited ? inherited : "") +
                                    (inherited && *inherited ? ":" : "") + "detect_leaks=0"};
    }
    argv.push_back(BuiltProgram("showrunner-tool"));
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
}

CommandResult RunTool(const std::vector<std::string>& subcommand, const std::vector<std::string>& args,
                      LeakCheck leaks)
{
    // The subcommand's words come first, then the arguments, and the call goes through the
    // overload above.
    std::vector<std::string> all = subcommand;
    all.insert(all.end(), args.begin(), args.end());
    return RunTool(all, leaks);
}

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // trunc replaces any earlier content of the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace TestSupport
