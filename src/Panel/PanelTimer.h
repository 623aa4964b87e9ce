// Repeating timers for controls (the scroll bar's auto-repeat). SDL runs the
// countdown on its timer thread, which only posts a message; the callback
// runs on the main thread when the toolkit's pump handles that message. A
// timer that is stopped or destroyed never calls back again, even for a
// message already posted.
#pragma once

#include <cstdint>
#include <functional>

namespace Pn {

class CPanelTimer {
public:
    explicit CPanelTimer(std::function<void()> callback);
    ~CPanelTimer();
    CPanelTimer(const CPanelTimer&) = delete;
    CPanelTimer& operator=(const CPanelTimer&) = delete;

    // (Re)starts the timer: the callback runs every `ms` milliseconds.
    void Start(uint32_t ms);
    void Stop();
    bool IsRunning() const { return m_sdlTimer != 0; }

private:
    friend void PanelTimerDispatch(int serial);

    std::function<void()> m_callback;
    int m_serial = 0;   // identifies this timer's messages; 0 while stopped
    int m_sdlTimer = 0;
};

// Runs the callback of the timer whose message carries serial, if it still runs.
void PanelTimerDispatch(int serial);

} // namespace Pn
