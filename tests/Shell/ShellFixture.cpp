// Test packages and the start-up fixture.
#include "Shell/ShellFixture.h"

#include <SDL.h>

#include "Img/ImgMem.h"
#include "Img/ImgWrite.h"
#include "Panel/Panel.h"
#include "Panel/PanelInput.h"
#include "Rtl/Package.h"
#include "Shell/LaunchWindow.h"

namespace ShellTest {

// Worked example (2, 1): 2*37 = 74 gives 0x4A in bits 16-23, 1*53 = 53 gives 0x35 in bits 8-15,
// and the low byte is always 0x5A. The top byte is always 0xFF.
uint32_t SplashPixel(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>((x * 37) & 0xFF) << 16 | static_cast<uint32_t>((y * 53) & 0xFF) << 8 |
           0x5A;
}

std::string Splash(int width, int height)
{
    CImgMem image;
    EXPECT_TRUE(image.Create(GR_FMT_ARGB8888, static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    for (int y = 0; y < height; ++y) {
        // Rows are reached through Pitch(0), not width*4, so any padding in the image's rows is
        // skipped.
        auto* row = reinterpret_cast<uint32_t*>(image.Pixels() + static_cast<size_t>(y) * image.Pitch(0));
        for (int x = 0; x < width; ++x)
            row[x] = SplashPixel(x, y);
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(GrImageWriteTga(image, bytes));
    // The TGA bytes are returned as a string so that WritePackage can store them as they are.
    return std::string(bytes.begin(), bytes.end());
}

void WritePackage(const std::string& path, const std::string& script, const std::string& splash)
{
    // PackageCreate leaves the new package mounted, so the writes go into it until PackageUnmount.
    // A failed ASSERT returns from this function at once.
    ASSERT_TRUE(PackageCreate(path));
    PackageWriteFile("script.xml", script.data(), script.size());
    if (!splash.empty())
        PackageWriteFile("splash.tga", splash.data(), splash.size());
    ASSERT_TRUE(PackageUnmount());
}

void ClickControl(Pn::CPanel& panel, const char* id)
{
    Pn::CControl* control = panel.Find(id);
    // Stops before dereferencing a control that is not on the panel, and names the missing id.
    ASSERT_TRUE(control) << id;
    Pn::PostClick(panel, Pn::ControlCentreInWindow(*control));
}

void StartUp::SetUp()
{
    m_previous = std::filesystem::current_path();
    // Relative names such as "demo.dat" and "*.dat" now resolve inside the temporary directory.
    // TearDown restores the old one.
    std::filesystem::current_path(m_dir.Path());
}

void StartUp::TearDown()
{
    std::filesystem::current_path(m_previous);
    // Drops queued SDL events, so clicks posted but never consumed do not reach the next test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

std::unique_ptr<Shell::CShell> StartUp::MakeShell(Os::CEventLoop& loop, std::function<void(Pn::CPanel&)> drive,
                                                  std::vector<Gpu::SDisplayMode> modes)
{
    Shell::SShellOptions options;
    // The mode list is captured by value, so the shell gets a copy on every call.
    options.displayModes = [modes] { return modes; };
    options.onLaunchWindow = [this, drive](Shell::CLaunchWindow& window) {
        // True only when the launch window has a panel and that panel has a system window.
        m_windowShown = window.Panel() && window.Panel()->SystemWindow();
        if (drive)
            drive(*window.Panel());
    };
    return std::make_unique<Shell::CShell>(loop, std::move(options));
}

} // namespace ShellTest
