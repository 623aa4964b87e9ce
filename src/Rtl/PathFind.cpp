// Directory search through opendir/readdir.
#include "Rtl/PathFind.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "Log/Log.h"

std::vector<std::string> PathFindFiles(std::string_view pattern)
{
    std::vector<std::string> found;
    const std::string text(pattern);
    const size_t slash = text.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "." : text.substr(0, slash == 0 ? 1 : slash);
    const std::string wildcard = slash == std::string::npos ? text : text.substr(slash + 1);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir) {
        // A missing path or a non-directory counts as a missing directory and is not logged.
        if (errno != ENOENT && errno != ENOTDIR)
            LogPrint(LOG_ERROR, "PathFindFiles(%s) failed %#x", text.c_str(), static_cast<unsigned>(errno));
        return found;
    }
    char cwd[4096];
    // The current directory replaces "." so that results are full paths; if getcwd fails, they
    // start with ".".
    const std::string base = directory == "." && getcwd(cwd, sizeof cwd) ? std::string(cwd) : directory;
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.' || fnmatch(wildcard.c_str(), entry->d_name, FNM_CASEFOLD) != 0)
            continue;
        // Prevents "//" when the base is the root.
        const std::string path = (base == "/" ? "" : base) + "/" + entry->d_name;
        struct stat info;
        // stat follows links, so a link counts as its target.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            found.push_back(path);
    }
    return found;
}
