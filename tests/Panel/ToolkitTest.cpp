// The toolkit's core: layout coordinates, painting order and clipping of
// controls, the frame and its buttons, focus, the window table.
#include <gtest/gtest.h>

#include "Panel/CtlButton.h"
#include "Panel/CtlLabel.h"
#include "Panel/PanelFixture.h"
#include "Panel/PanelNonClient.h"
#include "Panel/PanelWindowTable.h"
#include "Platform/Paint/Bitmap.h"

namespace {

using Pn::LayoutCoord;

TEST(LayoutCoord, DecodesEachAnchor)
{
    struct Case {
        uint32_t coord;
        uint32_t extent;
        int expected;
    };
    // Each case decodes coord against an extent, the client width or height. The row with extent
    // 296 and result 266 matches the top that the next test expects for its buttons. The row with
    // extent 10 shows that a result can fall below zero.
    const Case cases[] = {
        {0x00000005, 360, 5},    {0x0001FFFC, 360, 356}, {0x0002FFFF, 360, 179}, {0x00020001, 360, 181},
        {0x0003000A, 360, 100},  {0x00040000, 360, 270}, {0x0007FFFE, 360, 268}, {0x0001FFE2, 296, 266},
        {0x0000FFFF, 10, -1},
    };
    // std::hex makes a failure message show the coordinate in the same base as the table.
    for (const Case& c : cases)
        EXPECT_EQ(Pn::DecodeLayoutCoord(c.coord, c.extent), c.expected) << std::hex << c.coord;
}

TEST_F(PanelTest, AnchoredButtonsTakeTheirPlaces)
{
    Pn::AddControl(new Pn::CButton("Demo"), m_panel, "start");
    // The expected rectangles below imply a client 360 wide and 296 high. Left 2 stays 2, top far
    // -30 gives 296 - 30 = 266, right centre -1 gives 180 - 1 = 179, and bottom far -2 gives 294.
    // For exit, left centre +1 gives 181 and right far -2 gives 358.
    Pn::SetControlRect("start", m_panel, 2, LayoutCoord(Pn::ANCHOR_FAR, -30), LayoutCoord(Pn::ANCHOR_CENTRE, -1),
                       LayoutCoord(Pn::ANCHOR_FAR, -2));
    Pn::AddControl(new Pn::CButton("Die"), m_panel, "exit");
    Pn::SetControlRect("exit", m_panel, LayoutCoord(Pn::ANCHOR_CENTRE, 1), LayoutCoord(Pn::ANCHOR_FAR, -30),
                       LayoutCoord(Pn::ANCHOR_FAR, -2), LayoutCoord(Pn::ANCHOR_FAR, -2));
    EXPECT_EQ(m_panel->Find("start")->Rect(), (Pn::SRect{2, 266, 179, 294}));
    EXPECT_EQ(m_panel->Find("exit")->Rect(), (Pn::SRect{181, 266, 358, 294}));
    // An unknown id makes SetControlRect return false and creates no control under that id.
    EXPECT_FALSE(Pn::SetControlRect("missing", m_panel, 0, 0, 1, 1));
    EXPECT_EQ(m_panel->Find("missing"), nullptr);
}

TEST_F(PanelTest, InvertedRectangleGivesAnEmptyControlNeitherPaintedNorHit)
{
    auto* button = Add(new Pn::CButton("x"), "b", 50, 10, 20, 30);  // right below left
    Pn::SetControlHandler("b", m_panel, &PanelTest::Record, this);
    // A right edge of 20 below a left of 50 leaves a control of zero width and height whose
    // rectangle is all zeros, neither clipped nor swapped.
    EXPECT_EQ(button->Width(), 0);
    EXPECT_EQ(button->Height(), 0);
    EXPECT_EQ(button->Rect(), (Pn::SRect{0, 0, 0, 0}));
    Pump();
    const uint32_t background = Pn::SchemeColour(Pn::ROLE_BACKGROUND);
    // Every pixel of the client's 60 by 40 corner must equal the scheme background, so nothing of
    // the button was drawn; ASSERT stops at the first mismatch.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(Client(x, y), background) << x << "," << y;
    // The handler set on b must not fire, since the collapsed rectangle contains no point for the
    // click to hit.
    Pn::PostClick(*m_panel, {8, 40});
    Pump();
    EXPECT_TRUE(m_notes.empty());
}

TEST_F(PanelTest, LaterChildrenPaintOverEarlierOnesAndGetTheClicks)
{
    auto* under = Add(new Pn::CLabel(""), "under", 10, 10, 50, 30);
    auto* over = Add(new Pn::CButton(""), "over", 30, 10, 70, 30);
    Pn::SetControlHandler("over", m_panel, &PanelTest::Record, this);
    Pump();
    // Only the label covers (20, 20); both controls cover (40, 20), and there the later button's
    // face hides the label's back.
    EXPECT_EQ(Client(20, 20), Pn::SchemeColour(Pn::ROLE_LABEL_BACK));
    EXPECT_NE(Client(40, 20), Pn::SchemeColour(Pn::ROLE_LABEL_BACK));  // the button's face
    // Hit-testing takes the first child in order that contains the point.
    Click(*under, 25, 10);  // (35, 20): inside both; the label comes first and ignores it
    EXPECT_TRUE(m_notes.empty());
    Click(*over, 30, 10);  // (60, 20): the button alone
    // The handler records code 1 for the click as "over:1"; the earlier click on the overlap added
    // nothing.
    EXPECT_EQ(m_notes, std::vector<std::string>{"over:1"});
}

TEST_F(PanelTest, FramePaintsBordersTitleBarAndButtons)
{
    const Paint::CBitmap& window = m_panel->WindowBitmap();
    // The frame adds to the client: the window bitmap is 376 by 344, against the 360 by 296 client
    // that the layout test implies.
    ASSERT_EQ(window.Width(), 376);
    ASSERT_EQ(window.Height(), 344);
    const uint32_t frame = Pn::SchemeColour(Pn::ROLE_FRAME);
    // These points sample the outer corner, the left and right borders, the strip above the title,
    // the strip below it at y 35, and the bottom border.
    for (const Pn::SPoint p : {Pn::SPoint{0, 0}, {7, 200}, {370, 100}, {100, 4}, {100, 35}, {100, 340}})
        EXPECT_EQ(window.Pixel(p.x, p.y), frame) << p.x << "," << p.y;
    EXPECT_EQ(window.Pixel(200, 20), Pn::SchemeColour(Pn::ROLE_TITLE_BAR));
    // Close cross from (x0 + 2, y0 + 2): the box is (349, 13)-(363, 27).
    EXPECT_EQ(Pn::FrameButtonBox(Pn::HIT_CLOSE, 376), (Pn::SRect{349, 13, 363, 27}));
    // The scheme box sits directly left of the close box; the two share x 349 and each is 14
    // pixels square.
    EXPECT_EQ(Pn::FrameButtonBox(Pn::HIT_SCHEME, 376), (Pn::SRect{335, 13, 349, 27}));
    // These white pixels lie two or three pixels in from the close box's corners (351 = 349 + 2,
    // 360 = 363 - 3, 24 = 27 - 3), the ends of the cross.
    EXPECT_EQ(window.Pixel(351, 15), 0xFFFFFFFFu);
    EXPECT_EQ(window.Pixel(360, 24), 0xFFFFFFFFu);
    EXPECT_EQ(window.Pixel(351, 24), 0xFFFFFFFFu);
    EXPECT_EQ(window.Pixel(337, 15), 0xFFFFFFFFu);  // the T's bar
    EXPECT_EQ(window.Pixel(341, 24), 0xFFFFFFFFu);  // its stem
    // The title in role 9, left of the buttons.
    bool title = false;
    // The search stops at x 335, the scheme box's left edge, so a match comes from the title and
    // not from the buttons.
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 335; ++x)
            title |= window.Pixel(x, y) == Pn::SchemeColour(Pn::ROLE_TITLE_TEXT);
    EXPECT_TRUE(title);
}

TEST(FrameHitTest, ButtonsCaptionAndClient)
{
    EXPECT_EQ(Pn::FrameHitTest(376, 344, {355, 20}), Pn::HIT_CLOSE);
    EXPECT_EQ(Pn::FrameHitTest(376, 344, {340, 20}), Pn::HIT_SCHEME);
    // The close box starts at y 13, so y 12 at the same x falls to the caption.
    EXPECT_EQ(Pn::FrameHitTest(376, 344, {355, 12}), Pn::HIT_CAPTION);  // 12 < y is required
    EXPECT_EQ(Pn::FrameHitTest(376, 344, {100, 20}), Pn::HIT_CAPTION);
    // y 32 is already client, and so is x 4 in the left border: every point outside the caption
    // and the buttons is expected to be HIT_CLIENT.
    EXPECT_EQ(Pn::FrameHitTest(376, 344, {100, 32}), Pn::HIT_CLIENT);
    EXPECT_EQ(Pn::FrameHitTest(376, 344, {4, 20}), Pn::HIT_CLIENT);
}

TEST_F(PanelTest, SchemeButtonCyclesAllFourSchemesAndRepaints)
{
    Add(new Pn::CLabel("x"), "label", 10, 10, 100, 24);
    Pump();
    const Pn::SRect box = Pn::FrameButtonBox(Pn::HIT_SCHEME, 376);
    // For the box (335, 13)-(349, 27) this centre is (342, 20).
    const Pn::SPoint centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const uint32_t labelBack[4] = {0xFF1E1E1E, 0xFFC8BAA8, 0xFFAEBCA9, 0xFFDAD3B8};
    const uint32_t background[4] = {0xFF000000, 0xFFBAA992, 0xFF789070, 0xFFBAAF85};
    // The schemes run 1, 2, 3 and then back to 0 over four clicks, hence the index click % 4. Each
    // click must also repaint both the client and the frame.
    for (int click = 1; click <= 4; ++click) {
        Pn::PostClick(*m_panel, centre);
        Pump();
        const int scheme = click % 4;
        EXPECT_EQ(Pn::CurrentScheme(), scheme);
        EXPECT_EQ(Client(15, 12), labelBack[scheme]) << click;
        EXPECT_EQ(Client(200, 200), background[scheme]) << click;
        // In every scheme the title bar takes the same colour as the client background.
        EXPECT_EQ(m_panel->WindowBitmap().Pixel(200, 20), background[scheme]) << click;  // title bar
    }
}

TEST_F(PanelTest, FrameButtonActsOnlyWhenReleasedOverIt)
{
    const Pn::SRect close = Pn::FrameButtonBox(Pn::HIT_CLOSE, 376);
    // The press at (354, 20) lies inside the close box.
    Pn::PostMouseDown(*m_panel, {close.left + 5, 20});
    Pump();
    EXPECT_EQ(m_panel->PressedFrameButton(), Pn::HIT_CLOSE);
    // (349, 14) lies on the box's left edge, one row below its top.
    EXPECT_EQ(m_panel->WindowBitmap().Pixel(close.left, 14), Pn::SchemeColour(Pn::ROLE_FRAME));  // filled while pressed
    Pn::PostMouseUp(*m_panel, {100, 20});  // released elsewhere: nothing
    Pump();
    // A release over the caption clears the pressed button and leaves the window open.
    EXPECT_EQ(m_panel->PressedFrameButton(), 0);
    EXPECT_TRUE(m_panel->SystemWindow());
    Pn::PostClick(*m_panel, {close.left + 5, 20});
    // PostClick queues a press and a release; the first PumpMessage handles only the press and
    // returns true.
    EXPECT_TRUE(Pn::PumpMessage());  // the press
    // The loop drains the release, which closes the window. It ends when PumpMessage returns
    // false, as the last check shows it does once no window remains.
    while (Pn::PumpMessage()) {
    }
    EXPECT_FALSE(m_panel->SystemWindow());
    EXPECT_FALSE(Pn::WindowTableAnyWindow());
    EXPECT_FALSE(Pn::PumpMessage());  // returns at once without windows
}

TEST_F(PanelTest, FocusMovesWithClicksAndTabFindsNoTaker)
{
    auto* first = Add(new Pn::CButton("a"), "a", 10, 10, 60, 30);
    auto* second = Add(new Pn::CButton("b"), "b", 70, 10, 120, 30);
    // No control holds the focus before the first click.
    EXPECT_EQ(Pn::FocusedControl(), nullptr);
    Click(*first, 5, 5);
    EXPECT_EQ(Pn::FocusedControl(), first);
    Click(*second, 5, 5);
    EXPECT_EQ(Pn::FocusedControl(), second);
    Key(SDL_SCANCODE_TAB);  // no control accepts the focus through Tab
    EXPECT_EQ(Pn::FocusedControl(), second);
}

TEST_F(PanelTest, WindowTableReusesFreedEntries)
{
    Pn::CPanel* popup = Pn::CPanel::CreatePopup({0, 0, 50, 40});
    ASSERT_TRUE(popup->SystemWindow());
    // The fixture's panel is the first entry and the popup the second.
    EXPECT_EQ(Pn::WindowTablePanels().size(), 2u);
    const uint32_t popupId = SDL_GetWindowID(popup->SystemWindow());
    EXPECT_EQ(Pn::WindowTableFindSystem(popupId), popup);
    Pn::ReleasePanel(popup);
    // Releasing the popup removes its system window id from the lookup.
    EXPECT_EQ(Pn::WindowTableFindSystem(popupId), nullptr);
    EXPECT_EQ(Pn::WindowTablePanels().size(), 1u);
    Pn::CPanel* again = Pn::CPanel::CreatePopup({0, 0, 50, 40});
    // The count is back at 2, not 3.
    EXPECT_EQ(Pn::WindowTablePanels().size(), 2u);
    // Releasing the second popup leaves only the fixture's panel in the table again.
    Pn::ReleasePanel(again);
}

} // namespace
