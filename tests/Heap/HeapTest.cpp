// The release heap's block semantics and the fatal paths.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <thread>

#include "Heap/Fatal.h"
#include "Heap/Heap.h"
#include "support/TestSupport.h"

TEST(Heap, BlocksNameTheirHeapAndReportHeaderInSize)
{
    // A block records its heap. Its reported size includes the header, and its address is 16-byte
    // aligned.
    void* block = HEAP_ALLOC(100, 0);
    EXPECT_EQ(HeapOfBlock(block), &ProcessHeap());
    EXPECT_GE(ProcessHeap().Size(block), 100 + kHeapHeaderSize);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    HEAP_FREE(block);
    // Freeing nullptr is ignored.
    HEAP_FREE(nullptr);  // ignored
}

TEST(Heap, ReallocOfNullWithZeroFlagIsZeroFilled)
{
    // A realloc of nullptr allocates; HEAP_ZERO clears all 4096 bytes.
    auto* block = static_cast<unsigned char*>(HEAP_REALLOC(nullptr, 4096, HEAP_ZERO));
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(block[i], 0) << i;
    HEAP_FREE(block);
}

TEST(Heap, InPlaceReallocThatCannotFitLeavesBlockUntouched)
{
    auto* block = static_cast<char*>(HEAP_ALLOC(32, 0));
    std::memcpy(block, "keep me", 8);
    // An in-place grow that cannot fit returns nullptr and leaves the contents as they were.
    EXPECT_EQ(HEAP_REALLOC(block, 1 << 20, HEAP_IN_PLACE), nullptr);
    EXPECT_STREQ(block, "keep me");
    EXPECT_EQ(HEAP_REALLOC(block, 16, HEAP_IN_PLACE), block);  // shrinking fits
    // Without HEAP_IN_PLACE the block may move. The first bytes are kept and the new tail is
    // zeroed, as the last byte shows.
    auto* grown = static_cast<char*>(HEAP_REALLOC(block, 1 << 20, HEAP_ZERO));
    EXPECT_STREQ(grown, "keep me");
    EXPECT_EQ(grown[(1 << 20) - 1], 0);
    HEAP_FREE(grown);
}

TEST(Heap, ReportWriterWritesOneLinePerBlock)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "MemLeak.log").string();
    {
        // The inner scope ends the writer before the file is read back. Each block is written as a
        // line ending in CRLF.
        CMemReportWriter writer(path.c_str(), false);
        writer.Write(reinterpret_cast<void*>(0x1000), 24, "a.cpp", 7);
        writer.Write(reinterpret_cast<void*>(0x2000), 8, "b.cpp", 9);
    }
    const std::string text = TestSupport::ReadFile(path);
    EXPECT_NE(text.find("size 24 a.cpp:7\r\n"), std::string::npos);
    EXPECT_NE(text.find("size 8 b.cpp:9\r\n"), std::string::npos);
}

TEST(Heap, NormalExitWritesNoLeakReport)
{
    HeapReportAtExit();
    EXPECT_FALSE(std::filesystem::exists(ModuleDirectory() + "/MemLeak.log"));
}

TEST(FatalDeathTest, OutOfMemoryShowsMessageAndExitsWithOne)
{
    // The parentheses are escaped because the expected output is a regular expression.
    EXPECT_EXIT(FatalOutOfMemory("loader.cpp", 42), testing::ExitedWithCode(1), "Out of memory\r\nloader.cpp\\(42\\)");
}

TEST(FatalDeathTest, OperatorNewFailureTakesTheOutOfMemoryPath)
{
    // Calls the installed handler as operator new does when it gets no memory
    // (the sanitizers' own operator new never calls it, so no real failure here).
    EXPECT_EXIT(
        {
            InstallOutOfMemoryHandler();
            std::get_new_handler()();
        },
        testing::ExitedWithCode(1), "Out of memory\r\noperator new");
}

TEST(FatalDeathTest, TwoThreadsOutOfMemoryGiveOneMessage)
{
    EXPECT_EXIT(
        {
            std::thread other([] { FatalOutOfMemory("second.cpp", 2); });
            FatalOutOfMemory("first.cpp", 1);
        },
        testing::ExitedWithCode(1), "^[^O]*Out of memory[^O]*$");
}

TEST(FatalDeathTest, SizesThatWrapTheHeaderAreOutOfMemory)
{
    // Adding the header to SIZE_MAX - 4 wraps the size. Both alloc and realloc treat that as out
    // of memory.
    EXPECT_EXIT(HEAP_ALLOC(SIZE_MAX - 4, 0), testing::ExitedWithCode(1), "Out of memory");
    void* block = HEAP_ALLOC(8, 0);
    EXPECT_EXIT(HEAP_REALLOC(block, SIZE_MAX - 4, HEAP_ZERO), testing::ExitedWithCode(1), "Out of memory");
    HEAP_FREE(block);
}

TEST(FatalDeathTest, AssertionStopPrintsAndTraps)
{
    // Expects the failed expression, then the file and line, then the exit prompt.
    EXPECT_DEATH(SR_ASSERT(1 + 1 == 3), "Assertion failed\n1 \\+ 1 == 3\n.*HeapTest.cpp:[0-9]+\n\nPress OK to exit");
}
