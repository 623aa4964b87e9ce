// The out-of-memory path when memory has really run out: a child program
// caps its address space, exhausts the heap and allocates again (see
// probe/OomProbe.cpp). And a thread that loses the out-of-memory race ending
// inside a noexcept function.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "Heap/Fatal.h"
#include "support/TestSupport.h"

namespace {

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(OutOfMemory, ExhaustedMemoryGivesOneReportAndExitCodeOne)
{
    const std::string probe = (TestSupport::BinaryDir() / "tests" / "oom_probe").string();
    ASSERT_EQ(access(probe.c_str(), X_OK), 0) << probe;
    const struct {
        const char* mode;
        const char* report;
        int runs;  // the two-thread race is run several times
    } cases[] = {
        {"new", "Error: Out of memory\r\noperator new(0)\r\n", 1},
        {"heap", "OomProbe.cpp(", 1},
        {"threads", "Error: Out of memory\r\noperator new(0)\r\n", 5},
    };
    for (const auto& c : cases) {
        for (int run = 0; run < c.runs; ++run) {
            const TestSupport::CommandResult result = TestSupport::RunCommand({probe, c.mode});
            EXPECT_EQ(result.exitCode, 1) << c.mode << ": " << result.errors;
            EXPECT_NE(result.errors.find(c.report), std::string::npos) << c.mode << ": " << result.errors;
            EXPECT_EQ(Count(result.errors, "Out of memory"), 1u) << c.mode << ": " << result.errors;
        }
    }
}

void EndInsideNoexcept() noexcept
{
    FatalEndThread();
}

// pthread_exit would unwind through the noexcept frame and terminate the process.
TEST(OutOfMemoryDeathTest, LosingThreadEndsInsideNoexceptWithoutEndingTheProcess)
{
    EXPECT_EXIT(
        {
            std::thread loser(EndInsideNoexcept);
            loser.join();
            std::fputs("the process goes on", stderr);
            std::fflush(stderr);
            _exit(7);
        },
        testing::ExitedWithCode(7), "the process goes on");
}

} // namespace
