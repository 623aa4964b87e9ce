// The fence's policy: which system paths every run reads, which devices it
// uses, and the order in which the pieces go up (no_new_privs, Landlock,
// capabilities, seccomp, the memory limit).
#include "Platform/Sandbox/Sandbox.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <elf.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "Platform/Sandbox/Landlock.h"
#include "Platform/Sandbox/Seccomp.h"

#if defined(__SANITIZE_ADDRESS__)
#define SR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SR_SANITIZED 1
#endif
#endif

namespace Sandbox {

namespace fs = std::filesystem;

namespace {

#ifdef SR_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Read by every run: the libraries (and the drivers loaded late), Python's
// standard library, fonts, the configuration those libraries read, and what
// the kernel tells about the hardware.
const char* const kSystemReadable[] = {
    "/usr", "/lib", "/lib64", "/lib32", "/opt",
    "/etc/ld.so.cache", "/etc/fonts", "/etc/alsa", "/etc/asound.conf", "/etc/drirc", "/etc/pulse",
    "/etc/localtime", "/etc/locale.alias", "/var/cache/fontconfig", "/etc/python3", "/etc/python3.11", "/etc/python3.12", "/etc/python3.13",
    "/etc/passwd", "/etc/group", "/etc/nsswitch.conf", "/etc/X11", "/etc/glvnd", "/etc/vulkan",
    "/sys", "/proc/cpuinfo", "/proc/meminfo", "/proc/stat",
};

// Devices opened for reading and writing.
const char* const kDevices[] = {
    "/dev/dri", "/dev/snd", "/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom",
    "/dev/nvidiactl", "/dev/nvidia0", "/dev/nvidia1", "/dev/nvidia-modeset", "/dev/nvidia-uvm",
};

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
std::string UserCacheDir()
{
    return Env("XDG_CACHE_HOME").empty() ? Env("HOME") + "/.cache" : Env("XDG_CACHE_HOME");
}

// Per-user files that display, sound and fonts read: the X authority, the
// sound server's cookie, the user's fonts and font settings.
std::vector<fs::path> UserReadable()
{
    std::vector<fs::path> paths;
    const std::string home = Env("HOME");
    if (!Env("XAUTHORITY").empty())
        paths.emplace_back(Env("XAUTHORITY"));
    const std::string config = Env("XDG_CONFIG_HOME").empty() ? home + "/.config" : Env("XDG_CONFIG_HOME");
    const std::string data = Env("XDG_DATA_HOME").empty() ? home + "/.local/share" : Env("XDG_DATA_HOME");
    const std::string cache = UserCacheDir();
    if (!home.empty())
        for (const char* name : {"/.Xauthority", "/.pulse-cookie", "/.fonts", "/.asoundrc"})
            paths.emplace_back(home + name);
    paths.emplace_back(config + "/pulse/cookie");
    paths.emplace_back(config + "/pulse/client.conf");
    paths.emplace_back(config + "/fontconfig");
    paths.emplace_back(data + "/fonts");
    paths.emplace_back(cache + "/fontconfig");
    return paths;
}

// Mesa keeps compiled shaders under ~/.cache, which the fence does not open.
// Unless the user chose a folder (MESA_SHADER_CACHE_DIR, left as it is and
// not opened), fenced runs keep theirs in a folder of their own, shared by
// fenced runs only. Set here, before any demo is read, because Mesa reads
// the variable when the device is made. Empty when there is no such folder.
fs::path FencedShaderCache()
{
    if (std::getenv("MESA_SHADER_CACHE_DIR") || (Env("XDG_CACHE_HOME").empty() && Env("HOME").empty()))
        return {};
    const fs::path folder = fs::path(UserCacheDir()) / "showrunner" / "fenced-shaders";
    std::error_code code;
    fs::create_directories(folder, code);
    if (code || setenv("MESA_SHADER_CACHE_DIR", folder.c_str(), 1) != 0)
        return {};
    return folder;
}

// The sanitizers' symbolizer, which they start to name the frames of a report.
fs::path Symbolizer()
{
    std::string program = Env("ASAN_SYMBOLIZER_PATH");
    if (program.empty())
        program = "/usr/bin/llvm-symbolizer";
    std::error_code code;
    const fs::path resolved = fs::canonical(program, code);
    return code ? fs::path() : resolved;
}

// The dynamic loader a program names in its header: the kernel opens it for
// execution too, so a program allowed to start needs its loader allowed.
// Empty for a static program or a file that is not a 64-bit ELF.
fs::path ElfInterpreter(const fs::path& program)
{
    std::ifstream file(program, std::ios::binary);
    Elf64_Ehdr header{};
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return {};
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + uint64_t{i} * sizeof segment));
        if (!file.read(reinterpret_cast<char*>(&segment), sizeof segment))
            return {};
        if (segment.p_type != PT_INTERP || segment.p_filesz == 0 || segment.p_filesz > 4096)
            continue;
        std::string path(segment.p_filesz, '\0');
        file.seekg(static_cast<std::streamoff>(segment.p_offset));
        if (!file.read(path.data(), static_cast<std::streamsize>(path.size())))
            return {};
        path.resize(std::strlen(path.c_str()));
        return path;
    }
    return {};
}

bool AllowProgram(CLandlockRuleset& ruleset, const fs::path& program, std::string& error)
{
    const fs::path loader = ElfInterpreter(program);
    return ruleset.Allow(program, EAccess::Execute, error) &&
           (loader.empty() || ruleset.Allow(loader, EAccess::Execute, error));
}

bool AddRules(CLandlockRuleset& ruleset, const SFence& fence, std::string& error)
{
    bool ok = true;
    for (const char* path : kSystemReadable)
        ok = ok && ruleset.Allow(path, EAccess::Read, error);
    for (const char* path : kDevices)
        ok = ok && ruleset.Allow(path, EAccess::Device, error);
    // This process's own entries (threads included), not those of others.
    ok = ok && ruleset.Allow("/proc/" + std::to_string(getpid()), EAccess::Read, error);
    for (const fs::path& path : UserReadable())
        ok = ok && ruleset.Allow(path, EAccess::Read, error);
    for (const fs::path& path : fence.readable)
        ok = ok && ruleset.Allow(path, EAccess::Read, error);
    for (const fs::path& path : fence.writable)
        ok = ok && ruleset.Allow(path, EAccess::Write, error);
    for (const fs::path& path : fence.programs)
        ok = ok && AllowProgram(ruleset, path, error);
    if (const fs::path shaders = FencedShaderCache(); ok && !shaders.empty())
        ok = ruleset.Allow(shaders, EAccess::Write, error);
    if (kSanitized && ok) {
        std::error_code code;
        ok = ruleset.Allow(fs::read_symlink("/proc/self/exe", code), EAccess::Read, error);
        const fs::path symbolizer = Symbolizer();
        if (ok && !symbolizer.empty())
            ok = AllowProgram(ruleset, symbolizer, error);
    }
    return ok;
}

// A root user plays with no more rights than the fence leaves anyone.
void DropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    syscall(SYS_capset, &header, data);
}

// Keeps a script that allocates without bound from taking the machine: past
// half the memory, allocations fail (Python raises MemoryError). The
// sanitizers reserve terabytes of address space up front and cap nothing
// themselves, so their builds go without.
void LimitMemory()
{
    if (kSanitized)
        return;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return;
    const rlim_t half = static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize) / 2;
    rlimit limit{};
    if (getrlimit(RLIMIT_DATA, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > half)) {
        limit.rlim_cur = half;
        setrlimit(RLIMIT_DATA, &limit);
    }
}

} // namespace

bool Enter(const SFence& fence, SEntered& entered, std::string& error)
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = std::string("cannot set no_new_privs for the sandbox: ") + std::strerror(errno);
        return false;
    }
    CLandlockRuleset ruleset;
    entered = {};
    if (ruleset.Valid()) {
        if (!AddRules(ruleset, fence, error) || !ruleset.Apply(error))
            return false;
    } else {
        entered.state = EFenced::SeccompOnly;
        entered.warning = "this kernel has no Landlock: the demo's code can read and write your files "
                          "(only starting programs and network sockets are fenced)";
    }
    DropCapabilities();
    SSeccompRules rules;
    // With Landlock, starting a program is left to its list of programs.
    rules.allowExec = !fence.programs.empty() || (kSanitized && ruleset.Valid());
    rules.allowTcpSockets = ruleset.Valid() && ruleset.FencesTcp();
    rules.allowLeakChecker = kSanitized;
    if (!ApplySeccomp(rules, error))
        return false;
    LimitMemory();
    return true;
}

bool Fenced()
{
    return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) == 2;
}

const char* OffNotice()
{
    return "sandbox off (--no-sandbox): the demo's code runs with all your rights";
}

} // namespace Sandbox
