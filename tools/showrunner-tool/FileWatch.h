// Watching a demo's files for changes (inotify): the folders of the script
// and of every resource file, so that an author's save is seen at once.
#pragma once

#include <set>
#include <string>
#include <vector>

class CFileWatch {
public:
    CFileWatch();
    ~CFileWatch();
    CFileWatch(const CFileWatch&) = delete;
    CFileWatch& operator=(const CFileWatch&) = delete;

    bool IsReady() const { return m_fd >= 0; }
    // Watches the folders holding these files (each folder once), in place of earlier ones.
    void WatchFilesOf(const std::vector<std::string>& files);
    // True when a file in a watched folder was written, created, moved or
    // deleted since the last call; never blocks.
    bool Changed();

private:
    void Forget();

    int m_fd = -1;
    std::set<int> m_watches;
};
