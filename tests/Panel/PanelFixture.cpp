// The control tests' panel.
#include "Panel/PanelFixture.h"

void PanelTest::SetUp()
{
    // Video is started for each test and stopped in TearDown. Scheme 0 is selected because earlier
    // tests may have changed the global scheme.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Pn::SelectScheme(0);
    m_panel = Pn::CreateFramedPanel("Test");
    ASSERT_TRUE(m_panel->SystemWindow());
    Pump();
}

void PanelTest::TearDown()
{
    Pn::ReleasePanel(m_panel);
    m_panel = nullptr;
    // Leftover queued events are dropped so the next test does not receive them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t PanelTest::Shown(const Pn::CWindow& window, int x, int y) const
{
    // The window bitmap includes the frame, so client coordinates are shifted by ClientOffset.
    const Pn::SPoint offset = window.ClientOffset();
    return window.WindowBitmap().Pixel(x + offset.x, y + offset.y);
}

uint32_t PanelTest::Client(int x, int y) const
{
    return Shown(*m_panel, x, y);
}

Pn::SPoint PanelTest::InWindow(Pn::CControl& control, int x, int y)
{
    // Adds the root window's client offset to the control's position. Posting to control.Root()
    // means controls in a pop-up get that pop-up's coordinates.
    const Pn::SPoint at = control.AbsolutePosition();
    const Pn::SPoint offset = control.Root()->ClientOffset();
    return {at.x + offset.x + x, at.y + offset.y + y};
}

void PanelTest::Down(Pn::CControl& control, int x, int y)
{
    Pn::PostMouseDown(*control.Root(), InWindow(control, x, y));
    Pump();
}

void PanelTest::Up(Pn::CControl& control, int x, int y)
{
    Pn::PostMouseUp(*control.Root(), InWindow(control, x, y));
    Pump();
}

void PanelTest::Click(Pn::CControl& control, int x, int y)
{
    Down(control, x, y);
    Up(control, x, y);
}

void PanelTest::Key(int scancode)
{
    // Key events always go to m_panel, as a press followed by a release.
    Pn::PostKey(*m_panel, scancode, true);
    Pn::PostKey(*m_panel, scancode, false);
    Pump();
}

void PanelTest::Record(void* user, const char* id, int code)
{
    // Each note reads "id:code", and a null id gives ":code".
    static_cast<PanelTest*>(user)->m_notes.push_back(std::string(id ? id : "") + ":" + std::to_string(code));
}
