// A framed panel on SDL's offscreen driver for control tests: add controls,
// post input as the system would, pump, and read back what the window shows.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "Panel/Panel.h"
#include "Panel/PanelInput.h"
#include "Panel/PanelScheme.h"

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a control under id with the layout rectangle (near-edge coordinates).
    template <class T>
    T* Add(T* control, const char* id, int left, int top, int right, int bottom)
    {
        Pn::AddControl(control, m_panel, id);
        Pn::SetControlRect(id, m_panel, Pn::LayoutCoord(Pn::ANCHOR_NEAR, left), Pn::LayoutCoord(Pn::ANCHOR_NEAR, top),
                           Pn::LayoutCoord(Pn::ANCHOR_NEAR, right), Pn::LayoutCoord(Pn::ANCHOR_NEAR, bottom));
        return control;
    }
    // Handles everything queued, repaints.
    void Pump() { Pn::PumpPendingMessages(); }
    // A pixel of the client area as the window shows it.
    uint32_t Client(int x, int y) const;
    uint32_t Shown(const Pn::CWindow& window, int x, int y) const;
    // Posts left-button down/up at a point of a control (its coordinates).
    void Down(Pn::CControl& control, int x, int y);
    void Up(Pn::CControl& control, int x, int y);
    void Click(Pn::CControl& control, int x, int y);
    void Key(int scancode);
    Pn::SPoint InWindow(Pn::CControl& control, int x, int y);

    // Records notifications: "id:code" strings.
    static void Record(void* user, const char* id, int code);
    std::vector<std::string> m_notes;

    Pn::CPanel* m_panel = nullptr;
};
