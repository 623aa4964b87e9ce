// UTF conversions, UTF-16 truncation and ordering, ASCII folding, file-name part.
#include <gtest/gtest.h>

#include "Rtl/Str.h"

TEST(Str, Utf16RoundTripWithSurrogates)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";  // a é € 🎵
    const std::u16string wide = Str::Utf8ToUtf16(text);
    // a, é and € take one UTF-16 unit each and the note needs a surrogate pair: 1 + 1 + 1 + 2 = 5.
    EXPECT_EQ(wide.size(), 5u);
    EXPECT_EQ(Str::Utf16ToUtf8(wide), text);
    EXPECT_EQ(Str::Utf16Length(text), 5u);
}

TEST(Str, MalformedBytesBecomeReplacement)
{
    // A cut sequence or an overlong form gives one U+FFFD per bad byte: one for the lone lead
    // byte, two for the others.
    EXPECT_EQ(Str::Utf8ToUtf16("\xC3"), std::u16string(1, u'\xFFFD'));
    EXPECT_EQ(Str::Utf8ToUtf16("\xE2\x82"), std::u16string(2, u'\xFFFD'));
    EXPECT_EQ(Str::Utf8ToUtf16("\xC0\x80"), std::u16string(2, u'\xFFFD'));  // overlong
}

TEST(Str, TruncationNeverSplitsACharacter)
{
    const std::string music = "ab\xF0\x9F\x8E\xB5";  // 4 units
    // A limit of 3 fits "ab" but only half of the note's surrogate pair, so the whole note is
    // dropped.
    EXPECT_EQ(Str::TruncateUtf16(music, 3), "ab");
    EXPECT_EQ(Str::TruncateUtf16(music, 4), music);
    // Two bytes would end inside the two-byte é, so only "a" is kept; a limit beyond the length
    // keeps everything.
    EXPECT_EQ(Str::TruncateUtf8Bytes("a\xC3\xA9", 2), "a");
    EXPECT_EQ(Str::TruncateUtf8Bytes("abc", 5), "abc");
}

TEST(Str, OrdersByUtf16CodeUnits)
{
    // U+FF21 sorts after U+1F3B5 in UTF-32 order but before it in UTF-16 order.
    EXPECT_GT(Str::CompareUtf16("\xEF\xBC\xA1", "\xF0\x9F\x8E\xB5"), 0);
    EXPECT_LT(Str::CompareUtf16("a", "b"), 0);
    EXPECT_EQ(Str::CompareUtf16("x", "x"), 0);
}

TEST(Str, AsciiFoldingLeavesOtherBytes)
{
    EXPECT_TRUE(Str::EqualsNoCase("C:\\Demo\\A.TGA", "c:\\demo\\a.tga"));
    EXPECT_FALSE(Str::EqualsNoCase("\xC3\x89", "\xC3\xA9"));  // É and é differ
    // Compared after folding, "abc" against "abd" ends at c < d.
    EXPECT_LT(Str::CompareNoCase("abc", "ABD"), 0);
    EXPECT_EQ(Str::FoldAscii("MiXeD"), "mixed");
}

TEST(Str, FileNamePart)
{
    // Backslash, slash and colon all end the directory part and the last one wins, so a trailing
    // separator leaves an empty name.
    const struct { const char* path; const char* name; } cases[] = {
        {"textures\\a.tga", "a.tga"}, {"gfx/logo.png", "logo.png"}, {"C:music.ogg", "music.ogg"},
        {"plain.fx", "plain.fx"}, {"dir\\", ""}, {"a/b\\c:d", "d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str::FileNamePart(c.path), c.name) << c.path;
}
