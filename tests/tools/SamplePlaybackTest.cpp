// The sample demo played as a viewer would, in this process: once it has
// loaded, crossing from one part into the next and seeking into the middle of
// any part builds no program and creates no GL object (each would stall that
// frame). Counted by the GPU device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Demo/Demo.h"
#include "Dx9/Dx9Dev.h"
#include "SampleParts.h"
#include "support/CurrentDirectory.h"

namespace fs = std::filesystem;

namespace {

struct SDemoDeleter {
    void operator()(CDemo* demo) const { demo->Destroy(); }
};

std::vector<SampleParts::SPart> Parts()
{
    std::ifstream readme(SampleParts::ReadmePath());
    std::stringstream text;
    text << readme.rdbuf();
    std::string error;
    return SampleParts::ReadParts(text.str(), &error);
}

TEST(SamplePlayback, NoProgramIsBuiltAndNoObjectCreatedAfterLoading)
{
    const fs::path package = SampleParts::PackagePath();
    if (!fs::exists(package))
        GTEST_SKIP() << package << " is missing: build the target 'sample'";
    const auto parts = Parts();
    ASSERT_GE(parts.size(), 2u);
    // In the package's folder (the music lies beside it), as the player runs.
    TestSupport::CCurrentDirectory inFolder(package.parent_path());
    std::unique_ptr<CDemo, SDemoDeleter> demo(new CDemo());
    ASSERT_TRUE(demo->OpenDemo(false, "", package.filename().string(), 160, 120, nullptr, 4.0f / 3.0f));
    Gpu::CDevice* gpu = Dx9::CDxDevice::Instance()->GetGpu();
    const Gpu::SDeviceCounters loaded = gpu->Counters();
    EXPECT_GT(loaded.programBuilds, 0u) << "loading built no program: the counter does not count";
    demo->SetPaused(false);

    const auto frameAt = [&](float time) {
        demo->Seek(time);
        demo->Update(0.1f);
    };
    for (const SampleParts::SPart& part : parts) {
        SCOPED_TRACE(part.name);
        // Into the part from the one before, as continuous playback crosses it.
        for (float t = part.start - 0.3f; t < part.start + 0.3f; t += 0.1f)
            if (t >= 0.0f)
                frameAt(t);
        // A seek into its middle, from wherever the clock was.
        frameAt(0.5f * (part.start + part.end));
        EXPECT_EQ(gpu->Counters().programBuilds, loaded.programBuilds);
        EXPECT_EQ(gpu->Counters().objectCreations, loaded.objectCreations);
    }
    // And back to the start, which replays every command from 0.
    frameAt(0.0f);
    EXPECT_EQ(gpu->Counters().programBuilds, loaded.programBuilds);
    EXPECT_EQ(gpu->Counters().objectCreations, loaded.objectCreations);
}

} // namespace
