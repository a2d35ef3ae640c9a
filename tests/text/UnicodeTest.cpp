// UTF-8 handling and the case rules of every case-blind comparison.
#include "text/Unicode.h"

#include "text/Cp1251.h"

#include <gtest/gtest.h>

using namespace morva::text;

TEST(Utf8, ValidityOfSequences)
{
    struct Case
    {
        std::string_view bytes;
        bool valid;
    };
    // clang-format off
    const Case cases[] = {
        {"", true}, {"abc", true}, {"\xD0\x9F", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xD0", false},              // cut short
        {"\xF0\x9F\x98", false},      // cut short
        {"\x9F", false},              // a stray continuation byte
        {"\xCF\xF0\xE8", false},      // Windows-1251 "При"
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
}

TEST(Utf8, Utf16AndPositions)
{
    const std::string s = "aЖ😀b";
    const std::u16string u = toUtf16(s);
    EXPECT_EQ(u, u"aЖ😀b");
    EXPECT_EQ(fromUtf16(u), s);
    EXPECT_EQ(fromUtf16(u"x\xD800y"), "x\xEF\xBF\xBDy"); // a lone surrogate
    EXPECT_EQ(toUtf16("\xFFz"), u"\xFFFDz");

    // byte offsets 0 1 3 7 8 <-> UTF-16 indexes 0 1 2 4 5
    const std::size_t bytes[] = {0, 1, 3, 7, 8};
    const std::size_t units[] = {0, 1, 2, 4, 5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(utf16Index(s, bytes[i]), units[i]);
        EXPECT_EQ(byteOffset(s, units[i]), bytes[i]);
    }
    EXPECT_EQ(utf16Index(s, 2), 1u); // inside Ж
    EXPECT_EQ(byteOffset(s, 3), 3u); // between the halves of the emoji
    EXPECT_EQ(charCount(s), 4u);
    EXPECT_EQ(cutAtChar(s, 6), "aЖ");
    EXPECT_EQ(cutAtChar(s, 7), "aЖ😀");
    EXPECT_EQ(cutAtChar(s, 100), s);
}

TEST(Utf8, TextFromOutsideIsUtf8OrElseWindows1251)
{
    EXPECT_EQ(fromUtf8("Привет"), "Привет");
    EXPECT_EQ(fromUtf8("\xCF\xF0\xE8"), "При");
}

TEST(CaseRules, UpperLowerAndFolding)
{
    struct Case
    {
        const char* upper;
        const char* lower;
    };
    // clang-format off
    const Case cases[] = {
        {"ABCZ", "abcz"},
        {"АБЯ", "абя"},
        {"Ё", "ё"},
        {"ЎЄІЇҐ", "ўєіїґ"},
        {"ЂЃЉЊЌЋЏЈЅ", "ђѓљњќћџјѕ"},
        {"ҚӘҢ", "қәң"},              // Kazakh letters Windows-1251 lacks
        {"ΣΑΣ", "σας"},               // Greek, a final sigma folds like any sigma
        {"123 #[]µ№", "123 #[]µ№"},   // no case
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_TRUE(sameText(c.upper, c.lower)) << c.upper;
        EXPECT_EQ(compareText(c.upper, c.lower), 0) << c.upper;
        EXPECT_EQ(CaseBlindHash{}(c.upper), CaseBlindHash{}(c.lower)) << c.upper;
        EXPECT_EQ(upper(c.lower), upper(c.upper)) << c.upper;
        EXPECT_EQ(lower(c.upper), lower(c.lower)) << c.upper;
    }
    EXPECT_EQ(upper("привет, Ёжик"), "ПРИВЕТ, ЁЖИК");
    EXPECT_EQ(lower("ПРИВЕТ, Ёжик"), "привет, ёжик");
    EXPECT_TRUE(sameText("Straße", "STRAẞE"));
    EXPECT_FALSE(sameText("е", "ё"));
    EXPECT_FALSE(sameText("ab", "abc"));
    EXPECT_FALSE(sameText("\xC0", "\xC1")); // different invalid bytes stay different
}

TEST(CaseRules, CompareAndFind)
{
    EXPECT_LT(compareText("abc", "ABD"), 0);
    EXPECT_GT(compareText("abcd", "ABC"), 0);
    EXPECT_LT(compareText("ab", "abc"), 0);
    EXPECT_LT(compareText("а", "Я"), 0);
    EXPECT_EQ(findText("Hello Русь", "рУ"), 6u);
    EXPECT_EQ(findText("abc", "X"), std::string::npos);
    EXPECT_EQ(findText("abcabc", "ABC", 1), 3u);
    EXPECT_EQ(findText("ab", "abc"), std::string::npos);
    EXPECT_EQ(findText("ёЁ", "Ё", 1), 2u);
}

// The prepared search skips bytes that cannot start a match; it must stop wherever the plain search matches,
// including at characters that fold onto an ASCII letter and past invalid bytes.
TEST(CaseRules, PreparedSearchFindsWhatThePlainOneFinds)
{
    struct Case
    {
        const char* hay;
        const char* needle;
        std::size_t from;
        std::size_t expected;
    };
    constexpr std::size_t npos = std::string::npos;
    // clang-format off
    const Case cases[] = {
        {"Hello Русь",              "рУ",         0, 6},
        {"abcabc",                  "ABC",        1, 3},
        {"ab",                      "abc",        0, npos},
        {"",                        "a",          0, npos},
        {"abc",                     "",           1, 1},
        {"\u212Aelvin",             "kelvin",     0, 0},    // the Kelvin sign folds onto "k"
        {"x \u017Fun",              "SUN",        0, 2},    // so does the long s onto "s"
        {"ẞtraße",                  "ss",         0, npos}, // one to one only: ß is no "ss"
        {"ßtraße",                  "ẞTRA",       0, 0},
        {"\xD0\x80\x80k\x80 k",     "K",          0, 3},    // past invalid bytes
        {"a\x80z\x80",               "\x80",       0, 1},    // an invalid byte first: found as itself
        {"\xD0\x80\x80",             "\x80",       0, 2},    // never inside a character
        {"мир МИР",                 "мИр",        2, 7},
        {"😀 x😀",                  "X😀",        0, 5},
        {"benchmorva: hi",          "BenchMorva", 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hay) + " / " + c.needle);
        EXPECT_EQ(findText(c.hay, c.needle, c.from), c.expected);
        EXPECT_EQ(TextFinder(c.needle).find(c.hay, c.from), c.expected);
    }
}

TEST(CaseRules, NicksByTheServersMapping)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool ascii, rfc, strict;
    };
    // clang-format off
    const Case cases[] = {
        {"Nick", "NICK", true, true, true},
        {"Ёжик", "ЁЖИК", true, true, true},
        {"Вася[1]", "ВАСЯ{1}", false, true, true},
        {"a~", "A^", false, true, false},
        {"a\\", "A|", false, true, true},
        {"Ёжик", "Ежик", false, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(sameNick(c.a, c.b, CaseMapping::Ascii), c.ascii) << c.a;
        EXPECT_EQ(sameNick(c.a, c.b, CaseMapping::Rfc1459), c.rfc) << c.a;
        EXPECT_EQ(sameNick(c.a, c.b, CaseMapping::StrictRfc1459), c.strict) << c.a;
        if (c.ascii || c.rfc || c.strict) {
            EXPECT_EQ(NickHash{}(c.a), NickHash{}(c.b)) << c.a;
        }
    }
}
