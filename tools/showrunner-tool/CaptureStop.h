// Stopping a capture cleanly on SIGINT or SIGTERM: while a CCaptureStop lives,
// the two signals only note that a stop was asked; the frame loop (or the
// --jobs coordinator) looks, stops, keeps every file it wrote whole and exits
// with 128 + the signal. Made before the window system and Python start, so
// that neither takes the signals over (both leave a handler they did not
// install alone).
#pragma once

#include <csignal>
#include <string>

class CCaptureStop {
public:
    CCaptureStop();
    ~CCaptureStop();
    CCaptureStop(const CCaptureStop&) = delete;
    CCaptureStop& operator=(const CCaptureStop&) = delete;

    // The signal that asked for the stop, 0 while none did.
    int Signal() const;
    // "SIGINT", "SIGTERM".
    static std::string Name(int signal);
    // The exit code of a run stopped by the signal.
    static int ExitCode(int signal) { return 128 + signal; }

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};
