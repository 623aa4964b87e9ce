// Labels, pictures, face bitmaps, buttons and check boxes, drawn and read back.
#include <gtest/gtest.h>

#include "Panel/CtlButton.h"
#include "Panel/CtlCheckBox.h"
#include "Panel/CtlFace.h"
#include "Panel/CtlImage.h"
#include "Panel/CtlLabel.h"
#include "Panel/PanelFixture.h"
#include "Platform/Paint/Font.h"

namespace {

using Paint::ScaleColour;

// Adds ink search over client pixels to the panel fixture. Add's rectangles are left, top, right,
// bottom, so (20, 10, 120, 24) is 100 by 14.
class ControlsTest : public PanelTest {
protected:
    // First and last client column in [left, left + width) holding ink within the rows.
    std::pair<int, int> Ink(int left, int top, int width, int height, uint32_t ink) const
    {
        // -1 means no ink found. Because x only grows, first is set once and last ends at the
        // rightmost column with ink.
        int first = -1, last = -1;
        for (int x = left; x < left + width; ++x)
            for (int y = top; y < top + height; ++y)
                if (Client(x, y) == ink) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }
};

TEST_F(ControlsTest, LabelFillsItsBoxWithoutCornersAndCentresItsText)
{
    Add(new Pn::CLabel("Windowed"), "label", 20, 10, 120, 24);
    Pump();
    const uint32_t back = Pn::SchemeColour(Pn::ROLE_LABEL_BACK), panel = Pn::SchemeColour(Pn::ROLE_BACKGROUND);
    // Scheme 0 paints labels in the panel colour's neighbour: check the corners in scheme 1.
    Pn::SelectScheme(1);
    // SelectScheme changes global colours, and SchemeChanged plus Pump repaints the panel with
    // them.
    m_panel->SchemeChanged();
    Pump();
    const uint32_t back1 = Pn::SchemeColour(Pn::ROLE_LABEL_BACK), panel1 = Pn::SchemeColour(Pn::ROLE_BACKGROUND);
    // Both colours must differ between schemes, so the corner and edge checks can tell panel from
    // label.
    EXPECT_NE(back, back1);
    EXPECT_NE(panel, panel1);
    // Each corner pixel of the box keeps the panel colour, while the pixels next to it carry the
    // label fill.
    for (const Pn::SPoint corner : {Pn::SPoint{20, 10}, {119, 10}, {20, 23}, {119, 23}})
        EXPECT_EQ(Client(corner.x, corner.y), panel1) << corner.x << "," << corner.y;
    for (const Pn::SPoint edge : {Pn::SPoint{21, 10}, {20, 11}, {119, 22}, {118, 23}})
        EXPECT_EQ(Client(edge.x, edge.y), back1) << edge.x << "," << edge.y;
    auto font = Paint::CFont::Create("Verdana", 10, 0);
    const int textWidth = font->TextWidth("Windowed");
    const auto [first, last] = Ink(20, 10, 100, 14, Pn::SchemeColour(Pn::ROLE_LABEL_TEXT));
    ASSERT_GE(first, 0);
    // The ink lies within the centred text box.
    const int textLeft = 20 + (100 - textWidth) / 2;
    EXPECT_GE(first, textLeft);
    EXPECT_LT(last, textLeft + textWidth);
    EXPECT_LE(first - textLeft, 2);
}

TEST_F(ControlsTest, LabelTooNarrowShowsItsBeginningClipped)
{
    // The label spans columns 20 to 59, narrower than its text. The text starts at the label's
    // left edge and is clipped at column 59.
    Add(new Pn::CLabel("Unable to determine CPU info."), "label", 20, 10, 60, 24);
    Pump();
    const uint32_t ink = Pn::SchemeColour(Pn::ROLE_LABEL_TEXT);
    // The search area reaches past the label on every side, so any ink drawn outside it would be
    // caught.
    const auto [first, last] = Ink(10, 5, 100, 30, ink);
    ASSERT_GE(first, 0);
    EXPECT_LE(first, 22);  // from x = 0 of the label
    EXPECT_LE(last, 59);   // never beyond it
    EXPECT_GE(last, 55);   // and it runs up to the edge
}

TEST_F(ControlsTest, PictureShowsItsPixelsClippedToItsRectangle)
{
    std::vector<uint32_t> pixels(4 * 3);
    for (int i = 0; i < 12; ++i)
        pixels[static_cast<size_t>(i)] = 0x00102030u + static_cast<uint32_t>(i);  // the fourth byte is ignored
    // The rectangle (5, 6, 8, 8) is 3 by 2, so only the top-left 3 x 2 of the 4 x 3 pixels show.
    Add(new Pn::CImage(pixels.data(), 4, 3), "image", 5, 6, 8, 8);  // 3 x 2 of the 4 x 3 picture
    pixels.assign(pixels.size(), 0);                                // the picture keeps its copy
    Pump();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Client(5 + x, 6 + y), 0xFF102030u + static_cast<uint32_t>(y * 4 + x));
    // Column 8 and row 8 lie just outside the rectangle and show the background.
    EXPECT_EQ(Client(8, 6), Pn::SchemeColour(Pn::ROLE_BACKGROUND));
    EXPECT_EQ(Client(5, 8), Pn::SchemeColour(Pn::ROLE_BACKGROUND));
}

TEST(Face, BevelCornersAndGradient)
{
    // The scheme is global, so the test returns it to 0 at the end, the scheme PanelTest::SetUp
    // also selects.
    Pn::SelectScheme(2);
    const uint32_t c = 0xFF335478;
    const int w = 20, h = 16;
    const Paint::CBitmap face = Pn::BuildFace(w, h, c, false);
    ASSERT_EQ(face.Width(), w);
    for (const Pn::SPoint corner : {Pn::SPoint{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(face.Pixel(corner.x, corner.y), 0xFF789070u);  // the scheme's background
    EXPECT_EQ(face.Pixel(w / 2, 1), ScaleColour(c, 217, 100));
    EXPECT_EQ(face.Pixel(1, h / 2), ScaleColour(c, 168, 100));
    for (int i = 0; i <= h - 7; ++i) {
        // For h = 16, p = (10 - i) * 40 / 10 + 60. It runs from 100 at i = 0 down to 64 at i = 9,
        // the last gradient row.
        const uint32_t p = static_cast<uint32_t>((h - i - 6) * 40 / (h - 6) + 60);
        EXPECT_EQ(face.Pixel(w / 2, 3 + i), ScaleColour(c, p, 100)) << i;
    }
    EXPECT_EQ(face.Pixel(w / 2, 3), ScaleColour(c, 100, 100));
    const Paint::CBitmap pressed = Pn::BuildFace(w, h, c, true);
    // When pressed, the top and left bevels share one scale, and the gradient's bottom row is
    // unchanged.
    EXPECT_EQ(pressed.Pixel(w / 2, 1), ScaleColour(c, 62, 100));
    EXPECT_EQ(pressed.Pixel(1, h / 2), ScaleColour(c, 62, 100));
    EXPECT_EQ(pressed.Pixel(w / 2, 3 + h - 7), face.Pixel(w / 2, 3 + h - 7));
    // Each side must be at least 6 pixels: 5 in either direction gives an empty bitmap, while 6 x
    // 6 works.
    EXPECT_EQ(Pn::BuildFace(5, 16, c, false).Width(), 0);  // too small: no face
    EXPECT_EQ(Pn::BuildFace(16, 5, c, false).Width(), 0);
    EXPECT_EQ(Pn::BuildFace(6, 6, c, false).Width(), 6);
    Pn::SelectScheme(0);
}

TEST_F(ControlsTest, ButtonNotifiesOnlyWhenReleasedInside)
{
    // The button spans 177 by 28, so (176, 27) is its last pixel inside. Column 88 of row 1 is on
    // its top bevel.
    auto* button = Add(new Pn::CButton("Demo"), "start", 2, 266, 179, 294);
    Pn::SetControlHandler("start", m_panel, &PanelTest::Record, this);
    Pump();
    const uint32_t face = Pn::SchemeColour(Pn::ROLE_FACE);
    EXPECT_EQ(Client(2 + 88, 266 + 1), ScaleColour(face, 217, 100));
    Down(*button, 10, 10);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(Pn::CaptureControl(), button);
    EXPECT_EQ(Client(2 + 88, 266 + 1), ScaleColour(face, 62, 100));  // the pressed look
    Pn::PostMouseMove(*m_panel, {300, 330});
    // Column 200 lies past the button's 177-pixel width, so this release is outside.
    Up(*button, 200, 10);  // moved off: released outside
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(Pn::CaptureControl(), nullptr);
    EXPECT_TRUE(m_notes.empty());
    EXPECT_EQ(Client(2 + 88, 266 + 1), ScaleColour(face, 217, 100));
    Click(*button, 176, 27);  // the last pixel inside
    EXPECT_EQ(m_notes, std::vector<std::string>{"start:1"});
    Up(*button, 10, 10);  // a release without a press does nothing
    EXPECT_EQ(m_notes.size(), 1u);
}

TEST_F(ControlsTest, ButtonTextIsWhiteAndCentred)
{
    Add(new Pn::CButton("Die"), "exit", 181, 266, 358, 294);
    Pump();
    int first = -1, last = -1, top = -1;
    for (int y = 266; y < 294; ++y)
        for (int x = 181; x < 358; ++x)
            if (Client(x, y) == 0xFFFFFFFF) {
                // Rows are scanned outermost, so first needs min across rows, and top is the first
                // row with white.
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
                top = top < 0 ? y : top;
            }
    ASSERT_GE(first, 0);
    const int middle = (first + last) / 2;
    // The middle of the white ink must lie within 2 of the button's centre column, 269. No white
    // may appear in its top 5 rows.
    EXPECT_NEAR(middle, (181 + 358) / 2, 2);
    EXPECT_GT(top, 266 + 4);
}

TEST_F(ControlsTest, ActivationKeyPressesAndReleasesTheFocusedButton)
{
    auto* button = Add(new Pn::CButton("Demo"), "start", 10, 10, 100, 40);
    Pn::SetControlHandler("start", m_panel, &PanelTest::Record, this);
    Pn::SetFocus(button);
    Pn::PostKey(*m_panel, SDL_SCANCODE_LANG1, true);  // virtual-key code 21
    Pump();
    // Pressing the activation key shows the pressed state without notifying. The release then
    // notifies once, as "start:1".
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(m_notes.empty());
    Pn::PostKey(*m_panel, SDL_SCANCODE_LANG1, false);
    Pump();
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(m_notes, std::vector<std::string>{"start:1"});
    Key(SDL_SCANCODE_SPACE);  // Space and Enter are not the activation key
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(m_notes.size(), 1u);
}

TEST_F(ControlsTest, CheckBoxTogglesItsVariableOnReleaseInside)
{
    int32_t windowed = 0;
    auto* box = Add(new Pn::CCheckBox(false, &windowed), "windowed", 162, 22, 182, 36);
    Pn::SetControlHandler("windowed", m_panel, &PanelTest::Record, this);
    Pump();
    const uint32_t face = Pn::SchemeColour(Pn::ROLE_FACE), accent = Pn::SchemeColour(Pn::ROLE_ACCENT);
    // Pixel (172, 25) is in the box's centre column on its fourth row.
    EXPECT_EQ(Client(172, 22 + 3), face);  // first body row: 100 %
    Click(*box, 5, 5);
    EXPECT_EQ(windowed, 1);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(Client(172, 22 + 3), accent);
    Click(*box, 5, 5);
    EXPECT_EQ(windowed, 0);
    EXPECT_EQ(Client(172, 22 + 3), face);
    Down(*box, 5, 5);
    EXPECT_TRUE(box->IsPressed());
    Up(*box, 30, 5);  // outside: no toggle
    EXPECT_EQ(windowed, 0);
    // Two notes come from the two toggling clicks, and the release outside adds none.
    EXPECT_EQ(m_notes, (std::vector<std::string>{"windowed:1", "windowed:1"}));
    windowed = 1;
    // Refresh re-reads the bound variable. IsChecked follows at once, while the accent appears
    // only after the next Pump repaints.
    box->Refresh();
    EXPECT_TRUE(box->IsChecked());
    Pump();
    EXPECT_EQ(Client(172, 22 + 3), accent);
}

TEST_F(ControlsTest, RadioMembersOnlyCheckAndUncheckTheirGroup)
{
    int32_t a = 1, b = 0, group = 0;
    auto* first = Add(new Pn::CCheckBox(true, &a), "a", 10, 10, 30, 24);
    auto* second = Add(new Pn::CCheckBox(false, &b), "b", 40, 10, 60, 24);
    // Both members share group. Clicking a member stores its value, 9 here, in group and clears
    // the other member's variable.
    first->SetRadio(Pn::CHECK_RADIO | Pn::CHECK_GROUP_START, 7, &group);
    second->SetRadio(Pn::CHECK_RADIO, 9, &group);
    Click(*second, 5, 5);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(group, 9);
    Click(*second, 5, 5);  // a checked member stays checked
    EXPECT_EQ(b, 1);
}

} // namespace
