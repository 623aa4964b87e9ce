// Packages and splash pictures made at test time, and the start-up tests'
// fixture: a fresh current directory and a shell whose launch window is
// driven by posted input.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Shell/Shell.h"
#include "support/TestSupport.h"

namespace Pn {
class CPanel;
}

namespace ShellTest {

// Colour of the test splash at (x, y).
uint32_t SplashPixel(int x, int y);
// A width x height TGA of SplashPixel.
std::string Splash(int width, int height);
// A package holding script.xml (and splash.tga when splash is not empty).
void WritePackage(const std::string& path, const std::string& script, const std::string& splash);

// Posts a left click at the centre of the launch window's control id.
void ClickControl(Pn::CPanel& panel, const char* id);

class StartUp : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A shell on loop whose launch window runs `drive` before its loop; the
    // display offers modes.
    std::unique_ptr<Shell::CShell> MakeShell(Os::CEventLoop& loop, std::function<void(Pn::CPanel&)> drive,
                                             std::vector<Gpu::SDisplayMode> modes = {{640, 480, 32, 60}});
    TestSupport::TempDir m_dir;
    std::filesystem::path m_previous;
    bool m_windowShown = false;
};

} // namespace ShellTest
