// inotify watches on the folders of a demo's files, filtered by file name.
#include "FileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {
constexpr uint32_t kChangeEvents = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY;
} // namespace

CFileWatch::CFileWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

CFileWatch::~CFileWatch()
{
    if (m_fd >= 0)
        close(m_fd);  // closing drops every watch
}

void CFileWatch::WatchFiles(const std::set<std::string>& files)
{
    if (m_fd < 0)
        return;
    std::set<std::string> folders;
    for (const std::string& file : files)
        folders.insert(std::filesystem::path(file).parent_path().string());
    // Folders no longer needed are dropped; new ones added (a folder watched
    // twice gets the same descriptor from inotify).
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (folders.count(it->second) == 0) {
            inotify_rm_watch(m_fd, it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& folder : folders) {
        const int watch = inotify_add_watch(m_fd, folder.c_str(), kChangeEvents);
        if (watch >= 0)
            m_folders[watch] = folder;
    }
    m_files = files;
}

void CFileWatch::ReadEvents(Clock::time_point now)
{
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            const auto folder = m_folders.find(event.wd);
            if (event.len == 0 || folder == m_folders.end())
                continue;  // an event of the folder itself, or of a watch dropped meanwhile
            const std::string path = folder->second + "/" + std::string(name, strnlen(name, event.len));
            if (m_files.count(path)) {
                m_changed.insert(path);
                m_lastChange = now;
            }
        }
    }
}

std::optional<std::set<std::string>> CFileWatch::SettledChanges(Clock::time_point now)
{
    if (m_fd < 0)
        return std::nullopt;
    ReadEvents(now);
    if (m_changed.empty() || now - m_lastChange < kQuiet)
        return std::nullopt;
    std::set<std::string> changed;
    changed.swap(m_changed);
    return changed;
}

void CFileWatch::Discard()
{
    if (m_fd >= 0)
        ReadEvents(Clock::now());
    m_changed.clear();
}
