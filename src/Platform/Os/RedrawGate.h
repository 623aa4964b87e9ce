// CRedrawGate: whether the next tick of a player should draw a frame. Playing,
// every tick draws; paused, a frame is drawn again only when something a
// viewer could see has changed since the last one (the demo time after a
// seek, the pause itself, a window event, a key or a reload the caller
// reports), so a paused player sleeps instead of drawing the same picture.
#pragma once

#include <cstdint>

class CRedrawGate {
public:
    // Something changed that the gate cannot see (a key, a reload, the window).
    void Invalidate() { m_invalid = true; }
    // True when this tick should draw; the caller then draws it.
    bool ShouldDraw(bool paused, float time);
    // How long a paused player may wait for input before its next tick (ms),
    // or 0 while it must keep ticking.
    uint32_t IdleWaitMs(bool paused) const { return paused && !m_invalid ? kIdleWaitMs : 0; }

    static constexpr uint32_t kIdleWaitMs = 50;

private:
    bool m_invalid = true;
    bool m_drewPaused = false;
    float m_time = 0.0f;
};
