// The script watchdog: a thread that interrupts a call into a script once it
// has run past a time limit, by raising TimeoutError inside the script, so a
// script that spins forever in create or render cannot freeze the player.
// The limit counts the main thread's processor time, so a busy machine that
// only slows a long scene set-up down does not get it stopped; a call that
// waits instead of running (a sleep, a blocking read) is stopped after a
// wall-clock time several times the limit. When it fires,
// the error is printed with its traceback like any other, and Escape is read
// again. The thread sends the main thread a signal whose Python handler is
// ours (the one way to make the interpreter look up between two bytecodes
// while the main thread keeps the interpreter lock); the handler raises when
// the call it was sent for is still running. A script that replaces the
// handler gets it back at its next call.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CScriptWatchdog {
public:
    // Needs the running interpreter (main thread); destroy it before the
    // interpreter stops.
    explicit CScriptWatchdog(std::chrono::milliseconds limit);
    ~CScriptWatchdog();
    CScriptWatchdog(const CScriptWatchdog&) = delete;
    CScriptWatchdog& operator=(const CScriptWatchdog&) = delete;

    // A call into a script begins (main thread, interpreter lock held); calls
    // made inside it run on its clock. Gives the call's number.
    uint64_t Begin();
    void End();
    // True when the watchdog interrupted call number `call`.
    bool Interrupted(uint64_t call) const;

    // The signal handler's check, on the main thread: true (and the
    // exception set) when the running call is the one to stop.
    bool RaiseIfExpired();

private:
    void Watch();
    // Processor time the main thread has used so far.
    std::chrono::nanoseconds MainThreadTime() const;
    // How long to wait before looking again at the running call (zero: it has
    // run out). Processor time never runs ahead of the clock, so waiting what
    // is left of it cannot overshoot.
    std::chrono::nanoseconds TimeLeft() const;
    // Puts the handler back when a script replaced it.
    void KeepHandler();

    const std::chrono::milliseconds m_limit;
    const pthread_t m_mainThread;  // where the interpreter runs and the signal goes
    clockid_t m_mainClock{};       // its processor-time clock
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    uint64_t m_running = 0;      // number of the outermost call running; 0: none
    uint64_t m_lastCall = 0;
    uint64_t m_interrupted = 0;  // the last call the watchdog fired at
    int m_depth = 0;
    std::chrono::nanoseconds m_startTime{};               // the main thread's processor time at the call's start
    std::chrono::steady_clock::time_point m_wallDeadline;  // the backstop for a call that waits
    bool m_stop = false;
    PyObject* m_handler = nullptr;    // the handler function (a reference)
    PyObject* m_getSignal = nullptr;  // signal.getsignal and signal.signal, taken at start so
    PyObject* m_setSignal = nullptr;  // that a script rebinding them changes nothing
    std::thread m_thread;
};

// Times one call into a script for the host's watchdog (none: nothing to time).
class CScriptCallTimer {
public:
    CScriptCallTimer();
    ~CScriptCallTimer();
    CScriptCallTimer(const CScriptCallTimer&) = delete;
    CScriptCallTimer& operator=(const CScriptCallTimer&) = delete;
    // True when the watchdog stopped this call.
    bool Interrupted() const;

private:
    CScriptWatchdog* m_watchdog;
    uint64_t m_call = 0;
};
