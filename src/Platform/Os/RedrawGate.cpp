// CRedrawGate: draws while playing, and while paused only after a change.
#include "Platform/Os/RedrawGate.h"

bool CRedrawGate::ShouldDraw(bool paused, float time)
{
    // Compared bit for bit: a paused clock reads the same value every time.
    const bool changed = m_invalid || !m_drewPaused || time != m_time;
    m_invalid = false;
    m_drewPaused = paused;
    m_time = time;
    return !paused || changed;
}
