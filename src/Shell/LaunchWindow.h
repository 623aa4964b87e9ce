// The launch window: a framed panel titled with the demo's name holding the
// splash, the CPU line, the mode and aspect drop lists, the windowed and
// vertical-sync check boxes with their labels, and the "Demo" and "Die"
// buttons, all bound to a SLaunchState. Run() pumps the toolkit's messages
// until a button decides or the window is gone.
//
// When the state carries a problem or a warning, a "message" line shows it
// below the splash (at the top without one) and the controls move down by
// 18 pixels. With a problem the "Demo" button is greyed and a click on it
// decides nothing; it calls onRefusedStart, which says the reason again.
#pragma once

#include <functional>

#include "Panel/Panel.h"
#include "Shell/LaunchState.h"

namespace Shell {

class CLaunchWindow {
public:
    // Selects colour scheme 0 and builds the window over state (which must
    // outlive this object).
    explicit CLaunchWindow(SLaunchState& state, std::function<void()> onRefusedStart = {});
    // Releases the window.
    ~CLaunchWindow();
    CLaunchWindow(const CLaunchWindow&) = delete;
    CLaunchWindow& operator=(const CLaunchWindow&) = delete;

    // PumpMessage while it returns true and the result is undecided.
    void Run();
    // Whether the loop would go on: a toolkit window exists and nothing is decided.
    bool IsRunning() const;
    Pn::CPanel* Panel() const { return m_panel; }

private:
    static void OnButton(void* user, const char* id, int code);
    void AddControls();

    SLaunchState& m_state;
    std::function<void()> m_onRefusedStart;
    Pn::CPanel* m_panel = nullptr;
    std::vector<std::string> m_modeLabels;
};

} // namespace Shell
