// The script watchdog's thread and its signal handler.
#include "FX/FxScriptWatchdog.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>

#include "FX/FxScript.h"

namespace {

// Never sent by anything else here; a real one arriving does no harm (the
// handler raises only for an expired call).
constexpr int kWatchdogSignal = SIGVTALRM;

// A call that waits rather than runs is stopped after this many limits of wall-clock time.
constexpr int kWaitingCallFactor = 6;

PyObject* OnWatchdogSignal(PyObject*, PyObject*)
{
    CScriptWatchdog* watchdog = ScriptWatchdog();
    if (watchdog && watchdog->RaiseIfExpired())
        return nullptr;
    Py_RETURN_NONE;
}

PyMethodDef g_handlerDef = {"watchdog", OnWatchdogSignal, METH_VARARGS, "Stops a script call that ran too long."};

PyObject* SignalFunction(const char* name)
{
    PyObject* module = PyImport_ImportModule("signal");
    PyObject* function = module ? PyObject_GetAttrString(module, name) : nullptr;
    Py_XDECREF(module);
    return function;
}

} // namespace

CScriptWatchdog::CScriptWatchdog(std::chrono::milliseconds limit)
    : m_limit(limit), m_mainThread(pthread_self()), m_handler(PyCFunction_New(&g_handlerDef, nullptr)), m_getSignal(SignalFunction("getsignal")),
      m_setSignal(SignalFunction("signal"))
{
    if (pthread_getcpuclockid(m_mainThread, &m_mainClock) != 0)
        m_mainClock = CLOCK_MONOTONIC;  // no per-thread clock: the wall clock is the next best limit
    m_thread = std::thread([this] { Watch(); });
    if (!m_handler || !m_getSignal || !m_setSignal)
        ScriptPrintError();
    KeepHandler();
}

CScriptWatchdog::~CScriptWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    Py_XDECREF(m_handler);
    Py_XDECREF(m_getSignal);
    Py_XDECREF(m_setSignal);
}

void CScriptWatchdog::KeepHandler()
{
    if (!m_handler || !m_getSignal || !m_setSignal)
        return;
    PyObject* number = PyLong_FromLong(kWatchdogSignal);
    PyObject* current = number ? PyObject_CallOneArg(m_getSignal, number) : nullptr;
    if (current && current != m_handler) {
        PyObject* previous = PyObject_CallFunctionObjArgs(m_setSignal, number, m_handler, nullptr);
        Py_XDECREF(previous);
    }
    Py_XDECREF(current);
    Py_XDECREF(number);
    if (PyErr_Occurred())
        ScriptPrintError();
}

uint64_t CScriptWatchdog::Begin()
{
    bool outermost = false;
    uint64_t call = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        outermost = m_depth++ == 0;
        if (outermost) {
            m_running = ++m_lastCall;
            m_startTime = MainThreadTime();
            m_wallDeadline = std::chrono::steady_clock::now() + m_limit * kWaitingCallFactor;
        }
        call = m_running;
    }
    if (outermost) {
        KeepHandler();
        m_wake.notify_one();
    }
    return call;
}

void CScriptWatchdog::End()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_depth > 0 && --m_depth == 0)
        m_running = 0;
}

bool CScriptWatchdog::Interrupted(uint64_t call) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return call != 0 && m_interrupted == call;
}

bool CScriptWatchdog::RaiseIfExpired()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running == 0 || m_running != m_interrupted)
        return false;
    PyErr_Format(PyExc_TimeoutError, "the script ran longer than %lld s and was stopped by the player's watchdog",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(m_limit).count()));
    return true;
}

void CScriptWatchdog::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (m_running == 0 || m_interrupted == m_running) {
            m_wake.wait(lock);
            continue;
        }
        const std::chrono::nanoseconds left = TimeLeft();
        if (left.count() > 0) {
            m_wake.wait_for(lock, left);
            continue;  // the same call, a new one or none: look again
        }
        m_interrupted = m_running;
        // Delivered to the main thread, the signal makes the interpreter
        // run the handler before its next bytecode (a signal received on
        // another thread would wait until something else woke it).
        pthread_kill(m_mainThread, kWatchdogSignal);
    }
}

std::chrono::nanoseconds CScriptWatchdog::MainThreadTime() const
{
    timespec now{};
    clock_gettime(m_mainClock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::chrono::nanoseconds CScriptWatchdog::TimeLeft() const
{
    const std::chrono::nanoseconds running = m_limit - (MainThreadTime() - m_startTime);
    const std::chrono::nanoseconds waiting = m_wallDeadline - std::chrono::steady_clock::now();
    return std::max(std::min(running, waiting), std::chrono::nanoseconds(0));
}

CScriptCallTimer::CScriptCallTimer() : m_watchdog(ScriptWatchdog())
{
    if (m_watchdog)
        m_call = m_watchdog->Begin();
}

CScriptCallTimer::~CScriptCallTimer()
{
    if (m_watchdog)
        m_watchdog->End();
}

bool CScriptCallTimer::Interrupted() const
{
    return m_watchdog && m_watchdog->Interrupted(m_call);
}
