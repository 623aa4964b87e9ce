// The runtime's event contract: start once, first tick in the same pass,
// key codes, quit requests, shutdown once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "Platform/Os/EventLoop.h"

namespace {

// Records events; quits after a given number of ticks.
class Recorder final : public Os::IEventHandler {
public:
    // The count is decremented before it is compared, so 3 makes the third OnTick ask to quit, and
    // a start of 0 or less never reaches zero on the way down.
    Recorder(Os::CEventLoop& loop, int ticksBeforeQuit) : m_loop(loop), m_ticksLeft(ticksBeforeQuit) {}

    void OnStart() override { events.push_back("start"); }
    void OnTick(uint32_t ms) override
    {
        events.push_back("tick");
        lastMs = ms;
        // Asking twice in one tick checks that repeated requests still end in a single shutdown,
        // as the expected event lists show.
        if (--m_ticksLeft == 0) {
            m_loop.RequestQuit();
            m_loop.RequestQuit();  // more than once is harmless
        }
    }
    void OnKeyDown(uint32_t key) override
    {
        keys.push_back(key);
        events.push_back("key");
    }
    void OnShutdown() override { events.push_back("shutdown"); }

    std::vector<std::string> events;
    std::vector<uint32_t> keys;
    uint32_t lastMs = 12345;

private:
    Os::CEventLoop& m_loop;
    int m_ticksLeft;
};

// Only the type and scancode are set, so the loop has to turn the scancode into its own key code;
// the event waits in SDL's queue until Run pumps it.
void PushKey(SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

TEST(EventLoop, StartThenTickInSamePassThenShutdownOnce)
{
    Os::CEventLoop loop;
    Recorder recorder(loop, 3);
    EXPECT_EQ(loop.Run(recorder), 0);
    const std::vector<std::string> expected = {"start", "tick", "tick", "tick", "shutdown"};
    EXPECT_EQ(recorder.events, expected);
    // Whatever ms the loop passes to a tick must stay within the cap.
    EXPECT_LE(recorder.lastMs, Os::kMaxTickMs);
}

TEST(EventLoop, QuitFromStartStillTicksOnceThenShutsDown)
{
    Os::CEventLoop loop;
    // OnKeyDown is not overridden here, so this handler relies on the interface's own version of
    // it.
    struct QuitAtStart final : Os::IEventHandler {
        Os::CEventLoop* loop = nullptr;
        int ticks = 0, shutdowns = 0;
        void OnStart() override { loop->RequestQuit(); }
        void OnTick(uint32_t) override { ++ticks; }
        void OnShutdown() override { ++shutdowns; }
    } handler;
    handler.loop = &loop;
    loop.Run(handler);
    // A quit asked for in OnStart is only seen after the first tick of that pass, so exactly one
    // tick still runs.
    EXPECT_EQ(handler.ticks, 1);
    EXPECT_EQ(handler.shutdowns, 1);
}

TEST(EventLoop, KeysArriveWithRuntimeCodesAndKeypadIsDistinct)
{
    Os::CEventLoop loop;
    Recorder recorder(loop, 2);
    // All seven keys are queued before Run, so they all arrive in the second pass, and two ticks
    // leave room for it.
    for (SDL_Scancode code : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_SPACE, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
                              SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_6, SDL_SCANCODE_A})
        PushKey(code);
    loop.Run(recorder);
    const std::vector<uint32_t> expected = {Os::KEY_ESCAPE, Os::KEY_SPACE, Os::KEY_LEFT, Os::KEY_RIGHT,
                                            Os::KEY_KEYPAD_LEFT, Os::KEY_KEYPAD_RIGHT, Os::KEY_OTHER};
    EXPECT_EQ(recorder.keys, expected);
    // Keys are pumped at the start of the second pass, after the first tick.
    EXPECT_EQ(recorder.events[1], "tick");
    EXPECT_EQ(recorder.events[2], "key");
}

TEST(EventLoop, ClosingTheWindowRequestsQuit)
{
    Os::CEventLoop loop;
    // A count this large means only the queued SDL_QUIT can end the run.
    Recorder recorder(loop, 1000000);
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    loop.Run(recorder);
    EXPECT_EQ(recorder.events.back(), "shutdown");
    EXPECT_EQ(recorder.events.size(), 4u);  // start, tick, tick (after the quit event), shutdown
}

} // namespace
