// The runtime's main event context, built on SDL2.
//
// Order of events: Run() raises OnStart once, then in the same pass the first
// OnTick; every later pass pumps SDL's queue (OnKeyDown for keys, OnWindowEvent
// for other window events, a quit request when a window is closed) and raises OnTick with the milliseconds
// since the previous pass, clamped to 0..600000. After a quit request the
// current pass finishes, OnShutdown is raised once and Run() returns.
// RequestQuit may be called any number of times from any handler.
#pragma once

#include <cstdint>

namespace Os {

// The runtime's key codes. The cursor-block arrows and the keypad's are told
// apart: only the cursor block yields KEY_LEFT / KEY_RIGHT.
enum RuntimeKey : uint32_t {
    KEY_OTHER = 0,
    KEY_ESCAPE = 0x1B,
    KEY_SPACE = 0x20,
    KEY_LEFT = 0x25,
    KEY_RIGHT = 0x27,
    KEY_KEYPAD_LEFT = 0x64,
    KEY_KEYPAD_RIGHT = 0x66,
};

// Maps an SDL scancode to the runtime's key code.
uint32_t KeyFromScancode(int scancode);

class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual void OnStart() {}
    virtual void OnTick(uint32_t elapsedMs) { (void)elapsedMs; }
    virtual void OnKeyDown(uint32_t key) { (void)key; }
    // A window of the process was shown, exposed, resized, moved or changed focus.
    virtual void OnWindowEvent() {}
    virtual void OnShutdown() {}
};

constexpr uint32_t kMaxTickMs = 600000;

class CEventLoop {
public:
    CEventLoop();
    ~CEventLoop();
    CEventLoop(const CEventLoop&) = delete;
    CEventLoop& operator=(const CEventLoop&) = delete;

    // Runs until a quit request has been handled; returns the exit code (0).
    int Run(IEventHandler& handler);
    // Asks the loop to end after the current pass; never fails.
    void RequestQuit();
    bool QuitRequested() const { return m_quitRequested; }
    // How long a pass may wait for input before ticking (0 = never wait);
    // a launch window that only reacts to input sets a few milliseconds.
    void SetPassWait(uint32_t ms) { m_passWaitMs = ms; }

private:
    void PumpEvents();

    IEventHandler* m_handler = nullptr;
    bool m_quitRequested = false;
    bool m_sdlReady = false;
    uint32_t m_passWaitMs = 0;
};

} // namespace Os
