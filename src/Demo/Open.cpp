// Opening a demo: the graphics device and post-processing, then the script
// from a package or from a loose script.xml.
#include <SDL.h>

#include <vector>

#include "Demo/Demo.h"
#include "Dx9/GrDevice.h"
#include "Render/Post.h"
#include "Rtl/Package.h"
#include "xml/Xml.h"

namespace {
const char kNoShaderText[] = "Sorry you need a graphics card capable of 2.0 shaders.";
const char kNoShaderCaption[] = ":(";

// Memory a frame takes a pixel: the back buffer's colour and depth (8 bytes),
// the two screen surfaces and the two quarter ones (8.5), and a tool's
// read-back of the frame with the image it writes from it (8).
constexpr double kFrameBytesPerPixel = 24.5;
} // namespace

bool CDemo::CreateDevice(bool fullScreen, std::string_view name, uint32_t width, uint32_t height, SDL_Window* parent)
{
    Gr::IDevice* device = Gr::CreateDevice();
    m_device = device;
    if (!device)
        return false;
    device->SetTitle(std::string(name));
    if (m_exactBackBuffer) {
        device->SetExactBackBuffer(true);
        m_deviceProblem = device->BackBufferSizeProblem(width, height, kFrameBytesPerPixel);
        if (!m_deviceProblem.empty()) {
            ReleaseDevice();
            return false;
        }
    }
    for (int mode : {Gr::GR_MODE_FULLSCREEN, Gr::GR_MODE_WINDOWED}) {
        device->SetModeSetting(mode, Gr::GR_SET_WIDTH, width);
        device->SetModeSetting(mode, Gr::GR_SET_HEIGHT, height);
    }
    m_parentWindow = parent;
    if (parent)
        device->SetParentWindow(parent);
    device->SetMode(fullScreen ? Gr::GR_MODE_FULLSCREEN : Gr::GR_MODE_WINDOWED);
    return true;
}

// Applies the settings and starts post-processing; false (device gone) when
// that fails or the device lacks shader model 2.0 (after telling the user).
static bool StartDevice(Gr::IDevice*& device)
{
    if (!device->ApplySettings()) {
        device->Release();
        device = nullptr;
        return false;
    }
    if (!(device->GetCaps() & Gr::GR_CAPS_SHADER_20)) {
        device->Release();
        device = nullptr;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, kNoShaderCaption, kNoShaderText, nullptr);
        return false;
    }
    PostInit(*device);
    device->ShowStatistics(false);
    return true;
}

void CDemo::ReleaseDevice()
{
    if (m_device)
        m_device->Release();
    m_device = nullptr;
}

bool CDemo::OpenDemo(bool fullScreen, std::string_view name, std::string_view packagePath, uint32_t width,
                     uint32_t height, SDL_Window* parent, float displayAspect)
{
    m_displayAspectRatio = displayAspect;
    if (!CreateDevice(fullScreen, name, width, height, parent))
        return false;
    if (!PackageMount(packagePath))
        return false;
    StartDevice(m_device);
    std::vector<uint8_t> bytes;
    if (ReadDemoFile(bytes, "script.xml"))
        if (XmlNodePtr root = XmlParseBuffer(bytes.data(), bytes.size()))
            LoadScriptTree(*root, "");
    PackageUnmount();
    return m_device != nullptr;
}

bool CDemo::OpenDevice(uint32_t width, uint32_t height, float displayAspect)
{
    m_displayAspectRatio = displayAspect;
    return CreateDevice(false, "", width, height, nullptr) && StartDevice(m_device);
}

IDemo* OpenPlayerDemo(bool fullScreen, std::string_view name, std::string_view packagePath, uint32_t width,
                      uint32_t height, float displayAspect)
{
    auto* demo = new CDemo();
    if (!demo->OpenDemo(fullScreen, name, packagePath, width, height, nullptr, displayAspect)) {
        demo->Destroy();
        return nullptr;
    }
    return demo;
}

void SetDemoVerticalSync(IDemo& demo, uint32_t enabled)
{
    // CDemo is the only implementation of IDemo.
    if (Gr::IDevice* device = static_cast<CDemo&>(demo).GetDevice())
        for (int mode : {Gr::GR_MODE_FULLSCREEN, Gr::GR_MODE_WINDOWED})
            device->SetModeSetting(mode, Gr::GR_SET_VSYNC, enabled);
}

bool CDemo::OpenScript(std::string_view scriptPath, uint32_t width, uint32_t height, float displayAspect)
{
    if (!OpenDevice(width, height, displayAspect) || !LoadScript(scriptPath))
        return false;
    m_device->SetTitle(m_name);
    return true;
}
