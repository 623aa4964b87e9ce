// Helpers shared by the test programs: where the sources, the build and the
// shared corpus are, fresh temporary folders, and running helper programs.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();
// ../shared/corpus beside the checkout, else /work/shared/corpus; empty when
// neither exists (tests then skip).
std::filesystem::path CorpusDir();
// A new empty folder, removed when the returned object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

struct CommandResult {
    int exitCode = -1;   // 128 + the signal when one ended it
    std::string output;  // standard output
    std::string errors;  // standard error
    bool sawLine = false;  // the awaited text appeared on standard error (always true without one)
};
// How long to let a program run: without an awaited text it runs to its
// end; with one, it gets SIGTERM once that text shows on standard error (a
// window that would stay open). Past the deadline it gets SIGKILL.
struct CommandWatch {
    std::string await;
    std::chrono::seconds deadline{0};  // 0: none
};
// Runs a program with arguments (no shell), capturing both output streams.
CommandResult RunCommand(const std::vector<std::string>& argv, const CommandWatch& watch = {});
// Debian's interpreter, which has python3-olefile, PIL and numpy.
std::string DebianPython();
// Path of a program built by this tree (showrunner-tool, showrunner).
std::string BuiltProgram(const std::string& name);

// Whether a tool run keeps the sanitizer's leak check. Runs that start the
// embedded interpreter go without: it keeps blocks until the process ends, and
// the in-process tests check the host's leaks.
enum class LeakCheck { On, Off };
// The one way the tests run showrunner-tool: the built tool with the arguments
// (the subcommand first); other sanitizer options pass on.
CommandResult RunTool(const std::vector<std::string>& args, LeakCheck leaks = LeakCheck::On);
// The same with the subcommand's words put before the arguments.
CommandResult RunTool(const std::vector<std::string>& subcommand, const std::vector<std::string>& args,
                      LeakCheck leaks = LeakCheck::On);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace TestSupport
