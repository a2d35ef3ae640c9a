// The Windows-1251 codec and case rules against the system's own code page 1251 (Windows build only).
#include "text/Cp1251.h"

#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

using namespace morva::text;

namespace {

constexpr UINT kCodePage = 1251;

// The system's code point for a byte; 0 when it has none.
wchar_t systemUnicode(unsigned char b)
{
    const char c = static_cast<char>(b);
    wchar_t w = 0;
    return ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, &c, 1, &w, 1) == 1 ? w : 0;
}

// The system's byte for a code point; -1 when the code page has none.
int systemByte(wchar_t w)
{
    char c = 0;
    BOOL lossy = FALSE;
    const int n = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &w, 1, &c, 1, nullptr, &lossy);
    return n == 1 && !lossy ? static_cast<unsigned char>(c) : -1;
}

} // namespace

TEST(Cp1251System, EveryByteDecodesAsTheSystemDecodesIt)
{
    for (int b = 0; b < 256; ++b) {
        const wchar_t w = systemUnicode(static_cast<unsigned char>(b));
        if (w == 0 && b != 0)
            continue; // undefined in the system's table (0x98); ours keeps it as U+0098 on purpose
        EXPECT_EQ(static_cast<char32_t>(w), toUnicode(static_cast<unsigned char>(b))) << "byte " << b;
    }
}

TEST(Cp1251System, EveryCodePointOfTheTableEncodesAsTheSystemEncodesIt)
{
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = toUnicode(static_cast<unsigned char>(b));
        const int sys = systemByte(static_cast<wchar_t>(cp));
        if (sys < 0)
            continue;
        EXPECT_EQ(fromUnicode(cp), sys) << "byte " << b;
    }
    // Characters the code page lacks.
    EXPECT_EQ(fromUnicode(U'\u00DF'), '?');
    EXPECT_EQ(systemByte(L'\u00DF'), -1);
}

TEST(Cp1251System, EveryByteBecomesTheSystemsUtf8)
{
    for (int b = 1; b < 256; ++b) {
        const wchar_t w = systemUnicode(static_cast<unsigned char>(b));
        if (w == 0)
            continue;
        const std::u16string ours = toUtf16(cp1251ToUtf8(std::string(1, static_cast<char>(b))));
        EXPECT_EQ(ours, std::u16string(1, static_cast<char16_t>(w))) << "byte " << b;
    }
}

// Letters whose case the system knows, in the code page and across the Cyrillic, Greek and Latin blocks: ours
// pairs the same letters.
TEST(Cp1251System, CaseRulesAgreeWithTheSystem)
{
    std::vector<char32_t> letters;
    for (int b = 0x80; b < 256; ++b)
        letters.push_back(toUnicode(static_cast<unsigned char>(b)));
    for (char32_t c = 0x00C0; c < 0x0530; ++c)
        letters.push_back(c);
    for (char32_t c : letters) {
        wchar_t up = static_cast<wchar_t>(c), low = static_cast<wchar_t>(c);
        ::CharUpperBuffW(&up, 1);
        ::CharLowerBuffW(&low, 1);
        std::string one, sysUp, sysLow;
        appendUtf8(one, c);
        appendUtf8(sysUp, static_cast<char32_t>(up));
        appendUtf8(sysLow, static_cast<char32_t>(low));
        if (up != static_cast<wchar_t>(c)) {
            EXPECT_TRUE(sameText(one, sysUp)) << "U+" << std::hex << static_cast<unsigned>(c);
        }
        if (low != static_cast<wchar_t>(c)) {
            EXPECT_TRUE(sameText(one, sysLow)) << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

// UTF-8 as the system reads and writes it (code page 65001).
TEST(Utf8System, ValidityAndConversionsAgreeWithTheSystem)
{
    const std::string_view cases[] = {
        "plain",
        "Привет",
        "\xF0\x9F\x98\x80 x",
        "Қазақ ελληνικά 中文",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xD0",
        "\xF0\x9F\x98",
        "\x9F",
        "\xCF\xF0\xE8",
    };
    for (std::string_view c : cases) {
        wchar_t buf[64] = {};
        const int n =
            ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.data(), static_cast<int>(c.size()), buf, 64);
        EXPECT_EQ(n > 0, isValidUtf8(c)) << testing::PrintToString(std::string(c));
        if (n <= 0)
            continue;
        const std::u16string sys(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n));
        EXPECT_EQ(toUtf16(c), sys);
        char back[128] = {};
        const int m = ::WideCharToMultiByte(CP_UTF8, 0, buf, n, back, 128, nullptr, nullptr);
        EXPECT_EQ(fromUtf16(sys), std::string(back, static_cast<std::size_t>(m)));
    }
}
