// Tool runs and captured frames for the tool tests.
#include "CaptureSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Img/GrImage.h"
#include "Img/ImgMem.h"

namespace CaptureSupport {

// Tool runs from these helpers always have leak checking turned off.
CommandResult RunTool(const std::vector<std::string>& args)
{
    return TestSupport::RunTool(args, TestSupport::LeakCheck::Off);
}

CommandResult Capture(const std::vector<std::string>& args)
{
    // The "capture" subcommand goes first, so the caller passes only the demo and the options.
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
    // If conversion fails, the frame comes back empty (width and height 0). The decode failure
    // above is only recorded, not stopped on, so callers then see an empty frame.
    if (!argb.Create(GR_FMT_ARGB8888, decoded.Width(), decoded.Height()) || !GrImageConvertTo(argb, decoded, GR_FMT_ARGB8888))
        return frame;
    frame.width = argb.Width();
    frame.height = argb.Height();
    for (uint32_t y = 0; y < frame.height; ++y) {
        const uint8_t* row = argb.Pixels() + y * argb.Pitch(0);
        // Each pixel's four bytes are packed with the first byte lowest; that layout is why At
        // takes red from bits 16–23 and blue from bits 0–7.
        for (uint32_t x = 0; x < frame.width; ++x)
            frame.argb.push_back(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | uint32_t(row[4 * x + 3]) << 24);
    }
    return frame;
}

std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

std::string ToolAsanOptions()
{
    const char* inherited = std::getenv("ASAN_OPTIONS");
    // The caller's options are kept and the leak check is added after them. For example,
    // "halt_on_error=1" becomes "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0", while an unset or
    // empty variable gives "ASAN_OPTIONS=detect_leaks=0".
    return std::string("ASAN_OPTIONS=") + (inherited ? inherited : "") + (inherited && *inherited ? ":" : "") +
           "detect_leaks=0";
}

SProbe ProbeVideo(const std::filesystem::path& video)
{
    SProbe probe;
    // -count_frames makes ffprobe decode the stream to fill nb_read_frames, and csv=p=0 drops the
    // section names, giving lines like "video,64,48,4".
    const CommandResult streams = RunCommand({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                              "stream=codec_type,width,height,nb_read_frames", "-of", "csv=p=0",
                                              video.string()});
    EXPECT_EQ(streams.exitCode, 0) << streams.errors;
    probe.streams = streams.output;
    const CommandResult length = RunCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                             "csv=p=0", video.string()});
    // atof yields 0.0 when the output is not a number.
    probe.duration = std::atof(length.output.c_str());
    return probe;
}

std::string FrameName(int index)
{
    char name[32];
    // Six zero-padded digits, so 12 gives "frame_000012.png".
    std::snprintf(name, sizeof name, "frame_%06d.png", index);
    return name;
}

} // namespace CaptureSupport
