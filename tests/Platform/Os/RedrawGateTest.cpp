// CRedrawGate: which ticks of a player draw.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Os/RedrawGate.h"

namespace {

// One tick of the scenario: the player state passed in, whether Invalidate runs first, and the
// expected answer.
struct STick {
    const char* what;
    bool paused;
    float time;
    bool invalidate;  // a key, a reload or a window event before the tick
    bool draws;
};

TEST(RedrawGate, DrawsWhilePlayingAndWhilePausedOnlyAfterAChange)
{
    const STick ticks[] = {
        {"first frame, playing", false, 0.0f, false, true},
        {"playing, same time", false, 0.0f, false, true},
        {"playing, later", false, 0.5f, false, true},
        {"the first paused frame", true, 0.5f, false, true},
        {"paused, nothing changed", true, 0.5f, false, false},
        {"paused, still nothing", true, 0.5f, false, false},
        {"paused, seek", true, 1.5f, false, true},
        {"paused after the seek", true, 1.5f, false, false},
        {"paused, a key", true, 1.5f, true, true},
        {"paused after the key", true, 1.5f, false, false},
        {"playing again", false, 1.5f, false, true},
        {"paused again at once", true, 1.5f, false, true},
        {"paused", true, 1.5f, false, false},
    };
    CRedrawGate gate;
    for (const STick& tick : ticks) {
        if (tick.invalidate)
            gate.Invalidate();
        // ShouldDraw both answers and remembers the paused state and time it saw, so each row
        // depends on the rows before it: a paused tick draws only when it is the first paused one,
        // the time moved, or Invalidate ran.
        EXPECT_EQ(gate.ShouldDraw(tick.paused, tick.time), tick.draws) << tick.what;
    }
}

TEST(RedrawGate, APausedPlayerWaitsForInputOnlyWhenNothingIsPending)
{
    CRedrawGate gate;
    EXPECT_EQ(gate.IdleWaitMs(true), 0u);  // nothing drawn yet
    gate.ShouldDraw(true, 2.0f);
    // Once a paused frame is drawn and nothing is pending, the player may wait; a playing player
    // or a pending Invalidate gets no wait.
    EXPECT_EQ(gate.IdleWaitMs(true), CRedrawGate::kIdleWaitMs);
    EXPECT_EQ(gate.IdleWaitMs(false), 0u);
    gate.Invalidate();
    EXPECT_EQ(gate.IdleWaitMs(true), 0u);
}

} // namespace
