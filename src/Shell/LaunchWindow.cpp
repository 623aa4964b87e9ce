// Building and running the launch window.
#include "Shell/LaunchWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Panel/CtlButton.h"
#include "Panel/CtlCheckBox.h"
#include "Panel/CtlDropList.h"
#include "Panel/CtlImage.h"
#include "Panel/CtlLabel.h"
#include "Panel/PanelPainter.h"
#include "Panel/PanelScheme.h"
#include "Panel/PanelWindowTable.h"

namespace Shell {

namespace {

using Pn::LayoutCoord;

// Near, Far and Centre wrap LayoutCoord with one anchor each, so the rectangles below read as an
// offset from the near edge, the far edge or the centre.
constexpr uint32_t Near(int offset)
{
    return LayoutCoord(Pn::ANCHOR_NEAR, offset);
}
constexpr uint32_t Far(int offset)
{
    return LayoutCoord(Pn::ANCHOR_FAR, offset);
}
constexpr uint32_t Centre(int offset)
{
    return LayoutCoord(Pn::ANCHOR_CENTRE, offset);
}

// The colour PaintText uses for the refused button's caption.
constexpr uint32_t kGreyText = 0xFF808080;

// The "Demo" button of a demo that cannot start: grey text, and a click that
// only tells the window so.
class CRefusedButton final : public Pn::CButton {
public:
    // onClick may be empty; Activate checks it before calling.
    CRefusedButton(std::string text, std::function<void()> onClick)
        : Pn::CButton(std::move(text)), m_onClick(std::move(onClick))
    {
    }
    // Draws the base face, then centres the caption in grey. For example, a 100-pixel-wide button
    // with 30-pixel text puts the text at x = 35.
    void Paint(Pn::CPainter& painter) override
    {
        PaintFace(painter);
        const int textWidth = painter.TextWidth(Text()), textHeight = painter.TextHeight(Text());
        // The push and pop pair restores the painter's clip, so the clip to this button does not
        // affect controls painted after it.
        painter.PushClip();
        painter.ClipTo({0, 0, m_width, m_height});
        painter.PaintText(Text(), {(m_width - textWidth) / 2, (m_height - textHeight) / 2}, kGreyText);
        painter.PopClip();
    }

protected:
    // A click only runs m_onClick and sets no result, so the dialog stays undecided.
    void Activate() override
    {
        if (m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

CLaunchWindow::CLaunchWindow(SLaunchState& state, std::function<void()> onRefusedStart)
    : m_state(state), m_onRefusedStart(std::move(onRefusedStart))
{
    // The scheme is selected before the panel is created.
    Pn::SelectScheme(0);
    // The panel is titled with the demo's name, which is empty when the script gave none.
    m_panel = Pn::CreateFramedPanel(state.demoName);
    AddControls();
}

CLaunchWindow::~CLaunchWindow()
{
    Pn::ReleasePanel(m_panel);
}

void CLaunchWindow::AddControls()
{
    Pn::CPanel* panel = m_panel;
    // A splash taller than the window pushes the controls below it out of
    // sight; its height is capped at the window's so that the 16-bit layout
    // offsets cannot wrap round.
    int y0 = 6;
    if (m_state.hasSplash) {
        const int width = std::min(m_state.splash.width, Pn::kFramedClientWidth);
        const int height = std::min(m_state.splash.height, Pn::kFramedClientHeight);
        // The image control gets the full splash size, while its rectangle uses the capped width
        // and height. y0 then leaves a 6-pixel gap below the image.
        Pn::AddControl(new Pn::CImage(m_state.splash.pixels.data(), m_state.splash.width, m_state.splash.height),
                       panel, "image");
        Pn::SetControlRect("image", panel, Near(0), Near(0), Near(width), Near(height));
        y0 = height + 6;
    }
    // A problem takes precedence over a warning, so at most one message line is shown.
    const std::string& message = m_state.problem.empty() ? m_state.warning : m_state.problem;
    if (!message.empty()) {
        Pn::AddControl(new Pn::CLabel(message), panel, "message");
        Pn::SetControlRect("message", panel, Near(4), Near(y0), Far(-4), Near(y0 + 14));
        // 18 pixels is the 14-pixel line plus a 4-pixel gap.
        y0 += 18;
    }
    // The drop lists, check boxes and labels share one row, 16 pixels below the CPU line's top.
    const int y1 = y0 + 16;
    Pn::AddControl(new Pn::CLabel(m_state.cpuText), panel, "cpu");
    Pn::SetControlRect("cpu", panel, Near(4), Near(y0), Far(-4), Near(y0 + 14));

    // The labels are built from m_state.modes in the same order, so the drop list's selected index
    // is also an index into modes, which StartDemo relies on.
    m_modeLabels.clear();
    for (const SModeEntry& mode : m_state.modes)
        m_modeLabels.push_back(mode.label);
    // The drop list is given a pointer to selectedMode, so the user's choice is written straight
    // into the state. This is why the state must outlive the window.
    Pn::AddControl(new Pn::CDropList(m_modeLabels, &m_state.selectedMode), panel, "mode");
    Pn::SetControlRect("mode", panel, Near(4), Near(y1), Near(104), Near(y1 + 14));
    std::vector<std::string> aspects;
    for (const SAspect& aspect : kAspects)
        aspects.push_back(aspect.label);
    Pn::AddControl(new Pn::CDropList(aspects, &m_state.selectedAspect), panel, "aspect");
    Pn::SetControlRect("aspect", panel, Near(106), Near(y1), Near(156), Near(y1 + 14));

    // Each check box starts from the state's current flag and writes back through the pointer to
    // that int32 field.
    Pn::AddControl(new Pn::CCheckBox(m_state.windowed != 0, &m_state.windowed), panel, "windowed");
    Pn::SetControlRect("windowed", panel, Near(162), Near(y1), Near(182), Near(y1 + 14));
    Pn::AddControl(new Pn::CLabel("Windowed"), panel, "lblWindowed");
    Pn::SetControlRect("lblWindowed", panel, Near(182), Near(y1), Near(256), Near(y1 + 12));
    Pn::AddControl(new Pn::CCheckBox(m_state.verticalSync != 0, &m_state.verticalSync), panel, "vrt");
    Pn::SetControlRect("vrt", panel, Near(258), Near(y1), Near(278), Near(y1 + 14));
    Pn::AddControl(new Pn::CLabel("Vertical sync"), panel, "lblVrt");
    Pn::SetControlRect("lblVrt", panel, Near(278), Near(y1), Near(352), Near(y1 + 12));

    // With a problem, the grey refused button takes the "start" id.
    if (m_state.problem.empty())
        Pn::AddControl(new Pn::CButton("Demo"), panel, "start");
    else
        Pn::AddControl(new CRefusedButton("Demo", m_onRefusedStart), panel, "start");
    // "Demo" fills the left half and "Die" the right half, each 28 pixels tall and ending 2 pixels
    // above the bottom edge, with a 2-pixel gap around the centre.
    Pn::SetControlRect("start", panel, Near(2), Far(-30), Centre(-1), Far(-2));
    // Both buttons share OnButton, which tells them apart by id.
    Pn::SetControlHandler("start", panel, &CLaunchWindow::OnButton, this);
    Pn::AddControl(new Pn::CButton("Die"), panel, "exit");
    Pn::SetControlRect("exit", panel, Centre(1), Far(-30), Far(-2), Far(-2));
    Pn::SetControlHandler("exit", panel, &CLaunchWindow::OnButton, this);
}

// Static so it can serve as a handler; user carries the this pointer registered with
// SetControlHandler. Any id other than "start" counts as exit.
void CLaunchWindow::OnButton(void* user, const char* id, int)
{
    auto* self = static_cast<CLaunchWindow*>(user);
    self->m_state.result = std::strcmp(id, "start") == 0 ? DIALOG_START : DIALOG_EXIT;
}

bool CLaunchWindow::IsRunning() const
{
    // False once every toolkit window is gone, even when no button was pressed; the result then
    // stays DIALOG_UNDECIDED.
    return Pn::WindowTableAnyWindow() && m_state.result == DIALOG_UNDECIDED;
}

void CLaunchWindow::Run()
{
    // Stops when PumpMessage returns false or a handler has set the result. Closing the window
    // without a button leaves the result undecided, which OnStart treats like "Die".
    while (Pn::PumpMessage() && m_state.result == DIALOG_UNDECIDED) {
    }
}

} // namespace Shell
