// The log: hooks, the 1,023-character cut, "%S" taken as a UTF-8 string; and
// the tests' log recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Log/Log.h"
#include "support/LogRecorder.h"

namespace {

struct Captured {
    int level;
    std::string text;
};
std::vector<Captured> g_captured;

void Capture(int level, const char* message)
{
    g_captured.push_back({level, message});
}
void Ignore(int, const char*) {}
void Ignore2(int, const char*) {}
void Ignore3(int, const char*) {}
void Ignore4(int, const char*) {}

class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_captured.clear();
        ASSERT_TRUE(LogAddHook(Capture));
    }
    void TearDown() override { LogRemoveHook(Capture); }
};

TEST_F(LogTest, NarrowAndWideFormatsTakeUtf8)
{
    LogPrintW(LOG_ERROR, "Error %u loading audio '%S'", 5u, "m\xC3\xBCsic.ogg");
    LogPrint(LOG_INFO, "%s=%d %%S", "x", 3);
    ASSERT_EQ(g_captured.size(), 2u);
    EXPECT_EQ(g_captured[0].level, LOG_ERROR);
    EXPECT_EQ(g_captured[0].text, "Error 5 loading audio 'm\xC3\xBCsic.ogg'");
    EXPECT_EQ(g_captured[1].text, "x=3 %S");
    EXPECT_EQ(LogFormat("%-4S|%5.2f", "ab", 1.5), "ab  | 1.50");
}

TEST_F(LogTest, MessagesAreCutAt1023Characters)
{
    const std::string ascii(3000, 'a');
    LogPrint(LOG_ERROR, "%s", ascii.c_str());
    // 1022 ASCII then a two-byte character: the narrow cut counts bytes and
    // drops the character that no longer fits whole.
    const std::string mixed = std::string(1022, 'b') + "\xC3\xA9";
    LogPrint(LOG_ERROR, "%s", mixed.c_str());
    // The wide cut counts UTF-16 units, so the same text fits.
    LogPrintW(LOG_ERROR, "%S", mixed.c_str());
    ASSERT_EQ(g_captured.size(), 3u);
    EXPECT_EQ(g_captured[0].text.size(), 1023u);
    EXPECT_EQ(g_captured[1].text, std::string(1022, 'b'));
    EXPECT_EQ(g_captured[2].text, mixed);
}

TEST_F(LogTest, AtMostFourHooks)
{
    EXPECT_FALSE(LogAddHook(Capture));  // already in
    EXPECT_TRUE(LogAddHook(Ignore));
    EXPECT_TRUE(LogAddHook(Ignore2));
    EXPECT_TRUE(LogAddHook(Ignore3));
    EXPECT_FALSE(LogAddHook(Ignore4));  // table full
    for (LogHook hook : {Ignore, Ignore2, Ignore3})
        EXPECT_TRUE(LogRemoveHook(hook));
    EXPECT_FALSE(LogRemoveHook(Ignore4));
}

// Nested recorders each keep the levels they ask for, from their start to
// their end.
TEST(LogRecorder, KeepsItsLevelsWhileAlive)
{
    using Lines = std::vector<std::string>;
    using TestSupport::CLogRecorder;
    CLogRecorder all;
    LogPrint(LOG_INFO, "before");
    {
        CLogRecorder errors({LOG_ERROR});
        CLogRecorder prefixed({LOG_DEBUG, LOG_INFO}, CLogRecorder::EPrefix::Level);
        LogPrint(LOG_DEBUG, "d");
        LogPrintW(LOG_INFO, "i %S", "1");
        LogPrint(LOG_ERROR, "e");
        EXPECT_EQ(errors.Messages(), Lines{"e"});
        EXPECT_EQ(prefixed.Messages(), (Lines{"0 d", "1 i 1"}));
    }
    LogPrint(LOG_ERROR, "after");
    EXPECT_EQ(all.Messages(), (Lines{"before", "d", "i 1", "e", "after"}));
    EXPECT_TRUE(all.Contains("fte"));
    EXPECT_FALSE(all.Contains("x"));
}

TEST(LogWithoutHooks, HasNoVisibleEffect)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    LogPrint(LOG_ERROR, "nobody listens %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
