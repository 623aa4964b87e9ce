// capture's exact ranges on the sample demo: chunks that start inside its
// trails, water and particle parts give the frames of one whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "SampleParts.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

int LargestDifference(const SFrame& a, const SFrame& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.argb.size() && i < b.argb.size(); ++i)
        for (int shift : {0, 8, 16})
            largest = std::max(largest, std::abs(int((a.argb[i] >> shift) & 0xFF) - int((b.argb[i] >> shift) & 0xFF)));
    return largest;
}

// The sample demo at 160x120 and 5 fps (few frames keep the sanitizer build's
// run short): chunks of 10 frames that start inside its trails (lights),
// water (ocean) and particle (sparks) parts against one whole run of its
// first 140 s.
TEST(CaptureSampleChunks, ChunksInsideTrailsWaterAndParticlesMatchTheWholeRun)
{
    ASSERT_TRUE(fs::exists(SampleParts::PackagePath())) << "build the target 'sample' first";
    TempDir temp;
    const std::vector<std::string> range = {SampleParts::PackagePath().string(), "--fps", "5", "--size", "160x120",
                                            "--frames", "700"};
    std::vector<std::string> args = range;
    args.insert(args.end(), {"--out", (temp / "whole").string()});
    const CommandResult whole = Capture(args);
    ASSERT_EQ(whole.exitCode, 0) << whole.errors;
    const struct {
        const char* part;
        const char* chunk;  // 10 frames from frame 10 I (2 s from 2 I s)
        int tolerance;      // levels per channel
    } chunks[] = {{"lights (trails)", "26/70", 2}, {"ocean (water)", "57/70", 0}, {"sparks (particles)", "66/70", 0}};
    for (const auto& c : chunks) {
        const fs::path out = temp / c.chunk;
        args = range;
        args.insert(args.end(), {"--chunk", c.chunk, "--out", out.string()});
        const CommandResult chunk = Capture(args);
        ASSERT_EQ(chunk.exitCode, 0) << c.part << ": " << chunk.errors;
        const auto files = FolderFiles(out);
        ASSERT_EQ(files.size(), 10u) << c.part;
        for (const auto& [name, bytes] : files) {
            if (c.tolerance == 0) {
                EXPECT_TRUE(bytes == ReadFile(temp / "whole" / name)) << c.part << ": " << name << " differs";
                continue;
            }
            EXPECT_LE(LargestDifference(ReadFrame(out / name), ReadFrame(temp / "whole" / name)), c.tolerance)
                << c.part << ": " << name;
        }
    }
}

} // namespace
