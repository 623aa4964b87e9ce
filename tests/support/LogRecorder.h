// The tests' one log recorder: what the program log says while it is alive,
// filtered by level, for tests that check a message was (or was not) logged.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace TestSupport {

class CLogRecorder {
public:
    // How a recorded line reads: the message, or "LEVEL message".
    enum class EPrefix { None, Level };
    // Records the messages of the given levels (LOG_DEBUG, LOG_INFO,
    // LOG_ERROR), of every level when none is given. Recorders may nest:
    // each records what is logged while it lives.
    explicit CLogRecorder(std::initializer_list<int> levels = {}, EPrefix prefix = EPrefix::None);
    ~CLogRecorder();
    CLogRecorder(const CLogRecorder&) = delete;
    CLogRecorder& operator=(const CLogRecorder&) = delete;

    const std::vector<std::string>& Messages() const { return m_messages; }
    // Whether a recorded message contains the text.
    bool Contains(const std::string& text) const;
    void Clear() { m_messages.clear(); }

private:
    static void Hook(int level, const char* message);
    void Record(int level, const char* message);

    std::vector<int> m_levels;
    EPrefix m_prefix;
    std::vector<std::string> m_messages;
};

} // namespace TestSupport
