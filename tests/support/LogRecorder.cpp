// The log's hooks are plain functions, so one hook serves every live recorder.
#include "support/LogRecorder.h"

#include <algorithm>
#include <mutex>

#include "Log/Log.h"

namespace TestSupport {

namespace {

// The live recorders, oldest first; the log calls the hook from any thread.
struct SRecorders {
    // Hook appends to each live recorder's messages while holding this lock, and constructors and
    // destructors hold it while they change the list, so a log call on another thread never sees a
    // recorder half added or half removed.
    std::mutex lock;
    std::vector<CLogRecorder*> live;
};

// A function-local static is built on first use, so a recorder made during another file's static
// set-up still finds the registry in place.
SRecorders& Recorders()
{
    static SRecorders recorders;
    return recorders;
}

} // namespace

CLogRecorder::CLogRecorder(std::initializer_list<int> levels, EPrefix prefix) : m_levels(levels), m_prefix(prefix)
{
    SRecorders& recorders = Recorders();
    std::lock_guard<std::mutex> guard(recorders.lock);
    // This code adds the hook only for the first live recorder and removes it with the last, so
    // nested recorders share one registration and each log line reaches every live recorder once.
    if (recorders.live.empty())
        LogAddHook(Hook);
    recorders.live.push_back(this);
}

CLogRecorder::~CLogRecorder()
{
    SRecorders& recorders = Recorders();
    std::lock_guard<std::mutex> guard(recorders.lock);
    // The constructor put this recorder in the list, so find cannot return the end iterator here.
    recorders.live.erase(std::find(recorders.live.begin(), recorders.live.end(), this));
    if (recorders.live.empty())
        LogRemoveHook(Hook);
}

bool CLogRecorder::Contains(const std::string& text) const
{
    return std::any_of(m_messages.begin(), m_messages.end(),
                       [&](const std::string& message) { return message.find(text) != std::string::npos; });
}

void CLogRecorder::Hook(int level, const char* message)
{
    SRecorders& recorders = Recorders();
    std::lock_guard<std::mutex> guard(recorders.lock);
    for (CLogRecorder* recorder : recorders.live)
        recorder->Record(level, message);
}

void CLogRecorder::Record(int level, const char* message)
{
    // An empty level list keeps every level; with {LOG_ERROR}, a LOG_INFO line returns here
    // unrecorded.
    if (!m_levels.empty() && std::find(m_levels.begin(), m_levels.end(), level) == m_levels.end())
        return;
    // With EPrefix::Level, level 2 and the message "ready" are stored as "2 ready".
    m_messages.push_back(m_prefix == EPrefix::Level ? std::to_string(level) + " " + message : message);
}

} // namespace TestSupport
