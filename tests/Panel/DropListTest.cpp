// The drop list with its pop-up list, the list and its scroll bar: opening,
// choosing with the mouse and the keys, scrolling with every part of the bar.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Panel/CtlDropList.h"
#include "Panel/CtlList.h"
#include "Panel/CtlScroll.h"
#include "Panel/PanelFixture.h"
#include "Panel/PanelWindowTable.h"

namespace {

using Paint::ScaleColour;

std::vector<std::string> Labels(int count)
{
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i)
        labels.push_back("item " + std::to_string(i));
    return labels;
}

class DropListTest : public PanelTest {
protected:
    Pn::CDropList* AddDropList(int count, int32_t* value)
    {
        auto* drop = Add(new Pn::CDropList(Labels(count), value), "mode", 4, 22, 104, 36);
        Pn::SetControlHandler("mode", m_panel, &PanelTest::Record, this);
        Pump();
        return drop;
    }
    Pn::CList* PopupList(Pn::CDropList& drop)
    {
        return drop.Popup() ? dynamic_cast<Pn::CList*>(drop.Popup()->Find("list")) : nullptr;
    }
};

TEST_F(DropListTest, PaintsSunkenTextBoxRaisedArrowAndSelectedLabel)
{
    int32_t selected = 1;
    auto* drop = AddDropList(3, &selected);
    const uint32_t face = Pn::SchemeColour(Pn::ROLE_FACE);
    // Text box (0, 0, 86, 14) sunken: dark top-left, light bottom-right, face inside.
    EXPECT_EQ(Client(4 + 5, 22), ScaleColour(face, 41, 99));
    EXPECT_EQ(Client(4 + 5, 22 + 13), ScaleColour(face, 143, 99));
    EXPECT_EQ(Client(4 + 84, 22 + 7), face);
    // Arrow box (86, 0, 100, 14) raised: light top edge.
    EXPECT_EQ(Client(4 + 86 + 1, 22), ScaleColour(face, 143, 99));
    // Triangle tip at (86 + 7, 10) edged in light, its inside in the accent.
    EXPECT_EQ(Client(4 + 86 + 7, 22 + 6), Pn::SchemeColour(Pn::ROLE_ACCENT));
    bool text = false;
    for (int x = 4; x < 4 + 86; ++x)
        for (int y = 22; y < 36; ++y)
            text |= Client(x, y) == Pn::SchemeColour(Pn::ROLE_TEXT);
    EXPECT_TRUE(text);
    // Focused, the text box is face x 5 / 4.
    Pn::SetFocus(drop);
    Pump();
    EXPECT_EQ(Client(4 + 84, 22 + 7), ScaleColour(face, 5, 4));
    Pn::SetFocus(nullptr);
    Pump();
    EXPECT_EQ(Client(4 + 84, 22 + 7), face);
}

TEST_F(DropListTest, OpensAPopupBelowWithTheLabels)
{
    int32_t selected = 2;
    auto* drop = AddDropList(3, &selected);
    Click(*drop, 50, 7);
    ASSERT_TRUE(drop->IsOpen());
    Pn::CPanel* popup = drop->Popup();
    ASSERT_TRUE(popup && popup->SystemWindow());
    EXPECT_EQ(popup->Width(), 100);
    EXPECT_EQ(popup->Height(), 40);  // 12 x 3 + 4
    int wx = 0, wy = 0, px = 0, py = 0;
    SDL_GetWindowPosition(m_panel->SystemWindow(), &wx, &wy);
    SDL_GetWindowPosition(popup->SystemWindow(), &px, &py);
    EXPECT_EQ(px, wx + 8 + 4);
    EXPECT_EQ(py, wy + 40 + 36);
    Pn::CList* list = PopupList(*drop);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Rect(), (Pn::SRect{0, 0, 100, 40}));
    EXPECT_EQ(list->SelectedPosition(), 2);
    EXPECT_EQ(list->HoverPosition(), 2);
    // With three labels the thumb fills the trough: (40 - 28) x 36 / 36.
    EXPECT_EQ(list->ScrollBar()->Range(), 36);
    EXPECT_EQ(list->ScrollBar()->Page(), 36);
    EXPECT_EQ(list->ScrollBar()->ThumbLength(), 12);
    // The hover item (2) is inverted: rows 26..37 of the list.
    Pump();
    const uint32_t face = Pn::SchemeColour(Pn::ROLE_FACE);
    EXPECT_EQ(Shown(*popup, 40, 2 + 24 + 11), face ^ 0x00FFFFFF);
    EXPECT_EQ(Shown(*popup, 40, 2 + 12 + 6), face);
}

TEST_F(DropListTest, FortyLabelsGiveA400PixelPopupAndA306PixelThumb)
{
    int32_t selected = 0;
    auto* drop = AddDropList(40, &selected);
    Click(*drop, 50, 7);
    Pn::CList* list = PopupList(*drop);
    ASSERT_TRUE(list);
    EXPECT_EQ(drop->Popup()->Height(), 400);
    EXPECT_EQ(list->ScrollBar()->Range(), 480);
    EXPECT_EQ(list->ScrollBar()->Page(), 396);
    EXPECT_EQ(list->ScrollBar()->ThumbLength(), 306);
}

TEST_F(DropListTest, ChoosingInThePopupWritesClosesAndFocuses)
{
    int32_t selected = 0;
    auto* drop = AddDropList(5, &selected);
    Click(*drop, 50, 7);
    Pn::CPanel* popup = drop->Popup();
    Pn::CList* list = PopupList(*drop);
    ASSERT_TRUE(list);
    Pn::PostMouseMove(*popup, {30, 2 + 12 * 3 + 5});  // the highlight follows the mouse
    Pump();
    EXPECT_EQ(list->HoverPosition(), 3);
    EXPECT_EQ(selected, 0);
    Click(*list, 30, 2 + 12 * 3 + 5);
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(drop->Selected(), 3);
    EXPECT_FALSE(drop->IsOpen());
    EXPECT_FALSE(popup->SystemWindow());  // closed by its close request
    EXPECT_EQ(Pn::FocusedControl(), drop);
    // Focused, the keys step through the labels without opening anything.
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(selected, 4);
    Key(SDL_SCANCODE_DOWN);  // nothing after the last
    EXPECT_EQ(selected, 4);
    Key(SDL_SCANCODE_UP);
    EXPECT_EQ(selected, 3);
    Key(SDL_SCANCODE_HOME);
    EXPECT_EQ(selected, 0);
    Key(SDL_SCANCODE_UP);  // nothing before the first
    EXPECT_EQ(selected, 0);
    Key(SDL_SCANCODE_END);
    EXPECT_EQ(selected, 4);
    EXPECT_FALSE(drop->IsOpen());
    EXPECT_EQ(Pn::WindowTablePanels().size(), 1u);
    Key(SDL_SCANCODE_ESCAPE);  // gives up the focus
    EXPECT_EQ(Pn::FocusedControl(), nullptr);
    Key(SDL_SCANCODE_UP);
    EXPECT_EQ(selected, 4);
    // Choice, Down, Up, Home, End: each change notified once.
    EXPECT_EQ(m_notes.size(), 5u);
}

TEST_F(DropListTest, ClickingElsewhereClosesThePopupAndTheNextClickOnlyTidiesUp)
{
    int32_t selected = 0;
    auto* drop = AddDropList(3, &selected);
    Click(*drop, 50, 7);
    ASSERT_TRUE(drop->IsOpen());
    Pn::CPanel* popup = drop->Popup();
    Pn::PostClick(*m_panel, {200, 200});  // elsewhere in the launch window
    Pump();
    EXPECT_FALSE(popup->SystemWindow());
    EXPECT_TRUE(drop->IsOpen());  // the flag stays set
    Click(*drop, 50, 7);          // releases the old popup only
    EXPECT_FALSE(drop->IsOpen());
    EXPECT_EQ(drop->Popup(), nullptr);
    EXPECT_EQ(Pn::FocusedControl(), drop);
    Click(*drop, 50, 7);  // opens a new one
    EXPECT_TRUE(drop->IsOpen());
    ASSERT_TRUE(drop->Popup());
    EXPECT_TRUE(drop->Popup()->SystemWindow());
    // Losing activation closes a popup as well.
    Pn::PostFocusLost(*drop->Popup());
    Pump();
    EXPECT_FALSE(drop->Popup()->SystemWindow());
}

class ListTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        list = Add(new Pn::CList(0, Labels(40), &chosen), "list", 10, 10, 110, 110);  // 100 x 100
        Pn::SetControlHandler("list", m_panel, &PanelTest::Record, this);
        bar = list->ScrollBar();
        Pump();
    }
    int32_t chosen = 0;
    Pn::CList* list = nullptr;
    Pn::CScrollBar* bar = nullptr;
};

TEST_F(ListTest, ScrollBarSitsOnTheRightAndMeasuresTheItems)
{
    EXPECT_EQ(bar->Rect(), (Pn::SRect{86, 0, 100, 100}));
    EXPECT_EQ(bar->Range(), 480);
    EXPECT_EQ(bar->Page(), 96);
    EXPECT_EQ(bar->Step(), 12);
    EXPECT_EQ(bar->ThumbTop(), 14);
    EXPECT_EQ(bar->ThumbLength(), 72 * 96 / 480);
}

TEST_F(ListTest, ArrowsStepAndRepeatWhileHeld)
{
    Down(*bar, 7, 100 - 7);  // the down arrow: one step at once
    EXPECT_EQ(bar->Position(), 12);
    EXPECT_EQ(list->ScrollOffset(), 12);
    EXPECT_EQ(bar->PressedPart(), Pn::SCROLL_DOWN);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(450);
    while (std::chrono::steady_clock::now() < until) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int held = bar->Position();
    EXPECT_GE(held, 36);  // at least two repeats every 100 ms
    Up(*bar, 7, 100 - 7);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Pump();
    EXPECT_EQ(bar->Position(), held);  // the repetition stopped
    EXPECT_EQ(list->ScrollOffset(), held);
    Click(*bar, 7, 3);  // the up arrow
    EXPECT_EQ(bar->Position(), held - 12);
}

TEST_F(ListTest, TroughPagesAndThumbDrags)
{
    Click(*bar, 7, 60);  // below the thumb: a page down
    EXPECT_EQ(bar->Position(), 96);
    Click(*bar, 7, 16);  // above the thumb (now at 14 + 72 x 96 / 480 = 28): a page up
    EXPECT_EQ(bar->Position(), 0);
    // Grab the thumb 3 pixels below its top and drag: (y - grab - 14) x range / b.
    Down(*bar, 7, 14 + 3);
    EXPECT_EQ(bar->PressedPart(), Pn::SCROLL_THUMB);
    Pn::PostMouseMove(*m_panel, InWindow(*bar, 7, 50));
    Pump();
    EXPECT_EQ(bar->Position(), (50 - 3 - 14) * 480 / 72);
    EXPECT_EQ(list->ScrollOffset(), bar->Position());
    Pn::PostMouseMove(*m_panel, InWindow(*bar, 7, 500));  // limited to range - page
    Pump();
    EXPECT_EQ(bar->Position(), 480 - 96);
    Pn::PostMouseMove(*m_panel, InWindow(*bar, 7, -50));  // and to 0
    Pump();
    EXPECT_EQ(bar->Position(), 0);
    Up(*bar, 7, -50);
    EXPECT_EQ(bar->PressedPart(), 0);
    EXPECT_EQ(Pn::CaptureControl(), nullptr);
    EXPECT_TRUE(m_notes.empty());  // scrolling selects nothing
}

TEST_F(ListTest, ClickSelectsAndKeysScrollIntoView)
{
    Click(*list, 20, 2 + 12 * 2 + 3);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(list->SelectedPosition(), 2);
    EXPECT_EQ(Pn::FocusedControl(), list);
    Key(SDL_SCANCODE_PAGEDOWN);  // (100 - 4) / 12 = 8 items
    EXPECT_EQ(chosen, 10);
    // Item 10's bottom (132) lies below 0 + 100 - 4: the offset becomes 120 - 100 + 16.
    EXPECT_EQ(list->ScrollOffset(), 36);
    EXPECT_EQ(bar->Position(), 36);
    Key(SDL_SCANCODE_END);
    EXPECT_EQ(chosen, 39);
    EXPECT_EQ(list->ScrollOffset(), 12 * 39 - 100 + 16);
    Key(SDL_SCANCODE_HOME);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(list->ScrollOffset(), 0);
    Key(SDL_SCANCODE_PAGEUP);  // already at the top: no change
    EXPECT_EQ(m_notes.size(), 4u);
    // The selected item is inverted across the item area: rows 2..13.
    Pump();
    const uint32_t face = Pn::SchemeColour(Pn::ROLE_FACE);
    EXPECT_EQ(Client(10 + 60, 10 + 2 + 11), face ^ 0x00FFFFFF);
    EXPECT_EQ(Client(10 + 60, 10 + 2 + 12 + 6), face);
}

} // namespace
