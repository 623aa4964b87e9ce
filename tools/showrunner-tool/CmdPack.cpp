// showrunner-tool pack: list, extract or create demo packages (compound
// files whose root holds one stream per demo file).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Commands.h"
#include "ToolSandbox.h"
#include "Platform/Storage/Storage.h"
#include "Rtl/Package.h"
#include "Rtl/Str.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool pack list PACKAGE\n"
    "       showrunner-tool pack extract PACKAGE DIR\n"
    "       showrunner-tool pack create PACKAGE FILE...\n"
    "       showrunner-tool pack build PACKAGE SCRIPT.xml [--no-sandbox]\n"
    "\n"
    "  list     prints each stream of the package's root: size, a tab, the name\n"
    "  extract  writes each stream as a file inside DIR (made when missing); a name\n"
    "           that is empty, '.', '..', holds '/' or '\\' or repeats an earlier one\n"
    "           is written as 'stream-N' instead, and reported\n"
    "  create   makes a new package from the files; each stream is named by the\n"
    "           file's name part with '!' turned into '_' (a later file of the same\n"
    "           name, in any letter case, replaces an earlier one)\n"
    "  build    loads the loose demo SCRIPT.xml (its files beside it) headless and\n"
    "           exports it as PACKAGE: each resource adds its files, effect files\n"
    "           are stored compiled (as source when they do not compile), the script\n"
    "           is stored as script.xml, the music is left out (it plays from beside\n"
    "           the package). Progress goes to standard error; prints\n"
    "           'streams: N, bytes: B, compiled: C, source: S'. Every file the demo\n"
    "           needs that is not in the package (a resource file, a scene's\n"
    "           texture or effect file, a name longer than a stream name's 31\n"
    "           characters) is listed on standard error as 'pack: not in the\n"
    "           package: FILE: why'; the package is written all the same, and the\n"
    "           command then exits 1\n";

// Returns the code it is given, so callers can write "return Usage(...)".
int Usage(FILE* out, int code)
{
    std::fputs(kUsage, out);
    return code;
}

// Text safe to print: control characters shown as '?'.
std::string Printable(const std::string& text)
{
    // Replaces only control bytes below 0x20 and DEL; bytes from 0x80 up pass unchanged. For
    // example, "a\tb" prints as "a?b".
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return shown;
}

// Callers test the result with !package, and an empty result means the file could not be opened as
// a package.
TRef<Storage::CReadStorage> OpenPackage(const std::string& path)
{
    return TRef<Storage::CReadStorage>::Adopt(Storage::CReadStorage::Open(path));
}

// Tells a missing path apart from one that exists but cannot be read as a package. A path whose
// existence cannot be checked counts as missing.
int FailNotAPackage(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return ToolFail("pack: cannot open '" + path + "': no such file");
    return ToolFail("pack: '" + path + "' is not a compound file (or is too damaged to read)");
}

int List(const std::string& path)
{
    TRef<Storage::CReadStorage> package = OpenPackage(path);
    if (!package)
        return FailNotAPackage(path);
    for (size_t i = 0; i < package->StreamCount(); ++i)
        std::printf("%llu\t%s\n", static_cast<unsigned long long>(package->StreamSize(i)),
                    Printable(package->StreamName(i)).c_str());
    return 0;
}

// Rejects names that could leave the target folder or name it: empty, ".", "..", or anything
// holding a slash or backslash.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// The file name each stream is written under: its own name when that is a
// plain, unused file name, else "stream-N" (N its index, made unique).
std::vector<std::string> ExtractNames(const Storage::CReadStorage& package)
{
    // taken holds every stream's own name before any name is chosen, so a fallback name never
    // clashes with a stream that keeps its own name later on. For example, streams "a", "a",
    // "stream-1" are written as "a", "stream-1_", "stream-1". Names are compared case-sensitively.
    std::set<std::string> taken;
    for (size_t i = 0; i < package.StreamCount(); ++i)
        taken.insert(package.StreamName(i));
    std::set<std::string> used;
    std::vector<std::string> names;
    for (size_t i = 0; i < package.StreamCount(); ++i) {
        std::string name = package.StreamName(i);
        if (!IsPlainFileName(name) || used.count(name)) {
            name = "stream-" + std::to_string(i);
            while (taken.count(name) || used.count(name))
                name += "_";
        }
        used.insert(name);
        names.push_back(name);
    }
    return names;
}

// Writes the whole vector, looping because write may take fewer bytes than asked. It stops at the
// first error or zero-byte write. It succeeds only when every byte went out and close succeeded.
// The file is created with mode 0644 or truncated if it exists.
bool WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // No following of a link planted in the target folder.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

int Extract(const std::string& path, const std::filesystem::path& dir)
{
    TRef<Storage::CReadStorage> package = OpenPackage(path);
    if (!package)
        return FailNotAPackage(path);
    std::error_code ec;
    // Its error is ignored: the is_directory check decides, so an existing folder is accepted.
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec))
        return ToolFail("pack: cannot make the folder '" + dir.string() + "'");
    const std::vector<std::string> names = ExtractNames(*package);
    int failures = 0;
    for (size_t i = 0; i < package->StreamCount(); ++i) {
        const std::string& stream = package->StreamName(i);
        // Each stream written under a different name is reported.
        if (names[i] != stream)
            std::fprintf(stderr, "pack: stream %zu ('%s') written as '%s'\n", i, Printable(stream).c_str(),
                         names[i].c_str());
        // The buffer is sized from StreamSize before ReadStream fills it.
        std::vector<uint8_t> bytes(static_cast<size_t>(package->StreamSize(i)));
        // A stream that fails to read or write is counted and skipped, and the rest are still
        // extracted. Any failure makes the exit code 1.
        if (!package->ReadStream(i, bytes.data())) {
            std::fprintf(stderr, "showrunner-tool: pack: stream '%s' is damaged; not written\n",
                         Printable(stream).c_str());
            ++failures;
        } else if (!WriteWholeFile(dir / names[i], bytes)) {
            std::fprintf(stderr, "showrunner-tool: pack: cannot write '%s'\n", (dir / names[i]).c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

// Uses the global package calls in order: create, add each file, unmount. The map exists only to
// report same-named files and to count distinct stream names. Its key is folded with FoldAscii, so
// "A.png" and "a.png" collide.
int Create(const std::string& path, const std::vector<std::string>& files)
{
    if (!PackageCreate(path))
        return ToolFail("pack: cannot create '" + path + "'");
    std::map<std::string, std::string> sources;  // folded stream name -> file
    bool ok = true;
    for (const std::string& file : files) {
        const std::string stream = PackageStreamName(file);
        auto [earlier, fresh] = sources.emplace(Str::FoldAscii(stream), file);
        if (!fresh) {
            std::fprintf(stderr, "pack: '%s' replaces '%s' as stream '%s'\n", file.c_str(), earlier->second.c_str(),
                         stream.c_str());
            earlier->second = file;
        }
        // The call comes before && so every file is still added after an earlier failure.
        ok = PackageAddFile(file) && ok;
    }
    // Unmount runs even after a failure, and its result joins the others.
    ok = PackageUnmount() && ok;
    if (!ok) {
        std::error_code ec;
        // On any failure, the partly written package is removed.
        std::filesystem::remove(path, ec);
        return ToolFail("pack: nothing written to '" + path + "'");
    }
    // The count is the number of distinct folded names, not the number of files given.
    std::printf("wrote %zu streams to %s\n", sources.size(), path.c_str());
    return 0;
}

} // namespace

// Dispatches on the first word, with exact argument counts. For build, --no-sandbox is accepted
// only as the fourth argument. Anything else prints the usage and exits with 2.
int CmdPack(const ToolArgs& args)
{
    if (ToolWantsHelp(args))
        return Usage(stdout, 0);
    if (args.empty())
        return Usage(stderr, 2);
    const std::string& action = args[0];
    if (action == "list" && args.size() == 2)
        return List(args[1]);
    if (action == "extract" && args.size() == 3)
        return Extract(args[1], args[2]);
    if (action == "build" && (args.size() == 3 || (args.size() == 4 && args[3] == "--no-sandbox")))
        return PackBuild(args[1], args[2], args.size() == 4);
    if (action == "create" && args.size() >= 3)
        return Create(args[1], ToolArgs(args.begin() + 2, args.end()));
    // Usage's return value is unused here; ToolFail gives the exit code 2.
    Usage(stderr, 2);
    return ToolFail("pack: wrong arguments for '" + action + "'", 2);
}
