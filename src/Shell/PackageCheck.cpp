// Locating the player's package and checking it before the launch window.
#include "Shell/PackageCheck.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Rtl/File.h"
#include "Rtl/Package.h"
#include "Rtl/Str.h"
#include "xml/Xml.h"

namespace Shell {

namespace {

namespace fs = std::filesystem;

// Every compound file starts with these eight bytes.
constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// On error the path is returned unchanged. Otherwise it is made absolute and normalised, so
// "demos/../x.dat" in /work becomes "/work/x.dat".
std::string Absolute(const std::string& path)
{
    std::error_code code;
    const fs::path absolute = fs::absolute(path, code);
    return code ? path : absolute.lexically_normal().string();
}

// Why a file that would not mount is no package, in a few words; the mount
// itself only says that it failed.
std::string MountFailureCause(const std::string& path)
{
    // Each check is tried in turn: readable, non-empty, signature present. The first one that
    // fails names the cause.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::string("it cannot be read (") + std::strerror(errno) + ")";
    unsigned char head[sizeof kCompoundSignature] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    // gcount tells a file with no bytes apart from one shorter than the signature.
    const std::streamsize got = file.gcount();
    if (got == 0)
        return "the file is empty";
    // Fewer than eight bytes, or eight that differ from the signature, means the file is not a
    // compound file at all.
    if (got < static_cast<std::streamsize>(sizeof head) || std::memcmp(head, kCompoundSignature, sizeof head) != 0)
        return "not a compound file (no compound-file signature)";
    // The signature matched but the mount still failed, so the fault lies inside the file.
    return "its compound-file structure is broken";
}

// The music file names the script's "mp3" resources give.
std::vector<std::string> MusicNames(IXmlNode& root)
{
    // Looks only at the direct children of "resources". A child counts when its type is exactly
    // "mp3" and its file attribute is not empty; without a "resources" element the list is empty.
    std::vector<std::string> names;
    IXmlNode* resources = root.FindChild("resources");
    for (int i = 0; resources && i < resources->GetChildCount(); ++i) {
        IXmlNode& element = *resources->GetChild(i);
        const std::string file = element.GetAttribute("file", "");
        if (std::strcmp(element.GetAttribute("type", ""), "mp3") == 0 && !file.empty())
            names.push_back(file);
    }
    return names;
}

// Checks the mounted package's script; the problem's cause, or empty.
std::string CheckScript(SLaunchState& state)
{
    // Expects the caller to have mounted the package. An unreadable or unparsable script is
    // returned as the cause, while missing music only sets state.warning.
    std::string script;
    if (!ReadDemoFile(script, "script.xml"))
        return "it holds no readable script.xml";
    XmlNodePtr root = XmlParseBuffer(script.data(), script.size());
    if (!root)
        return "its script.xml does not parse";
    for (const std::string& name : MusicNames(*root)) {
        const std::string path = MusicPathBesidePackage(state.packagePath, name);
        std::error_code code;
        // Only the first missing music file is reported; the loop stops there.
        if (!fs::is_regular_file(path, code)) {
            state.warning = "No music: " + path + " is missing; the demo plays without sound";
            break;
        }
    }
    return {};
}

} // namespace

std::vector<std::string> DefaultPackageDirectories()
{
    std::error_code code;
    std::vector<std::string> directories;
    // The current directory comes first. When it cannot be read, the list starts with the
    // executable's folder.
    const fs::path current = fs::current_path(code);
    if (!code)
        directories.push_back(current.string());
    // The executable's folder is found through the Linux /proc/self/exe link; when that fails, it
    // is left out.
    const fs::path executable = fs::read_symlink("/proc/self/exe", code);
    if (!code) {
        const fs::path beside = executable.parent_path();
        // If the equivalence test itself fails, it returns false and the folder is added.
        if (directories.empty() || !fs::equivalent(beside, current, code))
            directories.push_back(beside.string());
    }
    return directories;
}

void LocateDemoPackage(const std::string& argument, const std::vector<std::string>& directories,
                       SLaunchState& state)
{
    // Cleared first, so every failing path below leaves the package path empty.
    state.packagePath.clear();
    std::error_code code;
    std::vector<std::string> searched = directories;
    if (!argument.empty()) {
        const std::string path = Absolute(argument);
        // An argument that exists but is not a directory is taken as the package whatever its
        // name; CheckDemoPackage then decides whether it is one.
        if (!fs::is_directory(path, code)) {
            if (fs::exists(path, code))
                state.packagePath = Str::TruncateUtf16(path, kMaxPackagePath);
            else
                state.problem = path + ": no such file";
            return;
        }
        // A directory argument replaces the default folders instead of being added to them.
        searched = {path};
    }
    for (const std::string& directory : searched) {
        state.packagePath = FindDemoPackage(directory);
        if (!state.packagePath.empty())
            return;
    }
    std::string where;
    // Joins the searched folders as "A or B". With nothing searched, "." is used.
    for (const std::string& directory : searched)
        where += (where.empty() ? "" : " or ") + directory;
    state.problem = "No demo package (*.dat) in " + (where.empty() ? std::string(".") : where);
}

void CheckDemoPackage(SLaunchState& state)
{
    // Runs only after LocateDemoPackage has succeeded.
    if (!state.problem.empty() || state.packagePath.empty())
        return;
    // ReadPackageInfo returns false only when the mount fails, so the cause comes from the file
    // itself.
    if (!ReadPackageInfo(state.packagePath, state)) {
        state.problem = state.packagePath + " is damaged: " + MountFailureCause(state.packagePath);
        return;
    }
    if (!PackageMount(state.packagePath)) {  // it mounted a moment ago; gone since
        state.problem = state.packagePath + " is damaged: " + MountFailureCause(state.packagePath);
        return;
    }
    const std::string cause = CheckScript(state);
    // Unmounts before the cause is examined, so the package is left unmounted whether or not the
    // script is sound.
    PackageUnmount();
    if (!cause.empty())
        state.problem = state.packagePath + " is damaged: " + cause;
}

std::string MusicPathBesidePackage(const std::string& packagePath, const std::string& musicName)
{
    // Only the file-name part of the script's name is used, so any folders the script gives are
    // dropped. When FullPath returns empty, the joined path is returned as is.
    const fs::path beside = fs::path(packagePath).parent_path() / std::string(Str::FileNamePart(musicName));
    const std::string resolved = IFile::FullPath(beside.string());
    return resolved.empty() ? beside.string() : resolved;
}

} // namespace Shell
