// capture's SIGINT/SIGTERM handling.
#include "CaptureStop.h"

namespace {

// A signal handler can only leave a note where the program finds it.
volatile std::sig_atomic_t g_stopSignal = 0;

void NoteStop(int signal)
{
    g_stopSignal = signal;
}

} // namespace

CCaptureStop::CCaptureStop()
{
    g_stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait for children or pipes returns to look
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
}

CCaptureStop::~CCaptureStop()
{
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
}

int CCaptureStop::Signal() const
{
    return g_stopSignal;
}

std::string CCaptureStop::Name(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal " + std::to_string(signal);
}
