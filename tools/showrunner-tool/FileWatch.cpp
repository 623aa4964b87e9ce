// inotify watches on the folders of a demo's files.
#include "FileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "Rtl/File.h"

namespace {
constexpr uint32_t kChangeEvents = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY;
} // namespace

CFileWatch::CFileWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

CFileWatch::~CFileWatch()
{
    Forget();
    if (m_fd >= 0)
        close(m_fd);
}

void CFileWatch::Forget()
{
    for (int watch : m_watches)
        inotify_rm_watch(m_fd, watch);
    m_watches.clear();
}

void CFileWatch::WatchFilesOf(const std::vector<std::string>& files)
{
    if (m_fd < 0)
        return;
    Forget();
    std::set<std::string> folders;
    for (const std::string& file : files) {
        const std::string native = IFile::FullPath(file);
        if (!native.empty())
            folders.insert(std::filesystem::path(native).parent_path().string());
    }
    for (const std::string& folder : folders) {
        const int watch = inotify_add_watch(m_fd, folder.c_str(), kChangeEvents);
        if (watch >= 0)
            m_watches.insert(watch);
    }
}

bool CFileWatch::Changed()
{
    if (m_fd < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;  // EAGAIN: nothing more for now
        changed = true;
    }
    return changed;
}
