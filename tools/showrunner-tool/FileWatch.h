// Watching the files a demo uses (inotify): script.xml, its resources and
// whatever the scripts and effect files read. The folders holding them are
// watched, and only events that name one of the files count, so frames or
// logs written beside a demo do not look like an edit. A burst of events (an
// editor's save, a tool writing several files) is reported once, when the
// files have been quiet for a moment.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>

class CFileWatch {
public:
    using Clock = std::chrono::steady_clock;
    // How long the files must stay quiet before a change is reported.
    static constexpr std::chrono::milliseconds kQuiet{250};

    CFileWatch();
    ~CFileWatch();
    CFileWatch(const CFileWatch&) = delete;
    CFileWatch& operator=(const CFileWatch&) = delete;

    bool IsReady() const { return m_fd >= 0; }
    // Watches these files (full native paths) in place of earlier ones.
    // Changes seen before and not yet reported stay pending.
    void WatchFiles(const std::set<std::string>& files);
    const std::set<std::string>& Files() const { return m_files; }
    // Reads the events that arrived; when one of the watched files was
    // written, created, moved or deleted and none for kQuiet since, gives the
    // files that changed (and forgets them); else nothing. Never blocks.
    std::optional<std::set<std::string>> SettledChanges(Clock::time_point now);
    // Forgets what changed so far (a reload just read the files anew).
    void Discard();

private:
    void ReadEvents(Clock::time_point now);

    int m_fd = -1;
    std::map<int, std::string> m_folders;  // watch descriptor -> folder
    std::set<std::string> m_files;
    std::set<std::string> m_changed;
    Clock::time_point m_lastChange;
};
