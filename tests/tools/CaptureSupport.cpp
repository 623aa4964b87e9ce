// Tool runs and captured frames for the tool tests.
#include "CaptureSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Img/GrImage.h"
#include "Img/ImgMem.h"

namespace CaptureSupport {

using TestSupport::CommandResult;

CommandResult RunTool(const std::vector<std::string>& args)
{
    return TestSupport::RunTool(args, TestSupport::LeakCheck::Off);
}

CommandResult Capture(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"capture"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv);
}

std::ostream& operator<<(std::ostream& out, const SRgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

SFrame ReadFrame(const std::filesystem::path& file)
{
    const std::string bytes = TestSupport::ReadFile(file);
    CImgMem decoded, argb;
    SFrame frame;
    EXPECT_TRUE(GrImageDecodeAny(bytes.data(), bytes.size(), decoded)) << file;
    if (!argb.Create(GR_FMT_ARGB8888, decoded.Width(), decoded.Height()) || !GrImageConvertTo(argb, decoded, GR_FMT_ARGB8888))
        return frame;
    frame.width = argb.Width();
    frame.height = argb.Height();
    for (uint32_t y = 0; y < frame.height; ++y) {
        const uint8_t* row = argb.Pixels() + y * argb.Pitch(0);
        for (uint32_t x = 0; x < frame.width; ++x)
            frame.argb.push_back(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | uint32_t(row[4 * x + 3]) << 24);
    }
    return frame;
}

std::string FrameName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", index);
    return name;
}

} // namespace CaptureSupport
